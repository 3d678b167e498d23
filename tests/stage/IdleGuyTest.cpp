/*
 * Drives a stage character through creation, rise, idling, fall, return and pointer events on a
 * simulated clock that the test ticks by hand. The fixture builds a canvas and container; Make
 * copies a template into it, parks the copy low and hands over its ID, place and delay. The
 * character starts on the first tick, so tests tick once before they check motion or colour.
 * Outcomes are read from the anchored position, the animator's timed history and the log.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StageFixtures.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

using namespace engine;
using scene_test::TickFor;

namespace {

constexpr float kDt = 1 / 60.f;

struct GuyFixture : scene_test::WorldTest {
  // These members initialise in declaration order and each uses the one above it, so the order has
  // to stay.
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameObject& container = canvas.gameObject().CreateChild("Container");

  void SetUp() override {
    // The strip lies 540 units below the canvas centre and heights count from it: a place with y
    // 520 is 20 units below that centre.
    stagefx::AddRect(container, {1920, 0}, {0, -540});
    // A fixed seed repeats the same waits and trigger picks on each run. Tests that count triggers
    // in a window rely on it: waits of 3 s and 4 s would both end within 10.2 s.
    Random::InitState(1234);
  }
  // Copied like the stage does: below its place, then numbered and given its place.
  IdleGuy& Make(int id, Vec2 place, float delay, stagefx::IdleGuyOptions o = {}) {
    IdleGuy* g = w.Instantiate<IdleGuy>(stagefx::MakeIdleGuyPrefab(o), &container);
    g->GetComponent<RectTransform>()->setAnchoredPosition({place.x, -1000});
    g->SetUp(id, place, delay);
    return *g;
  }
  static Vec2 Pos(IdleGuy& g) { return g.GetComponent<RectTransform>()->anchoredPosition(); }
  static Animator& Anim(IdleGuy& g) { return *g.GetComponent<Animator>(); }
  static int Triggers(IdleGuy& g) {
    int n = 0;
    for (auto& c : Anim(g).history())
      if (c.what.rfind("trigger:", 0) == 0) ++n;
    return n;
  }
};

TEST_F(GuyFixture, CreationCentresTheAnchors) {
  auto prefab = MakePrefab("Guy", [](GameObject& root) {
    auto& rt = root.AddComponent<RectTransform>();
    // The template is stretched along the bottom edge, so both anchors must change for the checks
    // to pass.
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 0};
    root.AddComponent<IdleGuy>();  // no animator on the template: one is added
  });
  IdleGuy* g = w.Instantiate<IdleGuy>(prefab, &container);
  auto* rt = g->GetComponent<RectTransform>();
  EXPECT_EQ(rt->anchorMin, Vec2(0.5f, 0.5f));
  EXPECT_EQ(rt->anchorMax, Vec2(0.5f, 0.5f));
  EXPECT_NE(g->GetComponent<Animator>(), nullptr);
}

TEST_F(GuyFixture, RisesIntoPlaceAfterItsDelayInAFifthOfASecond) {
  IdleGuy& g = Make(4, {220, 520}, 0.3f);
  w.Tick(kDt);  // start: the delayed call begins
  EXPECT_EQ(g.DelayBlowUp(), 0.3f);
  TickFor(w, 0.28f);
  EXPECT_EQ(Pos(g), Vec2(220, -1000));
  std::vector<float> ys;
  // 16 frames last about 0.267 s, enough for the rest of the delay plus the 0.2 s rise.
  for (int i = 0; i < 16; ++i) {
    w.Tick(kDt);
    ys.push_back(Pos(g).y);
  }
  // Linear: the first visible step is one frame's worth of 0.2 s, then equal steps.
  auto first = std::find_if(ys.begin(), ys.end(), [](float y) { return y > -1000; });
  ASSERT_NE(first, ys.end());
  // The climb is 520 + 1000 = 1520 units and one frame is 1/12 of 0.2 s, so a step is about 126.7
  // units.
  EXPECT_NEAR(*first, -1000 + 1520 * (kDt / 0.2f), 1);
  EXPECT_NEAR(*(first + 1) - *first, 1520 * (kDt / 0.2f), 1);
  EXPECT_EQ(Pos(g), Vec2(220, 520));
  // The idle routine started with the rise; the first trigger comes 2..10 s later.
  EXPECT_EQ(Triggers(g), 0);
  TickFor(w, 10.1f);
  EXPECT_GE(Triggers(g), 1);
}

TEST_F(GuyFixture, IdleWaitsAreTwoToTenSecondsWithThreeEvenTriggers) {
  IdleGuy& g = Make(1, {0, 500}, 0);
  Anim(g).historyLimit = 1000;  // keep the whole run
  w.Tick(kDt);
  // Waits spread evenly over 2 to 10 s average 6 s, so 3000 s should give nearly 500 triggers.
  TickFor(w, 3000.f, 0.05f);
  std::map<std::string, int> counts;
  std::vector<double> times;
  for (auto& c : Anim(g).history())
    if (c.what.rfind("trigger:", 0) == 0) {
      ++counts[c.what];
      times.push_back(c.time);
    }
  ASSERT_GT(times.size(), 400u);
  EXPECT_GE(times.front(), 2.0 - 1e-6);
  for (size_t i = 1; i < times.size(); ++i) {
    const double gap = times[i] - times[i - 1];
    // one frame between waits, and the frame that ends a wait
    EXPECT_GE(gap, 2.0 + 0.05 - 1e-6);
    EXPECT_LE(gap, 10.0 + 0.1 + 1e-6);
  }
  // Checked before the loop below, because counts[t] would insert a missing name with zero and
  // change the size.
  EXPECT_EQ(counts.size(), 3u);
  for (const char* t : {"trigger:LookAround", "trigger:Blink_1", "trigger:Blink_2"}) {
    const double share = static_cast<double>(counts[t]) / static_cast<double>(times.size());
    EXPECT_NEAR(share, 1.0 / 3, 0.07) << t;
  }
}

TEST_F(GuyFixture, NoIdleTriggersWhileNotIdleExceptTheWaitAlreadyBegun) {
  IdleGuy& g = Make(1, {0, 500}, 0);
  w.Tick(kDt);
  w.Tick(kDt);  // rise and idle routine started: a wait is running
  g.state = IdleGuy::ACTIVE;
  TickFor(w, 10.2f, 0.05f);
  EXPECT_EQ(Triggers(g), 1);  // the wait begun while IDLE still ends in a trigger
  TickFor(w, 30.f, 0.05f);
  EXPECT_EQ(Triggers(g), 1);
  g.state = IdleGuy::IDLE;
  const double back = w.time();
  TickFor(w, 10.2f, 0.05f);
  ASSERT_EQ(Triggers(g), 2);
  const double at = Anim(g).history().back().time;
  EXPECT_GE(at - back, 2.0);
  EXPECT_LE(at - back, 10.0 + 0.1);
}

// The host runs a start only while the component is active and enabled, so the case that
// matters is a character hidden before its rise: the delayed call dies with it.
TEST_F(GuyFixture, HiddenBeforeItsRiseItNeverRisesNorIdles) {
  IdleGuy& g = Make(2, {0, 500}, 0.5f);
  w.Tick(kDt);
  TickFor(w, 0.2f);
  // Hidden about 0.22 s in, before the 0.5 s delay ends. The 12 s after it returns exceed the
  // delay plus the longest wait, so a surviving rise or idle routine would show.
  g.gameObject().SetActive(false);
  TickFor(w, 0.1f);
  g.gameObject().SetActive(true);
  TickFor(w, 12.f);
  EXPECT_EQ(Pos(g), Vec2(0, -1000));
  EXPECT_EQ(Triggers(g), 0);
}

TEST_F(GuyFixture, FallDownKeepsXAndDropsToMinus2000) {
  IdleGuy& g = Make(3, {-220, 510}, 0);
  w.Tick(kDt);
  TickFor(w, 0.3f);
  ASSERT_EQ(Pos(g), Vec2(-220, 510));
  log.Clear();
  g.FallDown();
  // FallDown logs this exact text, with a space before the ID; RiseUp logs its own without one.
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"RiseUp() 3"});
  EXPECT_FALSE(g.isShown);
  EXPECT_TRUE(g.image->enabled());  // FallDown leaves the picture on
  // No tick has passed yet, so the drop must already begin inside the call.
  EXPECT_LT(Pos(g).y, 510);
  TickFor(w, 0.1f);
  EXPECT_EQ(Pos(g), Vec2(-220, -2000));
}

TEST_F(GuyFixture, DisappeareThenRiseUpComesBackShownAtItsPlace) {
  IdleGuy& g = Make(5, {440, 530}, 0);
  w.Tick(kDt);
  TickFor(w, 0.3f);
  // Switched on first, so that reading false afterwards proves Disappeare cleared it.
  g.HighLight(true);
  g.Disappeare();
  EXPECT_FALSE(g.isShown);
  EXPECT_FALSE(g.image->enabled());
  EXPECT_FALSE(Anim(g).GetBool("HighLight"));
  TickFor(w, 0.2f);
  EXPECT_EQ(Pos(g).y, -2000);

  g.HighLight(true);
  log.Clear();
  g.RiseUp();
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"RiseUp()5"});
  EXPECT_TRUE(g.isShown);
  EXPECT_TRUE(g.image->enabled());
  EXPECT_FALSE(Anim(g).GetBool("HighLight"));
  TickFor(w, 0.15f);
  EXPECT_GT(Pos(g).y, -2000);
  EXPECT_LT(Pos(g).y, 530);
  TickFor(w, 0.2f);
  EXPECT_EQ(Pos(g), Vec2(440, 530));
}

TEST_F(GuyFixture, PointerEventsOnlyWhileShownAndExitRestoresColourFirst) {
  IdleGuy& shown = Make(1, {0, 500}, 0);
  stagefx::IdleGuyOptions hiddenOptions;
  hiddenOptions.isShown = false;
  IdleGuy& hidden = Make(2, {220, 500}, 0, hiddenOptions);
  w.Tick(kDt);
  const Color original = shown.image->color;
  EXPECT_EQ(shown.OriginalColor(), original);

  std::vector<std::string> events;
  for (IdleGuy* g : {&shown, &hidden}) {
    g->onPointerEnterEvent.AddListener(
        [&](IdleGuy* who) { events.push_back("enter " + std::to_string(who->ID)); });
    // The listener reads the colour at the moment it is called, so "restored" proves the colour
    // came back before the event was raised. The loop variable g is captured by value because it
    // changes on the next pass.
    g->onPointerExitEvent.AddListener([&, g](IdleGuy* who) {
      events.push_back("exit " + std::to_string(who->ID) +
                       (g->image->color == original ? " restored" : " tinted"));
    });
  }
  PointerEventData d;
  const Color tint{1, 0, 0, 1};
  shown.OnPointerEnter(d);
  shown.image->color = tint;
  shown.OnPointerExit(d);
  hidden.image->color = tint;
  hidden.OnPointerEnter(d);
  hidden.OnPointerExit(d);
  EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "exit 1 restored"}));
  EXPECT_EQ(hidden.image->color, tint);  // ignored completely
}

TEST_F(GuyFixture, WithoutAnImageTheColourStepsAreSkipped) {
  stagefx::IdleGuyOptions o;
  // Leaves the character's image pointer null. The calls below have to get past that, and the
  // final position shows that movement does not depend on a picture.
  o.image = false;
  IdleGuy& g = Make(1, {0, 500}, 0, o);
  w.Tick(kDt);
  g.NormalColor();
  PointerEventData d;
  g.OnPointerExit(d);
  g.Disappeare();
  g.RiseUp();
  TickFor(w, 0.5f);
  EXPECT_EQ(Pos(g), Vec2(0, 500));
}

}  // namespace
