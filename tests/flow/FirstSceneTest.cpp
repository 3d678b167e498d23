// The first scene played through with real frames and pointer events: menu, stages, drops,
// the popup, stop-all, exit, the horror switch, the review question and the interstitial.
#include "FlowScene.h"
#include "engine/services/AdService.h"

using namespace engine;
using flowfx::kDt;

namespace {

struct FirstScene : flowfx::FlowScene {
  void SetUp() override {
    FlowScene::SetUp();
    Build();
  }
};

TEST_F(FirstScene, TheMenuStartsAStageWhoseDropsPopupAndStopAllWork) {
  ASSERT_TRUE(menu->isShown());
  EXPECT_GE(menu->GetComponent<Animator>()->LastTriggerTime("show"), 0);

  Stage& stage = StartFromMenu(1);
  EXPECT_FALSE(menu->isShown());
  EXPECT_EQ(stage.gameObject().name(), "Stage 1(Clone)");
  EXPECT_EQ(stage.gameObject().parent(), container);
  ASSERT_EQ(stage.IdleGuyList().size(), 3u);

  Beatboxer& a = DropOn(stage, 1, 1);
  EXPECT_TRUE(stage.GetConductor()->isPlaying);
  Beatboxer& b = DropOn(stage, 2, 2);
  Beatboxer& c = DropOn(stage, 3, 3);
  For(0.5f);

  // Popup: mute B, solo A (B and C muted), solo A again (B and C back), stop C.
  Tap(b.gameObject());
  ASSERT_TRUE(stage.loopControlPopup->isShown());
  PressPopup(stage, "Mute");
  EXPECT_TRUE(b.IsMuted());
  EXPECT_FALSE(stage.loopControlPopup->isShown());
  Tap(a.gameObject());
  PressPopup(stage, "Solo");
  EXPECT_TRUE(a.IsSolo());
  EXPECT_FALSE(a.IsMuted());
  EXPECT_TRUE(b.IsMuted());
  EXPECT_TRUE(c.IsMuted());
  Tap(a.gameObject());
  PressPopup(stage, "Solo");
  EXPECT_FALSE(b.IsMuted());
  EXPECT_FALSE(c.IsMuted());
  Tap(c.gameObject());
  PressPopup(stage, "Stop");
  EXPECT_EQ(stage.CurrentBeatboxers().size(), 2u);
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 0);

