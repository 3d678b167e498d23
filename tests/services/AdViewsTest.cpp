/*
 * Covers the ads drawn inside the game, banners and native views, where the caller holds the view
 * and the service draws it as a box under "AdService". A view goes through Load, an answer some
 * frames later, Hide or a new Load as often as wanted, and finally Destroy. The tests find the box
 * by path and compare its rectangle, label and events with what was asked. Positions are canvas
 * units on a 1920 x 1080 canvas, while sizes and offsets are given in layout units of kLayoutUnit
 * canvas units each.
 */
#include <gtest/gtest.h>

#include "AdFixture.h"

using namespace engine;

using AdViews = AdFixture;

namespace {
// Compares each side on its own, so a failure names the one that is off. The tolerance absorbs
// float rounding in the layout.
void Near(Rect r, Rect want) {
  EXPECT_NEAR(r.x, want.x, 0.01f);
  EXPECT_NEAR(r.y, want.y, 0.01f);
  EXPECT_NEAR(r.width, want.width, 0.01f);
  EXPECT_NEAR(r.height, want.height, 0.01f);
}
}  // namespace

TEST_F(AdViews, LoadedBannerIsDrawnAsALabelledBoxAtItsPlace) {
  const float u = AdService::kLayoutUnit;
  struct Case {
    BannerSize size;
    AdPosition position;
    Rect want;  // canvas units, bottom-left origin
  } cases[] = {
      {BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center}, {960 - 160 * u, 1080 - 50 * u, 320 * u, 50 * u}},
      {BannerSize::Large, {AdVertical::Bottom, AdHorizontal::Left}, {0, 0, 320 * u, 100 * u}},
      {BannerSize::IABMediumRectangle, {AdVertical::Center, AdHorizontal::Right},
       {1920 - 300 * u, 540 - 125 * u, 300 * u, 250 * u}},
      {BannerSize::Smart, {AdVertical::Bottom, AdHorizontal::Center}, {0, 0, 1920, 50 * u}},
      {BannerSize::Adaptive, {AdVertical::Top, AdHorizontal::Center}, {0, 1080 - 60 * u, 1920, 60 * u}},
  };
  StartService();
  AdService::SetUserConsent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(BannerSizeName(c.size));
    j.clear();
    auto view = AdService::CreateBannerView(c.size, c.position);
    view->onAdLoaded.AddListener([this] { j.push_back("loaded"); });
    view->Load();
    EXPECT_EQ(Find("AdService/AdBanner"), nullptr);
    Run(1);
    EXPECT_EQ(j, (Journal{"loaded"}));
    ASSERT_TRUE(view->isVisible());
    Near(RectOf("AdService/AdBanner"), c.want);
    const std::string label = TextOf("AdService/AdBanner/Label");
    EXPECT_NE(label.find(std::string("Test banner ad - ") + BannerSizeName(c.size)), std::string::npos);
    EXPECT_NE(label.find("child-directed False, consent True, do-not-sell False"), std::string::npos);
    view->Destroy();
    // The destroyed box goes at the end of a frame. Without this one, the next round would still
    // find the old banner before its own has loaded.
    Frame();
  }
  EXPECT_EQ(AdService::liveBannerCount(), 0);
}

TEST_F(AdViews, BannerHideLoadAndDestroy) {
  StartService();
  auto view = AdService::CreateBannerView(BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center});
  view->onAdLoaded.AddListener([this] { j.push_back("loaded"); });
  view->Load();
  Run(1);
  view->Hide();
  // Hiding takes the box away at once, without a frame, but the view keeps its loaded ad, which is
  // what lets the next Load() draw immediately.
  EXPECT_EQ(Find("AdService/AdBanner"), nullptr);
  EXPECT_EQ(view->ToString(), "BannerView Standard 320x50 at top center, hidden");
  view->Load();  // asks again: drawn at once with the old ad, refreshed after the delay
  EXPECT_NE(Find("AdService/AdBanner"), nullptr);
  Run(1);
  EXPECT_EQ(j, (Journal{"loaded", "loaded"}));

  view->Load();
  view->Destroy();  // the pending load is dropped and the box goes at the end of the frame
  Frame();
  EXPECT_EQ(Find("AdService/AdBanner"), nullptr);
  Run(2);
  // Still the two events from before: neither the load dropped by Destroy() nor the one asked of
  // the destroyed view below may add a third.
  EXPECT_EQ(j.size(), 2u);
  EXPECT_EQ(AdService::liveBannerCount(), 0);
  view->Load();  // a destroyed view does nothing
  Run(2);
  EXPECT_EQ(j.size(), 2u);
}

