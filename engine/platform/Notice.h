#pragma once
#include <string>

namespace engine {

class GameObject;

// A short line told to the player at the top of the screen ("No sound device", "Saved to
// ..."), over everything else, gone after a few seconds of real time. A newer notice
// replaces the one showing. Every notice is also written to the log.
class Notice {
 public:
  static constexpr int kCanvasSortingOrder = 30300;
  static constexpr float kDefaultSeconds = 4;

  static void Show(const std::string& text, float seconds = kDefaultSeconds);
  static void Hide();
  static bool showing();
  static const std::string& text();  // the shown (or last shown) text
  static int count();                 // notices shown since the last reset
  static GameObject* panel();         // the shown notice, or nullptr

  static void ResetForTests();
};

}  // namespace engine
