/*
 * Keeps pointer, touch, key and text input, and the main camera, as pieces of the current world's
 * host, so each world has its own set. Setters overwrite the mouse, buttons and touches, which
 * then stay until set again, while pressed keys and typed text pile up until ClearKeys empties
 * both.
 */
#include "engine/core/Input.h"

#include "engine/core/World.h"

namespace engine {

namespace {
struct State {
  Vec2 mouse;
  bool buttons[3] = {false, false, false};
  std::vector<Touch> touches;
  std::vector<std::string> keys;
  std::string typed;
};
State& state() { return World::CurrentHost().Get<State>(); }
}  // namespace

Vec3 Input::mousePosition() { return Vec3(state().mouse, 0); }
void Input::SetMousePosition(Vec2 p) { state().mouse = p; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && state().buttons[b]; }
void Input::SetMouseButton(int b, bool down) {
  if (b >= 0 && b < 3) state().buttons[b] = down;
}
int Input::touchCount() { return static_cast<int>(state().touches.size()); }
Touch Input::GetTouch(int i) {
  // An index out of range gives a default Touch, whose phase is Began, so callers need to check
  // touchCount first.
  if (i < 0 || i >= touchCount()) return {};
  return state().touches[static_cast<size_t>(i)];
}
void Input::SetTouches(std::vector<Touch> t) { state().touches = std::move(t); }
bool Input::GetKeyDown(std::string_view name) {
  for (auto& k : state().keys)
    if (k == name) return true;
  return false;
}
void Input::PressKey(const std::string& name) { state().keys.push_back(name); }
const std::string& Input::typedText() { return state().typed; }
void Input::TypeText(const std::string& text) {
  // Bounded: a huge paste is not a code, and must not grow the frame's memory.
  State& s = state();
  // With 4090 bytes held, only 6 more are taken; at 4096 the rest is dropped.
  if (s.typed.size() < 4096) s.typed += text.substr(0, 4096 - s.typed.size());
}
void Input::ClearKeys() {
  state().keys.clear();
  state().typed.clear();
}

Camera& Camera::main() { return World::CurrentHost().Get<Camera>(); }

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  // Height sets the scale for both axes. The defaults give 2 * 540 / 1080 = 1, so screen point
  // (960, 540) lands on the camera's x and y.
  float unitsPerPixel = screenSize.y > 0 ? 2 * orthographicSize / screenSize.y : 1;
  return {position.x + (s.x - screenSize.x / 2) * unitsPerPixel,
          position.y + (s.y - screenSize.y / 2) * unitsPerPixel, position.z + s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
  float pixelsPerUnit = orthographicSize > 0 ? screenSize.y / (2 * orthographicSize) : 1;
  return {(w.x - position.x) * pixelsPerUnit + screenSize.x / 2,
          (w.y - position.y) * pixelsPerUnit + screenSize.y / 2, w.z - position.z};
}

}  // namespace engine
