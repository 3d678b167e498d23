#pragma once
// What every scene test stands on: a fresh world with its own host, the log it writes, and
// driving it as a player would (where an object is on the canvas, taps and drags through the
// event system, frames of a fixed length).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/AdService.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace scene_test {

// A world of its own (services, pointer and single instances start fresh per case) on
// preferences in memory, and the log lines written meanwhile.
struct WorldTest : ::testing::Test {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  engine::LogCapture log;

  void SetUp() override { engine::Preferences::OpenInMemory(); }

  int ErrorCount() const {
    int n = 0;
    for (auto& l : log.lines()) n += l.level == engine::LogLevel::Error;
    return n;
  }
  std::string Errors() const {
    std::string s;
    for (auto& l : log.lines())
      if (l.level == engine::LogLevel::Error) s += l.text + "\n";
    return s;
  }
};

// The simulated ad service's test ads, for cases that look at the interstitials.
inline void AskForTestAds() {
  engine::AdServiceConfig c;
  c.testAds = true;
  engine::AdService::SetConfig(c);
}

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
