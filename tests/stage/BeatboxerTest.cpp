/*
 * Drives performers through their life on a simulated stage: creation, ready report, alternating
 * loops, mute and solo, pointer input, stop and destruction. A performer reports ready on its
 * first frame; the fixture answers by asking the clock to start, and the clock's loop-start event
 * makes the performer switch between its two sources. Time passes only when a test ticks the
 * world, so fades and slides can be checked at chosen frames. Tests that spawn a performer per
 * case stop it and tick on until it is gone before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageFixtures.h"
#include "engine/core/Log.h"

using namespace engine;
using scene_test::TickFor;

namespace {

constexpr float kDt = 1 / 60.f;

// A clock (2-second loops), a character and an icon on a canvas; performers are copied from
// a tiny template into the character's container and set up as the stage does it.
struct PerformerFixture : scene_test::WorldTest {
  // Members are initialised in the order they are declared, and each one below uses an earlier
  // one: the canvas needs the world, the container needs the canvas. Keep that order.
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameObject& container = canvas.gameObject().CreateChild("Container");
  Conductor& clock = w.CreateObject("Clock").AddComponent<Conductor>();
  IdleGuy* guy = nullptr;
  LoopIcon* icon = nullptr;

  void SetUp() override {
    stagefx::AddRect(container, {1920, 1080});
    guy = w.Instantiate<IdleGuy>(stagefx::MakeIdleGuyPrefab(), &container);
    guy->SetUp(3, {0, 100}, 0);
    GameObject& tray = canvas.gameObject().CreateChild("Tray");
    stagefx::AddRect(tray, {1920, 200}, {0, -420});
    icon = &stagefx::AddLoopIcon(tray, 7, {0, 0});
    // Four beats at 120 per minute give 4 * 60 / 120 = 2 s per loop. The fade and wait times in
    // the tests are chosen to fit within that.
    clock.SetUp(120, 4, nullptr);
    w.Tick(kDt);
    // Leaves the icon disabled and the character hidden, as they are while a performer is on
    // stage. The stop tests check that both come back.
    icon->Disable();
    guy->Disappeare();
    TickFor(w, 0.2f);
  }

  // Copies, sets up and (like the stage) lets its ready report start the clock.
  Beatboxer& Spawn(stagefx::PerformerOptions o = {}) {
    Beatboxer* b = w.Instantiate<Beatboxer>(stagefx::MakeBeatboxerPrefab(o), &container);
    // SetUp and the listener must both be in place before the next tick, because the performer
    // starts in that tick and reports ready once.
    b->SetUp(&clock, guy, icon);
    // On a clock that already plays, this request changes nothing. The late-joiner test relies on
    // that: its second performer does not restart the loop.
    b->onReadyToPerform.AddListener([this] { clock.RequestStartRhythym(); });
    return *b;
  }
  static AudioSource& S1(Beatboxer& b) { return *b.audioSource_1; }
  static AudioSource& S2(Beatboxer& b) { return *b.audioSource_2; }
  // Frames until the clock's next boundary has been raised.
  void ToNextBoundary() {
    // The index changes when a boundary is passed, so this works from any point within a loop.
    // 1000 frames are over 16 s, several 2-second loops; the limit ends the wait if the clock
    // stands still.
    const long long loop = clock.LoopIndex();
    for (int i = 0; i < 1000; ++i) {
      w.Tick(kDt);
      if (clock.LoopIndex() != loop) return;
    }
    FAIL() << "no boundary";
  }
};

TEST_F(PerformerFixture, CreationPopsInAndReportsReadyOnStart) {
  // Made without Spawn, so nothing asks the clock to start and the state before and after the
  // first frame can be seen without a loop playing.
  Beatboxer& b = *w.Instantiate<Beatboxer>(stagefx::MakeBeatboxerPrefab(), &container);
  EXPECT_EQ(b.transform().localScale(), Vec3(1.2f, 1.2f, 1.2f));
  EXPECT_TRUE(b.normalImageGO->activeSelf());
  EXPECT_FALSE(b.mutedImageGO->activeSelf());
  EXPECT_TRUE(b.canPopupControl);
  EXPECT_FALSE(b.active);
  EXPECT_FALSE(log.Contains("Missed AudioSource..."));

  int ready = 0;
  b.SetUp(&clock, guy, icon);
  b.onReadyToPerform.AddListener([&] { ++ready; });
  clock.onStartPlayLoop.Invoke();  // before its start: ignored
  EXPECT_FALSE(S1(b).isPlaying());

  w.Tick(kDt);
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(b.active);
  EXPECT_EQ(S1(b).clip, b.loop_1);
  EXPECT_EQ(S2(b).clip, b.loop_2);
  EXPECT_EQ(S1(b).volume, 1);
  EXPECT_EQ(S2(b).volume, 1);
  EXPECT_GT(b.transform().localScale().x, 1.f);
  // Together with the frame above this is about 0.17 s, by which the scale has come back from 1.2
  // to exactly 1. The ready count is read again to show that later frames do not repeat it.
  TickFor(w, 0.15f);
  EXPECT_EQ(b.transform().localScale(), Vec3::One());
  EXPECT_EQ(ready, 1);
}

TEST_F(PerformerFixture, LoopsAlternateAndOnlyTheFirstFadesOut) {
  Beatboxer& b = Spawn();
  auto* anim = b.GetComponent<Animator>();
  w.Tick(kDt);  // start: ready, the clock starts, first loop at once
  ASSERT_TRUE(clock.isPlaying);
  EXPECT_TRUE(S1(b).isPlaying());
  EXPECT_FALSE(S2(b).isPlaying());
  EXPECT_TRUE(b.IsFirsLoopPlayed());
  EXPECT_TRUE(anim->GetTrigger("loop1"));

  ToNextBoundary();  // second loop
  EXPECT_TRUE(S2(b).isPlaying());
  EXPECT_NEAR(S2(b).time(), 0, 0.05f);
  EXPECT_EQ(S2(b).volume, 1);
  EXPECT_FALSE(b.IsFirsLoopPlayed());
  EXPECT_TRUE(anim->GetTrigger("loop2"));
  // One frame of a 0.2 s fade takes off (1/60) / 0.2, about 0.083, so the volume is near 0.917 in
  // the frame of the boundary itself.
  EXPECT_NEAR(S1(b).volume, 1 - kDt / 0.2f, 1e-4f);  // the fade's first step is at once
  std::vector<float> fade;
  // The full fade needs 12 steps of 1/60 s; 14 more frames leave room for rounding.
  for (int i = 0; i < 14; ++i) {
    w.Tick(kDt);
    fade.push_back(S1(b).volume);
  }
  for (size_t i = 1; i < fade.size(); ++i) EXPECT_LE(fade[i], fade[i - 1]);
  EXPECT_EQ(S1(b).volume, 0);      // faded within 0.2 s
  EXPECT_TRUE(S1(b).isPlaying());  // faded, not stopped

  ToNextBoundary();  // first loop again, the second source left alone
  // The fade left this source at 0, so starting the loop again has to set the volume back to 1 as
  // well as the time back to 0.
  EXPECT_EQ(S1(b).volume, 1);
  EXPECT_NEAR(S1(b).time(), 0, 0.05f);
  EXPECT_TRUE(b.IsFirsLoopPlayed());
  TickFor(w, 0.5f);
  EXPECT_EQ(S2(b).volume, 1);
  EXPECT_TRUE(S2(b).isPlaying());
}

TEST_F(PerformerFixture, ALateJoinerWaitsSilentForTheNextBoundary) {
  Beatboxer& first = Spawn();
  w.Tick(kDt);
  TickFor(w, 0.7f);
  Beatboxer& late = Spawn();
  w.Tick(kDt);  // its start: ready, but the clock already plays
  EXPECT_TRUE(late.active);
  EXPECT_FALSE(S1(late).isPlaying());
  EXPECT_FALSE(S2(late).isPlaying());
  // The timer is well past 0.05 here and drops below it only by wrapping, where it keeps an
  // overshoot of at most one frame, about 0.017 s. The loop thus ends in the frame of the
  // boundary.
  while (clock.loopTIMER > 0.05f) {
    EXPECT_FALSE(S1(late).isPlaying());
    w.Tick(kDt);
  }
  EXPECT_TRUE(S1(late).isPlaying());  // its first loop, on the boundary
  // A performer alternates by its own count, not by the clock's loop index. On the same boundary
  // the newcomer plays its first loop and the older one its second.
  EXPECT_TRUE(late.IsFirsLoopPlayed());
  EXPECT_TRUE(S2(first).isPlaying());  // while the first plays its second
}

TEST_F(PerformerFixture, MuteFadesOutAndUnMuteFadesInOverASecond) {
  Beatboxer& b = Spawn();
  w.Tick(kDt);
  b.Mute();
  EXPECT_TRUE(log.Contains(b.gameObject().name() + " => Mute()"));
  EXPECT_TRUE(b.IsMuted());
  EXPECT_FALSE(b.normalImageGO->activeSelf());
  EXPECT_TRUE(b.mutedImageGO->activeSelf());
  TickFor(w, 0.25f);
  // Both sources are faded, not just the one being heard; otherwise the other would come in at
  // full volume on the next boundary.
  EXPECT_EQ(S1(b).volume, 0);
  EXPECT_EQ(S2(b).volume, 0);

  ToNextBoundary();  // a muted performer keeps playing in step, at volume 0
  EXPECT_TRUE(S2(b).isPlaying());
  EXPECT_EQ(S2(b).volume, 0);
  ToNextBoundary();
  EXPECT_TRUE(S1(b).isPlaying());
  EXPECT_EQ(S1(b).volume, 0);

  b.UnMute();
  EXPECT_TRUE(log.Contains(b.gameObject().name() + " => UnMute()"));
  EXPECT_FALSE(b.IsMuted());
  EXPECT_TRUE(b.normalImageGO->activeSelf());
  EXPECT_FALSE(b.mutedImageGO->activeSelf());
  // The fade in takes its first step at once too: 1/60 of a one-second rise.
  EXPECT_NEAR(S1(b).volume, kDt, 1e-4f);
  TickFor(w, 0.5f);
  // Half a second after that first step the volume is near 0.5 + 0.017 = 0.517. The tolerance of
  // 0.02 allows for one frame more or less.
  EXPECT_NEAR(S1(b).volume, 0.5f + kDt, 0.02f);
  EXPECT_NEAR(S2(b).volume, 0.5f + kDt, 0.02f);
  // This brings the total to 1.05 s, past the end of the fade and still inside the 2-second loop
  // that has just begun, so no boundary interferes with the volumes.
  TickFor(w, 0.55f);
  EXPECT_EQ(S1(b).volume, 1);
  EXPECT_EQ(S2(b).volume, 1);
}

TEST_F(PerformerFixture, ToggleMuteAndSoloFlags) {
  Beatboxer& b = Spawn();
  w.Tick(kDt);
  b.HandleToggleMuteButton();
  EXPECT_TRUE(b.IsMuted());
  b.HandleToggleMuteButton();
  EXPECT_FALSE(b.IsMuted());
  b.HandleToggleSoloButton();
  EXPECT_TRUE(b.IsSolo());
  EXPECT_FALSE(b.IsMuted());  // solo alone touches no volume
  b.HandleToggleSoloButton();
  EXPECT_FALSE(b.IsSolo());
}

TEST_F(PerformerFixture, StopOrderingSlideGiveBackAndDestruction) {
  Beatboxer& b = Spawn();
  w.Tick(kDt);
  // The Ref turns false when the performer is destroyed, which lets the test watch the end of its
  // life without touching b.
  Ref<Beatboxer> alive(&b);
  const size_t clockHandlers = clock.onStartPlayLoop.Count();
  int stops = 0;
  // Both flags start at the opposite of what is expected, so a listener that is never called can't
  // pass for one that saw the right state.
  bool activeInside = true, aliveInside = false;
  b.onStopPerforming.AddListener([&](Beatboxer* who) {
    ++stops;
    activeInside = who->active;
    aliveInside = static_cast<bool>(alive);
  });
  const float x = b.GetComponent<RectTransform>()->anchoredPosition().x;
  log.Clear();

  b.StopPerforming();
  const double stoppedAt = w.time();
  EXPECT_EQ(stops, 1);  // raised inside the stop
  EXPECT_FALSE(activeInside);
  EXPECT_TRUE(aliveInside);
  EXPECT_TRUE(b.GetComponent<Animator>()->GetTrigger("idle"));
  EXPECT_EQ(clock.onStartPlayLoop.Count(), clockHandlers - 1);
  EXPECT_EQ(log.Texts().at(0), "Beatboxer() =>  StopPerforming()");
  // A second stop does nothing: no event, no log line, and so no second slide or give-back for the
  // stage to handle.
  b.StopPerforming();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(log.Count("Beatboxer() =>  StopPerforming()"), 1);

  // 0.3 s slide down; the icon and the character come back at its end.
  w.Tick(kDt);
  EXPECT_FALSE(icon->enable);
  // With the frame before it this makes about 0.22 s, short of the 0.3 s slide. The next 0.15 s
  // take it to about 0.37 s, past the end.
  TickFor(w, 0.2f);
  EXPECT_FALSE(icon->enable);
  EXPECT_FALSE(guy->isShown);
  TickFor(w, 0.15f);
  EXPECT_EQ(b.GetComponent<RectTransform>()->anchoredPosition(), Vec2(x, -2000));
  EXPECT_TRUE(icon->enable);
  EXPECT_TRUE(guy->isShown);
  EXPECT_TRUE(log.Contains("LoopIcon 7  =>  Enable()"));
  EXPECT_TRUE(log.Contains("RiseUp()3"));
  EXPECT_EQ(S1(b).volume, 0);
  EXPECT_EQ(S2(b).volume, 0);

  // No loop starts after the stop, even in its last second.
  clock.onStartPlayLoop.Invoke();
  EXPECT_EQ(S1(b).volume, 0);
  // The first loop was played before the stop, so loop2 is the trigger a live performer would set
  // on this boundary.
  EXPECT_FALSE(b.GetComponent<Animator>()->GetTrigger("loop2"));

  while (w.time() - stoppedAt < 0.95) w.Tick(kDt);
  // The object outlives the slide and is destroyed about a second after the stop: still there at
  // 0.95 s, gone a tenth of a second later. After that b must not be used.
  EXPECT_TRUE(alive);
  TickFor(w, 0.1f);
  EXPECT_FALSE(alive);
}

TEST_F(PerformerFixture, StopWithoutIconOrCharacterLogsAndSkips) {
  Beatboxer& b = *w.Instantiate<Beatboxer>(stagefx::MakeBeatboxerPrefab(), &container);
  b.SetUp(&clock, nullptr, nullptr);
  w.Tick(kDt);
  b.StopPerforming();
  // The icon and the character are handed back when the 0.3 s slide ends, so their absence is
  // logged within these 0.4 s.
  TickFor(w, 0.4f);
  EXPECT_TRUE(log.Contains("Beatboxer() =>  StopPerforming() => selectedLoopIcon == NULL"));
  EXPECT_TRUE(log.Contains("selectedIdleGuy == NULL"));
  // The fixture's icon was not given to this performer, so the stop must leave it disabled.
  EXPECT_FALSE(icon->enable);
}

// A template missing a source is reported and plays nothing, but the stage can still stop it.
TEST_F(PerformerFixture, MissingAudioSourceIsReportedAndSilent) {
  // One missing source is enough to silence the performer: the source that is present must not
  // play either.
  struct Case {
    bool first, second;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << c.second);
    log.Clear();
    stagefx::PerformerOptions o;
    o.firstSource = c.first;
    o.secondSource = c.second;
    Beatboxer& b = Spawn(o);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Missed AudioSource..."));
    int stops = 0;
    b.onStopPerforming.AddListener([&](Beatboxer*) { ++stops; });
    // The clock still runs from the case before. Stopping it lets this performer's ready report
    // start it anew, which raises the loop start at once.
    clock.StopRhythym();
    w.Tick(kDt);  // ready: the clock starts and raises its loop start
    EXPECT_TRUE(clock.isPlaying);
    for (int i = 0; i < 3; ++i) {
      // The S1 and S2 helpers dereference the source, so this loop takes raw pointers that can be
      // tested for null.
      for (AudioSource* s : {b.audioSource_1.get(), b.audioSource_2.get()}) {
        if (s) {
          EXPECT_FALSE(s->isPlaying());
        }
      }
      ToNextBoundary();
    }
    b.Mute();
    b.UnMute();
    b.StopPerforming();
    EXPECT_EQ(stops, 1);
    // Outlasts the second between stop and destruction, so no performer is left over for the next
    // case.
    TickFor(w, 1.1f);
  }
}

TEST_F(PerformerFixture, ClickOpensThePopupOnlyWithBothPictures) {
  struct Case {
    // A click is raised when both pictures exist or when the template allows it, as in the last
    // row without any picture. In the other rows the tap stops the performer straight away.
    bool normal, muted, templateAllows, raisesClick;
  } cases[] = {{true, true, false, true},
               {false, true, false, false},
               {true, false, false, false},
               {false, false, false, false},
               {false, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.normal << c.muted << c.templateAllows);
    stagefx::PerformerOptions o;
    o.normalPicture = c.normal;
    o.mutedPicture = c.muted;
    o.canPopupControl = c.templateAllows;
    Beatboxer& b = Spawn(o);
    int clicks = 0, stops = 0;
    b.onClick.AddListener([&](Beatboxer* who) {
      EXPECT_EQ(who, &b);
      ++clicks;
    });
    b.onStopPerforming.AddListener([&](Beatboxer*) { ++stops; });
    w.Tick(kDt);
    log.Clear();
    // Read before the tap, because a tap that stops the performer starts sliding it away and the
    // logged positions would no longer match.
    const Vec2 ap = b.GetComponent<RectTransform>()->anchoredPosition();
    const Vec3 world = b.transform().position();
    scene_test::Tap(w, scene_test::CenterOf(b.gameObject()));
    EXPECT_EQ(clicks, c.raisesClick ? 1 : 0);
    EXPECT_EQ(stops, c.raisesClick ? 0 : 1);
    EXPECT_EQ(log.Texts().at(0), Format("Click on 3, archorPos {0}, worldPos {1}", ap, world));
    // In the rows that raise a click the performer is still active and has to be stopped here; in
    // the others the tap has done it.
    if (b.active) b.StopPerforming();
    TickFor(w, 1.1f);
  }
}

// The performer's own classifier: no movement is no swipe; |dx| == |dy| is vertical.
TEST_F(PerformerFixture, PointerDownUpClassifiesTheSwipe) {
  Beatboxer& b = Spawn();
  w.Tick(kDt);
  struct Case {
    Vec2 from, to;
    // There is no minimum distance, so a single unit to the right counts as a swipe. In the last
    // row |dx| = 5 beats |dy| = 4, which makes it horizontal, to the left.
    const char* line;  // nullptr: nothing logged
  } cases[] = {{{100, 100}, {101, 100}, "Swipe right"}, {{100, 100}, {99, 100}, "Swipe left"},
               {{100, 100}, {100, 150}, "Swipe up"},    {{100, 100}, {100, 40}, "Swipe down"},
               {{100, 100}, {130, 130}, "Swipe up"},    {{100, 100}, {70, 70}, "Swipe down"},
               {{100, 100}, {100, 100}, nullptr},       {{0, 0}, {-5, 4}, "Swipe left"}};
  for (const Case& c : cases) {
    log.Clear();
    PointerEventData down, up;
    down.position = c.from;
    up.position = c.to;
    b.OnPointerDown(down);
    b.OnPointerUp(up);
    if (c.line)
      EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    else
      EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(PerformerFixture, StartPlayALoopPlaysBothLoopsOneLoopTimeApart) {
  Beatboxer& b = Spawn();
  w.Tick(kDt);
  // The clock and both sources are stopped first, so that what plays below comes from
  // StartPlayALoop_1 and not from a boundary.
  clock.StopRhythym();
  S1(b).Stop();
  S2(b).Stop();
  b.tempo = 120;
  // These are the performer's own fields, not the clock's: 2 * 60 / 120 = 1 s. The second loop
  // must be silent at 0.9 s and playing at 1.1 s.
  b.beatsPerLoop = 2;  // 1 s
  b.StartPlayALoop_1();
  EXPECT_TRUE(S1(b).isPlaying());
  TickFor(w, 0.9f);
  EXPECT_FALSE(S2(b).isPlaying());
  TickFor(w, 0.2f);
  EXPECT_TRUE(S2(b).isPlaying());
  EXPECT_TRUE(b.GetComponent<Animator>()->GetTrigger("loop2"));
}

}  // namespace
