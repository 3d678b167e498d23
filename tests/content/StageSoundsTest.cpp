// A stage's sounds as the scene asks for them: a menu card pointed at is made ahead, the
// stage copied is the one waited for, its performers play its loops, and the stage left
// gives way to the next guess.
#include <memory>
#include <vector>

#include "game/stage/Beatboxer.h"
#include "tests/scene/SceneFixture.h"

using namespace scene_test;

namespace {

struct StageSounds : SceneTest {
  std::shared_ptr<content::SoundBank> bank = std::make_shared<content::SoundBank>();

  // The scene again, on a bank of its own that makes one sound per slice.
  void SetUp() override {
    SceneTest::SetUp();
    world.reset();
    bank->StartSliced();
    bank->Wait();  // the menu's sounds, as the program waits for them before the first frame
    world = std::make_unique<engine::World>();
    root = &content::BuildFirstScene(*world, bank, content::SceneLinks{});
  }

  void PointAt(const std::string& name) {
    engine::EventSystem::PointerMove(*world, Centre(name));
    bank->PrepareSlice(0);
  }
  Beatboxer* Performer(int id) const {
    engine::GameObject* g = Shown("Beatboxer " + std::to_string(id) + "(Clone)");
    return g ? g->GetComponent<Beatboxer>() : nullptr;
  }
};

TEST_F(StageSounds, ACardPointedAtIsMadeAheadAndTheStageChosenIsWaitedFor) {
  PassAgeGate();
  EXPECT_TRUE(bank->ready()) << "the menu needs no stage";
  PointAt("Stage3Button");
  EXPECT_EQ(bank->StagesHeld(), std::vector<int>{3}) << "the card under the pointer is made ahead";

  Click("Stage1Button");
  EXPECT_EQ(bank->stageInUse(), 1);
  EXPECT_FALSE(bank->ready()) << "the program waits for the stage copied";
  bank->Wait();
  EXPECT_EQ(bank->StagesHeld(), std::vector<int>{1}) << "the guess not taken is dropped";

  Seconds(1.2f);
  Drag("LoopIcon 9", "IdleGuy 2");
  Beatboxer* b = Performer(9);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->loop_1 && b->loop_2);
  EXPECT_EQ(b->loop_1, bank->Loops(1, 9).loop_1) << "one copy: the bank's own";
  std::weak_ptr<const engine::AudioClip> played = b->loop_1;

  Click("ExitButton");
  Seconds(1);
  EXPECT_EQ(bank->stageInUse(), 0) << "the stage left is gone from the scene";
  EXPECT_TRUE(bank->ready());
  EXPECT_EQ(bank->StagesHeld(), std::vector<int>{1}) << "the stage left is the next guess";
  PointAt("Stage3Button");
  EXPECT_EQ(bank->StagesHeld(), std::vector<int>{3}) << "until a card is pointed at";
  EXPECT_TRUE(played.expired()) << "stage 1's sounds are gone with its performers";

  Click("Stage4Button");
  EXPECT_EQ(bank->stageInUse(), 4);
  bank->Wait();
  EXPECT_EQ(bank->StagesHeld(), std::vector<int>{4});
  EXPECT_EQ(ErrorCount(), 0) << Errors();
}

}  // namespace
