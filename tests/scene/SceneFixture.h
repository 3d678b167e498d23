#pragma once
// The scene fixture: the first scene built from the stage descriptions in a fresh world with
// its own host, driven as a player would: frames of a fixed length and pointer presses, moves
// and releases through the event system. The sounds are synthesized once for the whole test
// program.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/FirstScene.h"
#include "content/Ui.h"
#include "content/SoundBank.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"
#include "engine/review/ReviewService.h"
#include "engine/services/AdService.h"
#include "engine/ui/Slider.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsManager.h"
#include "game/diagnostics/MobileDebug.h"
#include "game/flow/GameManager.h"
#include "game/stage/UIManager.h"
#include "tests/scene/WorldFixture.h"

namespace scene_test {

inline std::shared_ptr<content::SoundBank> SharedBank() {
  static std::shared_ptr<content::SoundBank> bank = [] {
    auto b = std::make_shared<content::SoundBank>();
    b->PrepareAll();  // every stage kept: tests switch stages freely
    return b;
  }();
  return bank;
}

struct SceneTest : WorldTest {
  static constexpr float kFrame = 1.f / 60;

  engine::GameObject* root = nullptr;
  bool touchLayout = false;  // the scene built in the touch layout

  void SetUp() override {
    WorldTest::SetUp();
    engine::Random::InitState(7);
    Open();
  }
  void TearDown() override { world.reset(); }

  // A new run of the game on the same preferences, in a fresh world with its own host.
  void Open() {
    world.reset();
    world = std::make_unique<engine::World>();
    content::ui::SetTouchLayout(*world, touchLayout);
    root = &content::BuildFirstScene(*world, SharedBank(), content::SceneLinks{});
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world->Tick(kFrame);
      engine::AudioBackend::Current().Advance(kFrame);
    }
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

  engine::GameObject* Shown(const std::string& name) const { return world->FindObject(name); }
  engine::Vec2 Centre(const std::string& name) const {
    engine::GameObject* g = world->FindObject(name);
    EXPECT_NE(g, nullptr) << name;
    auto* rt = g ? g->GetComponent<engine::RectTransform>() : nullptr;
    return rt ? rt->GetWorldRect().Center() : engine::Vec2{};
  }

  void Click(const std::string& name) {
    engine::Vec2 p = Centre(name);
    engine::EventSystem::PointerMove(*world, p);
    engine::EventSystem::PointerDown(*world, p);
    Frames(1);
    engine::EventSystem::PointerUp(*world, p);
    Frames(1);
  }
  // Carries `from` to the centre of `to` in small steps, a frame apart, and lets go.
  void Drag(const std::string& from, const std::string& to) { Carry(Centre(from), Centre(to), 12); }
  // Presses at `a`, moves to `b` in `steps` steps a frame apart, and lets go there.
  void Carry(engine::Vec2 a, engine::Vec2 b, int steps) {
    engine::EventSystem::PointerMove(*world, a);
    engine::EventSystem::PointerDown(*world, a);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      engine::EventSystem::PointerMove(*world, engine::Lerp(a, b, static_cast<float>(i) / steps));
      Frames(1);
    }
    engine::EventSystem::PointerUp(*world, b);
    Frames(1);
  }

  // The first run's age question, answered with an adult's age.
  void PassAgeGate() {
    Frames(1);
    if (engine::GameObject* g = world->FindObject("AgeSlider"))
      if (auto* slider = g->GetComponent<engine::Slider>()) slider->setValue(30);
    Click("AcceptButton");
  }
};

}  // namespace scene_test
