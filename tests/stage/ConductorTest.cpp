/*
 * Tests the clock that raises an event at the start of a loop and feeds the share of the loop gone
 * by to an indicator on the stop-all button. SetUp gives it tempo, beats and an optional button;
 * RequestStartRhythym raises the first event inside the call, and world ticks then move the timer
 * and raise the later boundaries. Time is advanced by hand, with frames chosen to land before, on
 * or past a boundary. The last tests treat the button alone: its clamped fill, its block image and
 * its click event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "StageFixtures.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// A clock on its own object and a stop-all button on a canvas, started by one frame.
struct ClockFixture : scene_test::WorldTest {
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameObject& clockObject = w.CreateObject("Clock");
  Conductor& clock = clockObject.AddComponent<Conductor>();
  stagefx::ClockParts parts = stagefx::AddStopAllLoopButton(canvas.gameObject());
  int loopStarts = 0;

  void SetUp() override {
    clock.onStartPlayLoop.AddListener([this] { ++loopStarts; });
    // A frame of zero length runs the starts without moving time, so the tests can reckon from 0.
    w.Tick(0);  // starts: the button goes under its block image
  }
  float fill() const { return parts.indicator->fillAmount(); }
  bool blocked() const { return parts.block->gameObject().activeSelf(); }
};

TEST_F(ClockFixture, DefaultsAndStoppedStateAfterStart) {
  EXPECT_FLOAT_EQ(clock.tempo, 200);
  EXPECT_FLOAT_EQ(clock.beatsPerLoop, 16);
  // One beat is 60 / 200 = 0.3 s, and 16 beats make the 4.8 s loop checked below.
  EXPECT_FLOAT_EQ(clock.beatLength, 0.3f);
  EXPECT_FLOAT_EQ(clock.LoopLength(), 4.8f);
  EXPECT_FALSE(clock.isPlaying);
  EXPECT_FALSE(clock.debug);
  EXPECT_TRUE(blocked());
  EXPECT_EQ(fill(), 0);
}

TEST_F(ClockFixture, FirstStartRaisesInsideTheCallAndShowsTheButton) {
  clock.SetUp(200, 16, parts.button);
  // -1 means the listener was not called, which keeps that case apart from being called while
  // isPlaying is still false.
  int seenInside = -1;
  clock.onStartPlayLoop.AddListener([&] { seenInside = clock.isPlaying ? 1 : 0; });
  clock.RequestStartRhythym();
  EXPECT_EQ(loopStarts, 1);
  EXPECT_EQ(seenInside, 1);
  EXPECT_TRUE(clock.isPlaying);
  EXPECT_FALSE(blocked());
  EXPECT_EQ(fill(), 0);
}

TEST_F(ClockFixture, SecondStartWhilePlayingChangesNothing) {
  clock.SetUp(200, 16, parts.button);
  clock.RequestStartRhythym();
  // Two half-second frames bring the timer to 1.0. A request that restarted the loop would set it
  // back to 0 and raise a second event.
  w.Tick(0.5f);
  w.Tick(0.5f);
  clock.RequestStartRhythym();
  EXPECT_EQ(loopStarts, 1);
  EXPECT_FLOAT_EQ(clock.loopTIMER, 1.0f);
}

TEST_F(ClockFixture, HalfSecondFramesCarryTheOvershootIntoTheNextLoop) {
  clock.SetUp(200, 16, parts.button);  // 4.8 s loops
  clock.RequestStartRhythym();
  // Nine frames reach 4.5 s, the last half-second step before the 4.8 s boundary.
  for (int i = 1; i <= 9; ++i) {
    w.Tick(0.5f);
    EXPECT_NEAR(clock.loopTIMER, 0.5f * static_cast<float>(i), 1e-5f);
    EXPECT_NEAR(fill(), 0.5f * static_cast<float>(i) / 4.8f, 1e-5f);
    EXPECT_EQ(loopStarts, 1);
  }
  float fillAtRaise = -1;
  double startAtRaise = -1;
  // Reads the clock from inside the event, as a performer would. By then LoopStartTime() must
  // already be that of the new loop, while the indicator still shows the old one as full.
  clock.onStartPlayLoop.AddListener([&] {
    fillAtRaise = fill();
    startAtRaise = clock.LoopStartTime();
  });
  w.Tick(0.5f);  // 5.0 >= 4.8
  EXPECT_EQ(loopStarts, 2);
  EXPECT_EQ(fillAtRaise, 1);  // fed before the boundary test: shows full
  EXPECT_NEAR(clock.loopTIMER, 0.2f, 1e-5f);  // the overshoot is kept
  EXPECT_NEAR(startAtRaise, 4.8, 1e-9);       // and the boundary is where it fell, not the frame
  w.Tick(0.5f);
  EXPECT_NEAR(clock.loopTIMER, 0.7f, 1e-5f);
  EXPECT_NEAR(fill(), 0.7f / 4.8f, 1e-5f);
  // Boundaries keep falling on 9.6, 14.4, ...: 4.8 s loops in 0.5 s frames raise after 10
  // frames, then 9 or 10.
  std::vector<double> boundaries;
  clock.onStartPlayLoop.AddListener([&] { boundaries.push_back(clock.LoopStartTime()); });
  // These 200 frames run from 5.5 s to 105.5 s. The boundaries in that span are 4.8 * 2 = 9.6 up
  // to 4.8 * 21 = 100.8, which makes 20.
  for (int i = 0; i < 200; ++i) w.Tick(0.5f);
  ASSERT_EQ(boundaries.size(), 20u);
  for (size_t n = 0; n < boundaries.size(); ++n) EXPECT_NEAR(boundaries[n], 4.8 * (n + 2), 1e-9) << n;
}

TEST_F(ClockFixture, TimerReachingExactlyTheLoopLengthRaises) {
  // A quarter has an exact binary form, so four frames add up to 1 with no rounding error and the
  // test really hits the case of equality.
  clock.SetUp(60, 1, parts.button);  // 1 s loops, quarter frames add up exactly
  clock.RequestStartRhythym();
  for (int i = 0; i < 3; ++i) w.Tick(0.25f);
  EXPECT_EQ(loopStarts, 1);
  w.Tick(0.25f);
  EXPECT_EQ(loopStarts, 2);
  EXPECT_EQ(clock.loopTIMER, 0);
}

TEST_F(ClockFixture, ALongFrameRaisesOneBoundaryAndSkipsWholeLoops) {
  clock.SetUp(60, 1, parts.button);  // 1 s loops
  clock.RequestStartRhythym();
  w.Tick(20.25f);
  EXPECT_EQ(loopStarts, 2);
  EXPECT_EQ(clock.LoopIndex(), 20);  // loops 1 to 19 are skipped, not squeezed in
  EXPECT_DOUBLE_EQ(clock.LoopStartTime(), 20.0);
  EXPECT_FLOAT_EQ(clock.loopTIMER, 0.25f);  // the phase is kept
  // The timer goes from 0.25 to 0.75, with no boundary. The next quarter brings it to exactly 1.0,
  // which is boundary 21.
  w.Tick(0.5f);
  EXPECT_EQ(loopStarts, 2);
  w.Tick(0.25f);
  EXPECT_EQ(loopStarts, 3);
  EXPECT_DOUBLE_EQ(clock.LoopStartTime(), 21.0);
}

// Boundary n falls on exactly n whole-sample loop lengths after the start, whatever the
// frames were: the clock neither drifts with uneven frames nor with the hours.
TEST(Conductor, BoundariesDoNotDriftWithTheFrameRate) {
  struct Case {
    const char* what;
    float tempo, beats;
    std::vector<float> frames;  // repeated
  } cases[] = {
      {"60 fps", 124, 32, {1.f / 60}},
      {"30 fps", 124, 32, {1.f / 30}},
      {"144 fps", 97, 16, {1.f / 144}},
      {"uneven", 124, 32, {0.013f, 0.021f, 0.0167f, 0.05f, 0.0049f, 0.033f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
    // No performer or button is needed here; the odd start time shows that boundaries count from
    // the start of the rhythm, not from time 0.
    w.Tick(0.0123f);  // the rhythm starts at some odd time
    clock.SetUp(c.tempo, c.beats, nullptr);
    clock.RequestStartRhythym();
    const double start = clock.LoopStartTime();
    // The clock's loop is a whole number of samples. For 32 beats at 124 that is 15.48387 s, or
    // 682838.71 samples, rounded to 682839. Without the rounding the gap of 0.29 samples would add
    // up with each loop and break the tolerance below.
    const double loopSamples = std::round(static_cast<double>(clock.LoopLength()) * 44100);
    long long raised = 0;
    clock.onStartPlayLoop.AddListener([&] {
      ++raised;
      const double at = (clock.LoopStartTime() - start) * 44100;
      EXPECT_NEAR(at, static_cast<double>(clock.LoopIndex()) * loopSamples, 1e-3) << clock.LoopIndex();
      // The two checks enclose the boundary: this frame has reached it and the frame before had
      // not. The 1e-9 absorbs rounding in the added-up times.
      EXPECT_GE(w.time() + 1e-9, clock.LoopStartTime());  // raised in the frame that reached it
      EXPECT_LT(w.time() - w.deltaTime() - 1e-9, clock.LoopStartTime());
    });
    // The frame list is repeated until ten minutes of world time have passed, long enough for a
    // small error per loop to show.
    for (size_t i = 0; w.time() < 600; ++i) w.Tick(c.frames[i % c.frames.size()]);
    // The listener was added after the start event, when the index was 0, so an equal count means
    // that no boundary was skipped or raised twice.
    EXPECT_EQ(raised, clock.LoopIndex());
    EXPECT_GT(raised, 30);
  }
}

TEST_F(ClockFixture, StopEmptiesIndicatorAndBlocksEvenWhenAlreadyStopped) {
  clock.SetUp(200, 16, parts.button);
  clock.RequestStartRhythym();
  w.Tick(1.f);
  ASSERT_GT(fill(), 0);
  clock.StopRhythym();
  EXPECT_FALSE(clock.isPlaying);
  EXPECT_EQ(clock.loopTIMER, 0);
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(blocked());
  // Longer than two loops, so a timer that still ran would raise an event here.
  w.Tick(10.f);
  EXPECT_EQ(loopStarts, 1);  // stopping raises nothing and the timer stands still
  EXPECT_EQ(clock.loopTIMER, 0);

  // Puts the button by hand into a state that does not fit a stopped clock. The second stop must
  // correct it, so it may not return early because nothing is playing.
  parts.indicator->setFillAmount(0.7f);
  parts.block->gameObject().SetActive(false);
  clock.StopRhythym();
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(blocked());
}

TEST_F(ClockFixture, SetUpKeepsPlayStateAndTimer) {
  clock.SetUp(200, 16, parts.button);
  clock.RequestStartRhythym();
  w.Tick(1.f);
  // Changes tempo and beats in mid-loop. 8 beats of 0.6 s again make 4.8 s, and the timer stays at
  // 1 s instead of starting over.
  clock.SetUp(100, 8, parts.button);
  EXPECT_TRUE(clock.isPlaying);
  EXPECT_FLOAT_EQ(clock.loopTIMER, 1.f);
  EXPECT_FLOAT_EQ(clock.beatLength, 0.6f);
}

TEST(Conductor, RunsWithoutAButton) {
  World w;
  Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
  int loopStarts = 0;
  clock.onStartPlayLoop.AddListener([&] { ++loopStarts; });
  w.Tick(0);
  clock.SetUp(60, 1, nullptr);
  clock.RequestStartRhythym();
  // Eight quarter frames make 2 s of 1 s loops: the start event plus the boundaries at 1 s and 2 s
  // give 3.
  for (int i = 0; i < 8; ++i) w.Tick(0.25f);
  EXPECT_EQ(loopStarts, 3);
  clock.StopRhythym();
  EXPECT_FALSE(clock.isPlaying);
}

TEST(Conductor, ADestroyedButtonCountsAsAbsent) {
  World w;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
  auto parts = stagefx::AddStopAllLoopButton(canvas.gameObject());
  w.Tick(0);
  clock.SetUp(60, 1, parts.button);
  w.Destroy(&parts.button->gameObject());
  // This tick lets the destruction take effect. Start, running frame and stop below are the three
  // moments at which the clock would use its button.
  w.Tick(0);
  clock.RequestStartRhythym();
  w.Tick(0.5f);
  clock.StopRhythym();
  EXPECT_FALSE(clock.stopAllLoopButton);
}

TEST(Conductor, DebugLines) {
  World w;
  Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
  w.Tick(0);
  LogCapture log;
  clock.SetUp(120, 4, nullptr);
  clock.RequestStartRhythym();
  clock.StopRhythym();
  EXPECT_TRUE(log.lines().empty());  // quiet unless debug is set

  clock.debug = true;
  clock.SetUp(120, 4, nullptr);
  clock.RequestStartRhythym();
  // While playing, a request logs its entry line but not the STARTED line, so the expected list
  // holds that entry line twice.
  clock.RequestStartRhythym();  // written even though ignored
  clock.StopRhythym();
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{"Conductor => SetUp()", "Conductor => RequestStartRhythym()",
                                      "Conductor => RequestStartRhythym() => STARTED ",
                                      "Conductor => RequestStartRhythym()", "Conductor => StopRhythym "}));
}

// Tempo or loop length of zero (or nonsense) must not stall or flood the frame loop: the
// start event comes once, no boundary ever follows, the indicator stays empty.
TEST(Conductor, UnplayableLoopsRaiseOnlyTheStartEvent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float tempo, beats;
  } cases[] = {{0, 16}, {200, 0}, {0, 0}, {-120, 16}, {120, -4}, {nan, 16}, {120, inf}};
  // Each kind needs guarding. With a length of 0 or below, a plain "timer >= length" test is true
  // in each frame and would raise without end; with NaN it is never true, yet the fraction sent to
  // the indicator would be NaN.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tempo " << c.tempo << " beats " << c.beats);
    World w;
    Canvas& canvas = Canvas::Create(w, "Canvas");
    Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
    auto parts = stagefx::AddStopAllLoopButton(canvas.gameObject());
    int loopStarts = 0;
    clock.onStartPlayLoop.AddListener([&] { ++loopStarts; });
    w.Tick(0);
    LogCapture log;
    clock.SetUp(c.tempo, c.beats, parts.button);
    // SetUp reports the bad values once and goes on. The clock can still be started afterwards, so
    // performers get their first loop.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines().at(0).level, LogLevel::Error);
    clock.RequestStartRhythym();
    w.Tick(0);  // a zero frame too: 0 / 0 must not reach the indicator
    for (int i = 0; i < 100; ++i) w.Tick(0.5f);
    EXPECT_EQ(loopStarts, 1);
    EXPECT_TRUE(clock.isPlaying);
    EXPECT_EQ(parts.indicator->fillAmount(), 0);
    clock.StopRhythym();
    EXPECT_TRUE(parts.block->gameObject().activeSelf());
  }
}

TEST(StopAllLoopButton, IndicatorClampsItsFraction) {
  World w;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  auto parts = stagefx::AddStopAllLoopButton(canvas.gameObject());
  // The button's own start empties the indicator and blocks it, so it has to run before the values
  // below are set.
  w.Tick(0);
  struct Case {
    float in, shown;
  } cases[] = {{-0.5f, 0},
               {0, 0},
               {0.25f, 0.25f},
               {1, 1},
               {2, 1},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 1}};
  for (const Case& c : cases) {
    parts.button->UpdateBeatIndicatorUI(c.in);
    EXPECT_EQ(parts.indicator->fillAmount(), c.shown) << c.in;
  }
}

TEST(StopAllLoopButton, StartsBlockedAndRaisesOnEveryClick) {
  World w;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  auto parts = stagefx::AddStopAllLoopButton(canvas.gameObject());
  // Sets the opposite of the starting state before the first frame, so the checks after the tick
  // show that the start itself puts it right.
  parts.block->gameObject().SetActive(false);
  parts.indicator->setFillAmount(1);
  int clicks = 0;
  parts.button->onButtonClick.AddListener([&] { ++clicks; });
  w.Tick(0);
  EXPECT_TRUE(parts.block->gameObject().activeSelf());
  EXPECT_EQ(parts.indicator->fillAmount(), 0);
  // The block image is active during both presses and they still count: Press() goes straight to
  // the button, and the button itself does not filter clicks by its blocked state.
  parts.uiButton->Press();
  parts.uiButton->Press();
  EXPECT_EQ(clicks, 2);
  parts.button->Active();
  EXPECT_FALSE(parts.block->gameObject().activeSelf());
  parts.button->Deactive();
  EXPECT_TRUE(parts.block->gameObject().activeSelf());
}

}  // namespace
