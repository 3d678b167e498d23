#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/services/AdService.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using Journal = std::vector<std::string>;

// A world with a fresh service; frames of 0.25 s so that delays land on exact frames.
struct AdFixture : ::testing::Test {
  engine::World world;
  Journal j;

  // These tests look at the simulated test ads, so they ask for them.
  AdFixture() {
    engine::AdServiceConfig c;
    c.testAds = true;
    engine::AdService::SetConfig(c);
  }


  void Frame() { world.Tick(0.25f); }
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.25)); i < n; ++i) Frame();
  }
  // Initialises the service and lets it report.
  void StartService() {
    engine::AdService::Initialize();
    Run(engine::AdService::config().initDelaySeconds + 0.25);
    ASSERT_TRUE(engine::AdService::isInitialized());
  }
  void Watch(engine::FullScreenAd& ad) {
    ad.onAdLoaded.AddListener([this](engine::FullScreenAd* a) { j.push_back(std::string("loaded ") + a->name()); });
    ad.onAdLoadFailed.AddListener([this](const engine::AdError& e) { j.push_back("loadFailed " + e.ToString()); });
    ad.onAdOpening.AddListener([this] { j.push_back("opening"); });
    ad.onAdOpened.AddListener([this] { j.push_back("opened"); });
    ad.onAdFailedToOpen.AddListener([this](const engine::AdError& e) { j.push_back("openFailed " + e.ToString()); });
    ad.onAdClosed.AddListener([this] { j.push_back("closed"); });
    ad.onAdEarnedReward.AddListener([this] { j.push_back("earned"); });
  }

  engine::GameObject* Find(const std::string& path) { return world.FindObject(path); }
  std::string TextOf(const std::string& path) {
    engine::GameObject* g = Find(path);
    auto* t = g ? g->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : std::string("<no text at ") + path + ">";
  }
  engine::Rect RectOf(const std::string& path) {
    engine::GameObject* g = Find(path);
    auto* rt = g ? g->GetComponent<engine::RectTransform>() : nullptr;
    return rt ? rt->GetWorldRect() : engine::Rect{};
  }
  // A real press and release through pointer routing.
  void Tap(engine::Vec2 p) {
    engine::EventSystem::PointerDown(world, p);
    engine::EventSystem::PointerUp(world, p);
  }
  void TapObject(const std::string& path) { Tap(RectOf(path).Center()); }
};
