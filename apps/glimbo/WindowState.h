#pragma once
#include <optional>
#include <string>
#include <vector>

namespace glimbo {

// Where the window was and how big, kept in a file of its own next to the preferences, so
// the game's stored keys are never touched.
struct WindowState {
  static constexpr int kMinWidth = 640, kMinHeight = 360;
  int width = 1280, height = 720;
  std::optional<int> x, y;  // the frame's top left; none: centred
  bool fullscreen = false;

  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  static constexpr long kMaxFileBytes = 4096;

  // Sizes below the minimum grow to it.
  void Clamp();
  // What a window manager's frame adds around the inside: title bar and borders.
  struct Frame {
    int top = 0, left = 0, bottom = 0, right = 0;
  };
  // Fits the framed window to the displays' usable areas (no panel or tray under it): a place
  // whose frame would have neither half of it nor its top left on one of them is dropped
  // (centred instead); the size shrinks so the frame fits that display's area (the first
  // one's when centred), and the place moves so the frame lies wholly inside it.
  void ClampTo(const std::vector<Area>& usable, const Frame& frame);
  void ClampTo(const std::vector<Area>& usable) { ClampTo(usable, Frame{}); }
  // Defaults when the file is missing or unreadable. Only a small regular file is read (not
  // through a link, never waiting on a pipe); a bad value costs only its key.
  static WindowState Load(const std::string& path);
  // Written safely (SafeFile): a link or anything but a regular file there is refused.
  bool Save(const std::string& path) const;
  // "window.json" in the folder of the preferences file.
  static std::string PathBeside(const std::string& prefsFile);
};

}  // namespace glimbo
