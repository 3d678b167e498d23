/*
 * Follows the ad front from its first frame to the point where its formats are loading, and checks
 * the pacing clock and the defaults on the way. The stored age becomes privacy flags as the
 * service is initialized; its success report starts a delay, after which the banner, interstitial
 * and rewarded formats are set up, while a failure ends the chain. The front starts in the first
 * frame after it is placed, so preferences, configuration and delays are set before that frame
 * runs. The fixture marks the age question as answered.
 */
#include "AdsFixture.h"

using namespace engine;

using AdsStartup = AdsFixture;

// The rows sit on both sides of each age limit: 12 is a child, 13 to 15 is no child but gives no
// consent and sets do-not-sell, and 16 gives consent. With no stored age the flags equal those of
// 16. The uneven spacing in the lines is part of the expected text.
TEST_F(AdsStartup, StoredAgeGivesThePrivacyFlagsAndTheStartLines) {
  struct Case {
    int age;  // -1: nothing stored
    bool child, consent, doNotSell;
    const char* line;
  } cases[] = {
      {-1, false, true, false, "isCoppaChild False userConsent True  doNotSellFalse"},
      {12, true, false, true, "isCoppaChild True userConsent False  doNotSellTrue"},
      {13, false, false, true, "isCoppaChild False userConsent False  doNotSellTrue"},
      {15, false, false, true, "isCoppaChild False userConsent False  doNotSellTrue"},
      {16, false, true, false, "isCoppaChild False userConsent True  doNotSellFalse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    TearDown();
    SetUp();
    // The age has to be stored before the frame that starts the front, since the flags are set in
    // that frame.
    if (c.age >= 0) Preferences::SetInt("PLAYER_YEAR_OLD", c.age);
    Place();
    EXPECT_TRUE(ScreenLines().empty());  // nothing before the start
    Frame();
    EXPECT_EQ(AdService::childDirected(), c.child);
    EXPECT_EQ(AdService::userConsent(), c.consent);
    EXPECT_EQ(AdService::doNotSell(), c.doNotSell);
    EXPECT_EQ(ScreenLines(), (Journal{"[AdService] =>  Start()",
                                      std::string("[AdService] => AdService.Initialize() ") + c.line}));
    EXPECT_FLOAT_EQ(A::lastTime(*ads), kFrame);  // the start time
  }
}

TEST_F(AdsStartup, FormatsAreSetUpTheDelayAfterSuccessBannerFirst) {
  AdServiceConfig c;
  c.testAds = true;
  c.userAge = 33;
  AdService::SetConfig(c);
  Place(/*debug=*/true);
  // Run to the frame that brings the success report.
  while (!OnScreen("[AdService] => The initialization has succeeded!!! VERY GOOD")) Frame();
  const float reportedAt = Now();
  EXPECT_TRUE(log.Contains(LogLevel::Info,
                           "[AdService] OnInitializationFinished, success:True, error: AdError(code 0): none"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnInitializationFinished, age:33"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] The initialization has succeeded"));

  for (int i = 0; i < 39; ++i) {  // up to 9.75 s after the report
    Frame();
    // Checking in each frame catches a set-up that comes too early, not just one missing at the
    // end.
    ASSERT_EQ(AdService::liveBannerCount(), 0) << Now();
    ASSERT_EQ(AdService::Interstitial().loadRequests(), 0);
  }
  Frame();  // 10 s after the report
  EXPECT_FLOAT_EQ(Now(), reportedAt + 10.0f);
  EXPECT_EQ(AdService::liveBannerCount(), 1);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 1);
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 1);
  // The front turns on the service's own retry, which is why a failed load is repeated without a
  // request from the front.
  EXPECT_TRUE(AdService::Interstitial().retryOnFailedLoad());
  EXPECT_TRUE(AdService::Rewarded().retryOnFailedLoad());
  // The newest screen lines belong to the interstitial; the rewarded load is looked for in the
  // host log instead.
  EXPECT_EQ(LastScreenLines(2), (Journal{"[AdService] => InitializeInterstitialAds()", "AdsManager => LoadInterstitialAd()"}));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] LoadRewardAd()"));

  // Equal load times: the banner, asked first, reports first.
  log.Clear();
  Run(1);
  Journal texts = log.Texts();
  // An assertion, because the indexing below needs three entries; further lines may follow them.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "[AdService] Banner ad loaded, BannerView Standard 320x50 at top center, loaded");
  EXPECT_EQ(texts[1], "[AdService] OnInterstitialAdLoadedEvent event received");
  EXPECT_EQ(texts[2], "[AdService] OnRewardAd_LOADED_Event event received");
}

