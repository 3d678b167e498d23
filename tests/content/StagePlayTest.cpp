// The stages as a player meets them: each starts from its menu button, its row of seven
// characters rises onto the floor, a dropped icon makes a playing performer; the popup
// mutes and solos, stop-all counts a mix, the horror drop gives stage 2 with the dark
// performer, and the fifth counted mix asks the review question.
#include <cmath>

#include "content/StageTemplates.h"
#include "content/sounds/Sounds.h"
#include "engine/ui/Graphic.h"
#include "game/flow/GameManager.h"
#include "game/foundation/GenericPanel.h"
#include "game/foundation/ScreenBlocker.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/IdleGuy.h"
#include "game/stage/LoopIcon.h"
#include "game/stage/Stage.h"
#include "tests/scene/SceneFixture.h"

using namespace scene_test;

namespace {

struct StagePlay : SceneTest {
  Stage* Current() const {
    return GameManager::Instance() ? GameManager::Instance()->CurrentStage() : nullptr;
  }
  template <class T>
  T* Get(const std::string& name) const {
    engine::GameObject* g = Shown(name);
    return g ? g->GetComponent<T>() : nullptr;
  }
  std::string Performer(int id) const { return "Beatboxer " + std::to_string(id) + "(Clone)"; }
  void Start(int stage) {
    PassAgeGate();
    Click("Stage" + std::to_string(stage) + "Button");
    Seconds(1.2f);  // the row rises, 0.1 s apart, 0.2 s each
  }
};

struct EachStage : StagePlay, ::testing::WithParamInterface<int> {};

TEST_P(EachStage, StartsFromItsButtonRaisesTheRowAndPlaysADrop) {
  const int stage = GetParam();
  const sounds::StageMusic& music = sounds::Stage(stage);
  Start(stage);
  Stage* s = Current();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stageName, music.stageName);
  EXPECT_FLOAT_EQ(s->GetConductor()->tempo, music.tempo);
  EXPECT_FLOAT_EQ(s->GetConductor()->beatsPerLoop, music.beatsPerLoop);
  EXPECT_EQ(Shown("MainMenuPanel/Content"), nullptr);

  // Seven characters in their places: on the floor, above the tray, under the top buttons.
  float trayTop = Shown("Tray")->GetComponent<engine::RectTransform>()->GetWorldRect().y +
                  Shown("Tray")->GetComponent<engine::RectTransform>()->GetWorldRect().height;
  for (int i = 1; i <= 7; ++i) {
    auto* guy = Get<IdleGuy>("IdleGuy " + std::to_string(i));
    ASSERT_NE(guy, nullptr) << i;
    auto* rt = guy->GetComponent<engine::RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), guy->PerformingPosition()) << i;
    engine::Rect w = rt->GetWorldRect();
    EXPECT_GE(w.y, trayTop - 1) << i;
    EXPECT_LT(w.y + w.height, 760) << i;
  }
  EXPECT_EQ(Shown("IdleGuy 8"), nullptr);
  for (int id : {1, 20, 999}) EXPECT_NE(Shown("LoopIcon " + std::to_string(id)), nullptr) << id;

  // A drop: the character gives way to a performer that plays its first loop at once.
  const int id = (4 * stage - 2) % 20 + 1;  // a different sound, and kind, on each stage
  Drag("LoopIcon " + std::to_string(id), "IdleGuy 4");
  Frames(1);
  auto* b = Get<Beatboxer>(Performer(id));
  ASSERT_NE(b, nullptr) << Errors();
  EXPECT_TRUE(b->active);
  EXPECT_TRUE(s->GetConductor()->isPlaying);
  ASSERT_NE(b->loop_1, nullptr);
  EXPECT_EQ(b->loop_1->frameCount(), music.loopFrames);
  EXPECT_EQ(b->loop_2->frameCount(), music.loopFrames);
  EXPECT_TRUE(b->audioSource_1->isPlaying());
  EXPECT_FALSE(Get<LoopIcon>("LoopIcon " + std::to_string(id))->enable);
  EXPECT_EQ(b->GetComponent<engine::RectTransform>()->anchoredPosition(),
            Get<IdleGuy>("IdleGuy 4")->PerformingPosition());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Stages, EachStage,
                         ::testing::Range(1, static_cast<int>(stages::GameStages().size()) + 1));

