/*
 * Checks how the ads manager creates, loads, replaces and hides its banner and native views, by
 * counting load requests and live views and by reading the log. The two aliases give one fixture
 * two suite names, so banner and native tests are reported apart. Time is advanced by hand with
 * Run and Frame, since a load shows its result only after a run.
 */
#include "AdsFixture.h"

using namespace engine;

using AdsBanner = AdsFixture;
using AdsNative = AdsFixture;

TEST_F(AdsBanner, StartUpMakesOneStandardBannerAtTheTopCentreAndLoadsItOnce) {
  StartReady(/*debug=*/true);
  ASSERT_EQ(AdService::liveBannerCount(), 1);
  auto& view = A::banner(*ads);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), BannerSize::Standard);
  EXPECT_EQ(view->position(), (AdPosition{AdVertical::Top, AdHorizontal::Center}));
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->loadRequests(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info,
                           "[AdService] Banner ad loaded, BannerView Standard 320x50 at top center, loaded"));
  EXPECT_NE(world->FindObject("AdService/AdBanner"), nullptr);  // drawn at its place
  // A long run must neither reload the banner nor hide it.
  Run(300);
  EXPECT_EQ(view->loadRequests(), 1);
  EXPECT_TRUE(view->isVisible());
}

TEST_F(AdsBanner, SettingUpAgainDestroysTheOldViewFirst) {
  StartReady();
  // A shared pointer copy keeps the old view readable after the manager has replaced it.
  std::shared_ptr<BannerView> first = A::banner(*ads);
  A::InitializeBannerAds(*ads);
  EXPECT_TRUE(first->isDestroyed());
  std::shared_ptr<BannerView> second = A::banner(*ads);
  ASSERT_NE(second, first);
  EXPECT_EQ(AdService::liveBannerCount(), 1);
  EXPECT_EQ(second->loadRequests(), 1);
  Run(1);
  EXPECT_TRUE(second->isVisible());
  Frame();
  // One box on screen, the new one.
  int boxes = 0;
  // Objects marked for destruction may still be listed as children, so they are left out of the
  // count.
  for (auto& child : world->FindObject("AdService")->children())
    if (child->name() == "AdBanner" && child->activeSelf() && !child->markedForDestroy()) ++boxes;
  EXPECT_EQ(boxes, 1);
}

TEST_F(AdsBanner, SizeRequestsLoadOnlyFilledSlots) {
  Place();
  ads->HideAllBannerAds();  // before the start-up made a banner: nothing
  Run(13);
  // Taken after the start-up load, so any later rise comes from the size requests below.
  const int before = A::banner(*ads)->loadRequests();
  // The last value matches none of the listed sizes and must be ignored as well. Even Standard
  // neither reloads the start-up banner nor makes a second one.
  for (BannerSize s : {BannerSize::Standard, BannerSize::Large, BannerSize::IABMediumRectangle, BannerSize::Smart,
                       BannerSize::Adaptive, static_cast<BannerSize>(42)})
    ads->ShowBannerAds(s);
  EXPECT_EQ(A::banner(*ads)->loadRequests(), before);
  EXPECT_EQ(AdService::liveBannerCount(), 1);

  // A filled slot is loaded by its own kind only.
  auto large = AdService::CreateBannerView(BannerSize::Large, {AdVertical::Bottom, AdHorizontal::Center});
  // The slot is filled by hand, because the requests above created no view for it.
  A::slot(*ads, BannerSize::Large) = large;
  ads->ShowBannerAds(BannerSize::Standard);
  EXPECT_EQ(large->loadRequests(), 0);
  ads->ShowBannerAds(BannerSize::Large);
  EXPECT_EQ(large->loadRequests(), 1);

  ads->HideAllBannerAds();
  EXPECT_FALSE(A::banner(*ads)->isVisible());
  // The load requested before the hide still completes and shows the large view.
  Run(1);
  EXPECT_TRUE(large->isVisible());  // the slots are not touched
}

// A placement must match in full and in case: changed capitals, an empty name or a name without
// its side load nothing.
TEST_F(AdsNative, PlacementsLoadOnlyTheirOwnView) {
  struct Case {
    const char* placement;
    bool left, right;
  } cases[] = {
      {"test_native_placement_left", true, false},
      {"test_native_placement_right", false, true},
      {"Test_native_placement_left", false, false},
      {"TEST_NATIVE_PLACEMENT_RIGHT", false, false},
      {"", false, false},
      {"test_native_placement", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    // Restarts the fixture for each case, so no views or counts carry over. The framework's own
    // SetUp and TearDown around the test keep the calls paired.
    TearDown();
    SetUp();
    StartReady();
    // Drops the start-up lines, so the count at the end covers this case alone.
    log.Clear();
    ads->ShowNativeAd(c.placement);  // before the set-up: nothing, no failure
    EXPECT_EQ(AdService::liveNativeCount(), 0);
    A::InitializeNativeAds(*ads);
    auto left = A::native(*ads, 0);
    auto right = A::native(*ads, 1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->loadRequests() + right->loadRequests(), 0);  // nothing loaded by the set-up
    ads->ShowNativeAd(c.placement);
    EXPECT_EQ(left->loadRequests(), c.left ? 1 : 0);
    EXPECT_EQ(right->loadRequests(), c.right ? 1 : 0);
    if (c.left) {
      EXPECT_EQ(left->placementName(), c.placement);
    }
    if (c.right) {
      EXPECT_EQ(right->placementName(), c.placement);
    }
    Run(1);
    EXPECT_EQ(log.Count("[AdService] Native ad loaded"), (c.left || c.right) ? 1 : 0);
  }
}

TEST_F(AdsNative, ViewsSitTopLeftAndTopRightInGreyAndAreReplacedOnSetUp) {
  StartReady();  // debug off: the native lines are written all the same
  A::InitializeNativeAds(*ads);
  auto left = A::native(*ads, 0);
  auto right = A::native(*ads, 1);
  EXPECT_EQ(left->ToString(), "NativeView 360x300 at top left +(0, 0), placement none, not loaded");
  EXPECT_EQ(right->ToString(), "NativeView 360x300 at top right +(0, 0), placement none, not loaded");
  EXPECT_EQ(left->backgroundColor(), (Color{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(right->backgroundColor(), (Color{0.5f, 0.5f, 0.5f, 1.0f}));

  A::InitializeNativeAds(*ads);
  EXPECT_TRUE(left->isDestroyed());
  EXPECT_TRUE(right->isDestroyed());
  // Two live views after two set-ups, not four, show that the first pair was replaced.
  EXPECT_EQ(AdService::liveNativeCount(), 2);

  AdServiceConfig c = AdService::config();
  // This edits a local copy, which takes effect only once SetConfig hands it back.
  c.native.fills = false;
  AdService::SetConfig(c);
  ads->ShowNativeAd("test_native_placement_right");
  Run(1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] Native ad failed to load with error code: AdError(code 4): No fill"));

  c.native.fills = true;
  AdService::SetConfig(c);
  ads->ShowNativeAd("test_native_placement_left");
  Run(1);
  // Fetched anew, because left still points to the destroyed view of the first set-up.
  EXPECT_TRUE(A::native(*ads, 0)->isVisible());
  ads->HideAllNativeAds();
  EXPECT_FALSE(A::native(*ads, 0)->isVisible());
}
