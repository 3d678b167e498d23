#pragma once
#include <optional>
#include <string>

namespace glimbo {

// Where the window was and how big, kept in a file of its own next to the preferences, so
// the game's stored keys are never touched.
struct WindowState {
  static constexpr int kMinWidth = 640, kMinHeight = 360;
  int width = 1280, height = 720;
  std::optional<int> x, y;  // none: centred
  bool fullscreen = false;

  // Sizes below the minimum grow to it.
  void Clamp();
  // Defaults when the file is missing or unreadable.
  static WindowState Load(const std::string& path);
  bool Save(const std::string& path) const;
  // "window.json" in the folder of the preferences file.
  static std::string PathBeside(const std::string& prefsFile);
};

}  // namespace glimbo
