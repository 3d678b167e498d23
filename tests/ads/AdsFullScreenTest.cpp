/*
 * Drives the full-screen ad formats through the ad front and checks both ends: what the front logs
 * and raises, and what the simulated service counts and shows. A typical test readies the front,
 * asks for a show, runs a frame so that the ad opens, taps the close button and runs another frame
 * to have the close handled. Settings that decide a load or an opening go into the service
 * configuration before the frame in which that happens, sometimes in the middle of a run. Waits
 * are sums of quarter-second frames.
 */
#include "AdsFixture.h"

using namespace engine;

using AdsInterstitial = AdsFixture;
using AdsRewarded = AdsFixture;

// The first two rows tell a call without an argument from one with an empty string; both must end
// as a show without a placement. In the third row the two adjacent literals join into
// "ShowInterstitialAdsstage_end", because the request line puts nothing between the name and the
// placement.
TEST_F(AdsInterstitial, ShowOfALoadedAdSetsThePacingAndEmptyPlacementIsAbsent) {
  struct Case {
    bool givePlacement;
    std::string placement;
    const char* requestLine;
  } cases[] = {
      {false, "", "[AdService] REQUEST => ShowInterstitialAds"},
      {true, "", "[AdService] REQUEST => ShowInterstitialAds"},
      {true, "stage_end", "[AdService] REQUEST => ShowInterstitialAds" "stage_end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    // SetUp builds a new world and restores the test configuration, and StartReady places a new
    // front, so each row starts from a front that has shown nothing.
    TearDown();
    SetUp();
    StartReady(/*debug=*/true);
    log.Clear();
    const float before = Now();
    if (c.givePlacement) ads->ShowInterstitialAds(c.placement);
    else ads->ShowInterstitialAds();
    // The time is recorded during the call itself, before a frame has opened the ad.
    EXPECT_FLOAT_EQ(A::lastTime(*ads), before);
    EXPECT_EQ(LastScreenLines(2), (Journal{c.requestLine, "[AdService] => InterstitialAd.Show() called"}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] ShowInterstitialAds"));
    Frame();
    ASSERT_EQ(AdService::showing(), &AdService::Interstitial());
    EXPECT_EQ(AdService::Interstitial().placement(), c.placement);
    EXPECT_EQ(AdService::Interstitial().showedWithPlacement(), !c.placement.empty());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnInterstitialAdOpeningEvent event received"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnInterstitialAdOpenedEvent event received"));
    // StartReady ends far inside the first 180 s interval, yet the show above went through.
    // ShowInterstitialAds does not apply the pacing itself, so a caller that wants it must ask
    // this method first.
    EXPECT_FALSE(ads->IsThisTimeCanShowFullScreenAds());
  }
}

TEST_F(AdsInterstitial, ShowWithNothingLoadedLeavesThePacingAlone) {
  Place(/*debug=*/true);
  Run(3);  // started, service ready, formats not set up yet
  const float start = A::lastTime(*ads);
  ads->ShowInterstitialAds();
  // A request that shows nothing must not cost an interval, so the recorded time is still the
  // start time. ShowRewardedAds behaves differently, see ShowSetsThePacingEvenWithNothingLoaded.
  EXPECT_FLOAT_EQ(A::lastTime(*ads), start);
  EXPECT_EQ(LastScreenLines(2),
            (Journal{"[AdService] REQUEST => ShowInterstitialAds", "[AdService] InterstitialAd is NOT loaded yet..."}));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "InterstitialAd is NOT loaded yet..."));
  // Five seconds in all, still short of the 10 s set-up delay, so a load counted here could come
  // from nothing but the show request.
  Run(2);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 0);  // no load asked for here
  EXPECT_EQ(AdService::showing(), nullptr);
}

