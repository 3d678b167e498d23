// The step queue the simulated services share: steps wait for a later frame and their due
// time, run in the queue's order, survive scene loads with their host object, and keep what
// was left of their delays when the host is made again in another world.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/platform/ServiceScheduler.h"

using namespace engine;

namespace {

ServiceScheduler* gQueue = nullptr;

struct Pump : Component {
 protected:
  void Update() override {
    if (gQueue && gQueue->BeginPump(gameObject())) gQueue->RunDue();
  }
};

struct Scheduler : ::testing::Test {
  std::unique_ptr<World> world = std::make_unique<World>();
  std::unique_ptr<ServiceScheduler> queue;
  std::string ran;

  void Make(ServiceScheduler::Order order) {
    queue = std::make_unique<ServiceScheduler>(order);
    gQueue = queue.get();
  }
  GameObject* Host() {
    bool made = false;
    return queue->EnsureHost<Pump>("TestService", 100, made);
  }
  void After(double delay, const char* tag) {
    GameObject* h = Host();
    const double now = h ? h->world().unscaledTime() : queue->lastNow();
    queue->Queue(now + delay, [this, tag] { ran += tag; });
  }
  void TearDown() override { gQueue = nullptr; }
};

TEST_F(Scheduler, AStepWithNoDelayRunsInTheNextFrameNotTheCurrentOne) {
  Make(ServiceScheduler::Order::ByDueTime);
  After(0, "a");
  EXPECT_EQ(ran, "");
  world->Tick(0.1f);
  EXPECT_EQ(ran, "a");
}

TEST_F(Scheduler, StepsDueInTheSameFrameRunInTheQueuesOrder) {
  const struct {
    ServiceScheduler::Order order;
    const char* expected;
  } cases[] = {{ServiceScheduler::Order::ByDueTime, "bca"}, {ServiceScheduler::Order::AsQueued, "abc"}};
  for (const auto& c : cases) {
    world = std::make_unique<World>();
    Make(c.order);
    ran.clear();
    After(0.5, "a");
    After(0.2, "b");
    After(0.2, "c");
    world->Tick(0.1f);
    EXPECT_EQ(ran, "");
    world->Tick(1.0f);  // all three are due in this frame
    EXPECT_EQ(ran, c.expected);
  }
}

TEST_F(Scheduler, AStepQueuedByAStepWaitsForTheFollowingFrame) {
  Make(ServiceScheduler::Order::ByDueTime);
  GameObject* h = Host();
  queue->Queue(0, [this, h] {
    ran += "a";
    queue->Queue(h->world().unscaledTime(), [this] { ran += "b"; });
  });
  world->Tick(0.1f);
  EXPECT_EQ(ran, "a");
  world->Tick(0.1f);
  EXPECT_EQ(ran, "ab");
}

TEST_F(Scheduler, TheHostSurvivesSceneLoadsAndKeepsPumping) {
  Make(ServiceScheduler::Order::ByDueTime);
  GameObject* h = Host();
  world->LoadScene([](World&) {});
  world->Tick(0.1f);
  EXPECT_EQ(Host(), h);
  After(0, "a");
  world->Tick(0.1f);
  EXPECT_EQ(ran, "a");
}

TEST_F(Scheduler, ANewWorldKeepsWhatWasLeftOfPendingDelays) {
  Make(ServiceScheduler::Order::ByDueTime);
  for (int i = 0; i < 10; ++i) world->Tick(0.1f);  // the old clock runs ahead of the new one
  After(1.0, "a");
  world->Tick(0.25f);  // 0.75 s left
  world.reset();
  EXPECT_EQ(queue->host(), nullptr);

  world = std::make_unique<World>();
  bool made = false;
  ASSERT_NE(queue->EnsureHost<Pump>("TestService", 100, made), nullptr);
  EXPECT_TRUE(made);
  world->Tick(0.5f);
  EXPECT_EQ(ran, "");
  world->Tick(0.5f);
  EXPECT_EQ(ran, "a");
}

TEST_F(Scheduler, AnOldHostOnItsWayOutDoesNotPump) {
  Make(ServiceScheduler::Order::ByDueTime);
  GameObject* old = Host();
  world->Destroy(old);
  bool made = false;
  GameObject* fresh = queue->EnsureHost<Pump>("TestService", 100, made);
  EXPECT_TRUE(made);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(queue->BeginPump(*old));
  EXPECT_TRUE(queue->BeginPump(*fresh));
}

}  // namespace