TEST_F(AdViews, BannerFailuresAndClicks) {
  auto view = AdService::CreateBannerView(BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center});
  view->onAdLoadFailed.AddListener([this](const AdError& e) { j.push_back("failed " + e.ToString()); });
  view->onAdOpened.AddListener([this] { j.push_back("opened"); });
  view->onAdClosed.AddListener([this] { j.push_back("closed"); });
  // A failed load does not spoil the view: the same one is used again below, once the service
  // runs, for a load without fill and then a successful one.
  view->Load();  // before the service is ready
  Run(1);
  EXPECT_EQ(j, (Journal{"failed AdError(code 5): The service is not initialized"}));
  EXPECT_EQ(Find("AdService/AdBanner"), nullptr);

  AdServiceConfig c;
  c.testAds = true;
  c.banner.fills = false;
  AdService::SetConfig(c);
  StartService();
  j.clear();
  view->Load();
  Run(1);
  EXPECT_EQ(j, (Journal{"failed AdError(code 4): No fill"}));

  c.banner.fills = true;
  AdService::SetConfig(c);
  view->Load();
  Run(1);
  j.clear();
  TapObject("AdService/AdBanner");
  EXPECT_TRUE(j.empty());
  Frame();
  EXPECT_EQ(j, (Journal{"opened"}));
  // A click gives one event per frame, "opened" in the first frame after the tap and "closed" in
  // the second, so a game that pauses on the first gets at least a frame in between.
  Frame();
  EXPECT_EQ(j, (Journal{"opened", "closed"}));
}

TEST_F(AdViews, NativeViewsAreDrawnWithOffsetSizeColourAndPlacement) {
  const float u = AdService::kLayoutUnit;
  StartService();
  auto left = AdService::CreateNativeView({AdVertical::Top, AdHorizontal::Left}, 10, 20, 360, 300);
  left->SetBackgroundColor({0.5f, 0.5f, 0.5f, 1});
  left->SetPlacementName("test_native_placement_left");
  left->onAdLoaded.AddListener([this] { j.push_back("loaded"); });
  left->Load();
  Run(1);
  EXPECT_EQ(j, (Journal{"loaded"}));
  // The offset counts inwards from the chosen corner, so the 20 goes down from the top edge: the
  // lower edge is at 1080 - 20 * u - 300 * u.
  Near(RectOf("AdService/AdNative"), {10 * u, 1080 - 20 * u - 300 * u, 360 * u, 300 * u});
  EXPECT_EQ(Find("AdService/AdNative")->GetComponent<Image>()->color, (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_NE(TextOf("AdService/AdNative/Label").find("placement: test_native_placement_left"), std::string::npos);
  // The text gives size and offset as they were passed in, in layout units, not scaled by u.
  EXPECT_EQ(left->ToString(),
            "NativeView 360x300 at top left +(10, 20), placement test_native_placement_left, loaded");

  left->Hide();
  EXPECT_EQ(Find("AdService/AdNative"), nullptr);

  AdServiceConfig c;
  c.testAds = true;
  c.native.fills = false;
  AdService::SetConfig(c);
  auto right = AdService::CreateNativeView({AdVertical::Top, AdHorizontal::Right}, 0, 0, 360, 300);
  right->onAdLoadFailed.AddListener([this](const AdError& e) { j.push_back("failed " + e.ToString()); });
  right->Load();
  Run(1);
  EXPECT_EQ(j.back(), "failed AdError(code 4): No fill");
  // The hidden left view and the right one whose load failed both still count; only Destroy() ends
  // a view. Its count drops at once, without waiting for a frame.
  EXPECT_EQ(AdService::liveNativeCount(), 2);
  right->Destroy();
  EXPECT_EQ(AdService::liveNativeCount(), 1);
}
