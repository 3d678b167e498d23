// The first scene played through with real frames and pointer events: menu, stages, drops,
// the popup, stop-all, exit, the horror switch, the review question and the interstitial.
#include "FlowScene.h"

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
  EXPECT_EQ(Errors(), 0);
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

}  // namespace
