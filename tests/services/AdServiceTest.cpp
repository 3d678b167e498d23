/*
 * Drives the simulated ad service as a game would and checks the order and the frame in which it
 * answers. The usual path is SetConfig, StartService, Watch on an ad, Load, some frames, Show, and
 * a tap on the Close button found by its path under "AdService". Events land in the journal j in
 * the order they arrive, and the tests clear it between steps to look at one step alone. Requests
 * are answered in a later frame, never inside the call, so the cases often check j both before and
 * after a Frame(). Frames last 0.25 s, which makes each delay a whole number of frames.
 */
#include <gtest/gtest.h>

#include "AdFixture.h"
#include "engine/core/Format.h"
#include "engine/services/AdDebugger.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

using namespace engine;

using AdService_ = AdFixture;

// A delay of 0 is the hardest case for this rule: the answer is due at once and must still wait
// for the next frame, so that a caller may add its listeners after the call.
TEST_F(AdService_, InitialisationReportsInALaterFrameNeverInsideTheCall) {
  AdServiceConfig c;
  c.testAds = true;
  c.initDelaySeconds = 0;
  c.userAge = 21;
  AdService::SetConfig(c);
  AdService::onInitializationFinished().AddListener(
      [this](bool ok, const AdError& e) { j.push_back(ToText(ok) + " " + e.ToString()); });
  AdService::Initialize();
  EXPECT_TRUE(j.empty());
  Frame();
  EXPECT_EQ(j, (Journal{"True AdError(code 0): none"}));
  EXPECT_TRUE(AdService::isInitialized());
  EXPECT_EQ(AdService::userAge(), 21);

  // Asked again once ready, it reports again (next frame), not twice.
  AdService::Initialize();
  AdService::Initialize();
  Frame();
  // One report from the first start and one for each of the two calls just made: 1 + 2 = 3. Calls
  // made while ready are not merged into one report.
  EXPECT_EQ(j.size(), 3u);
}

TEST_F(AdService_, FailedInitialisationCarriesItsMessageAndLoadsThenFail) {
  AdServiceConfig c;
  c.testAds = true;
  c.initSucceeds = false;
  c.initDelaySeconds = 2;
  c.initErrorMessage = "service down";
  AdService::SetConfig(c);
  AdService::onInitializationFinished().AddListener(
      [this](bool ok, const AdError& e) { j.push_back(ToText(ok) + " " + e.message + " | " + e.ToString()); });
  AdService::Initialize();
  // 1.75 s is 7 frames, one short of the 2 s delay. The Frame() after the check is the eighth, 8 x
  // 0.25 = 2, and brings the report.
  Run(1.75);
  EXPECT_TRUE(j.empty());
  Frame();
  EXPECT_EQ(j, (Journal{"False service down | AdError(code 1): service down"}));
  EXPECT_FALSE(AdService::isInitialized());

  j.clear();
  Watch(AdService::Interstitial());
  // A load on a service that failed to start is still answered, as a failed load with code 5, so a
  // caller waiting for an event is not left hanging.
  AdService::Interstitial().Load();
  Run(1);
  EXPECT_EQ(j, (Journal{"loadFailed AdError(code 5): The service is not initialized"}));
}

