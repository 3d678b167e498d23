// The stage's calls out to the game-wide manager, with the real one: the exit button and
// the horror switch from the drop of icon 999 to the dark performer on the new stage 2.
#include <gtest/gtest.h>

#include <string>

#include "StageFixtures.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "game/flow/GameManager.h"
#include "game/foundation/ScreenBlocker.h"

using namespace engine;
using scene_test::TickFor;

namespace {

constexpr float kDt = 1 / 60.f;

// Members are initialised in declaration order, so w must stand before canvas, which is created
// from it. gm and blocker stay null until SetUp has instantiated them.
struct FlowFixture : scene_test::WorldTest {
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameManager* gm = nullptr;
  ScreenBlocker* blocker = nullptr;

  void SetUp() override {
    Preferences::OpenInMemory();
    // A fixed seed makes the random picks repeat from run to run.
    Random::InitState(5);
    GameObject& container = canvas.gameObject().CreateChild("StageContainer");
    container.AddComponent<RectTransform>().Stretch();
    stagefx::StageOptions one;
    one.horrorSwitchIcon = true;
    stagefx::StageOptions two;
    two.name = "Stage 2";
    two.darkPerformer = true;
    two.horrorLoopIconId = 20;
    // The position in stragePrefabs is the stage number less one: StartNewStage(1) copies the
    // stage with the horror switch icon, and the switch to 2 copies "Stage 2" with its dark
    // performer.
    auto managerPrefab = MakePrefab("GameManager", [&container, one, two](GameObject& root) {
      auto& m = root.AddComponent<GameManager>();
      m.stageContainer = container.GetComponent<RectTransform>();
      m.stragePrefabs = {stagefx::MakeStagePrefab(one), stagefx::MakeStagePrefab(two)};
    });
    gm = w.Instantiate<GameManager>(managerPrefab);
    auto blockerPrefab = MakePrefab("ScreenBlocker", [](GameObject& root) {
      stagefx::AddRect(root, {1920, 1080});
      root.AddComponent<Animator>();
      auto& content = root.CreateChild("Content");
      stagefx::AddRect(content, {1920, 1080});
      auto& b = root.AddComponent<ScreenBlocker>();
      b.content = &content;
    });
    blocker = w.Instantiate<ScreenBlocker>(blockerPrefab, &canvas.gameObject());
    w.Tick(kDt);
  }

  Stage& Current() { return *gm->CurrentStage(); }
  // Slots count from 1 and the list from 0, so slot 4 reads index 3. Slot 0 would wrap to a huge
  // index, which at() rejects by throwing.
  IdleGuy& Guy(Stage& s, int slot) { return *s.IdleGuyList().at(static_cast<size_t>(slot - 1)); }
  LoopIcon& Icon(Stage& s, int id) {
    return *s.gameObject().Find("Tray/Icon " + std::to_string(id))->GetComponent<LoopIcon>();
  }
  // Both centres are taken at the moment of the call, so the row must have risen already;
  // otherwise the drop would aim at a character still waiting below.
  void DropOn(Stage& s, int iconId, int slot) {
    scene_test::Drag(w, scene_test::CenterOf(Icon(s, iconId).gameObject()),
                     scene_test::CenterOf(Guy(s, slot).gameObject()));
  }
  // One frame runs the stage's start, then a second covers the rise of the row: seven characters
  // set off 0.1 s apart and take 0.2 s each, so the last is up after 0.8 s.
  void StartStage(int n) {
    gm->StartNewStage(n);
    w.Tick(kDt);
    TickFor(w, 1.f);
  }
};

TEST_F(FlowFixture, TheExitButtonLeavesThroughTheManager) {
  StartStage(1);
  // Held as a Ref because the stage is destroyed during the test, and the last check relies on the
  // Ref then reading as empty.
  Ref<Stage> stage(&Current());
  DropOn(*stage, 1, 2);
  w.Tick(kDt);
  ASSERT_TRUE(stage->GetConductor()->isPlaying);
  stage->exitButton->Press();
  EXPECT_TRUE(stage->CurrentBeatboxers().empty());  // stopped inside the exit
  EXPECT_TRUE(log.Contains("GameManager => HandleAllLoopsStopedEvent"));
  TickFor(w, 0.25f);
  EXPECT_FALSE(stage);
}

TEST_F(FlowFixture, DroppingIcon999SwitchesToStage2WithTheDarkPerformerInThatSlot) {
  StartStage(1);
  Ref<Stage> old(&Current());
  DropOn(*old, 1, 1);
  w.Tick(kDt);
  // Cleared once the first performer is running, so the count of stop reports below covers the
  // switch alone.
  log.Clear();
  DropOn(*old, LoopIcon::kHorrorID, 4);
  EXPECT_TRUE(log.Contains("Drop Loop 999 to  guy 4"));
  EXPECT_TRUE(log.Contains("ChangeStage(2) with selected Idle GUY 4"));
  EXPECT_TRUE(blocker->isShown());
  EXPECT_TRUE(old->CurrentBeatboxers().empty());     // its performer stopped at once
  EXPECT_EQ(old->SelectedIdleGuy(), &Guy(*old, 4));  // the selection is left set
  EXPECT_EQ(old->SelectedLoopIcon(), &Icon(*old, LoopIcon::kHorrorID));
  EXPECT_EQ(log.Count("GameManager => HandleAllLoopsStopedEvent"), 1);

  while (old) w.Tick(kDt);  // 0.2 s later: replaced
  ASSERT_NE(gm->CurrentStage(), nullptr);
  Stage& fresh = Current();
  EXPECT_EQ(fresh.stageName, "Stage 2");
  EXPECT_EQ(Stage::Instance.get(), &fresh);
  // The slot number is handed over before the new stage's first frame, because its start is what
  // places the dark performer.
  EXPECT_EQ(fresh.IdleGuyPositionNeedSpawn(), 4);
  w.Tick(kDt);  // its start: row, then the dark performer
  EXPECT_TRUE(log.Contains("Stage => SpawnTheBeatboxerForHorrorMode()"));
  ASSERT_EQ(fresh.CurrentBeatboxers().size(), 1u);
  EXPECT_EQ(fresh.CurrentBeatboxers()[0]->IdleGuy(), &Guy(fresh, 4));
  EXPECT_FALSE(fresh.horrorLoopIcon->enable);
  w.Tick(kDt);
  EXPECT_TRUE(fresh.GetConductor()->isPlaying);
  TickFor(w, 1.4f);
  EXPECT_FALSE(blocker->isShown());
}

}  // namespace
