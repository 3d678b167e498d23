// The game-wide manager's own operations: starting, changing and leaving stages, and what
// it does when every loop of the live stage has stopped.
#include "FlowScene.h"

using namespace engine;
using flowfx::kDt;

namespace {

// Builds the whole scene before each test, so gm, menu and container are ready when a test body
// begins. The base SetUp is called by hand because gtest runs just this override.
struct Manager : flowfx::FlowScene {
  void SetUp() override {
    FlowScene::SetUp();
    Build();
  }
  // Starts stage n directly, lets it start, and returns it.
  Stage* Start(int n) {
    // Goes straight to the manager, so the menu is neither tapped nor hidden. The tick also
    // completes the removal of the stage that was live before. The result is null when n has no
    // stage, and callers keep it in a Ref, which turns false once the stage is destroyed.
    gm->StartNewStage(n);
    w.Tick(kDt);
    return gm->CurrentStage();
  }
  // A replaced stage is still a child of the container until the frame ends, so tick before
  // counting.
  int StageCopies() const { return static_cast<int>(container->children().size()); }
};

TEST_F(Manager, OnStartTheMenuIsShownAndTheReviewServiceMade) {
  EXPECT_TRUE(menu->isShown());
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  // The service object exists: a stage's request goes through it.
  gm->RequestInAppReview();
  EXPECT_EQ(ReviewService::requestCount(), 1);
}

TEST_F(Manager, AStageReplacesTheLiveOneWithOneSubscription) {
  Ref<Stage> one(Start(1));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->onStopAllLoops.Count(), 2u);
  gm->StartNewStage(3);
  Stage* three = gm->CurrentStage();
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->gameObject().name(), "Stage 3(Clone)");
  EXPECT_EQ(three->gameObject().parent(), container);
  // Same count as on the first stage: a replacement neither loses its listeners nor gets them
  // twice.
  EXPECT_EQ(three->onStopAllLoops.Count(), 2u);
  EXPECT_TRUE(one);  // removed at the end of the frame
  w.Tick(kDt);
  EXPECT_FALSE(one);
  EXPECT_EQ(StageCopies(), 1);
}

TEST_F(Manager, NumbersOutsideOneToFourOrWithoutATemplateStartNoStageButStillDestroyTheOld) {
  // 0, -1 and 5 lie outside the range, while 4 is inside it but has no template in this scene.
  // Each pass starts stage 1 again so that there is a live stage to destroy.
  for (int n : {0, -1, 5, 4}) {
    SCOPED_TRACE(n);
    Ref<Stage> live(Start(1));
    ASSERT_TRUE(live);
    gm->StartNewStage(n);
    // The current stage is cleared within the call, although the old object lives on until the
    // tick below.
    EXPECT_EQ(gm->CurrentStage(), nullptr);
    w.Tick(kDt);
    EXPECT_FALSE(live);
    EXPECT_EQ(StageCopies(), 0);
  }
}

TEST_F(Manager, TheInterstitialStepRunsForEveryStageNumberWhenThePacingAllows) {
  PassPacingInterval();
  ASSERT_TRUE(AdService::Interstitial().IsLoaded());
  log.Clear();
  // Number 5 starts no stage, which shows that the interstitial step does not depend on one being
  // made.
  gm->StartNewStage(5);
  EXPECT_EQ(AdService::Interstitial().showRequests(), 1);
  // The show set the pacing time: the next start asks for none.
  gm->StartNewStage(1);
  EXPECT_EQ(AdService::Interstitial().showRequests(), 1);
}

TEST_F(Manager, ChangeStageWithOneNumberActsOnlyOnTwo) {
  log.Clear();
  gm->ChangeStage(1);
  // Compares the whole log, so a refused change may write this line and nothing else.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"ChangeStage(1)"});
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  // Stage 3 has a template, yet it is ignored here because the horror stage is 2 unless
  // horrorStage is changed.
  gm->ChangeStage(3);
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  gm->ChangeStage(2);
  EXPECT_TRUE(log.Contains("ChangeStage(2)"));
  ASSERT_NE(gm->CurrentStage(), nullptr);
  EXPECT_EQ(gm->CurrentStage()->gameObject().name(), "Stage 2(Clone)");
  w.Tick(kDt);
  // The change with one number passes no slot, so the new stage must not expect a horror
  // performer.
  EXPECT_EQ(gm->CurrentStage()->IdleGuyPositionNeedSpawn(), Stage::kNoHorrorSlot);
}