TEST_F(AdsInterstitial, CloseReloadsAtOnceButAnOpenFailureDoesNot) {
  StartReady();
  ads->ShowInterstitialAds();
  Frame();
  TapAdClose();
  Frame();
  EXPECT_EQ(LastScreenLines(2), (Journal{"[AdService] OnInterstitialAdClosedEvent event received",
                                         "AdsManager => LoadInterstitialAd()"}));
  // One load came from the set-up and the second from the close handler.
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 2);
  Run(1);
  EXPECT_EQ(LastScreenLines(1), (Journal{"AdsManager => OnInterstitialAdLoadedEvent()"}));

  // Changing a copy of the current configuration keeps the other settings. The ad loaded above is
  // then the one that fails to open.
  AdServiceConfig c = AdService::config();
  c.interstitial.opens = false;
  AdService::SetConfig(c);
  ads->debug = true;
  ads->ShowInterstitialAds();
  Run(20);
  EXPECT_TRUE(log.Contains(LogLevel::Info,
                           "[AdService] OnInterstitialAdOpenFailedEvent event received with error: AdError(code 1): "
                           "The ad failed to open (simulated)"));
  // The failed open used up the loaded ad, and 20 s later no new load has been requested. The
  // format stays empty here, unlike app open, which reloads at once, and rewarded, which reloads
  // after 30 s.
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 2);
  EXPECT_FALSE(AdService::Interstitial().IsLoaded());
}

TEST_F(AdsInterstitial, LoadFailureIsLoggedAndTheServiceRetries) {
  AdServiceConfig c;
  // A new AdServiceConfig replaces the one from SetUp as a whole, so testAds has to be set again.
  c.testAds = true;
  c.interstitial.fills = false;
  AdService::SetConfig(c);
  Place(/*debug=*/true);
  // The first frame, the service's start delay, the front's set-up delay, the load time and one
  // spare frame: 12 s in all.
  Run(0.25 + 0.5 + 10 + 1 + 0.25);
  EXPECT_TRUE(OnScreen("AdsManager => OnInterstitialAdLoadFailedEvent() => adError = No fill"));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnInterstitialAdLoadFailedEvent => error: AdError(code 4): No fill"));
  Run(c.interstitial.retryDelaySeconds);
  EXPECT_EQ(AdService::Interstitial().loadRequests(), 2);  // by the service, not the ad front
}

TEST_F(AdsInterstitial, AppOpenIsShownOnLoadOnlyWhenAskedAndReloadsAfterAFailedOpen) {
  StartReady(/*debug=*/true);
  log.Clear();
  ads->ShowAppOpenAds();  // nothing loaded
  Frame();
  // Comparing the whole log shows that the request is logged and that no failure event follows it.
  EXPECT_EQ(log.Texts(), (Journal{"[AdService] ShowAppOpenAds()"}));

  A::InitializeAppOpenAds(*ads);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "AdsManager => InitializeAppOpenAds()"));
  Run(1);
  EXPECT_TRUE(AdService::AppOpen().IsLoaded());
  Frame();
  EXPECT_EQ(AdService::showing(), nullptr);  // showAdOpenAds is false

  AdServiceConfig c = AdService::config();
  c.appOpen.opens = false;
  AdService::SetConfig(c);
  ads->ShowAppOpenAds("launch");
  Frame();
  EXPECT_EQ(AdService::AppOpen().loadRequests(), 2);  // the failed open reloads at once

  // Both settings change while the reload is still pending, so its loaded event finds
  // showAdOpenAds on and an ad that can open.
  c.appOpen.opens = true;
  AdService::SetConfig(c);
  A::setShowAdOpenAds(*ads, true);
  Run(1);
  Frame();
  ASSERT_EQ(AdService::showing(), &AdService::AppOpen());  // shown by itself once loaded
  EXPECT_FALSE(AdService::AppOpen().showedWithPlacement());
  TapAdClose();
  Run(5);
  EXPECT_FALSE(AdService::AppOpen().IsLoaded());  // nothing reloads it after a close
  // The set-up and the failed open account for the two requests; the close adds none.
  EXPECT_EQ(AdService::AppOpen().loadRequests(), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnAppOpenAdClosedEvent event received"));

  // Its own show passes the placement on as given, an empty one included.
  A::setShowAdOpenAds(*ads, false);
  // With the flag off the loaded ad waits for the explicit show below, and the load is requested
  // by hand because the close did not do it.
  ads->LoadAppOpenAds();
  Run(1);
  ads->ShowAppOpenAds();
  Frame();
  ASSERT_EQ(AdService::showing(), &AdService::AppOpen());
  EXPECT_TRUE(AdService::AppOpen().showedWithPlacement());
  EXPECT_EQ(AdService::AppOpen().placement(), "");
}