TEST_F(AdService_, EveryFullScreenKindLoadsShowsAndClosesThroughItsCloseButton) {
  for (FullScreenAd::Kind kind : {FullScreenAd::Kind::Interstitial, FullScreenAd::Kind::Rewarded,
                                  FullScreenAd::Kind::RewardedInterstitial, FullScreenAd::Kind::AppOpen}) {
    // Each kind starts from a reset service. The reset comes before the config, the ad and its
    // listeners are set up, so nothing from the previous round counts in this one.
    AdService::ResetForTests();
    AdServiceConfig asked;
    asked.testAds = true;
    AdService::SetConfig(asked);
    FullScreenAd* ad = kind == FullScreenAd::Kind::Interstitial           ? &AdService::Interstitial()
                       : kind == FullScreenAd::Kind::Rewarded             ? &AdService::Rewarded()
                       : kind == FullScreenAd::Kind::RewardedInterstitial ? &AdService::RewardedInterstitial()
                                                                          : &AdService::AppOpen();
    SCOPED_TRACE(ad->name());
    j.clear();
    StartService();
    // Consent is given the opposite value of its two neighbours, so mixing it up with either of
    // them would show in the text checked below.
    AdService::SetChildDirected(true);
    AdService::SetUserConsent(false);
    AdService::SetDoNotSell(true);
    Watch(*ad);

    ad->Load();
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(ad->IsLoaded());
    Run(1);
    EXPECT_EQ(j, (Journal{std::string("loaded ") + ad->name()}));
    EXPECT_TRUE(ad->IsLoaded());

    j.clear();
    ad->Show("menu");
    // Show() uses the loaded ad up at once, while its events wait for the next frame. A second
    // Show() in the same frame therefore finds nothing loaded.
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(j.empty());
    Frame();
    EXPECT_EQ(j, (Journal{"opening", "opened"}));
    // An assertion, because the next line reads through the pointer.
    ASSERT_NE(Find("AdService/AdFullScreen"), nullptr);
    EXPECT_TRUE(Find("AdService/AdFullScreen")->activeInHierarchy());
    EXPECT_NE(TextOf("AdService/AdFullScreen/AdDetails").find("placement: menu"), std::string::npos);
    EXPECT_NE(TextOf("AdService/AdFullScreen/AdDetails").find("child-directed True, consent False, do-not-sell True"),
              std::string::npos);
    // The panel covers the game: the middle of the screen hits the ad.
    EXPECT_EQ(EventSystem::Raycast(world, {960, 540}), Find("AdService/AdFullScreen"));

    TapObject("AdService/AdFullScreen/AdCloseButton");
    // The journal still holds only "opening" and "opened". The panel is already gone at this
    // point, so the game is reachable again before it hears "closed".
    EXPECT_EQ(j.size(), 2u);  // closed arrives next frame
    EXPECT_EQ(Find("AdService/AdFullScreen"), nullptr);
    Frame();
    EXPECT_EQ(j.back(), "closed");
    // The placement stays readable after the ad has closed, so a "closed" listener can still ask
    // where the ad was shown.
    EXPECT_EQ(ad->placement(), "menu");
    EXPECT_EQ(AdService::showing(), nullptr);
  }
}

// On a touch screen a finger must hit the full-screen ad's Close; with a mouse it keeps its size.
TEST_F(AdService_, TheFullScreenCloseIsAFingersSizeWhereTheConfigAsks) {
  // 0 asks for no minimum, which leaves the button 110 high. 132 is above that, so a service that
  // ignored the setting would fail the height check in the second round.
  for (float finger : {0.f, 132.f}) {
    SCOPED_TRACE(finger);
    AdService::ResetForTests();
    AdServiceConfig c;
    c.testAds = true;
    c.touchTarget = finger;
    AdService::SetConfig(c);
    StartService();
    AdService::Interstitial().Load();
    Run(1);
    AdService::Interstitial().Show("menu");
    Frame();
    GameObject* close = Find("AdService/AdFullScreen/AdCloseButton");
    ASSERT_NE(close, nullptr);
    const Rect r = close->GetComponent<RectTransform>()->GetWorldRect();
    EXPECT_GE(r.height, finger > 0 ? finger : 110.f);
    EXPECT_GE(r.width, 240.f);
    if (finger == 0) {
      EXPECT_EQ(r.height, 110.f) << "the pointer's size";
    }
    TapObject("AdService/AdFullScreen/AdCloseButton");
    Frame();
    EXPECT_EQ(AdService::showing(), nullptr) << "closed by a tap in its middle";
  }
}