TEST_F(Manager, TheHorrorChangeNeedsStageTwoAndALiveStage) {
  struct Case {
    const char* name;
    int startFirst;  // 0: no live stage
    int stage;
  };
  // The first two cases have a live stage but the wrong destination; the third has the right
  // destination but nothing to leave.
  for (const Case& c :
       {Case{"stage 1 asked", 1, 1}, Case{"stage 3 asked", 1, 3}, Case{"no live stage", 0, 2}}) {
    SCOPED_TRACE(c.name);
    Ref<Stage> live(c.startFirst ? Start(c.startFirst) : nullptr);
    log.Clear();
    gm->ChangeStage(c.stage, 4);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"ChangeStage(" + std::to_string(c.stage) +
                                                    ") with selected Idle GUY 4"});
    // Half a second is well past the 0.2 s delay, so a replacement scheduled by mistake would show
    // up here.
    For(0.5f);
    EXPECT_EQ(gm->CurrentStage(), live.get());
    if (live) {
      EXPECT_EQ(live->gameObject().name(), "Stage 1(Clone)");
    }
    // Number 0 clears the live stage, so that the last case really begins without one.
    gm->StartNewStage(0);
    w.Tick(kDt);
  }
}

TEST_F(Manager, TheHorrorChangeStopsTheStageAtOnceAndReplacesItAfterAFifthOfASecond) {
  Ref<Stage> one(Start(1));
  For(2);
  DropOn(*one, 1, 1);
  DropOn(*one, 2, 2);
  DropOn(*one, 3, 3);
  log.Clear();
  gm->ChangeStage(2, 3);
  EXPECT_TRUE(one->CurrentBeatboxers().empty());
  // Three performers are stopped, but the event for the whole stage is handled once.
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);  // counted like an exit
  // 0.15 s falls short of the 0.2 s delay, and the further 0.1 s makes 0.25 s and passes it.
  For(0.15f);
  EXPECT_EQ(gm->CurrentStage(), one.get());
  For(0.1f);
  EXPECT_FALSE(one);
  ASSERT_NE(gm->CurrentStage(), nullptr);
  EXPECT_EQ(gm->CurrentStage()->IdleGuyPositionNeedSpawn(), 3);
  EXPECT_EQ(StageCopies(), 1);
}

TEST_F(Manager, BothChangesFollowTheDescribedHorrorStage) {
  gm->horrorStage = 3;
  log.Clear();
  gm->ChangeStage(2);  // no longer the destination: only logged
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  gm->ChangeStage(3);
  ASSERT_NE(gm->CurrentStage(), nullptr);
  EXPECT_EQ(gm->CurrentStage()->gameObject().name(), "Stage 3(Clone)");
  // The change with a slot needs a live stage to leave, so stage 1 is put back first.
  Ref<Stage> one(Start(1));
  gm->ChangeStage(2, 5);
  For(0.3f);
  EXPECT_EQ(gm->CurrentStage(), one.get());
  gm->ChangeStage(3, 5);
  For(0.3f);
  EXPECT_FALSE(one);
  ASSERT_NE(gm->CurrentStage(), nullptr);
  EXPECT_EQ(gm->CurrentStage()->gameObject().name(), "Stage 3(Clone)");
  EXPECT_EQ(gm->CurrentStage()->IdleGuyPositionNeedSpawn(), 5);
}

