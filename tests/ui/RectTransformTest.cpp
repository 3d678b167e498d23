/*
 * Checks how a RectTransform turns anchors, pivot, size delta and anchored position into a world
 * rectangle and back, how screen points become local points, and how a canvas is fitted to a
 * window. The rectangle tests share a fixture whose panel gives round numbers, and hang a child
 * under it where one is needed. The fixture is built anew for each test, so a test may rescale the
 * panel or move its pivot without putting it back. The canvas fitting test stands alone and needs
 * no world.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Input.h"

using namespace engine;

namespace {
// x and y are the bottom-left corner, since world y grows upwards here. The tolerance absorbs
// float rounding from the chain of parents.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}
}  // namespace

// UiFixture is a base, so its canvas exists before the member initialisers below call Element.
struct Rects : UiFixture, ::testing::Test {
  // A 400 x 200 panel centred on the canvas: world x 760..1160, y 440..640.
  GameObject& panel = Element("Panel", 960, 540, 400, 200, false);
  // Must stay below panel: members are initialised in the order they are declared.
  RectTransform& panelRect = *panel.GetComponent<RectTransform>();

  // The anchored position is set last because it is resolved against the anchors of that moment;
  // anchor fields written afterwards would leave the child where it was.
  RectTransform& Child(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 sizeDelta, Vec2 anchored) {
    auto& rt = panel.CreateChild("Child").AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.sizeDelta = sizeDelta;
    rt.setAnchoredPosition(anchored);
    return rt;
  }
};

TEST_F(Rects, CanvasRootSitsAtCentreWithReferenceSize) {
  auto* rt = canvas->GetComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  ExpectRect(rt->GetWorldRect(), 0, 0, 1920, 1080);
  // The position is the pivot in the world, here the middle of 1920 x 1080, not the corner of the
  // rectangle.
  EXPECT_EQ(rt->position(), Vec3(960, 540, 0));
}

TEST_F(Rects, AnchorsPivotAndAnchoredPositionPlaceTheWorldRect) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    Rect world;
  };
  // Size is the anchor span times the parent's size plus sizeDelta; the pivot point is taken
  // between the anchors, then moved by the anchored position. For the margin case the width is 400
  // - 20 = 380, the pivot lies at x 960, and the left edge is 960 - 190 = 770.
  const Case cases[] = {
      {"bottom-left corner, pivot at its own corner", {0, 0}, {0, 0}, {0, 0}, {50, 50}, {10, 20}, {770, 460, 50, 50}},
      {"top-right corner, centred pivot", {1, 1}, {1, 1}, {0.5f, 0.5f}, {50, 50}, {-25, -25}, {1110, 590, 50, 50}},
      {"centre anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 40}, {0, 0}, {910, 520, 100, 40}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {770, 450, 380, 180}},
      {"stretched across, pivot top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {760, 610, 400, 30}},
      {"stretched, off-centre pivot", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {5, 5}, {765, 445, 400, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform& rt = Child(c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchored);
    ExpectRect(rt.GetWorldRect(), c.world.x, c.world.y, c.world.width, c.world.height);
    EXPECT_NEAR(rt.anchoredPosition().x, c.anchored.x, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition().y, c.anchored.y, 1e-3f);
    world.Destroy(&rt.gameObject());
    world.Tick(0);
  }
}

TEST_F(Rects, WorldAndAnchoredMovesAgreeAndLocalPositionIsTheTruth) {
  RectTransform& rt = Child({0, 0}, {0, 0}, {0.5f, 0.5f}, {20, 20}, {0, 0});
  EXPECT_EQ(rt.position(), Vec3(760, 440, 0));  // on the parent's bottom-left corner
  // The anchors are at (760, 440), so the anchored position becomes 800 - 760 = 40 and 500 - 440 =
  // 60.
  rt.setPosition({800, 500, 0});
  EXPECT_EQ(rt.anchoredPosition(), Vec2(40, 60));
  EXPECT_EQ(rt.transform().localPosition(), Vec3(-160, -40, 0));  // from the parent's pivot
  rt.setAnchoredPosition({100, 10});
  EXPECT_EQ(rt.position(), Vec3(860, 450, 0));

  // writing anchor fields leaves the object where it is; SetAnchors keeps the anchored position
  rt.anchorMin = rt.anchorMax = {1, 1};
  EXPECT_EQ(rt.position(), Vec3(860, 450, 0));
  // The same place seen from the top-right corner (1160, 640): 860 - 1160 = -300 and 450 - 640 =
  // -190.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(-300, -190));
  rt.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  EXPECT_EQ(rt.anchoredPosition(), Vec2(-300, -190));
  // The kept offset now counts from the panel's centre, so the object moves: 960 - 300 = 660 and
  // 540 - 190 = 350.
  EXPECT_EQ(rt.position(), Vec3(660, 350, 0));
}

TEST_F(Rects, ParentScaleAndPivotCarryThrough) {
  panelRect.pivot = {0, 0};  // the panel's origin is now its pivot: local position unchanged
  panel.transform().setLocalScale({2, 2, 1});
  RectTransform& rt = Child({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {5, 0});
  // anchor reference = (0.5 - 0) * 400 = 200 along x, 100 along y; scaled twice into the world
  EXPECT_EQ(rt.transform().localPosition(), Vec3(205, 100, 0));
  EXPECT_EQ(rt.position(), Vec3(960 + 410, 540 + 200, 0));
  // The 10 x 10 child doubles to 20 x 20 around its centred pivot at (1370, 740), which puts the
  // corner 10 lower on both axes.
  ExpectRect(rt.GetWorldRect(), 1360, 730, 20, 20);
  EXPECT_EQ(rt.InverseTransformPoint(rt.TransformPoint({3, 4, 0})), Vec3(3, 4, 0));
}

TEST_F(Rects, UnderANonUiParentTheAnchoredPositionIsTheLocalPosition) {
  GameObject& plain = world.CreateObject("Plain");
  plain.transform().setPosition({100, 100, 0});
  auto& rt = plain.CreateChild("R").AddComponent<RectTransform>();
  // A parent without a rectangle gives the anchors nothing to span, so even stretched anchors add
  // no size and sizeDelta is the whole size.
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.sizeDelta = {30, 40};
  rt.setAnchoredPosition({7, 8});
  EXPECT_EQ(rt.transform().localPosition(), Vec3(7, 8, 0));
  EXPECT_EQ(rt.size(), Vec2(30, 40));
}

TEST_F(Rects, StretchFillsTheParent) {
  // Starts with another size, pivot and offset, so a leftover of the old size or offset would show
  // in the result.
  RectTransform& rt = Child({0, 0}, {0, 0}, {0, 1}, {5, 5}, {33, 44});
  rt.Stretch();
  ExpectRect(rt.GetWorldRect(), 760, 440, 400, 200);
}

TEST_F(Rects, ScreenPointToLocalPointWithAndWithoutACamera) {
  Vec2 local;
  // Without a camera the screen point is used as a world point; from the panel's pivot at (960,
  // 540) it is (40, 60) away.
  ASSERT_TRUE(RectUtility::ScreenPointToLocalPointInRectangle(panelRect, {1000, 600}, nullptr, local));
  EXPECT_EQ(local, Vec2(40, 60));

  Camera cam;  // looks at world (0, 0) with 10 world units over the screen height
  cam.position = {0, 0, -10};
  cam.orthographicSize = 5;
  cam.screenSize = {1920, 1080};
  auto& far = world.CreateObject("FarRect").AddComponent<RectTransform>();
  far.sizeDelta = {2, 2};
  far.setPosition({1, 1, 0});
  // 1080 pixels cover 10 units, so 108 pixels are one unit: the point is world (1, 2), one above
  // the pivot at (1, 1). That is on the top edge of the 2 x 2 rectangle, which the next check
  // counts as inside.
  ASSERT_TRUE(RectUtility::ScreenPointToLocalPointInRectangle(far, {960 + 108, 540 + 216}, &cam, local));
  EXPECT_NEAR(local.x, 0, 1e-4f);
  EXPECT_NEAR(local.y, 1, 1e-4f);
  EXPECT_TRUE(RectUtility::RectangleContainsScreenPoint(far, {960 + 108, 540 + 216}, &cam));
  EXPECT_FALSE(RectUtility::RectangleContainsScreenPoint(far, {960 + 108, 540 + 216}, nullptr));
  EXPECT_FALSE(RectUtility::RectangleContainsScreenPoint(far, {960 + 400, 540}, &cam));

  // the main camera maps screen to world one to one
  ASSERT_TRUE(RectUtility::ScreenPointToLocalPointInRectangle(panelRect, {1000, 600}, &Camera::main(), local));
  EXPECT_EQ(local, Vec2(40, 60));

  // a collapsed rectangle has no local point for anything
  panel.transform().setLocalScale({0, 1, 1});
  // Preset so that a write on the failing path would show.
  local = {-1, -1};
  EXPECT_FALSE(RectUtility::ScreenPointToLocalPointInRectangle(panelRect, {1000, 600}, nullptr, local));
  EXPECT_EQ(local, Vec2(-1, -1));  // left alone
}

// The scale is the smaller of the two window ratios, and half of what is left over on each axis
// becomes the offset: 2560 x 1080 gives scale 1 and (2560 - 1920) / 2 = 320. An empty or negative
// window gives zeros.
TEST(Canvas, FitIntoLetterboxesTheReferenceSize) {
  struct Case {
    Vec2 window;
    float scale;
    Vec2 offset;
  };
  for (const Case& c : {Case{{1920, 1080}, 1, {0, 0}}, Case{{960, 540}, 0.5f, {0, 0}},
                        Case{{2560, 1080}, 1, {320, 0}}, Case{{1920, 1440}, 1, {0, 180}},
                        Case{{800, 800}, 800.f / 1920, {0, (800 - 1080 * 800.f / 1920) / 2}},
                        Case{{0, 0}, 0, {0, 0}}, Case{{-5, 100}, 0, {0, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
    Canvas::Fit f = Canvas::FitInto(c.window);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_NEAR(f.offset.x, c.offset.x, 1e-3f);
    EXPECT_NEAR(f.offset.y, c.offset.y, 1e-3f);
  }
  Canvas::Fit wide = Canvas::FitInto({2560, 1080});
  // ToCanvas takes off the offset and then divides by the scale, so the inner edges of the side
  // bars, 320 and 2240, map to 0 and 1920. ToWindow does the reverse.
  EXPECT_EQ(wide.ToCanvas({320, 0}), Vec2(0, 0));
  EXPECT_EQ(wide.ToCanvas({2240, 1080}), Vec2(1920, 1080));
  EXPECT_EQ(wide.ToWindow({960, 540}), Vec2(1280, 540));
  Canvas::Fit half = Canvas::FitInto({960, 540});
  EXPECT_EQ(half.ToCanvas(half.ToWindow({100, 200})), Vec2(100, 200));
}