TEST_F(AdService_, ShowFailuresArriveAsOpenFailedNextFrame) {
  StartService();
  FullScreenAd& ad = AdService::Interstitial();
  Watch(ad);

  ad.Show();  // nothing loaded
  EXPECT_TRUE(j.empty());
  Frame();
  EXPECT_EQ(j, (Journal{"openFailed AdError(code 6): The ad is not ready"}));

  // The config says shows fail: the loaded ad is used up, nothing is drawn.
  AdServiceConfig c = AdService::config();
  // Changed on a copy of the current config, which keeps testAds on. Starting from a new
  // AdServiceConfig would turn the test ads off, and the load below would fail instead of the
  // show.
  c.interstitial.opens = false;
  AdService::SetConfig(c);
  ad.Load();
  Run(1);
  j.clear();
  ad.Show();
  EXPECT_FALSE(ad.IsLoaded());
  Frame();
  EXPECT_EQ(j, (Journal{"openFailed AdError(code 1): The ad failed to open (simulated)"}));
  EXPECT_EQ(Find("AdService/AdFullScreen"), nullptr);
}

// The second Show() comes before any frame has run, so the first ad holds the screen from its
// Show() call on, not from its "opened" event. Only the refused ad is watched, and only after both
// loads, so its refusal is the single entry.
TEST_F(AdService_, OnlyOneFullScreenAdAtATime) {
  StartService();
  AdService::Interstitial().Load();
  AdService::Rewarded().Load();
  Run(1);
  Watch(AdService::Rewarded());
  AdService::Interstitial().Show();
  AdService::Rewarded().Show();
  Frame();
  EXPECT_EQ(j, (Journal{"openFailed AdError(code 7): Another full-screen ad is on screen"}));
  EXPECT_TRUE(AdService::Rewarded().IsLoaded());  // kept for later
  EXPECT_EQ(AdService::showing(), &AdService::Interstitial());
}

TEST_F(AdService_, FailedLoadIsRetriedByTheServiceOnlyWithTheOption) {
  StartService();
  AdServiceConfig c = AdService::config();
  c.interstitial.fills = false;
  c.interstitial.retryDelaySeconds = 2;
  // Both ads now fail in the same way with the same delay, which leaves the retry option as the
  // only difference between them.
  c.rewarded = c.interstitial;
  AdService::SetConfig(c);
  FullScreenAd& withRetry = AdService::Interstitial();
  FullScreenAd& without = AdService::Rewarded();
  withRetry.SetRetryOnFailedLoad(true);
  Watch(withRetry);
  withRetry.Load();
  without.Load();
  Run(1);
  EXPECT_EQ(j, (Journal{"loadFailed AdError(code 4): No fill"}));
  Run(1.75);
  // The failure came at 1 s and the retry is due 2 s later, at 3 s. The clock now stands at 2.75
  // s, one frame short.
  EXPECT_EQ(withRetry.loadRequests(), 1);
  Frame();
  EXPECT_EQ(withRetry.loadRequests(), 2);  // the retry, 2 s after the failure

  // The retry was sent while fills was still false, yet it loads. Whether an ad fills is decided
  // from the config in force when the load is answered, not when it is asked for.
  c.interstitial.fills = true;
  AdService::SetConfig(c);
  Run(1);
  EXPECT_EQ(j.back(), "loaded Interstitial");
  // Long enough for several more 2 s retries. The counts must not move, since a successful load
  // ends the retrying and the other ad never asked for it.
  Run(10);
  EXPECT_EQ(without.loadRequests(), 1);
  EXPECT_EQ(withRetry.loadRequests(), 2);
}

