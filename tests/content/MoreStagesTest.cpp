// A stage added as one more description: the menu shows its card after the game's four, its
// button starts it, and a drop on it plays its own sound on its own clock.
#include <set>

#include "tests/scene/SceneFixture.h"
#include "content/art/Art.h"
#include "content/sounds/Recipes.h"
#include "content/sounds/Sounds.h"
#include "content/stages/StageDescription.h"
#include "engine/ui/Graphic.h"
#include "game/flow/MainMenuPanel.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"
#include "game/stage/Stage.h"

using namespace scene_test;

namespace {

stages::StageDescription RainGarden() {
  stages::StageDescription d;
  d.name = "Rain Garden";
  d.music = {"Pop", 110, 16, 67, false, {0, -3, -2, -4}, false, 0.05, 0x5EED0005u, "G major"};
  d.look = "Beach";
  const char* names[] = {"Drop Kick",  "Leaf Snare", "Rain Hats", "Puddle Beat", "Thunder",  "Twig Scratch", "Hail Claps",
                         "Lightning",  "Dew Lead",   "Drip Pluck", "Cloud Arp",  "Moss Keys", "Root Sub",    "Mud Bass",
                         "Vine Bass",  "Fog Wobble", "Ooh Rain",  "Aah Bloom", "Hey Garden", "Splash Chop"};
  for (size_t i = 0; i < d.sounds.size(); ++i) d.sounds[i] = {names[i], static_cast<stages::SoundKind>(i / 4)};
  return d;
}

struct MoreStages : SceneTest {
  std::vector<stages::StageDescription> list;
  std::shared_ptr<content::SoundBank> bank;

  void SetUp() override {
    list = stages::GameStages();
    list.push_back(RainGarden());
    OpenWith(list);
  }
  void OpenWith(std::vector<stages::StageDescription> stageList) {
    engine::Preferences::OpenInMemory();
    world.reset();
    list = std::move(stageList);
    bank = std::make_shared<content::SoundBank>(list);
    bank->Start(2);
    bank->Wait();  // the menu's sounds, as the program waits for them
    world = std::make_unique<engine::World>();
    root = &content::BuildFirstScene(*world, bank, content::SceneLinks{}, list);
  }
  void TearDown() override {
    world.reset();
    bank.reset();
  }
};

TEST_F(MoreStages, AFifthDescriptionGivesACardAButtonAndAPlayableStage) {
  PassAgeGate();
  auto* menu = world->FindObjectOfType<MainMenuPanel>();
  ASSERT_NE(menu, nullptr);
  const int added = static_cast<int>(list.size());  // the garden, after every described stage
  ASSERT_EQ(menu->moreStageButtons.size(), list.size() - 4) << "buttons beyond the menu's first four";
  // The cards keep their order and stay inside the canvas.
  float lastX = -1;
  for (int stage = 1; stage <= added; ++stage) {
    const std::string card = "Stage" + std::to_string(stage) + "Button";
    const engine::Vec2 c = Centre(card);
    EXPECT_GT(c.x, lastX) << card;
    lastX = c.x;
    auto* rt = Shown(card)->GetComponent<engine::RectTransform>();
    EXPECT_GE(rt->GetWorldRect().x, 0) << card;
    EXPECT_LE(rt->GetWorldRect().x + rt->GetWorldRect().width, 1920) << card;
  }
  const std::string button = "Stage" + std::to_string(added) + "Button";
  EXPECT_EQ(Shown(button + "/Name")->GetComponent<engine::Text>()->text, "Rain Garden");

  Click(button);
  bank->Wait();  // the program holds game time while a chosen stage's sounds are made
  Seconds(1.2f);
  Stage* s = GameManager::Instance()->CurrentStage();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stageName, "Rain Garden");
  EXPECT_FLOAT_EQ(s->GetConductor()->tempo, 110);

  Drag("LoopIcon 9", "IdleGuy 2");
  Frames(2);
  engine::GameObject* g = Shown("Beatboxer 9(Clone)");
  ASSERT_NE(g, nullptr) << Errors();
  auto* performer = g->GetComponent<Beatboxer>();
  EXPECT_TRUE(performer->active);
  EXPECT_TRUE(s->GetConductor()->isPlaying);
  ASSERT_NE(performer->loop_1, nullptr);
  EXPECT_EQ(performer->loop_1->name, std::to_string(added) + "_9_loop_1");
  EXPECT_EQ(performer->loop_1->frameCount(), sounds::MusicOf(list.back(), added).loopFrames);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

TEST_F(MoreStages, TheHorrorSwitchLeadsToTheStageWhoseDescriptionHoldsTheDarkSound) {
  std::vector<stages::StageDescription> moved = list;
  for (auto& d : moved)
    for (auto& sound : d.sounds) sound.dark = false;
  moved.back().sounds[6].dark = true;  // "Hail Claps" plays the dark recipe now
  const int garden = static_cast<int>(moved.size());
  ASSERT_EQ(stages::HorrorStage(moved), garden);
  OpenWith(moved);
  PassAgeGate();
  Click("Stage1Button");
  bank->Wait();
  Seconds(1.2f);
  Drag("LoopIcon 999", "IdleGuy 3");
  for (int i = 0; i < 36; ++i) {
    Frames(1);
    bank->Wait();  // the destination's sounds, as the program waits for them
  }
  Stage* s = GameManager::Instance()->CurrentStage();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stageName, "Rain Garden");
  EXPECT_TRUE(log.Contains("ChangeStage(" + std::to_string(garden) + ") with selected Idle GUY 3"));
  engine::GameObject* g = Shown("Beatboxer 7(Clone)");
  ASSERT_NE(g, nullptr) << Errors();
  EXPECT_TRUE(g->GetComponent<Beatboxer>()->active);
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

}  // namespace

// A description names its genre and look; a name with no record (a typo) would quietly play
// and draw the first one.
TEST(StageRecords, EveryDescribedStageNamesAGenreAndALookThatHaveRecords) {
  for (const stages::StageDescription& d : stages::GameStages()) {
    EXPECT_TRUE(sounds::HasGenre(d.music.genre)) << d.name << ": " << d.music.genre;
    EXPECT_TRUE(art::HasLook(d.look)) << d.name << ": " << d.look;
  }
  EXPECT_FALSE(sounds::HasGenre("Polka"));
  EXPECT_FALSE(art::HasLook("Moon"));
  // Genres are records in files of their own: nothing but this keeps two from sharing a name.
  const std::vector<std::string_view> names = sounds::GenreNames();
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
}
