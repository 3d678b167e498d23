/*
 * Drives an Animator on one object through a World that is ticked by hand. Tests set triggers or
 * bools, tick so that a bound clip can consume its trigger, then read the scale, the graphics'
 * alpha or the recorded history. Nothing moves between ticks, so each expected value follows from
 * the tick lengths. The ready-made clips are held to two rules: scale clips give back exactly what
 * they started from, while a fade stays at its end.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/Tween.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"

using namespace engine;

struct Animators : ::testing::Test {
  World world;
  // Members are initialised in order of declaration, so world has to stand before the references
  // taken from it.
  GameObject& g = world.CreateObject("Guy");
  Animator& animator = g.AddComponent<Animator>();
  void Run(float seconds, float step = 0.02f) {
    // The small slack absorbs rounding in the summed steps, which could otherwise add a tick: 0.2
    // s at 0.025 gives exactly 8.
    for (float t = 0; t < seconds - 1e-4f; t += step) world.Tick(step);
  }
};

TEST_F(Animators, TriggersStayUntilResetAndEveryChangeIsRecorded) {
  world.Tick(0.5f);
  animator.SetTrigger("LookAround");
  world.Tick(0.5f);
  EXPECT_TRUE(animator.GetTrigger("LookAround"));  // no clip: nothing consumes it
  EXPECT_FALSE(animator.GetTrigger("Blink_1"));
  animator.ResetTrigger("LookAround");
  animator.ResetTrigger("LookAround");  // already clear: no change
  EXPECT_FALSE(animator.GetTrigger("LookAround"));
  animator.SetBool("HighLight", true);
  // Repeating the value a bool already has leaves no record, so these three calls add two entries
  // to the history.
  animator.SetBool("HighLight", true);
  animator.SetBool("HighLight", false);
  EXPECT_FALSE(animator.GetBool("HighLight"));
  EXPECT_FALSE(animator.GetBool("never"));
  animator.SetTrigger("LookAround");

  std::vector<std::string> what;
  for (const auto& c : animator.history()) what.push_back(c.what);
  EXPECT_EQ(what, (std::vector<std::string>{"trigger:LookAround", "reset:LookAround", "bool:HighLight=true",
                                            "bool:HighLight=false", "trigger:LookAround"}));
  // Records carry the world's time: the first trigger was set after one tick of 0.5 s, the last
  // after two.
  EXPECT_DOUBLE_EQ(animator.history().front().time, 0.5);
  EXPECT_DOUBLE_EQ(animator.history().back().time, 1.0);
  EXPECT_DOUBLE_EQ(animator.LastTriggerTime("LookAround"), 1.0);
  // A negative time marks a trigger that was never set.
  EXPECT_LT(animator.LastTriggerTime("Blink_2"), 0);
}

TEST_F(Animators, ABoundClipConsumesItsTriggerAndPlaysOverItsDuration) {
  std::vector<float> ts;
  // A clip is a duration and a function that gets the object and the progress from 0 to 1.
  animator.BindClip("loop1", {0.1f, [&](GameObject& target, float t) {
                                EXPECT_EQ(&target, &g);
                                ts.push_back(t);
                              }});
  world.Tick(0.025f);
  animator.SetTrigger("loop1");
  EXPECT_TRUE(animator.GetTrigger("loop1"));
  Run(0.2f, 0.025f);
  EXPECT_FALSE(animator.GetTrigger("loop1"));
  // Eight ticks ran, but the tick that consumes the trigger plays at 0 and four more steps of
  // 0.025 reach 1. After that the function is no longer called.
  ASSERT_EQ(ts.size(), 5u);
  const float expected[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ts[i], expected[i], 1e-3f);

  // set again while playing: starts over
  ts.clear();
  animator.SetTrigger("loop1");
  Run(0.05f, 0.025f);
  animator.SetTrigger("loop1");
  Run(0.2f, 0.025f);
  ASSERT_GE(ts.size(), 4u);
  // Two ticks give 0 and 0.25, then the second trigger begins at 0 again. Only that second run
  // gets to the end, so 1 appears once; both ends are compared exactly.
  EXPECT_EQ(std::count(ts.begin(), ts.end(), 0.f), 2);
  EXPECT_EQ(std::count(ts.begin(), ts.end(), 1.f), 1);
}

TEST_F(Animators, PopAndBounceReturnExactlyToTheScaleTheyStartedFrom) {
  struct Case {
    const char* name;
    Animator::Clip clip;
  };
  for (Case& c : std::vector<Case>{{"pop", Animator::Pop(1.2f, 0.25f)}, {"bounce", Animator::Bounce(0.1f, 0.35f)}}) {
    SCOPED_TRACE(c.name);
    const Vec3 base{1.5f, 0.7f, 1};
    g.transform().setLocalScale(base);
    // Both rounds bind the same name on the same animator, so the second round also needs a new
    // binding to replace the old one.
    animator.BindClip("go", c.clip);
    animator.SetTrigger("go");
    float maxX = 0, minX = 10, maxY = 0, minY = 10;
    // Thirty ticks are 0.5 s, longer than either clip, so the exact comparison below sees the
    // scale after the clip has ended.
    for (int i = 0; i < 30; ++i) {
      world.Tick(1.f / 60);
      Vec3 s = g.transform().localScale();
      // The base differs per axis, so the extremes are kept as ratios to it; 1.2 then means a
      // fifth larger on x and y alike.
      maxX = std::max(maxX, s.x / base.x), minX = std::min(minX, s.x / base.x);
      maxY = std::max(maxY, s.y / base.y), minY = std::min(minY, s.y / base.y);
    }
    EXPECT_EQ(g.transform().localScale(), base);
    EXPECT_GT(maxX, 1.05f);
    if (std::string(c.name) == "pop") {
      EXPECT_NEAR(maxX, 1.2f, 0.01f);
      EXPECT_GE(minX, 1);
      EXPECT_NEAR(maxY, maxX, 1e-4f);  // uniform in the plane
    } else {
      EXPECT_LT(minY, 0.95f);  // squashed while stretched
    }
  }
}

TEST_F(Animators, ABounceNeverUndoesAScaleTweenRunningAtTheSameTime) {
  // a performer pops in from 1.2 with a tween while its first loop bounces it
  animator.BindClip("loop1", Animator::Bounce());
  g.transform().setLocalScale({1.2f, 1.2f, 1.2f});
  // The tween ends after 0.1 s and moves the scale from 1.2 to 1 under the bounce. A clip that
  // wrote back the scale it saw at its start would leave 1.2 here instead of 1.
  Tween::ScaleTo(g.transform(), 1, 0.1f);
  animator.SetTrigger("loop1");
  Run(0.6f, 1.f / 60);
  EXPECT_EQ(g.transform().localScale(), Vec3::One());
}

TEST_F(Animators, OneClipBoundOnTwoObjectsKeepsEachBaseApart) {
  GameObject& other = world.CreateObject("Other");
  Animator& second = other.AddComponent<Animator>();
  // Both animators are given the same clip, so a base scale remembered inside it must be kept per
  // object. The bases 2 and 0.5 and the staggered start would show any mixing.
  Animator::Clip pop = Animator::Pop();
  animator.BindClip("show", pop);
  second.BindClip("show", pop);
  g.transform().setLocalScale({2, 2, 1});
  other.transform().setLocalScale({0.5f, 0.5f, 1});
  animator.SetTrigger("show");
  world.Tick(0.05f);
  second.SetTrigger("show");
  Run(0.5f);
  EXPECT_EQ(g.transform().localScale(), Vec3(2, 2, 1));
  EXPECT_EQ(other.transform().localScale(), Vec3(0.5f, 0.5f, 1));
}

TEST_F(Animators, FadeOutClearsEveryGraphicUnderTheObjectAndLeavesThemClear) {
  auto& image = g.AddComponent<Image>();
  GameObject& label = g.CreateChild("Label");
  auto& text = label.AddComponent<Text>();
  text.color.a = 0.8f;
  GameObject& hidden = g.CreateChild("Hidden");
  auto& hiddenImage = hidden.AddComponent<Image>();
  // An inactive child is faded too, so it would not show up opaque if it were switched on later.
  hidden.SetActive(false);
  animator.BindClip("fadeout", Animator::FadeOut(0.3f));
  world.Tick(0.02f);
  animator.SetTrigger("fadeout");
  Run(0.16f);
  // The first of the eight ticks plays at 0, so 0.14 s of 0.3 s have passed, hence the wide
  // tolerances. The text started at 0.8 and is near 0.4: each graphic fades from its own alpha.
  EXPECT_NEAR(image.color.a, 0.5f, 0.1f);
  EXPECT_NEAR(text.color.a, 0.4f, 0.08f);
  EXPECT_LT(text.color.a, 0.8f);
  Run(0.2f);
  EXPECT_EQ(image.color.a, 0);
  EXPECT_EQ(text.color.a, 0);
  EXPECT_EQ(hiddenImage.color.a, 0);
  EXPECT_EQ(image.color.r, 1);  // only the alpha
  Run(0.5f);
  EXPECT_EQ(image.color.a, 0);  // nothing is restored
}

TEST_F(Animators, TheRecordKeepsTheLatestChangesUpToItsLimit) {
  animator.historyLimit = 4;
  for (int i = 0; i < 10; ++i) {
    world.Tick(0.1f);
    // Setting a trigger that is already set is still recorded, unlike a repeated bool. Each round
    // therefore adds two records, and the last four come from rounds 8 and 9.
    animator.SetTrigger(i % 2 ? "LookAround_with_a_long_name" : "Blink_1");
    animator.SetBool("HighLight", i % 2 == 0);
  }
  std::vector<std::string> what;
  for (const auto& c : animator.history()) what.push_back(c.what);
  EXPECT_EQ(what, (std::vector<std::string>{"trigger:Blink_1", "bool:HighLight=true",
                                            "trigger:LookAround_with_a_long_name", "bool:HighLight=false"}));
  // Round 8 is the ninth tick of 0.1 s.
  EXPECT_NEAR(animator.history().front().time, 0.9, 1e-6);
  EXPECT_TRUE(animator.GetTrigger("Blink_1"));  // the limit drops records, not state
  EXPECT_FALSE(animator.GetBool("HighLight"));
}