TEST_F(AdsStartup, ZeroDelaySetsUpInTheNextFrameNeverInsideTheHandler) {
  Place();
  // Set after placing but before the first frame, so the front already starts with it.
  ads->delayForInitAds = 0;
  while (!OnScreen("[AdService] => The initialization has succeeded!!! VERY GOOD")) Frame();
  // Even with no delay, the frame that reports success sets up nothing; the formats follow one
  // frame later.
  EXPECT_EQ(AdService::liveBannerCount(), 0);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 0);
  Frame();
  EXPECT_EQ(AdService::liveBannerCount(), 1);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 1);
}

TEST_F(AdsStartup, FailureSetsUpNothingForTheRestOfTheRun) {
  AdServiceConfig c;
  c.testAds = true;
  c.initSucceeds = false;
  c.initErrorMessage = "no account";
  AdService::SetConfig(c);
  Place(/*debug=*/true);
  // Far beyond the 10 s delay, so a set-up that was merely late would show up in the counts.
  Run(60);
  EXPECT_TRUE(OnScreen("[AdService] => The initialization has failed => Error: AdError(code 1): no account"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[AdService] The initialization has failed => Error: AdError(code 1): no account"));
  EXPECT_EQ(AdService::liveBannerCount(), 0);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 0);
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 0);

  // After a failed initialization a show request gets the same answer as one made before an ad has
  // loaded.
  ads->ShowInterstitialAds();
  EXPECT_EQ(LastScreenLines(2),
            (Journal{"[AdService] REQUEST => ShowInterstitialAds", "[AdService] InterstitialAd is NOT loaded yet..."}));
}

TEST_F(AdsStartup, DebugOffKeepsTheHostLogQuietButNotTheScreen) {
  AdServiceConfig c;
  c.testAds = true;
  c.initSucceeds = false;
  AdService::SetConfig(c);
  Place(/*debug=*/false);
  Run(5);
  ads->ShowInterstitialAds();
  // The streamed text is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.lines().empty()) << log.Texts().front();
  // Two start lines, the initialization failure, the show request and its not-loaded answer.
  EXPECT_EQ(ScreenLines().size(), 5u);
}

TEST_F(AdsStartup, PacingIntervalEndsExactly) {
  Place();
  Frame();  // started at 0.25
  // From 0.25 s, 719 frames add 179.75 s and end at 180.0 s, one frame short of the interval. A
  // quarter second is exact in binary, so the sum does not drift.
  for (int i = 0; i < 719; ++i) {
    ASSERT_FALSE(ads->IsThisTimeCanShowFullScreenAds()) << Now();
    Frame();
  }
  EXPECT_FLOAT_EQ(Now(), 180.0f);
  EXPECT_FALSE(ads->IsThisTimeCanShowFullScreenAds());
  Frame();
  EXPECT_FLOAT_EQ(Now(), 180.25f);  // the start time plus the interval
  EXPECT_TRUE(ads->IsThisTimeCanShowFullScreenAds());
}

TEST_F(AdsStartup, IntervalIsClamped) {
  Place();
  // Values outside 180 to 9999 move to the nearer limit: 179 becomes 180 and 10000 becomes 9999.
  // Naming std::pair in the first element fixes the type of the others.
  for (auto [given, stored] : {std::pair{60, 180}, {-5, 180}, {179, 180}, {180, 180}, {300, 300}, {9999, 9999},
                               {10000, 9999}, {20000, 9999}}) {
    ads->SetTimeIntervalShowInterstitialAds(given);
    EXPECT_EQ(ads->timeIntervalShowInterstitialAds, stored) << given;
  }
}

// No frame runs here, so these are the values before the front starts.
TEST_F(AdsStartup, ConstructorDefaults) {
  Place();
  EXPECT_FALSE(ads->debug);
  EXPECT_EQ(ads->coinRewardedAdsAmount, 100);
  EXPECT_EQ(ads->selectedRewardedAdsType, AdsManager::COIN);
  EXPECT_EQ(ads->realRewardAmount(), 0);
  EXPECT_EQ(ads->delayForInitAds, 10.0f);
  EXPECT_EQ(ads->timeIntervalShowInterstitialAds, 180);
  EXPECT_EQ(ads->RewardAds_ClosedEvent.Count(), 1u);  // the starting empty callback
  EXPECT_FALSE(A::canEarn(*ads));
  EXPECT_EQ(A::banner(*ads), nullptr);
}

TEST_F(AdsStartup, AnAccessorMadeFrontNamesItsObjectInItsLines) {
  PlaceScreen();
  // No front is in the scene, so the accessor creates one. Its object name becomes the prefix of
  // its lines, where a placed front prints plain "AdsManager".
  AdsManager* made = AdsManager::Instance();
  ASSERT_NE(made, nullptr);
  made->delayForInitAds = 0;
  Run(2);
  EXPECT_TRUE(OnScreen("AdsManager (Singleton) => LoadInterstitialAd()"));
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 1);
}