TEST_F(AdService_, RewardedGrantsAfterItsTimeOnScreenThenCloses) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.rewardAfterSeconds = 2;
  AdService::SetConfig(c);
  StartService();
  FullScreenAd& ad = AdService::Rewarded();
  Watch(ad);
  ad.Load();
  Run(1);
  j.clear();
  ad.Show();
  // This frame opens the ad, and the reward time counts from here: 1.75 s later it is not yet due,
  // and the next frame completes the 2 s.
  Frame();
  EXPECT_EQ(TextOf("AdService/AdFullScreen/AdRewardStatus"), "Reward after 2 s on screen");
  Run(1.75);
  EXPECT_EQ(j, (Journal{"opening", "opened"}));
  Frame();
  EXPECT_EQ(j.back(), "earned");
  EXPECT_TRUE(ad.rewardGranted());
  EXPECT_EQ(TextOf("AdService/AdFullScreen/AdRewardStatus"), "Reward granted");
  TapObject("AdService/AdFullScreen/AdCloseButton");
  Frame();
  EXPECT_EQ(j, (Journal{"opening", "opened", "earned", "closed"}));
}

TEST_F(AdService_, ClosedBeforeTheRewardTimeGrantsNothing) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.rewardAfterSeconds = 5;
  c.rewarded.closeAfterSeconds = 1;  // the simulated player leaves early
  AdService::SetConfig(c);
  StartService();
  FullScreenAd& ad = AdService::Rewarded();
  Watch(ad);
  ad.Load();
  Run(1);
  j.clear();
  ad.Show();
  // Runs well past the 5 s reward time, so a reward timer still alive after the close at 1 s would
  // add an "earned" to the journal.
  Run(10);
  EXPECT_EQ(j, (Journal{"opening", "opened", "closed"}));
  EXPECT_FALSE(ad.rewardGranted());
}