TEST_F(Manager, ExitShowsTheMenuAndDestroysOnlyTheStageThatWasLeft) {
  Ref<Stage> one(Start(1));
  // The menu has been shown since the scene's start and Start does not hide it. Without this line
  // the check after the exit would pass by itself.
  menu->Hide(nullptr);
  gm->HandleRequestExitStage();
  EXPECT_TRUE(menu->isShown());
  For(0.1f);
  Ref<Stage> three(Start(3));  // a stage started during the 0.2 s
  // The removal set up by the exit falls due in this wait. It has to be tied to the stage that was
  // left, not to whichever stage is current by then.
  For(0.2f);
  EXPECT_FALSE(one);
  ASSERT_TRUE(three);
  EXPECT_EQ(gm->CurrentStage(), three.get());
}

// ---------------------------------------------------------------- all loops stopped

TEST_F(Manager, InsideThePacingIntervalAMixIsCountedAndNothingIsRequested) {
  log.Clear();
  gm->HandleAllLoopsStopedEvent();
  gm->HandleAllLoopsStopedEvent();
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 2);
  EXPECT_EQ(MixCount(), 2);
  // Longer than the 1.2 s after which an interstitial would be requested, so the absence below is
  // not just a matter of time.
  For(1.5f);
  EXPECT_FALSE(log.Contains("GameManager => ShowInterstitialAds"));
  EXPECT_EQ(AdService::Interstitial().showRequests(), 0);
}

TEST_F(Manager, OutsideTheIntervalTheInterstitialIsRequestedAfterOnePointTwoSecondsAndNothingCounted) {
  PassPacingInterval();
  // A starting value other than zero tells an untouched counter from one that was reset.
  Preferences::SetInt("MixMusicCount", 7);
  log.Clear();
  gm->HandleAllLoopsStopedEvent();
  EXPECT_EQ(MixCount(), 7);
  // 1.15 s is just before the 1.2 s mark, and 1.25 s after the next wait is just past it.
  For(1.15f);
  EXPECT_EQ(AdService::Interstitial().showRequests(), 0);
  For(0.1f);
  EXPECT_TRUE(log.Contains("GameManager => ShowInterstitialAds"));
  EXPECT_EQ(AdService::Interstitial().showRequests(), 1);
  // After the interstitial, two ends within the interval are both counted.
  gm->HandleAllLoopsStopedEvent();
  gm->HandleAllLoopsStopedEvent();
  // The interstitial began a new interval, so both ends count: 7 + 2 = 9.
  EXPECT_EQ(MixCount(), 9);
}

TEST_F(Manager, TheInterstitialRequestOutlivesTheStageThatEnded) {
  PassPacingInterval();
  Ref<Stage> one(Start(1));
  For(2);
  ASSERT_TRUE(InterstitialOnScreen());  // the stage's start had one
  Tap(*AdService::hostObject()->Find("AdCloseButton"));
  // Lets the interval begun by the first interstitial run out, so that the stop below requests
  // another instead of counting a mix.
  For(181, 0.25f);
  DropOn(*one, 1, 1);
  Tap(one->exitButton->gameObject());  // stop inside the exit; the stage goes 0.2 s later
  For(0.5f);
  EXPECT_FALSE(one);
  EXPECT_EQ(AdService::Interstitial().showRequests(), 1);  // the one at the stage's start
  // 0.5 s + 0.8 s = 1.3 s, past the 1.2 s delay. The stage was gone after the first wait, so the
  // pending request cannot hang on the stage's own lifetime.
  For(0.8f);
  EXPECT_EQ(AdService::Interstitial().showRequests(), 2);
}

TEST_F(Manager, WithoutAnAdFrontNothingIsCountedButTheQuestionIsStillAsked) {
  Preferences::SetInt("MixMusicCount", 5);
  w.Quit();  // the accessors refuse from now on
  log.Clear();
  gm->HandleAllLoopsStopedEvent();
  EXPECT_EQ(MixCount(), 5);
  // Matched letter for letter against the logged line, so the two texts have to change together.
  EXPECT_TRUE(log.Contains("GameManger => Show Review Panel"));
  EXPECT_TRUE(review->isShown());
}

}  // namespace
