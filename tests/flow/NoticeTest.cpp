// The player's notice line: shown over the game, replaced by a newer one, gone after its time
// (real time, so it also clears while the game is paused), never taking a tap.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Notice.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

using namespace engine;

namespace {

struct NoticeFixture : ::testing::Test {
  World world;
  LogCapture log;
  void SetUp() override { world.Tick(0.1f); }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.1f) world.Tick(0.1f);
  }
};

TEST_F(NoticeFixture, ShowsLogsAndHidesAfterItsTime) {
  Notice::Show("No sound device", 2);
  world.Tick(0.1f);
  ASSERT_TRUE(Notice::showing());
  EXPECT_EQ(Notice::panel()->Find("NoticeText")->GetComponent<Text>()->text, "No sound device");
  EXPECT_TRUE(log.Contains("Notice => No sound device"));
  Run(1.5f);
  EXPECT_TRUE(Notice::showing());
  Run(0.6f);
  EXPECT_FALSE(Notice::showing());
}

TEST_F(NoticeFixture, NewerNoticeReplacesAndRestartsTheTime) {
  Notice::Show("first", 1);
  Run(0.8f);
  Notice::Show("second", 1);
  Run(0.5f);
  ASSERT_TRUE(Notice::showing());
  EXPECT_EQ(Notice::text(), "second");
  EXPECT_EQ(Notice::count(), 2);
  Run(0.6f);
  EXPECT_FALSE(Notice::showing());
}

TEST_F(NoticeFixture, ClearsWhileTheGameIsPaused) {
  world.setTimeScale(0);
  Notice::Show("paused", 1);
  Run(1.2f);
  EXPECT_FALSE(Notice::showing());
}

TEST_F(NoticeFixture, NeverTakesThePointer) {
  Notice::Show("hello");
  world.Tick(0.1f);
  EXPECT_NE(EventSystem::Raycast(world, {960, 290}), Notice::panel());
}

}  // namespace