TEST_F(AdService_, DebuggerListsTheStateAndOpensFromTheHook) {
  AdServiceConfig c;
  c.testAds = true;
  c.rewarded.fills = false;
  AdService::SetConfig(c);
  StartService();
  AdService::SetChildDirected(true);
  AdService::SetDoNotSell(true);
  AdService::Interstitial().Load();
  // With the option on, the count of loads in the text below is still 1, because only the 1 s up
  // to the failure has passed and the retry is not due yet.
  AdService::Rewarded().SetRetryOnFailedLoad(true);
  AdService::Rewarded().Load();
  auto banner = AdService::CreateBannerView(BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center});
  banner->Load();
  Run(1);

  AdDebugger::Open();
  ASSERT_NE(Find("AdService/AdDebuggerPanel"), nullptr);
  const std::string text = TextOf("AdService/AdDebuggerPanel/AdDebuggerText");
  for (const char* line : {"Initialization: succeeded", "Privacy: child-directed True, consent False, do-not-sell True",
                           "Interstitial: loaded, retry off, loads 1, last error: none",
                           "Rewarded: not loaded, retry on, loads 1, last error: AdError(code 4): No fill",
                           "Banners: 1", "BannerView Standard 320x50 at top center, loaded", "Native views: 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  AdService::Interstitial().Show();
  Frame();
  // The panel has stayed open since before Show(), so this also proves that its text is refreshed
  // while it is open, not just written once by Open().
  EXPECT_NE(TextOf("AdService/AdDebuggerPanel/AdDebuggerText").find("Interstitial: on screen"), std::string::npos);
  // Drawn above the test ad, so its close button still works.
  TapObject("AdService/AdDebuggerPanel/AdDebuggerCloseButton");
  EXPECT_FALSE(AdService::debuggerOpen());
  EXPECT_EQ(Find("AdService/AdDebuggerPanel"), nullptr);
}

TEST_F(AdService_, ServiceObjectSurvivesSceneLoadsAndKeepsItsPendingEvents) {
  StartService();
  Watch(AdService::Interstitial());
  AdService::Interstitial().Load();
  // The load is still unanswered when the scene changes. Its event arriving afterwards shows that
  // neither the service object nor what it has queued goes with the old scene.
  world.LoadScene([](World& w) { w.CreateObject("NewScene"); });
  Run(1);
  EXPECT_EQ(j, (Journal{"loaded Interstitial"}));
  EXPECT_NE(Find("AdService"), nullptr);
}

TEST_F(AdService_, WithoutTestAdsEveryLoadFailsWithNoFillAndTheRetryBacksOffToTenMinutes) {
  // Replaces the config the fixture set in its constructor, which had turned the test ads on.
  AdService::SetConfig(AdServiceConfig{});  // a build with no ad network
  StartService();
  FullScreenAd& ad = AdService::Interstitial();
  ad.SetRetryOnFailedLoad(true);
  Watch(ad);
  std::vector<double> failedAt;
  ad.onAdLoadFailed.AddListener([&](const AdError&) { failedAt.push_back(world.unscaledTime()); });
  ad.Load();
  EXPECT_TRUE(j.empty()) << "answered inside the load call";
  // Failures fall at about 1, 12, 33, 74, 155, 316, 637, 1238, 1839 and 2440 s after the load.
  // That is ten within the 3000 s, enough for every doubling step and two more waits at the cap.
  Run(3000);
  // Eight failures give seven waits, as many as the expected list has. With fewer, the loop over
  // that list would read past the end of waits.
  ASSERT_GE(failedAt.size(), 8u);
  EXPECT_EQ(j.front(), "loadFailed AdError(code 4): No fill");
  // Waits of 10, 20, 40 ... s after each failure (plus the load's own second), never over 600.
  std::vector<double> waits;
  for (size_t i = 1; i < failedAt.size(); ++i) waits.push_back(failedAt[i] - failedAt[i - 1] - 1);
  // Each wait is twice the one before; after 320 the next would be 640, which the cap brings down
  // to 600.
  const std::vector<double> expected{10, 20, 40, 80, 160, 320, 600};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.01) << i;
  for (size_t i = expected.size(); i < waits.size(); ++i) EXPECT_NEAR(waits[i], 600, 0.01) << i;
  // Banners fail the same way.
  auto banner = AdService::CreateBannerView(BannerSize::Standard, {AdVertical::Top, AdHorizontal::Center});
  banner->Load();
  Run(2);
  EXPECT_NE(banner->ToString().find(", not loaded"), std::string::npos) << banner->ToString();
}

// A player tapping fast could close an ad unseen if its Close appeared under the finger, so the
// button goes to the half of the screen away from the last press on both axes. After a press at
// (1795, 955), right and high, its centre must have x below 960 and y below 540. The exact middle,
// (960, 540), counts as right and high too.
TEST_F(AdService_, AFullScreenAdsCloseButtonIsNeverUnderTheLastPress) {
  StartService();
  for (Vec2 press : {Vec2{1795, 955}, Vec2{345, 500}, Vec2{960, 540}, Vec2{100, 1000}, Vec2{1800, 100}}) {
    SCOPED_TRACE(ToText(press));
    Tap(press);
    FullScreenAd& ad = AdService::Interstitial();
    ad.Load();
    Run(1.25);
    ASSERT_TRUE(ad.IsLoaded());
    ad.Show();
    Run(0.25);
    const Rect close = RectOf("AdService/AdFullScreen/AdCloseButton");
    // RectOf() gives an empty rectangle when the object does not exist, and Contains() would then
    // be false without proving anything.
    ASSERT_GT(close.width, 0);
    EXPECT_FALSE(close.Contains(press));
    // The close is in the opposite half both ways.
    EXPECT_NE(close.Center().x < 960, press.x < 960);
    EXPECT_NE(close.Center().y < 540, press.y < 540);
    // This tap is a press as well and becomes the last one, which is why each round taps its own
    // point again before Show().
    TapObject("AdService/AdFullScreen/AdCloseButton");
    Run(0.25);
    ASSERT_EQ(AdService::showing(), nullptr);
  }
}