TEST_F(StagePlay, PopupMutesAndSolosTheTappedPerformerAndStopAllCountsTheMix) {
  Start(1);
  Drag("LoopIcon 1", "IdleGuy 2");
  Drag("LoopIcon 9", "IdleGuy 5");
  Seconds(0.5f);
  Beatboxer* a = Get<Beatboxer>(Performer(1));
  Beatboxer* b = Get<Beatboxer>(Performer(9));
  ASSERT_TRUE(a && b);

  Click(Performer(9));
  ASSERT_NE(Shown("LoopControlPopup/Content"), nullptr);
  // The popup's frame follows the tapped performer across, above the row.
  engine::Rect frame = Shown("LoopControlPopup/Frame")->GetComponent<engine::RectTransform>()->GetWorldRect();
  EXPECT_NEAR(frame.Center().x, b->transform().position().x, 0.5f);
  EXPECT_GT(frame.y, b->GetComponent<engine::RectTransform>()->GetWorldRect().y + 300);
  Click("MuteButton");
  EXPECT_TRUE(b->IsMuted());
  EXPECT_EQ(Shown("LoopControlPopup/Content"), nullptr);

  Click(Performer(1));
  Click("SoloButton");
  EXPECT_TRUE(a->IsSolo());
  EXPECT_FALSE(a->IsMuted());
  EXPECT_TRUE(b->IsMuted());

  const int before = engine::Preferences::GetInt("MixMusicCount");
  Click("StopAllLoopButton");
  EXPECT_TRUE(Current()->CurrentBeatboxers().empty());
  EXPECT_FALSE(Current()->GetConductor()->isPlaying);
  EXPECT_EQ(engine::Preferences::GetInt("MixMusicCount"), before + 1);
  Seconds(1.2f);
  EXPECT_EQ(Shown(Performer(1)), nullptr);
  // The characters are back, and the stopped button lies under its block image again.
  EXPECT_NE(Shown("StopAllGroup/BlockImage"), nullptr);
  EXPECT_TRUE(Get<IdleGuy>("IdleGuy 2")->GetComponent<engine::Image>()->enabled());
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(StagePlay, HorrorDropGivesStageTwoWithTheDarkPerformerInTheChosenSlot) {
  Start(3);
  Drag("LoopIcon 5", "IdleGuy 1");
  Frames(2);
  Drag("LoopIcon 999", "IdleGuy 4");
  ScreenBlocker* blocker = ScreenBlocker::Instance.get();
  ASSERT_NE(blocker, nullptr);
  EXPECT_TRUE(blocker->isShown());
  Seconds(0.5f);
  Stage* s = Current();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stageName, sounds::Stage(2).stageName);
  auto* dark = Get<Beatboxer>(Performer(stages::GameStages()[1].DarkSoundId()));
  ASSERT_NE(dark, nullptr) << Errors();
  EXPECT_TRUE(dark->active);
  EXPECT_FLOAT_EQ(dark->GetComponent<engine::RectTransform>()->anchoredPosition().x, 0);  // slot 4 of 7
  EXPECT_FALSE(Get<LoopIcon>("LoopIcon 20")->enable);
  EXPECT_TRUE(s->GetConductor()->isPlaying);
  // The performer of the left stage stopped with the switch: one finished mix.
  EXPECT_EQ(engine::Preferences::GetInt("MixMusicCount"), 1);

  Seconds(1.5f);
  EXPECT_FALSE(blocker->isShown());
  // Faded out, but ready to cover the screen again next time.
  blocker->Show(nullptr);
  EXPECT_FLOAT_EQ(blocker->screenBlocker->color.a, 1);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(StagePlay, FifthCountedMixAsksTheReviewQuestion) {
  engine::Preferences::SetInt("MixMusicCount", 4);
  Start(2);
  Drag("LoopIcon 13", "IdleGuy 3");
  Seconds(1);
  Click("ExitButton");
  EXPECT_NE(Shown("MainMenuPanel/Content"), nullptr);
  EXPECT_EQ(engine::Preferences::GetInt("MixMusicCount"), 5);
  ASSERT_NE(Shown("LikeButton"), nullptr);
  Click("LikeButton");
  EXPECT_EQ(engine::Preferences::GetInt("REVIEW"), 1);
  EXPECT_EQ(Shown("LikeButton"), nullptr);
  Seconds(0.5f);
  EXPECT_EQ(Current(), nullptr);  // the stage that was left is gone
}

}  // namespace
