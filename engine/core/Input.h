#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

// Pointer and touches as the platform reports them, in canvas units (origin bottom left).
class Input {
 public:
  static Vec3 mousePosition();
  static void SetMousePosition(Vec2 p);
  static bool GetMouseButton(int button);
  static void SetMouseButton(int button, bool down);
  static int touchCount();
  static Touch GetTouch(int index);
  static void SetTouches(std::vector<Touch> touches);
  // Keys by name ("Escape", "Space", ...): pressed in this frame.
  // A view: the per-frame checks with literal names make no strings.
  static bool GetKeyDown(std::string_view name);
  static void PressKey(const std::string& name);
  // Text typed or pasted in this frame (UTF-8), for fields that take text.
  static const std::string& typedText();
  static void TypeText(const std::string& text);
  static void ClearKeys();  // the platform calls it after each frame (typed text too)
};

// An orthographic camera mapping screen points to the world.
class Camera {
 public:
  // The main camera: centred on the canvas, one world unit per canvas unit.
  static Camera& main();
  Vec3 position{960, 540, -10};
  float orthographicSize = 540;  // half the visible height in world units
  Vec2 screenSize{1920, 1080};

  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
};

}  // namespace engine
