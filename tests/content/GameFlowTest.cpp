// The game's flow on the scene built from the stage descriptions, with real frames and pointer
// events: menu, stages, drops, the popup, stop-all, exit, the horror switch, the review
// question and the interstitial.
#include <stdexcept>

#include "engine/anim/Animator.h"
#include "engine/review/ReviewService.h"
#include "engine/services/AdService.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenuPanel.h"
#include "game/flow/ReviewPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopControlPopup.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"
#include "game/stage/StopAllLoopButton.h"
#include "tests/scene/SceneFixture.h"

using namespace scene_test;

namespace {

struct GameFlow : SceneTest {
  MainMenuPanel* menu = nullptr;
  ReviewPanel* review = nullptr;
  ScreenBlocker* blocker = nullptr;
  GameManager* gm = nullptr;

  void SetUp() override {
    SceneTest::SetUp();
    AskForTestAds();  // the flow's interstitials are what these cases look at
    PassAgeGate();
    menu = world->FindObjectOfType<MainMenuPanel>();
    review = world->FindObjectOfType<ReviewPanel>();
    blocker = ScreenBlocker::Instance.get();
    gm = GameManager::Instance();
    ASSERT_TRUE(menu && review && blocker && gm);
    log.Clear();
  }

  Stage& Current() { return *gm->CurrentStage(); }
  IdleGuy& Guy(Stage& s, int slot) { return *s.IdleGuyList().at(static_cast<size_t>(slot - 1)); }
  // Starts a stage from the menu and waits until its row has risen.
  Stage& StartFromMenu(int n) {
    Click("Stage" + std::to_string(n) + "Button");
    Seconds(2);
    return Current();
  }
  // Drags an icon onto a character and lets the performer start.
  Beatboxer& DropOn(Stage& s, int iconId, int slot) {
    const size_t before = s.CurrentBeatboxers().size();
    Carry(Centre("LoopIcon " + std::to_string(iconId)), CenterOf(Guy(s, slot).gameObject()), 12);
    // Thrown, not asserted, so a test stops here instead of using a performer that is not there.
    if (s.CurrentBeatboxers().size() != before + 1) throw std::runtime_error("the drop made no performer");
    Beatboxer& b = *s.CurrentBeatboxers().back();
    Frames(2);
    return b;
  }
  void TapOn(engine::GameObject& g) {
    const engine::Vec2 p = CenterOf(g);
    engine::EventSystem::PointerMove(*world, p);
    engine::EventSystem::PointerDown(*world, p);
    Frames(1);
    engine::EventSystem::PointerUp(*world, p);
    Frames(1);
  }
  // One finished mix: a drop, then the stop-all button.
  void PlayOneMix(Stage& s, int iconId = 1, int slot = 2) {
    DropOn(s, iconId, slot);
    Seconds(0.5f);
    TapOn(s.stopAllLoopButton->gameObject());
    Seconds(1.5f);  // the performer falls away and its character rises again
  }
  // Frames until `done` holds; the game time of that frame (or -1 after `limit` seconds).
  template <class F>
  double FramesUntil(F done, float limit = 3) {
    const double end = world->time() + limit;
    while (!done()) {
      if (world->time() > end) return -1;
      Frames(1);
    }
    return world->time();
  }
  int MixCount() const { return engine::Preferences::GetInt("MixMusicCount", 0); }
  bool InterstitialOnScreen() const {
    return engine::AdService::showing() == &engine::AdService::Interstitial();
  }
};

TEST_F(GameFlow, TheMenuStartsAStageWhoseDropsPopupAndStopAllWork) {
  ASSERT_TRUE(menu->isShown());
  EXPECT_GE(menu->GetComponent<engine::Animator>()->LastTriggerTime("show"), 0);

  Stage& stage = StartFromMenu(1);
  EXPECT_FALSE(menu->isShown());
  EXPECT_EQ(stage.gameObject().name(), "Stage1(Clone)");
  EXPECT_EQ(stage.gameObject().parent()->name(), "StageContainer");
  ASSERT_EQ(stage.IdleGuyList().size(), 7u);

  Beatboxer& a = DropOn(stage, 1, 1);
  EXPECT_TRUE(stage.GetConductor()->isPlaying);
  Beatboxer& b = DropOn(stage, 2, 2);
  Beatboxer& c = DropOn(stage, 3, 3);
  Seconds(0.5f);

  // Popup: mute B, solo A (B and C muted), solo A again (B and C back), stop C.
  TapOn(b.gameObject());
  ASSERT_TRUE(stage.loopControlPopup->isShown());
  Click("MuteButton");
  EXPECT_TRUE(b.IsMuted());
  EXPECT_FALSE(stage.loopControlPopup->isShown());
  TapOn(a.gameObject());
  Click("SoloButton");
  EXPECT_TRUE(a.IsSolo());
  EXPECT_FALSE(a.IsMuted());
  EXPECT_TRUE(b.IsMuted());
  EXPECT_TRUE(c.IsMuted());
  TapOn(a.gameObject());
  Click("SoloButton");
  EXPECT_FALSE(b.IsMuted());
  EXPECT_FALSE(c.IsMuted());
  TapOn(c.gameObject());
  Click("StopButton");
  EXPECT_EQ(stage.CurrentBeatboxers().size(), 2u);
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 0);