TEST_F(AdsRewarded, GrantThenCloseReportsTrueAndLoadsAgain) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.rewardAfterSeconds = 2;
  AdService::SetConfig(c);
  StartReady(/*debug=*/true);
  Journal j;
  ads->RewardAds_EarnedEvent.AddListener([&] { j.push_back("earned, canEarn " + ToText(A::canEarn(*ads))); });
  ads->RewardAds_ClosedEvent.AddListener([&](bool granted) { j.push_back("closed " + ToText(granted)); });
  ads->RewardAds_LoadedEvent.AddListener([&] { j.push_back("loaded"); });

  ads->ShowRewardedAds(AdsManager::RETRIVE);
  // One frame to open the ad plus the 2 s until the grant.
  Run(2.25);
  // canEarnAdsReward is already true when the earned listeners run.
  EXPECT_EQ(j, (Journal{"earned, canEarn True"}));
  TapAdClose();
  Frame();
  EXPECT_EQ(j, (Journal{"earned, canEarn True", "closed True"}));
  // The flag is back to false once the close is handled, so this grant cannot count for the next
  // ad.
  EXPECT_FALSE(A::canEarn(*ads));
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 2);
  Run(1);
  EXPECT_EQ(j.back(), "loaded");
  EXPECT_EQ(ads->selectedRewardedAdsType, AdsManager::RETRIVE);  // nothing resets it
  EXPECT_TRUE(ads->IsRewardedAdsLoaded());
  for (const char* line : {"[AdService] OnRewardAd_OPENING_Event event received",
                           "[AdService] OnRewardAd_OPENED_Event event received", "[AdService] OnRewardAd_EARNED_Event",
                           "[AdService] OnRewardAd_CLOSED_Event"})
    EXPECT_TRUE(log.Contains(LogLevel::Info, line)) << line;
}

TEST_F(AdsRewarded, CloseWithoutGrantReportsFalse) {
  StartReady();
  Journal j;
  ads->RewardAds_EarnedEvent.AddListener([&] { j.push_back("earned"); });
  ads->RewardAds_ClosedEvent.AddListener([&](bool granted) { j.push_back("closed " + ToText(granted)); });
  ads->ShowRewardedAds(AdsManager::COIN, "shop");
  // The close comes before the service has granted a reward, and the closed event still fires,
  // carrying false.
  Run(1);
  TapAdClose();
  Frame();
  EXPECT_EQ(j, (Journal{"closed False"}));
  EXPECT_EQ(AdService::Rewarded().placement(), "shop");

  // Without a placement, the show names none.
  Run(1);
  // An empty placement counts as none here, while ShowAppOpenAds hands it on as a placement.
  ads->ShowRewardedAds(AdsManager::COIN, "");
  Frame();
  EXPECT_FALSE(AdService::Rewarded().showedWithPlacement());
}

TEST_F(AdsRewarded, OpenFailureReloadsThirtySecondsLaterWithoutAClosedEvent) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.opens = false;
  AdService::SetConfig(c);
  StartReady(/*debug=*/true);
  Journal j;
  ads->RewardAds_ClosedEvent.AddListener([&](bool granted) { j.push_back("closed " + ToText(granted)); });
  ads->ShowRewardedAds(AdsManager::COIN);
  Frame();  // the open failure arrives
  EXPECT_TRUE(log.Contains(LogLevel::Info,
                           "[AdService] OnRewardAdOpen_FAILED_Event event received with error: AdError(code 1): The ad "
                           "failed to open (simulated)"));
  // At 29.75 s after the failure the count is still 1; the next frame makes it 30 s and brings the
  // reload.
  Run(30 - kFrame);
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 1);
  Frame();
  EXPECT_EQ(AdService::Rewarded().loadRequests(), 2);
  // Code that waits for the closed event hears nothing after a failed open.
  EXPECT_TRUE(j.empty());
}