  // Stop-all: the two left stop, last first; one report, one counted mix.
  log.Clear();
  Tap(stage.stopAllLoopButton->gameObject());
  EXPECT_TRUE(log.Contains("GameManager => StopAllLoops(2)"));
  EXPECT_TRUE(stage.CurrentBeatboxers().empty());
  EXPECT_FALSE(stage.GetConductor()->isPlaying);
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(FirstScene, TheExitButtonShowsTheMenuAtOnceAndRemovesTheStageLater) {
  Ref<Stage> stage(&StartFromMenu(3));
  EXPECT_EQ(stage->gameObject().name(), "Stage 3(Clone)");
  DropOn(*stage, 1, 2);
  log.Clear();
  Tap(stage->exitButton->gameObject());
  EXPECT_TRUE(menu->isShown());
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  For(0.15f);
  EXPECT_TRUE(stage);
  For(0.1f);
  EXPECT_FALSE(stage);
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  // Back on the menu, another stage starts normally.
  EXPECT_EQ(StartFromMenu(1).gameObject().name(), "Stage 1(Clone)");
}

// Ticks until `done` holds and returns the game time of that frame (or -1 after `limit` s).
template <class F>
double TickUntil(World& w, F done, float limit = 3) {
  const double end = w.time() + limit;
  while (!done()) {
    if (w.time() > end) return -1;
    w.Tick(kDt);
  }
  return w.time();
}

TEST_F(FirstScene, TheHorrorSwitchFollowsItsTimeline) {
  Ref<Stage> old(&StartFromMenu(1));
  DropOn(*old, 1, 1);
  DropOn(*old, 2, 3);
  For(0.5f);
  log.Clear();
  const int requestsBefore = ReviewService::requestCount();
  const double t0 = w.time();
  scene_test::Drag(w, scene_test::CenterOf(Icon(*old, LoopIcon::kHorrorID).gameObject()),
                   scene_test::CenterOf(Guy(*old, 2).gameObject()));
  const double dropAt = w.time();  // the drag's frames ran; the drop is after the last one

  // 0: the blocker covers the screen, the old performers stop, the switch is logged.
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(old->CurrentBeatboxers().empty());
  EXPECT_TRUE(log.Contains("ChangeStage(2) with selected Idle GUY 2"));
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_EQ(gm->CurrentStage(), old.get());
  ASSERT_GT(dropAt, t0);

  // 0.2 s: the old stage goes and stage 2 is copied and set up, not yet started.
  const double replacedAt = TickUntil(w, [&] { return gm->CurrentStage() != old.get(); });
  EXPECT_GE(replacedAt - dropAt, 0.2 - 1e-4);
  EXPECT_LT(replacedAt - dropAt, 0.2 + kDt + 1e-4);
  EXPECT_FALSE(old);
  ASSERT_NE(gm->CurrentStage(), nullptr);
  Stage& fresh = Current();
  EXPECT_EQ(fresh.gameObject().name(), "Stage 2(Clone)");
  EXPECT_EQ(fresh.gameObject().parent(), container);
  EXPECT_EQ(fresh.IdleGuyPositionNeedSpawn(), 2);
  EXPECT_TRUE(fresh.IdleGuyList().empty());
  EXPECT_EQ(fresh.onStopAllLoops.Count(), 2u);  // the empty handler and the manager's
  EXPECT_TRUE(blocker->isShown());

  // The first frame after: stage 2 starts, spawns its row and places the dark performer.
  w.Tick(kDt);
  ASSERT_EQ(fresh.IdleGuyList().size(), 7u);
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  EXPECT_EQ(ReviewService::requestCount(), requestsBefore + 1);
  ASSERT_EQ(fresh.CurrentBeatboxers().size(), 1u);
  EXPECT_EQ(fresh.CurrentBeatboxers()[0]->IdleGuy(), &Guy(fresh, 2));
  EXPECT_FALSE(fresh.horrorLoopIcon->enable);
  w.Tick(kDt);
  EXPECT_TRUE(fresh.GetConductor()->isPlaying);

  // 1.2 s: the blocker starts its fade-out; 1.5 s: it is hidden.
  auto* anim = blocker->GetComponent<Animator>();
  const double fadeAt = TickUntil(w, [&] { return anim->LastTriggerTime("fadeout") >= 0; });
  EXPECT_GE(fadeAt - dropAt, 1.2 - 1e-4);
  EXPECT_LT(fadeAt - dropAt, 1.2 + 2 * kDt + 1e-4);
  EXPECT_TRUE(blocker->isShown());
  const double hiddenAt = TickUntil(w, [&] { return !blocker->isShown(); });
  EXPECT_GE(hiddenAt - dropAt, 1.5 - 1e-4);
  EXPECT_LT(hiddenAt - dropAt, 1.5 + 3 * kDt + 1e-4);
  EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(FirstScene, TheReviewQuestionComesOnTheFifthCountedMixAndALikeOpensTheStoreReview) {
  Stage& stage = StartFromMenu(1);
  EXPECT_NE(gm->ReviewInfo(), nullptr);  // requested on the stage's start
  for (int mix = 1; mix <= 4; ++mix) {
    PlayOneMix(stage);
    ASSERT_EQ(MixCount(), mix);
    EXPECT_FALSE(review->isShown());
  }
  log.Clear();
  PlayOneMix(stage);
  EXPECT_EQ(MixCount(), 5);
  ASSERT_TRUE(review->isShown());
  EXPECT_TRUE(log.Contains("GameManager => IsThisTimeForShowInAppReview() => YES, THIS TIME...."));
  EXPECT_TRUE(log.Contains("GameManger => Show Review Panel"));

  Tap(*review->gameObject().Find("Content/LikeButton"));
  EXPECT_FALSE(review->isShown());
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 1);
  EXPECT_TRUE(log.Contains("GameManager => LaunchTheInAppReview()"));
  ASSERT_TRUE(ReviewService::dialogOpen());
  GameObject* dialog = ReviewService::hostObject()->Find("ReviewDialog");
  Tap(*dialog->Find("ReviewStar5"));
  Tap(*dialog->Find("ReviewSubmitButton"));
  Frames(2);
  EXPECT_EQ(ReviewService::lastRating(), 5);
  EXPECT_EQ(gm->ReviewInfo(), nullptr);  // a launch consumes it
  EXPECT_TRUE(Application::openedURLs().empty());

  // Answered: the question never comes again.
  PlayOneMix(stage);
  EXPECT_EQ(MixCount(), 6);
  EXPECT_FALSE(review->isShown());
}

TEST_F(FirstScene, WhenThePacingAllowsAMixEndsInAnInterstitialInsteadOfACount) {
  PassPacingInterval();
  ASSERT_TRUE(AdService::Interstitial().IsLoaded());
  Stage& stage = StartFromMenu(1);
  // The stage start itself was allowed one.
  ASSERT_TRUE(InterstitialOnScreen());
  Tap(*AdService::hostObject()->Find("AdCloseButton"));
  For(2);
  ASSERT_FALSE(InterstitialOnScreen());

  // Inside the interval again: counted, no request.
  PlayOneMix(stage);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_FALSE(log.Contains("GameManager => ShowInterstitialAds"));

  For(181, 0.25f);
  ASSERT_TRUE(AdService::Interstitial().IsLoaded());
  DropOn(stage, 3, 1);
  For(0.5f);
  log.Clear();
  Tap(stage.stopAllLoopButton->gameObject());
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);  // not counted
  For(1.15f);
  EXPECT_FALSE(log.Contains("GameManager => ShowInterstitialAds"));
  For(0.1f);
  EXPECT_TRUE(log.Contains("GameManager => ShowInterstitialAds"));
  Frames(2);
  EXPECT_TRUE(InterstitialOnScreen());
}

TEST_F(FirstScene, LeavingASilentStageCountsNothingAndAStageCanBeLeftOnlyOnce) {
  Ref<Stage> stage(&StartFromMenu(1));
  log.Clear();
  Tap(stage->exitButton->gameObject());
  EXPECT_TRUE(menu->isShown());
  EXPECT_TRUE(log.Contains("GameManager => StopAllLoops(0)"));
  EXPECT_FALSE(log.Contains("GameManager => HandleAllLoopsStopedEvent"));
  EXPECT_EQ(MixCount(), 0);
  For(0.3f);
  EXPECT_FALSE(stage);
  // With no live stage an exit request does nothing, the menu included.
  menu->Hide(nullptr);
  log.Clear();
  gm->HandleRequestExitStage();
  EXPECT_FALSE(menu->isShown());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