  // Stop-all: the two left stop, last first; one report, one counted mix.
  log.Clear();
  TapOn(stage.stopAllLoopButton->gameObject());
  EXPECT_TRUE(log.Contains("GameManager => StopAllLoops(2)"));
  EXPECT_TRUE(stage.CurrentBeatboxers().empty());
  EXPECT_FALSE(stage.GetConductor()->isPlaying);
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(GameFlow, TheExitButtonShowsTheMenuAtOnceAndRemovesTheStageLater) {
  engine::Ref<Stage> stage(&StartFromMenu(3));
  EXPECT_EQ(stage->gameObject().name(), "Stage3(Clone)");
  DropOn(*stage, 1, 2);
  log.Clear();
  TapOn(stage->exitButton->gameObject());
  EXPECT_TRUE(menu->isShown());
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  Seconds(0.15f);
  EXPECT_TRUE(stage);
  Seconds(0.1f);
  EXPECT_FALSE(stage);
  EXPECT_EQ(gm->CurrentStage(), nullptr);
  // Back on the menu, another stage starts normally.
  EXPECT_EQ(StartFromMenu(1).gameObject().name(), "Stage1(Clone)");
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(GameFlow, TheHorrorSwitchFollowsItsTimeline) {
  const int horror = stages::HorrorStage(stages::GameStages());
  const int dark = stages::GameStages()[static_cast<size_t>(horror - 1)].DarkSoundId();
  engine::Ref<Stage> old(&StartFromMenu(1));
  DropOn(*old, 1, 1);
  DropOn(*old, 2, 3);
  Seconds(0.5f);
  log.Clear();
  const int requestsBefore = engine::ReviewService::requestCount();
  const double t0 = world->time();
  scene_test::Drag(*world, Centre("LoopIcon " + std::to_string(LoopIcon::kHorrorID)),
                   CenterOf(Guy(*old, 2).gameObject()));
  const double dropAt = world->time();  // the drag's frames ran; the drop is after the last one

  // 0: the blocker covers the screen, the old performers stop, the switch is logged.
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(old->CurrentBeatboxers().empty());
  EXPECT_TRUE(log.Contains("ChangeStage(" + std::to_string(horror) + ") with selected Idle GUY 2"));
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_EQ(gm->CurrentStage(), old.get());
  ASSERT_GT(dropAt, t0);

  // 0.2 s: the old stage goes and the horror stage is copied and set up, not yet started.
  const double replacedAt = FramesUntil([&] { return gm->CurrentStage() != old.get(); });
  EXPECT_GE(replacedAt - dropAt, 0.2 - 1e-4);
  EXPECT_LT(replacedAt - dropAt, 0.2 + kFrame + 1e-4);
  EXPECT_FALSE(old);
  ASSERT_NE(gm->CurrentStage(), nullptr);
  Stage& fresh = Current();
  EXPECT_EQ(fresh.gameObject().name(), "Stage" + std::to_string(horror) + "(Clone)");
  EXPECT_EQ(fresh.gameObject().parent()->name(), "StageContainer");
  EXPECT_EQ(fresh.IdleGuyPositionNeedSpawn(), 2);
  EXPECT_TRUE(fresh.IdleGuyList().empty());
  EXPECT_EQ(fresh.onStopAllLoops.Count(), 2u);  // the empty handler and the manager's
  EXPECT_TRUE(blocker->isShown());

  // The first frame after: the stage starts, spawns its row and places the dark performer.
  Frames(1);
  ASSERT_EQ(fresh.IdleGuyList().size(), 7u);
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  EXPECT_EQ(engine::ReviewService::requestCount(), requestsBefore + 1);
  ASSERT_EQ(fresh.CurrentBeatboxers().size(), 1u);
  EXPECT_EQ(fresh.CurrentBeatboxers()[0]->IdleGuy(), &Guy(fresh, 2));
  EXPECT_EQ(fresh.CurrentBeatboxers()[0]->gameObject().name(), "Beatboxer " + std::to_string(dark) + "(Clone)");
  EXPECT_FALSE(fresh.horrorLoopIcon->enable);
  Frames(1);
  EXPECT_TRUE(fresh.GetConductor()->isPlaying);

  // 1.2 s: the blocker starts its fade-out; 1.5 s: it is hidden.
  auto* anim = blocker->GetComponent<engine::Animator>();
  const double fadeAt = FramesUntil([&] { return anim->LastTriggerTime("fadeout") >= 0; });
  EXPECT_GE(fadeAt - dropAt, 1.2 - 1e-4);
  EXPECT_LT(fadeAt - dropAt, 1.2 + 2 * kFrame + 1e-4);
  EXPECT_TRUE(blocker->isShown());
  const double hiddenAt = FramesUntil([&] { return !blocker->isShown(); });
  EXPECT_GE(hiddenAt - dropAt, 1.5 - 1e-4);
  EXPECT_LT(hiddenAt - dropAt, 1.5 + 3 * kFrame + 1e-4);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

// The stage's own calls out to the manager: its exit button, and the horror drop on a slot.
TEST_F(GameFlow, TheExitButtonLeavesThroughTheManager) {
  engine::Ref<Stage> stage(&StartFromMenu(1));
  DropOn(*stage, 1, 2);
  ASSERT_TRUE(stage->GetConductor()->isPlaying);
  stage->exitButton->Press();
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());  // stopped inside the exit
  EXPECT_TRUE(log.Contains("GameManager => HandleAllLoopsStopedEvent"));
  Seconds(0.25f);
  EXPECT_FALSE(stage);
}

TEST_F(GameFlow, DroppingIcon999SwitchesToTheHorrorStageWithTheDarkPerformerInThatSlot) {
  const int horror = stages::HorrorStage(stages::GameStages());
  engine::Ref<Stage> old(&StartFromMenu(1));
  DropOn(*old, 1, 1);
  log.Clear();
  LoopIcon* icon = Shown("LoopIcon " + std::to_string(LoopIcon::kHorrorID))->GetComponent<LoopIcon>();
  scene_test::Drag(*world, CenterOf(icon->gameObject()), CenterOf(Guy(*old, 4).gameObject()));
  EXPECT_TRUE(log.Contains("Drop Loop 999 to  guy 4"));
  EXPECT_TRUE(log.Contains("ChangeStage(" + std::to_string(horror) + ") with selected Idle GUY 4"));
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(old->CurrentBeatboxers().empty());     // its performer stopped at once
  EXPECT_EQ(old->SelectedIdleGuy(), &Guy(*old, 4));  // the selection is left set
  EXPECT_EQ(old->SelectedLoopIcon(), icon);
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);

  FramesUntil([&] { return !old; });  // 0.2 s later: replaced
  ASSERT_NE(gm->CurrentStage(), nullptr);
  Stage& fresh = Current();
  EXPECT_EQ(fresh.stageName, stages::GameStages()[static_cast<size_t>(horror - 1)].name);
  EXPECT_EQ(Stage::Instance.get(), &fresh);
  EXPECT_EQ(fresh.IdleGuyPositionNeedSpawn(), 4);
  Frames(1);  // its start: row, then the dark performer
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  ASSERT_EQ(fresh.CurrentBeatboxers().size(), 1u);
  EXPECT_EQ(fresh.CurrentBeatboxers()[0]->IdleGuy(), &Guy(fresh, 4));
  EXPECT_FALSE(fresh.horrorLoopIcon->enable);
  Frames(1);
  EXPECT_TRUE(fresh.GetConductor()->isPlaying);
  Seconds(1.4f);
  EXPECT_FALSE(blocker->isShown());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(GameFlow, TheReviewQuestionComesOnTheFifthCountedMixAndALikeOpensTheStoreReview) {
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

  Click("LikeButton");
  EXPECT_FALSE(review->isShown());
  EXPECT_EQ(engine::Preferences::GetInt("REVIEW", 0), 1);
  EXPECT_TRUE(log.Contains("GameManager => LaunchTheInAppReview()"));
  ASSERT_TRUE(engine::ReviewService::dialogOpen());
  Click("ReviewStar5");
  Click("ReviewSubmitButton");
  Frames(2);
  EXPECT_EQ(engine::ReviewService::lastRating(), 5);
  EXPECT_EQ(gm->ReviewInfo(), nullptr);  // a launch consumes it
  EXPECT_TRUE(engine::Application::openedURLs().empty());

  // Answered: the question never comes again.
  PlayOneMix(stage);
  EXPECT_EQ(MixCount(), 6);
  EXPECT_FALSE(review->isShown());
}

TEST_F(GameFlow, WhenThePacingAllowsAMixEndsInAnInterstitialInsteadOfACount) {
  Seconds(181);  // the ad front's pacing interval from its start
  ASSERT_TRUE(engine::AdService::Interstitial().IsLoaded());
  Stage& stage = StartFromMenu(1);
  // The stage start itself was allowed one.
  ASSERT_TRUE(InterstitialOnScreen());
  Click("AdCloseButton");
  Seconds(2);
  ASSERT_FALSE(InterstitialOnScreen());

  // Inside the interval again: counted, no request.
  PlayOneMix(stage);
  EXPECT_EQ(MixCount(), 1);
  EXPECT_FALSE(log.Contains("GameManager => ShowInterstitialAds"));

  Seconds(181);
  ASSERT_TRUE(engine::AdService::Interstitial().IsLoaded());
  DropOn(stage, 3, 1);
  Seconds(0.5f);
  log.Clear();
  TapOn(stage.stopAllLoopButton->gameObject());
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);
  EXPECT_EQ(MixCount(), 1);  // not counted
  Seconds(1.15f);
  EXPECT_FALSE(log.Contains("GameManager => ShowInterstitialAds"));
  Seconds(0.1f);
  EXPECT_TRUE(log.Contains("GameManager => ShowInterstitialAds"));
  Frames(2);
  EXPECT_TRUE(InterstitialOnScreen());
}

TEST_F(GameFlow, LeavingASilentStageCountsNothingAndAStageCanBeLeftOnlyOnce) {
  engine::Ref<Stage> stage(&StartFromMenu(1));
  log.Clear();
  TapOn(stage->exitButton->gameObject());
  EXPECT_TRUE(menu->isShown());
  EXPECT_TRUE(log.Contains("GameManager => StopAllLoops(0)"));
  EXPECT_FALSE(log.Contains("GameManager => HandleAllLoopsStopedEvent"));
  EXPECT_EQ(MixCount(), 0);
  Seconds(0.3f);
  EXPECT_FALSE(stage);
  // With no live stage an exit request does nothing, the menu included.
  menu->Hide(nullptr);
  log.Clear();
  gm->HandleRequestExitStage();
  EXPECT_FALSE(menu->isShown());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
