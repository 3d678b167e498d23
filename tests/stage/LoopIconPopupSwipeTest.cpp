/*
 * Tests the stage's touch controls: the draggable loop icon, the manager that holds the dragging
 * flag, the loop control popup and the swipe detector. Icon tests send pointer events through the
 * event system and then read position, raycast flag and log. Popup tests collect its events in
 * counters and a list, while the buttons are pressed directly or tapped on screen. Swipe tests
 * replace the global touch list before each tick, and the detector's verdict is read from the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageFixtures.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "game/stage/SwipeDetection.h"
#include "game/stage/UIManager.h"

using namespace engine;
using scene_test::TickFor;

namespace {

constexpr float kDt = 1 / 60.f;

// ---------------------------------------------------------------- sound icons

struct IconFixture : scene_test::WorldTest {
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  GameObject& tray = canvas.gameObject().CreateChild("Tray");
  LoopIcon* icon = nullptr;

  void SetUp() override {
    stagefx::AddRect(tray, {1920, 200}, {0, -420});
    icon = &stagefx::AddLoopIcon(tray, 3, {-300, 0});
    // The icon records its original position when it starts, so it must be placed before this
    // tick.
    w.Tick(kDt);
  }
  Vec3 Where() const { return icon->transform().position(); }
};

TEST_F(IconFixture, RecordsItsTrayPlaceOnStart) {
  // The tray is centred at (960, 540 - 420) = (960, 120) on the screen, and the icon sits 300 to
  // the left: (660, 120).
  EXPECT_EQ(icon->OriginalPosition(), Vec2(660, 120));
  EXPECT_TRUE(icon->enable);
}

TEST_F(IconFixture, EnableAndDisableLogAndRecolourEvenWhenRepeated) {
  icon->Disable();
  icon->Disable();
  EXPECT_FALSE(icon->enable);
  EXPECT_EQ(icon->icon->color, icon->disableColor);
  icon->Enable();
  icon->Enable();
  EXPECT_TRUE(icon->enable);
  EXPECT_EQ(icon->icon->color, icon->enableColor);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"LoopIcon 3  =>  Disable()", "LoopIcon 3  =>  Disable()",
                                                   "LoopIcon 3  =>  Enable()", "LoopIcon 3  =>  Enable()"}));
}

TEST_F(IconFixture, MoveToOriginalPositionGlidesBackAndZeroesZ) {
  // Starts with a nonzero z so that the later check shows the glide clears it as well as restoring
  // x and y.
  icon->transform().setPosition({900, 700, 5});
  icon->MoveToOriginalPosition(0.3f);
  TickFor(w, 0.15f);
  // Halfway through the 0.3 s the icon must still be on its way, which rules out a jump.
  EXPECT_NE(Where().xy(), Vec2(660, 120));
  TickFor(w, 0.2f);
  EXPECT_EQ(Where(), Vec3(660, 120, 0));

  icon->transform().setPosition({100, 100, -3});
  icon->MoveToOriginalPosition(0);  // at once
  EXPECT_EQ(Where(), Vec3(660, 120, 0));
}

TEST_F(IconFixture, EnabledIconFollowsTheFingerAndLetsThePointerThrough) {
  // The press lands on the icon's centre; the drag itself begins with the move that follows.
  EventSystem::PointerDown(w, {660, 120});
  w.Tick(kDt);
  EventSystem::PointerMove(w, {700, 300});
  EXPECT_FALSE(icon->icon->raycastTarget);  // carried: characters under it get the pointer
  EXPECT_EQ(Where().xy(), Vec2(700, 300));  // its pivot under the finger
  EXPECT_TRUE(UIManager::Instance()->IsDraggingLoopIcon);
  EventSystem::PointerMove(w, {800, 500});
  EXPECT_EQ(Where().xy(), Vec2(800, 500));
  EventSystem::PointerUp(w, {800, 500});
  EXPECT_TRUE(icon->icon->raycastTarget);
  // No stage to hand the drop to: it simply stays.
  EXPECT_EQ(Where().xy(), Vec2(800, 500));
}

TEST_F(IconFixture, DisabledIconIgnoresDragsSilently) {
  icon->Disable();
  log.Clear();
  // Cleared by hand so that the check after the drag can tell whether this drag set it.
  UIManager::Instance()->IsDraggingLoopIcon = false;
  scene_test::Drag(w, {660, 120}, {900, 500});
  EXPECT_EQ(Where().xy(), Vec2(660, 120));
  EXPECT_TRUE(icon->icon->raycastTarget);
  EXPECT_FALSE(UIManager::Instance()->IsDraggingLoopIcon);
  EXPECT_TRUE(log.lines().empty());
}

TEST(UIManager, MadeOnFirstUseAndKept) {
  World w;
  UIManager* ui = UIManager::Instance();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->gameObject().name(), "UIManager (Singleton)");
  EXPECT_FALSE(ui->IsDraggingLoopIcon);
  EXPECT_EQ(UIManager::Instance(), ui);
}

// ---------------------------------------------------------------- loop control popup

struct PopupFixture : scene_test::WorldTest {
  World& w = *world;
  Canvas& canvas = Canvas::Create(w, "Canvas");
  std::vector<LoopControlPopup::ControlType> requests;
  int shown = 0, hidden = 0;

  LoopControlPopup& Make(stagefx::PopupOptions o = {}) {
    LoopControlPopup& p = stagefx::AddLoopControlPopup(canvas.gameObject(), o);
    // Listeners are added before the first tick, so nothing raised from the popup's start onwards
    // is missed.
    p.onControlRequest.AddListener([this](LoopControlPopup::ControlType c) { requests.push_back(c); });
    p.onPanelShown.AddListener([this] { ++shown; });
    p.onPanelHidden.AddListener([this] { ++hidden; });
    w.Tick(kDt);
    return p;
  }
  // Presses the button component directly, so no hit test is involved; the path is relative to the
  // popup's root.
  static void Press(LoopControlPopup& p, const char* path) {
    p.gameObject().Find(path)->GetComponent<Button>()->Press();
  }
};

TEST_F(PopupFixture, ShowMovesTheFrameHorizontallyOnlyAndLogs) {
  LoopControlPopup& p = Make();
  EXPECT_FALSE(p.isShown());
  EXPECT_FALSE(p.content->activeSelf());
  const float y = p.frame->position().y;
  // Puts the frame at a different x and a nonzero z while keeping its y. Show must then replace x,
  // reset z to 0 and leave y alone; the 525 passed to it appears only in the log.
  p.frame->setPosition({0, y, 7});
  p.Show(Vec2{1180, 525});
  EXPECT_TRUE(p.isShown());
  EXPECT_TRUE(p.content->activeSelf());
  EXPECT_EQ(p.frame->position(), Vec3(1180, y, 0));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"LoopControlPopup => Show((1180.00, 525.00))"});
  p.Show(Vec2{300, 10});  // again: moved and announced again
  EXPECT_EQ(p.frame->position(), Vec3(300, y, 0));
  EXPECT_EQ(shown, 2);
}

TEST_F(PopupFixture, WithoutAFrameItStillShowsAndLogs) {
  stagefx::PopupOptions o;
  // Without a frame the fixture hangs the buttons directly under Content and leaves the popup's
  // frame pointer null, so Show has nothing to move.
  o.frame = false;
  LoopControlPopup& p = Make(o);
  p.Show(Vec2{10, 20});
  EXPECT_TRUE(p.isShown());
  EXPECT_TRUE(log.Contains("LoopControlPopup => Show((10.00, 20.00))"));
}

TEST_F(PopupFixture, ButtonsReportTheirControlsAndNeverHideThePopup) {
  LoopControlPopup& p = Make();
  p.Show(Vec2{960, 540});
  Press(p, "Content/Frame/Mute");
  Press(p, "Content/Frame/Solo");
  Press(p, "Content/Frame/Stop");
  EXPECT_EQ(requests, (std::vector<LoopControlPopup::ControlType>{
                          LoopControlPopup::MUTE, LoopControlPopup::SOLO, LoopControlPopup::STOP}));
  // Pins the numeric values too, so that reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(LoopControlPopup::MUTE), 0);
  EXPECT_EQ(static_cast<int>(LoopControlPopup::SOLO), 1);
  EXPECT_EQ(static_cast<int>(LoopControlPopup::STOP), 2);
  EXPECT_TRUE(p.isShown());
}

TEST_F(PopupFixture, MissingSoloButtonIsSkipped) {
  stagefx::PopupOptions o;
  // Leaves the popup's soloButton null; the two remaining buttons must still be wired up.
  o.solo = false;
  LoopControlPopup& p = Make(o);
  // The content stays inactive until Show, so this has to come before the taps.
  p.Show(Vec2{960, 540});
  // Through real pointer taps on the buttons.
  for (const char* path : {"Content/Frame/Mute", "Content/Frame/Stop"})
    scene_test::Tap(w, scene_test::CenterOf(*p.gameObject().Find(path)));
  EXPECT_EQ(requests,
            (std::vector<LoopControlPopup::ControlType>{LoopControlPopup::MUTE, LoopControlPopup::STOP}));
}

TEST_F(PopupFixture, CloseButtonHidesWithoutARequest) {
  LoopControlPopup& p = Make();
  p.Show(Vec2{960, 540});
  // Close sits beside the frame under Content, hence the shorter path.
  Press(p, "Content/Close");
  EXPECT_FALSE(p.isShown());
  EXPECT_EQ(hidden, 1);
  EXPECT_TRUE(requests.empty());
}

// ---------------------------------------------------------------- swipes

TEST(SwipeClassification, SharedRules) {
  using D = SwipeDetection::Direction;
  // The larger distance picks the axis and its sign the direction. Equal distances count as
  // vertical, so (5, -5) is Down, while (3, -2.9) is just horizontal enough for Right. No movement
  // gives None.
  struct Case {
    Vec2 from, to;
    D d;
  } cases[] = {{{0, 0}, {1, 0}, D::Right},   {{0, 0}, {-1, 0}, D::Left},    {{0, 0}, {0, 1}, D::Up},
               {{0, 0}, {0, -1}, D::Down},   {{0, 0}, {5, 5}, D::Up},       {{0, 0}, {-5, -5}, D::Down},
               {{0, 0}, {5, -5}, D::Down},   {{0, 0}, {-5, 5}, D::Up},      {{0, 0}, {0, 0}, D::None},
               {{10, 10}, {9, 10}, D::Left}, {{0, 0}, {3, -2.9f}, D::Right}};
  for (const Case& c : cases)
    EXPECT_EQ(SwipeDetection::Classify(c.from, c.to), c.d) << c.to.x << "," << c.to.y;
}

struct SwipeFixture : scene_test::WorldTest {
  World& w = *world;
  SwipeDetection& detector = w.CreateObject("Swipe").AddComponent<SwipeDetection>();
  // The touch list is global, so a touch left in it would reach the next test.
  void TearDown() override { Input::SetTouches({}); }
  void Frame(std::vector<Touch> touches) {
    // Touches are set before the tick so that the detector sees them in this same frame.
    Input::SetTouches(std::move(touches));
    w.Tick(kDt);
  }
  static Touch T(Vec2 p, TouchPhase phase, int finger = 0) {
    Touch t;
    t.fingerId = finger;
    t.position = p;
    t.phase = phase;
    return t;
  }
};

TEST_F(SwipeFixture, ClassifiesFromBeganToEndedOrCancelled) {
  // Each case starts at (200, 100). One unit sideways is enough, so there is no minimum length,
  // and (240, 140) is a tie that goes up. Ending on the starting point logs "Swipe down", although
  // Classify returns None for equal points.
  struct Case {
    Vec2 to;
    TouchPhase end;
    const char* line;
  } cases[] = {
      {{201, 100}, TouchPhase::Ended, "Swipe right"},  {{199, 100}, TouchPhase::Ended, "Swipe left"},
      {{200, 180}, TouchPhase::Ended, "Swipe up"},     {{200, 20}, TouchPhase::Canceled, "Swipe down"},
      {{240, 140}, TouchPhase::Ended, "Swipe up"},     {{200, 100}, TouchPhase::Ended, "Swipe down"},
      {{100, 100}, TouchPhase::Canceled, "Swipe left"}};
  for (const Case& c : cases) {
    log.Clear();
    Frame({T({200, 100}, TouchPhase::Began)});
    EXPECT_EQ(detector.TouchPosition(), Vec2(200, 100));
    // A detour that must not become the new start: measured from (230, 90), an end at (201, 100)
    // would be a left swipe instead of a right one.
    Frame({T({230, 90}, TouchPhase::Moved)});
    Frame({T({230, 90}, TouchPhase::Stationary)});
    EXPECT_TRUE(log.lines().empty());
    Frame({T(c.to, c.end)});
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
    // A frame without touches separates the cases, so each Began follows an empty list.
    Frame({});
  }
}

TEST_F(SwipeFixture, OnlyTheFirstTouchIsWatched) {
  Frame({T({100, 100}, TouchPhase::Began)});
  Frame({T({100, 100}, TouchPhase::Stationary), T({500, 500}, TouchPhase::Began, 1)});
  // The second finger travels 400 units to the right and lifts, which would log a right swipe if
  // it were watched.
  Frame({T({100, 100}, TouchPhase::Stationary), T({900, 500}, TouchPhase::Ended, 1)});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(detector.TouchPosition(), Vec2(100, 100));
  // The first finger's own path, from (100, 100) to (100, 300), is still intact and gives the
  // upward swipe.
  Frame({T({100, 300}, TouchPhase::Ended)});
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Swipe up"});
  Frame({});
  EXPECT_EQ(log.lines().size(), 1u);  // no touch: nothing
}

}  // namespace