TEST_F(AdsRewarded, ShowSetsThePacingEvenWithNothingLoaded) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.fills = false;
  AdService::SetConfig(c);
  Place();
  Run(200);  // past the first interval; the rewarded format is set up but never fills
  // The interval since the start must be over first, or the false result below could come from the
  // start instead of the show.
  ASSERT_TRUE(ads->IsThisTimeCanShowFullScreenAds());
  ASSERT_FALSE(ads->IsRewardedAdsLoaded());
  Journal j;
  ads->RewardAds_ClosedEvent.AddListener([&](bool granted) { j.push_back("closed " + ToText(granted)); });
  const float showAt = Now();
  ads->ShowRewardedAds(AdsManager::RETRIVE);
  EXPECT_FLOAT_EQ(A::lastTime(*ads), showAt);
  EXPECT_EQ(ads->selectedRewardedAdsType, AdsManager::RETRIVE);
  // At 179.75 s after the show the interval still holds; one more frame makes exactly 180 s, which
  // is enough.
  Run(180 - kFrame);
  EXPECT_FALSE(ads->IsThisTimeCanShowFullScreenAds());
  Frame();
  EXPECT_TRUE(ads->IsThisTimeCanShowFullScreenAds());
  EXPECT_TRUE(j.empty());  // the service's open failure raises no closed event
}

TEST_F(AdsRewarded, RewardedInterstitialGrantRaisesNoRewardList) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewardedInterstitial.rewardAfterSeconds = 1;
  AdService::SetConfig(c);
  StartReady(/*debug=*/true);
  Journal j;
  ads->RewardAds_EarnedEvent.AddListener([&] { j.push_back("earned"); });
  ads->RewardAds_ClosedEvent.AddListener([&](bool g) { j.push_back("closed " + ToText(g)); });
  A::InitializeRewardedInterstitialAds(*ads);
  // Setting up this format requests no load, so it stays empty until LoadRewardedInterstitialAds
  // is called.
  EXPECT_FALSE(ads->IsRewardedInterstitialAds());
  ads->ShowRewardedInterstitialAds("bonus");  // nothing loaded: nothing happens
  Frame();
  // The front checks for a loaded ad itself and does not pass the request on to the service.
  EXPECT_EQ(AdService::RewardedInterstitial().showRequests(), 0);
  ads->LoadRewardedInterstitialAds();
  Run(1);
  ASSERT_TRUE(ads->IsRewardedInterstitialAds());
  const float pacing = A::lastTime(*ads);
  ads->ShowRewardedInterstitialAds("bonus");
  // One frame to open, 1 s to the grant and one spare frame.
  Run(1.5);
  EXPECT_TRUE(AdService::RewardedInterstitial().rewardGranted());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[AdService] OnRewardedInterstitialAdEarnedEvent event received"));
  TapAdClose();
  Frame();
  // The service did grant the reward, but this format leaves the rewarded events, canEarnAdsReward
  // and the pacing time untouched.
  EXPECT_TRUE(j.empty());
  EXPECT_FALSE(A::canEarn(*ads));
  EXPECT_FLOAT_EQ(A::lastTime(*ads), pacing);
  EXPECT_EQ(AdService::RewardedInterstitial().placement(), "bonus");
  EXPECT_TRUE(AdService::RewardedInterstitial().showedWithPlacement());
  EXPECT_EQ(AdService::RewardedInterstitial().loadRequests(), 2);  // reloaded after the close
}
