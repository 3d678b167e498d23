#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/World.h"
#include "engine/services/AdService.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsManager.h"
#include "game/diagnostics/MobileDebug.h"

using Journal = std::vector<std::string>;

// Reaches the ad front's private state and the set-up operations nothing in the game calls.
struct AdsManagerTestAccess {
  static float lastTime(const AdsManager& a) { return a.lastTimeShowFullScreenAds; }
  static bool canEarn(const AdsManager& a) { return a.canEarnAdsReward; }
  static void setShowAdOpenAds(AdsManager& a, bool on) { a.showAdOpenAds = on; }
  static void InitializeBannerAds(AdsManager& a) { a.InitializeBannerAds(); }
  static void InitializeNativeAds(AdsManager& a) { a.InitializeNativeAds(); }
  static void InitializeAppOpenAds(AdsManager& a) { a.InitializeAppOpenAds(); }
  static void InitializeRewardedInterstitialAds(AdsManager& a) { a.InitializeRewardedInterstitialAds(); }
  static std::shared_ptr<engine::BannerView>& banner(AdsManager& a) { return a.bannerAdView; }
  static std::shared_ptr<engine::BannerView>& slot(AdsManager& a, engine::BannerSize s) {
    switch (s) {
      case engine::BannerSize::Large: return a.largeBannerAdView;
      case engine::BannerSize::IABMediumRectangle: return a.IABBannerAdView;
      case engine::BannerSize::Smart: return a.smartBannerAdView;
      case engine::BannerSize::Adaptive: return a.adaptiveBannerAdView;
      default: return a.standardBannerAdView;
    }
  }
  static std::shared_ptr<engine::NativeView>& native(AdsManager& a, int which) {
    return which == 0 ? a.nativeAdView : a.nativeAdView2;
  }
};

// A world with a fresh service, an on-screen log panel and an ad front placed in the scene.
// Frames of 0.25 s keep every delay on an exact frame.
struct AdsFixture : ::testing::Test {
  static constexpr float kFrame = 0.25f;
  std::unique_ptr<engine::World> world;
  engine::LogCapture log;
  engine::Ref<engine::Text> screen;
  AdsManager* ads = nullptr;
  using A = AdsManagerTestAccess;

  void SetUp() override {
    engine::Preferences::OpenInMemory();
    engine::Preferences::SetInt("GDPR", 1);  // the age question answered on an earlier run
    world = std::make_unique<engine::World>();
    engine::AdServiceConfig c;  // these tests look at the simulated test ads
    c.testAds = true;
    engine::AdService::SetConfig(c);
  }

  // The scene: an on-screen log panel and the ad front, started in the next frame.
  void PlaceScreen() {
    engine::GameObject& panel = world->CreateObject("MobileDebug");
    auto& md = panel.AddComponent<MobileDebug>();
    engine::GameObject& content = panel.CreateChild("Content");
    md.content = &content;
    screen = &content.CreateChild("Log").AddComponent<engine::Text>();
    md.logText = screen;
  }
  AdsManager& Place(bool debug = false) {
    PlaceScreen();
    ads = &world->CreateObject("AdsManager").AddComponent<AdsManager>();
    ads->debug = debug;
    return *ads;
  }

  void Frame() { world->Tick(kFrame); }
  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) Frame();
  }
  float Now() const { return static_cast<float>(world->time()); }
  // Starts the front and runs until its formats are set up and loaded.
  void StartReady(bool debug = false) {
    Place(debug);
    const auto& c = engine::AdService::config();
    Run(kFrame + c.initDelaySeconds + ads->delayForInitAds + c.interstitial.loadDelaySeconds + 2 * kFrame);
    ASSERT_TRUE(engine::AdService::Interstitial().IsLoaded());
    ASSERT_TRUE(engine::AdService::Rewarded().IsLoaded());
  }

  Journal ScreenLines() const {
    Journal out;
    if (!screen) return out;
    const std::string& t = screen->text;
    size_t start = 0;
    while (start <= t.size()) {
      size_t nl = t.find('\n', start);
      if (nl == std::string::npos) nl = t.size();
      out.push_back(t.substr(start, nl - start));
      start = nl + 1;
    }
    if (!out.empty() && out.front().empty()) out.erase(out.begin());  // the log starts with a line feed
    return out;
  }
  bool OnScreen(const std::string& line) const {
    for (auto& l : ScreenLines())
      if (l == line) return true;
    return false;
  }
  // The newest on-screen lines, oldest first.
  Journal LastScreenLines(size_t n) const {
    Journal all = ScreenLines();
    return Journal(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
  }

  void TapAdClose() {
    engine::GameObject* g = world->FindObject("AdService/AdFullScreen/AdCloseButton");
    ASSERT_NE(g, nullptr);
    engine::Vec2 p = g->GetComponent<engine::RectTransform>()->GetWorldRect().Center();
    engine::EventSystem::PointerDown(*world, p);
    engine::EventSystem::PointerUp(*world, p);
  }
};
