/*
 * Drives coroutines through World::Tick and checks when each resumes, what stops it and that it is
 * released at the end. The small routines write numbers into vectors owned by the test, so the
 * contents after a tick show how far each one got. A Probe on an object serves as owner, because a
 * routine's life depends on the state of the object it was started on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Probe.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;

namespace {
Routine Steps(std::vector<int>* out) {
  out->push_back(1);
  co_await NextFrame{};
  out->push_back(2);
  co_await WaitSeconds{0.3f};
  out->push_back(3);
}

Routine Inner(std::vector<int>* out) {
  out->push_back(10);
  co_await NextFrame{};
  out->push_back(11);
}
Routine Outer(std::vector<int>* out) {
  out->push_back(0);
  co_await Inner(out);
  out->push_back(12);
}

Routine WaitZero(int* hits) {
  co_await WaitSeconds{0};
  ++*hits;
}

// The operation is taken by copy, yet the test completes its own; the two must share their state
// for the wait to end.
Routine WaitOp(AsyncOperation<int> op, int* seen) {
  int v = co_await op;
  *seen = v;
}
}  // namespace

struct RoutineFixture : ::testing::Test {
  World w;
  GameObject& owner = w.CreateObject("Owner");
  Probe& probe = owner.AddComponent<Probe>();
};

TEST_F(RoutineFixture, FirstStepRunsInsideStartThenFrameThenSeconds) {
  std::vector<int> out;
  probe.StartCoroutine(Steps(&out));
  EXPECT_EQ(out, (std::vector<int>{1}));
  w.Tick(1 / 60.f);
  EXPECT_EQ(out, (std::vector<int>{1, 2}));
  // These 17 frames make about 0.283 s, just short of the wait of 0.3 s.
  for (int i = 0; i < 17; ++i) w.Tick(1 / 60.f);
  EXPECT_EQ(out.size(), 2u);
  w.Tick(1 / 60.f);  // 18 frames = 0.3 s after the wait began
  EXPECT_EQ(out, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(RoutineFixture, WaitOfZeroResumesNextFrame) {
  int hits = 0;
  probe.StartCoroutine(WaitZero(&hits));
  EXPECT_EQ(hits, 0);
  w.Tick(0.01f);
  EXPECT_EQ(hits, 1);
}

TEST_F(RoutineFixture, AwaitedRoutineRunsInline) {
  std::vector<int> out;
  probe.StartCoroutine(Outer(&out));
  // The inner routine runs up to its first wait within the same call, so 10 is there before any
  // tick. When it ends, the outer one goes on in that same frame.
  EXPECT_EQ(out, (std::vector<int>{0, 10}));
  w.Tick(0.01f);
  EXPECT_EQ(out, (std::vector<int>{0, 10, 11, 12}));
}

TEST_F(RoutineFixture, StopsWhenOwnerHiddenOrDestroyedButNotWhenDisabled) {
  std::vector<int> a, b, c;
  auto& o2 = w.CreateObject("O2").AddComponent<Probe>();
  auto& o3 = w.CreateObject("O3").AddComponent<Probe>();
  probe.StartCoroutine(Steps(&a));
  o2.StartCoroutine(Steps(&b));
  o3.StartCoroutine(Steps(&c));
  // The three owners get different treatment: disabling the component leaves its routine running,
  // hiding the object stops it at once, and destroying takes effect only after the next tick.
  probe.setEnabled(false);
  o2.gameObject().SetActive(false);
  w.Destroy(&o3.gameObject());
  w.Tick(0.01f);
  w.Tick(0.01f);
  EXPECT_EQ(a, (std::vector<int>{1, 2}));
  EXPECT_EQ(b, (std::vector<int>{1}));
  EXPECT_EQ(c, (std::vector<int>{1, 2}));  // still ran in its last frame, then destroyed
}

TEST_F(RoutineFixture, WaitsForAsyncOperation) {
  AsyncOperation<int> op;
  int seen = 0;
  probe.StartCoroutine(WaitOp(op, &seen));
  w.Tick(0.01f);
  EXPECT_EQ(seen, 0);
  op.Complete(42);
  w.Tick(0.01f);
  EXPECT_EQ(seen, 42);
}

TEST_F(RoutineFixture, StartOnHiddenObjectIsRefused) {
  owner.SetActive(false);
  std::vector<int> out;
  LogCapture log;
  probe.StartCoroutine(Steps(&out));
  // Calling Steps only creates the routine; its body waits to be started, so a refused start
  // leaves no trace in out.
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Coroutine couldn't be started because the game object 'Owner' is inactive!"));
  EXPECT_EQ(w.routineCount(), 0u);
}

namespace {
Routine HideOwnerThenContinue(GameObject* g, int* after) {
  co_await NextFrame{};
  g->SetActive(false);  // stops this very routine at its next wait
  ++*after;
  co_await NextFrame{};
  ++*after;
}
}  // namespace

TEST_F(RoutineFixture, RoutineThatHidesItsOwnerEndsSafely) {
  int after = 0;
  probe.StartCoroutine(HideOwnerThenContinue(&owner, &after));
  w.Tick(0.01f);
  w.Tick(0.01f);
  // The step in progress runs on to its next wait and counts once. A coroutine may be destroyed
  // only while suspended, so it cannot be released inside SetActive.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(w.routineCount(), 0u);
}

namespace {
struct Ended {
  int id;
  // Read back from the routine's own storage at its end; it differs from id if another routine
  // wrote over it.
  int seen;
  unsigned long long frame;
  bool operator==(const Ended&) const = default;
};
// Locals of different sizes in each frame: a reused frame must not show another's values.
Routine Countdown(const World* w, int id, int frames, std::vector<Ended>* out) {
  int left = frames;
  // Makes this frame larger than that of Short and keeps the id in it across the waits. Ids run
  // from 1 to 30, so they fit a char.
  char pad[200] = {};
  pad[0] = static_cast<char>(id);
  while (left-- > 0) co_await NextFrame{};
  out->push_back({id, pad[0], w->frameCount()});
}
Routine Short(const World* w, int id, std::vector<Ended>* out) {
  co_await WaitSeconds{0.05f};
  out->push_back({id, id, w->frameCount()});
}
}  // namespace

// Ended routines leave their storage for the next ones; each new one starts clean.
TEST_F(RoutineFixture, RoutinesStartedAsOthersEndKeepTheirOwnStateAndWaits) {
  std::vector<Ended> out, expected;
  for (unsigned long long frame = 0; frame < 30; ++frame) {
    const int id = static_cast<int>(frame) + 1;
    if (frame % 2) {
      // Waits vary from 1 to 3 frames, so ends and starts interleave. Frame 5 gives n = 3 and an
      // end at frame 8; the short routine begun in frame 4 ends at frame 7.
      const int n = 1 + static_cast<int>(frame % 3);
      probe.StartCoroutine(Countdown(&w, id, n, &out));
      expected.push_back({id, id, frame + static_cast<unsigned long long>(n)});
    } else {
      probe.StartCoroutine(Short(&w, id, &out));
      expected.push_back({id, id, frame + 3});  // 0.05 s at 60 frames a second
    }
    w.Tick(1 / 60.f);
  }
  // No wait is longer than three frames, so ten more ticks finish the last ones.
  for (int i = 0; i < 10; ++i) w.Tick(1 / 60.f);
  EXPECT_EQ(w.routineCount(), 0u);
  auto byId = [](const Ended& a, const Ended& b) { return a.id < b.id; };
  // Routines finish in another order than they start, so results are lined up with the expected
  // list by id.
  std::sort(out.begin(), out.end(), byId);
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].seen, expected[i].seen) << out[i].id;
    EXPECT_EQ(out[i].frame, expected[i].frame) << out[i].id;
  }
}
