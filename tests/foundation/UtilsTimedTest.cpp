/*
 * Checks the Utils helpers that run over several frames: delayed calls, moves, scaling and a
 * counting number. The helpers return routines that an owner component starts, except DelayedCall,
 * which takes the owner itself. A start runs the routine up to its first wait, so the first step
 * is already visible before any tick, and each World::Tick then advances it by a chosen time. The
 * tests count ticks to pin the frame in which a value is written and the one in which the callback
 * comes, and use routineCount to show that finished or abandoned routines are gone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Utils.h"

using namespace engine;

namespace {
struct Owner : Component {};
// At this length a run of 0.3 seconds takes 18 steps, the number behind most figures below.
constexpr float kFrame = 1 / 60.f;
}  // namespace

struct TimedFixture : ::testing::Test {
  // Declaration order matters: members are initialised from top to bottom, and each of the next
  // two is built from the one before it.
  World w;
  GameObject& ownerObject = w.CreateObject("Owner");
  Owner& owner = ownerObject.AddComponent<Owner>();
  // Most starts happen inside a frame; one tick gives a steady delta time to read.
  void SetUp() override { w.Tick(kFrame); }
};

// ---------------------------------------------------------------- delayed call

TEST_F(TimedFixture, DelayedCallOfZeroCallsBackNextFrameNeverInsideTheCall) {
  int calls = 0;
  Utils::DelayedCall(&owner, 0, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  w.Tick(kFrame);
  EXPECT_EQ(calls, 1);
  w.Tick(kFrame);
  EXPECT_EQ(calls, 1);
  // Zero shows that the finished routine was released, not merely that it stopped calling back.
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(TimedFixture, DelayedCallWaitsScaledSeconds) {
  int calls = 0;
  w.setTimeScale(0.5f);
  Utils::DelayedCall(&owner, 0.1f, [&] { ++calls; });
  for (int i = 0; i < 11; ++i) w.Tick(kFrame);  // 0.092 s of scaled time
  EXPECT_EQ(calls, 0);
  w.Tick(kFrame);  // 12 frames of 1/120 s scaled = 0.1 s
  EXPECT_EQ(calls, 1);
}

TEST_F(TimedFixture, DelayedCallAcceptsEmptyCallback) {
  // The tick reaches the moment of the callback, so an empty one has to be skipped there, and the
  // routine must still end.
  Utils::DelayedCall(&owner, 0, nullptr);
  w.Tick(kFrame);
  EXPECT_EQ(w.routineCount(), 0u);
}

// Three ways in which an owner cannot start a routine. ParentHidden leaves the child's own active
// flag on, so the state of its ancestors has to count too.
enum class OwnerState { Disabled, ObjectHidden, ParentHidden };

struct DroppedCase {
  const char* name;
  OwnerState state;
};

struct DelayedCallDropped : TimedFixture, ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DelayedCallDropped, NeverCallsBackAndLogsNothing) {
  GameObject& parent = w.CreateObject("Parent");
  GameObject& child = parent.CreateChild("Child");
  Owner& o = child.AddComponent<Owner>();
  switch (GetParam().state) {
    case OwnerState::Disabled:
      o.setEnabled(false);
      break;
    case OwnerState::ObjectHidden:
      child.SetActive(false);
      break;
    case OwnerState::ParentHidden:
      parent.SetActive(false);
      break;
  }
  // Capture starts after the owner is made unusable, so the log holds only what the dropped call
  // and the later frames write.
  LogCapture log;
  int calls = 0;
  // Whether the call is accepted is decided here, at the start, which is why the owner can be
  // restored right afterwards without any effect.
  Utils::DelayedCall(&o, 0, [&] { ++calls; });
  // Making the owner usable again does not revive the dropped call.
  o.setEnabled(true);
  child.SetActive(true);
  parent.SetActive(true);
  for (int i = 0; i < 5; ++i) w.Tick(kFrame);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Owners, DelayedCallDropped,
                         ::testing::Values(DroppedCase{"Disabled", OwnerState::Disabled},
                                           DroppedCase{"ObjectHidden", OwnerState::ObjectHidden},
                                           DroppedCase{"ParentHidden", OwnerState::ParentHidden}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimedFixture, OwnerHiddenOrDestroyedDuringDelayMeansNoCallback) {
  auto& hiddenLater = w.CreateObject("H").AddComponent<Owner>();
  auto& destroyedLater = w.CreateObject("D").AddComponent<Owner>();
  int hiddenCalls = 0, destroyedCalls = 0;
  Utils::DelayedCall(&hiddenLater, 0.1f, [&] { ++hiddenCalls; });
  Utils::DelayedCall(&destroyedLater, 0.1f, [&] { ++destroyedCalls; });
  // Lets the wait get under way first; hiding and destroying then hit a routine that is already
  // running.
  w.Tick(kFrame);
  hiddenLater.gameObject().SetActive(false);
  w.Destroy(&destroyedLater.gameObject());
  w.Tick(kFrame);
  // Shown again well before the 0.1 seconds are over. The 20 frames after it cover a third of a
  // second, so a routine that had only been paused would have called back by then.
  hiddenLater.gameObject().SetActive(true);
  for (int i = 0; i < 20; ++i) w.Tick(kFrame);
  EXPECT_EQ(hiddenCalls, 0);
  EXPECT_EQ(destroyedCalls, 0);
}

// Enabled state matters only at the start: a disabled owner cannot begin a call, but disabling it
// later leaves the running one alone. Three frames make up the 0.05 seconds.
TEST_F(TimedFixture, DisablingOwnerAfterStartDoesNotStopTheCall) {
  int calls = 0;
  Utils::DelayedCall(&owner, 0.05f, [&] { ++calls; });
  owner.setEnabled(false);
  for (int i = 0; i < 3; ++i) w.Tick(kFrame);
  EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- moves and scale

TEST_F(TimedFixture, RectMoveOfPointThreeSecondsWritesEighteenthsThenExactTarget) {
  auto& rect = w.CreateObject("Rect").AddComponent<RectTransform>();
  rect.setAnchoredPosition({0, 0});
  const Vec2 target{180, -36};
  int completed = 0;
  // The start call already makes the first step with the delta time left by the tick in SetUp: 180
  // / 18 = 10 and -36 / 18 = -2. The loop below then brings the steps to 17.
  owner.StartCoroutine(Utils::DoLocalMove(&rect, target, 0.3f, 0, [&] { ++completed; }));
  EXPECT_FLOAT_EQ(rect.anchoredPosition().x, 10);  // 1/18 inside the start call
  EXPECT_FLOAT_EQ(rect.anchoredPosition().y, -2);
  for (int k = 2; k <= 17; ++k) {
    w.Tick(kFrame);
    ASSERT_NEAR(rect.anchoredPosition().x, 10.f * k, 1e-3f) << "frame " << k;
    ASSERT_NEAR(rect.anchoredPosition().y, -2.f * k, 1e-3f) << "frame " << k;
  }
  // After 17 steps x is near 170, so the exact target must come from the next write and not from
  // an early snap.
  ASSERT_NE(rect.anchoredPosition(), target);
  w.Tick(kFrame);  // t reaches 0.3
  // Compared exactly, unlike the steps before: the last write must leave no rounding remainder.
  EXPECT_EQ(rect.anchoredPosition(), target);
  EXPECT_EQ(completed, 0);  // follows after the (zero) pause, a frame later
  w.Tick(kFrame);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(rect.anchoredPosition(), target);
}

TEST_F(TimedFixture, RectMoveOfZeroTimeSetsTargetAtOnceAndCallsBackAfterPause) {
  auto& rect = w.CreateObject("Rect").AddComponent<RectTransform>();
  rect.setAnchoredPosition({5, 5});
  int completed = 0;
  owner.StartCoroutine(Utils::DoLocalMove(&rect, {50, 60}, 0, 0.1f, [&] { ++completed; }));
  EXPECT_EQ(rect.anchoredPosition(), Vec2(50, 60));
  // The pause of 0.1 seconds is six frames long, so five must not be enough.
  for (int i = 0; i < 5; ++i) w.Tick(kFrame);
  EXPECT_EQ(completed, 0);
  w.Tick(kFrame);
  EXPECT_EQ(completed, 1);
}

TEST_F(TimedFixture, RectMoveIsLazyUntilStarted) {
  auto& rect = w.CreateObject("Rect").AddComponent<RectTransform>();
  rect.setAnchoredPosition({1, 2});
  {
    // Destroyed at the closing brace without ever being started. One tick runs while it exists and
    // one after it is gone, and neither may write the position, although a move of zero time would
    // do so at once when started.
    Routine unstarted = Utils::DoLocalMove(&rect, {50, 60}, 0, 0, nullptr);
    w.Tick(kFrame);
  }
  w.Tick(kFrame);
  EXPECT_EQ(rect.anchoredPosition(), Vec2(1, 2));
}

TEST_F(TimedFixture, MoveStopsWhenOwnerDestroyedAndSurvivesTargetDestroyed) {
  auto& movedByOther = w.CreateObject("Target").AddComponent<RectTransform>();
  auto& selfMover = w.CreateObject("Self").AddComponent<RectTransform>();
  int completed = 0;
  owner.StartCoroutine(Utils::DoLocalMove(&movedByOther, {100, 0}, 0.3f, 0, [&] { ++completed; }));
  // Here the moved rectangle is also the owner, so destroying it stops the routine itself. In the
  // call above the owner lives on and the routine has to notice that its target is gone.
  selfMover.StartCoroutine(Utils::DoLocalMove(&selfMover, {100, 0}, 0.3f, 0, [&] { ++completed; }));
  w.Tick(kFrame);
  w.Destroy(&movedByOther.gameObject());  // a target that vanishes under a live owner
  w.Destroy(&selfMover.gameObject());
  // 30 frames outlast the 18 the moves would need, so a surviving routine would have completed by
  // now.
  for (int i = 0; i < 30; ++i) w.Tick(kFrame);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(TimedFixture, LocalMoveFlattensZAndKeepsLinearSteps) {
  GameObject& g = w.CreateObject("Moved");
  g.transform().setLocalPosition({0, 0, 5});
  owner.StartCoroutine(Utils::DoLocalMove(&g.transform(), {60, 120}, 0.3f, 0, nullptr));
  // z falls from 5 to 0 with the first write, while x and y have covered only one eighteenth of
  // the way.
  EXPECT_EQ(g.transform().localPosition().z, 0);
  EXPECT_NEAR(g.transform().localPosition().x, 60.f / 18, 1e-4f);
  EXPECT_NEAR(g.transform().localPosition().y, 120.f / 18, 1e-4f);
  for (int i = 0; i < 17; ++i) w.Tick(kFrame);
  EXPECT_EQ(g.transform().localPosition(), Vec3(60, 120, 0));
}

// Unlike the rectangle move, which calls back after its pause in a later frame, a scale of zero
// time has no wait at all.
TEST_F(TimedFixture, ScaleOfZeroTimeFinishesInsideStartCall) {
  GameObject& g = w.CreateObject("Scaled");
  int completed = 0;
  owner.StartCoroutine(Utils::DoLocalScale(&g.transform(), {2, 3, 4}, 0, [&] { ++completed; }));
  EXPECT_EQ(g.transform().localScale(), Vec3(2, 3, 4));
  EXPECT_EQ(completed, 1);
}

TEST_F(TimedFixture, ScaleInterpolatesAndCallsBackInTheFinalWriteFrame) {
  GameObject& g = w.CreateObject("Scaled");
  g.transform().setLocalScale({0, 0, 0});
  int completed = 0;
  owner.StartCoroutine(Utils::DoLocalScale(&g.transform(), {1.8f, 1.8f, 1.8f}, 0.3f, [&] { ++completed; }));
  // 1.8 / 18 = 0.1 after the start call. Sixteen ticks bring it to step 17, and the next one both
  // writes the target and calls back.
  EXPECT_NEAR(g.transform().localScale().x, 0.1f, 1e-5f);
  EXPECT_NEAR(g.transform().localScale().z, 0.1f, 1e-5f);
  for (int i = 0; i < 16; ++i) w.Tick(kFrame);
  EXPECT_EQ(completed, 0);
  w.Tick(kFrame);
  EXPECT_EQ(g.transform().localScale(), Vec3(1.8f, 1.8f, 1.8f));
  EXPECT_EQ(completed, 1);
}

// ---------------------------------------------------------------- counting number

struct CountCase {
  const char* name;
  int from, to, fps;
  float duration;
  std::vector<std::string> shown;  // every text written, in order
  // True in the rows that count up or stand still, false in those that count down.
  bool logsStep;
  // Goes into the expected log line. Where logsStep is false, that same line must be absent.
  long long step;
};

struct Counting : TimedFixture, ::testing::WithParamInterface<CountCase> {};

TEST_P(Counting, ShowsEachStepOnePauseApartThenCallsBack) {
  const CountCase& c = GetParam();
  Text& text = w.CreateObject("Number").AddComponent<Text>();
  text.text = "start";
  LogCapture log;
  // -1 stands for not called yet, because 0 is a real result: the callback ran inside the start
  // call, before the first tick.
  int completedAtTick = -1;
  int tick = 0;
  owner.StartCoroutine(
      Utils::CountingNumber(c.from, c.to, &text, c.fps, c.duration, [&] { completedAtTick = tick; }));
  // The start call has already written the first value, so this picks up that value and not the
  // "start" placeholder.
  std::vector<std::string> shown{text.text};
  // Ticks of exactly one pause: one update per frame.
  const float pause = 1.0f / static_cast<float>(c.fps);
  // The limit ends the loop if the callback never comes; the checks below then fail instead of the
  // test hanging.
  while (completedAtTick < 0 && tick < 1000) {
    ++tick;
    w.Tick(pause);
    // Only changes are recorded, so the tick that merely brings the callback adds no entry.
    if (text.text != shown.back()) shown.push_back(text.text);
  }
  EXPECT_EQ(shown, c.shown);
  // The callback follows the last update after one pause (inside the start call when equal).
  EXPECT_EQ(completedAtTick, c.from == c.to ? 0 : static_cast<int>(c.shown.size()));
  // The opening line must come first in the log; at() throws if nothing was logged at all.
  EXPECT_EQ(log.lines().at(0).text, Format("CountingNumber({0} , {1})", c.from, c.to));
  const std::string stepLine =
      Format("  IEnumerator CountText({0}, Action onCompleted) =>   stepAmount = {1}", c.to, c.step);
  EXPECT_EQ(log.Contains(LogLevel::Info, stepLine), c.logsStep);
}

// Lists the formatted values from first to last, both included, in either direction: Seq(90, 0,
// -10) gives ten texts, "90" down to "0". The step must not be zero, or the loop may never end.
std::vector<std::string> Seq(int first, int last, int step) {
  std::vector<std::string> out;
  for (int v = first; step > 0 ? v <= last : v >= last; v += step) out.push_back(FormatN0(v));
  return out;
}

// The step is the distance divided by fps times duration, rounded away from zero: 100 / 30 gives
// 4, -10 / 3 gives -4 and 12345 / 2 gives 6173. A last step that would overshoot is cut to the end
// value, so 0 to 10 shows 4, 8, 10. With n texts, the first appears in the start call, the last at
// tick n - 1 and the callback at tick n.
INSTANTIATE_TEST_SUITE_P(
    Cases, Counting,
    ::testing::Values(CountCase{"UpZeroToHundredAt30", 0, 100, 30, 1, Seq(4, 100, 4), true, 4},
                      CountCase{"DownHundredToZeroAt10", 100, 0, 10, 1, Seq(90, 0, -10), false, -10},
                      CountCase{"LastStepClampedUp", 0, 10, 3, 1, {"4", "8", "10"}, true, 4},
                      CountCase{"LastStepClampedDown", 10, 0, 3, 1, {"6", "2", "0"}, false, -4},
                      CountCase{"ThroughZero", -5, 5, 10, 1, Seq(-4, 5, 1), true, 1},
                      CountCase{"OneBigStepWithSeparators", 1000, -1000, 1, 1, {"-1,000"}, false, -2000},
                      CountCase{"Thousands", 0, 12345, 2, 1, {"6,173", "12,345"}, true, 6173},
                      // A zero step would never arrive: it moves by one instead.
                      CountCase{"InfiniteDurationStepsByOne",
                                0,
                                3,
                                10,
                                std::numeric_limits<float>::infinity(),
                                {"1", "2", "3"},
                                true,
                                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimedFixture, CountingEqualValuesLogsThreeLinesAndCompletesInsideStartCall) {
  Text& text = w.CreateObject("Number").AddComponent<Text>();
  LogCapture log;
  int completed = 0;
  owner.StartCoroutine(Utils::CountingNumber(7, 7, &text, 30, 1, [&] { ++completed; }));
  EXPECT_EQ(text.text, "7");
  EXPECT_EQ(completed, 1);
  // Compares the whole log, so an additional line or another order fails too.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"CountingNumber(7 , 7)",
                                      "  IEnumerator CountText(7, Action onCompleted) =>   stepAmount = 0",
                                      "  newValue 7"}));
}

TEST_F(TimedFixture, CountingPausesInSecondsNotFrames) {
  Text& text = w.CreateObject("Number").AddComponent<Text>();
  // At 30 fps one pause lasts 1/30 second, which is two of these frames. Hence the text holds
  // still for one tick and changes on the second.
  owner.StartCoroutine(Utils::CountingNumber(0, 100, &text, 30, 1, nullptr));
  EXPECT_EQ(text.text, "4");
  w.Tick(kFrame);
  EXPECT_EQ(text.text, "4");  // half a pause
  w.Tick(kFrame);
  EXPECT_EQ(text.text, "8");
}

// Inputs from which no usable step or pause can be worked out.
struct BadCount {
  const char* name;
  int fps;
  float duration;
};
struct CountingBadNumbers : TimedFixture, ::testing::WithParamInterface<BadCount> {};

TEST_P(CountingBadNumbers, ShowsEndValueLogsErrorAndCompletes) {
  Text& text = w.CreateObject("Number").AddComponent<Text>();
  LogCapture log;
  int completed = 0;
  owner.StartCoroutine(
      Utils::CountingNumber(0, 2500, &text, GetParam().fps, GetParam().duration, [&] { ++completed; }));
  // The end value appears inside the start call, with no ticks and no values in between, so a
  // caller waiting on the callback is not left hanging.
  EXPECT_EQ(text.text, "2,500");
  EXPECT_EQ(completed, 1);
  bool sawError = false;
  // Looks at the level only and leaves the wording of the message open.
  for (auto& l : log.lines()) sawError |= l.level == LogLevel::Error;
  EXPECT_TRUE(sawError);
}

// NaN needs a row of its own because comparisons such as duration <= 0 are false for it. Infinity
// is not among the bad numbers: the counting table above accepts it and moves by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountingBadNumbers,
    ::testing::Values(BadCount{"ZeroFps", 0, 1}, BadCount{"NegativeFps", -3, 1},
                      BadCount{"ZeroDuration", 30, 0}, BadCount{"NegativeDuration", 30, -1},
                      BadCount{"NanDuration", 30, std::numeric_limits<float>::quiet_NaN()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberFormat, N0UsesEnglishGroupSeparators) {
  EXPECT_EQ(FormatN0(12345), "12,345");
  EXPECT_EQ(FormatN0(999), "999");
  EXPECT_EQ(FormatN0(1000), "1,000");
  // The minus sign does not count as a digit when the groups of three are formed from the right.
  EXPECT_EQ(FormatN0(-1234567), "-1,234,567");
  EXPECT_EQ(FormatN0(0), "0");
}
