/*
 * Checks the easing curves as plain functions, then tweens that run on objects as a World is
 * ticked. A tween call takes the current value as its start, and later ticks carry it to the
 * target. Tweens of different kinds run side by side on an object, while a new one of the same
 * kind replaces the old. A tween ends by reaching its time, by being killed or replaced, or with
 * its target, and ActiveCount shows which are left.
 */
#include <gtest/gtest.h>

#include "engine/anim/Tween.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

TEST(Ease, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
  struct Case {
    Ease ease;
    float quarter, half;
  };
  // OutQuad is 1 - (1 - t)^2, so a quarter gives 1 - 0.5625 = 0.4375. OutBack passes 1 on the way,
  // so only the time is clamped, not the result.
  for (const Case& c : {Case{Ease::Linear, 0.25f, 0.5f}, Case{Ease::OutQuad, 0.4375f, 0.75f},
                        Case{Ease::InOutQuad, 0.125f, 0.5f}, Case{Ease::OutBack, 0.8174f, 1.0877f}}) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_FLOAT_EQ(Tween::Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(Tween::Evaluate(c.ease, 1), 1);
    EXPECT_NEAR(Tween::Evaluate(c.ease, 0.25f), c.quarter, 1e-3f);
    EXPECT_NEAR(Tween::Evaluate(c.ease, 0.5f), c.half, 1e-3f);
    EXPECT_FLOAT_EQ(Tween::Evaluate(c.ease, 2), 1);  // clamped
    EXPECT_FLOAT_EQ(Tween::Evaluate(c.ease, -1), 0);
  }
  EXPECT_EQ(Tween::kDefaultEase, Ease::OutQuad);
}

struct Tweens : ::testing::Test {
  World world;
  GameObject& g = world.CreateObject("Target");
};

TEST_F(Tweens, MoveFollowsTheDefaultEaseAndLandsExactly) {
  g.transform().setPosition({0, 0, 3});
  TweenHandle h = Tween::MoveTo(g.transform(), {100, -40, 0}, 1);
  EXPECT_TRUE(h.valid());
  EXPECT_EQ(Tween::ActiveCount(g), 1);
  world.Tick(0.5f);
  EXPECT_NEAR(g.transform().position().x, 75, 1e-3f);  // OutQuad at half time: three quarters
  EXPECT_NEAR(g.transform().position().y, -30, 1e-3f);
  EXPECT_NEAR(g.transform().position().z, 0.75f, 1e-3f);
  // The total of 1.1 s runs past the duration of 1 s; the tween must stop on the target exactly
  // and no longer count as active.
  world.Tick(0.6f);
  EXPECT_EQ(g.transform().position(), Vec3(100, -40, 0));
  EXPECT_EQ(Tween::ActiveCount(g), 0);
}

TEST_F(Tweens, MoveIsInWorldSpaceUnderAScaledParent) {
  GameObject& parent = world.CreateObject("Parent");
  parent.transform().setPosition({10, 10, 0});
  parent.transform().setLocalScale({2, 2, 1});
  GameObject& child = parent.CreateChild("Child");
  Tween::MoveTo(child.transform(), {50, 30, 0}, 0.2f, false, Ease::Linear);
  // Five ticks make 0.25 s, enough to finish the 0.2 s move. The local result is the world target
  // less the parent's position, divided by its scale: (50 - 10) / 2 = 20 and (30 - 10) / 2 = 10.
  for (int i = 0; i < 5; ++i) world.Tick(0.05f);
  EXPECT_EQ(child.transform().position(), Vec3(50, 30, 0));
  EXPECT_EQ(child.transform().localPosition(), Vec3(20, 10, 0));
}

TEST_F(Tweens, SnappingRoundsEveryStepToWholeUnits) {
  auto& rt = g.AddComponent<RectTransform>();
  rt.setAnchoredPosition({0, 0});
  Tween::AnchorPosTo(rt, {10, 7}, 1, true, Ease::Linear);
  world.Tick(0.33f);
  EXPECT_EQ(rt.anchoredPosition(), Vec2(3, 2));  // 3.3, 2.31
  world.Tick(0.33f);
  // Rounding touches only the value written, not the progress. Going on from the rounded 3 would
  // give 6.3 and so 6, not 7.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(7, 5));  // 6.6, 4.62
  // With a duration of zero the target is set within the call, so no tick is needed before the
  // check.
  Tween::MoveTo(g.transform(), {1.4f, 2.6f, 0}, 0, true);
  EXPECT_EQ(g.transform().position(), Vec3(1, 3, 0));  // the end value snaps too
}

