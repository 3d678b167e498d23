#pragma once
// Driving a world as a player would, for every scene test: where an object is on the canvas,
// taps and drags through the event system, and frames of a fixed length.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace scene_test {

// Canvas-space centre of an object's rectangle.
inline engine::Vec2 CenterOf(const engine::GameObject& g) {
  auto* rt = g.GetComponent<engine::RectTransform>();
  return rt ? rt->GetWorldRect().Center() : g.transform().position().xy();
}

// Drags from `from` to `to` through the event system in `steps` moves, one frame each.
inline void Drag(engine::World& w, engine::Vec2 from, engine::Vec2 to, int steps = 6, float dt = 1 / 60.f) {
  engine::EventSystem::PointerDown(w, from);
  w.Tick(dt);
  for (int i = 1; i <= steps; ++i) {
    engine::EventSystem::PointerMove(
        w, engine::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    w.Tick(dt);
  }
  engine::EventSystem::PointerUp(w, to);
}

inline void Tap(engine::World& w, engine::Vec2 at) {
  engine::EventSystem::PointerDown(w, at);
  engine::EventSystem::PointerUp(w, at);
}

inline void TickFor(engine::World& w, float seconds, float dt = 1 / 60.f) {
  const int frames = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < frames; ++i) w.Tick(dt);
}

}  // namespace scene_test