TEST_F(Tweens, ScaleIsUniformFromWhateverScaleItHad) {
  g.transform().setLocalScale({2, 1, 1});
  Tween::ScaleTo(g.transform(), 1, 0.1f, Ease::Linear);
  world.Tick(0.05f);
  // Each axis runs from its own start: x is halfway from 2 to 1, while y is already at 1 and stays
  // there.
  EXPECT_NEAR(g.transform().localScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(g.transform().localScale().y, 1, 1e-4f);
  world.Tick(0.05f);
  EXPECT_EQ(g.transform().localScale(), Vec3::One());
}

TEST_F(Tweens, ANewTweenOfTheSameKindTakesOverOthersRunSideBySide) {
  Tween::MoveTo(g.transform(), {100, 0, 0}, 1, false, Ease::Linear);
  Tween::ScaleTo(g.transform(), 3, 1, Ease::Linear);
  world.Tick(0.5f);
  EXPECT_EQ(Tween::ActiveCount(g), 2);
  Tween::MoveTo(g.transform(), {50, 100, 0}, 1, false, Ease::Linear);  // from (50, 0) now
  // The count stays at two because the new move took the place of the old one and the scale tween
  // was left alone.
  EXPECT_EQ(Tween::ActiveCount(g), 2);
  world.Tick(0.5f);
  EXPECT_NEAR(g.transform().position().y, 50, 1e-3f);
  // Start and target are both 50 on x, so x must stand still. If the first move still ran, it
  // would pull x on to 100 by now.
  EXPECT_NEAR(g.transform().position().x, 50, 1e-3f);
  EXPECT_EQ(g.transform().localScale(), Vec3(3, 3, 3));

  // a zero duration sets the end at once and also replaces the running move
  Tween::MoveTo(g.transform(), {-5, -5, 0}, 0);
  EXPECT_EQ(g.transform().position(), Vec3(-5, -5, 0));
  // The scale tween finished at 1 s and the move was replaced, so nothing is left to overwrite the
  // position in the next tick.
  EXPECT_EQ(Tween::ActiveCount(g), 0);
  world.Tick(0.5f);
  EXPECT_EQ(g.transform().position(), Vec3(-5, -5, 0));
}

TEST_F(Tweens, KillStopsWhereItIs) {
  Tween::MoveTo(g.transform(), {100, 0, 0}, 1, false, Ease::Linear);
  world.Tick(0.25f);
  Tween::Kill(g);
  EXPECT_EQ(Tween::ActiveCount(g), 0);
  world.Tick(1);
  // Killing neither jumps to the target nor goes back to the start: a quarter of the way to 100
  // stays 25.
  EXPECT_NEAR(g.transform().position().x, 25, 1e-3f);
}

TEST_F(Tweens, TweensDieWithTheirTarget) {
  GameObject& child = g.CreateChild("Child");
  auto& rt = child.AddComponent<RectTransform>();
  Tween::MoveTo(g.transform(), {100, 0, 0}, 1, false, Ease::Linear);
  Tween::AnchorPosTo(rt, {0, 100}, 1);
  Tween::ScaleTo(child.transform(), 2, 1);
  world.Tick(0.25f);
  world.Destroy(&child);
  world.Tick(0.25f);  // destroyed at the end of this frame
  // These ticks go well past the tweens' one second, so one still holding the destroyed child
  // would have run on it, and the parent's move has time to finish.
  for (int i = 0; i < 5; ++i) world.Tick(0.25f);
  EXPECT_EQ(g.children().size(), 0u);
  EXPECT_EQ(g.transform().position(), Vec3(100, 0, 0));  // the parent's own tween was untouched

  // a rectangle removed on its own takes its anchored move with it
  auto& rt2 = g.AddComponent<RectTransform>();
  Tween::AnchorPosTo(rt2, {5, 5}, 1);
  // Only the component goes and the object lives on, so the tween has to end with the rectangle it
  // writes to, not with the object.
  world.Destroy(&rt2);
  world.Tick(0.25f);
  world.Tick(0.25f);
  EXPECT_EQ(Tween::ActiveCount(g), 0);
}

TEST_F(Tweens, ATweenMadeDuringAFrameStartsWithTheNextFrame) {
  struct Starter : Component {
    void Update() override {
      if (!started) Tween::MoveTo(transform(), {100, 0, 0}, 1, false, Ease::Linear);
      started = true;
    }
    bool started = false;
  };
  g.AddComponent<Starter>();
  Tween::ScaleTo(g.transform(), 2, 10);  // the runner is there already and updates after the starter
  world.Tick(0.5f);
  // Without the wait for the next frame the new move would advance in this very tick, giving 50
  // here and 100 after the second one.
  EXPECT_EQ(g.transform().position().x, 0);
  world.Tick(0.5f);
  EXPECT_NEAR(g.transform().position().x, 50, 1e-3f);
}
