// The canvas that follows its screen's shape: its width from the output, every top-level
// canvas laid out again on a change with edge-anchored controls kept at their edges, the safe
// part clear of notches, and rows that shrink to fit a narrow screen.
#include <gtest/gtest.h>

#include "engine/core/CanvasFit.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/ScaleToFit.h"
#include "engine/ui/UiBuilders.h"
#include "tests/ui/UiFixture.h"

using engine::Canvas;
using engine::CanvasFit;
using engine::GameObject;
using engine::RectTransform;
using engine::Vec2;

TEST(CanvasFit, FollowingTheOutputFillsEveryShapeFrom4x3To21x9AndLetterboxesBeyond) {
  struct Case {
    Vec2 output;
    float width;  // canvas units
    Vec2 offset;  // bars, output pixels
  };
  for (const Case& c : {Case{{1920, 1080}, 1920, {0, 0}}, Case{{1024, 768}, 1440, {0, 0}},
                        Case{{1680, 720}, 2520, {0, 0}}, Case{{844, 390}, 2337, {0, 0}},
                        // narrower than 4:3 and wider than 21:9: bars on the long sides
                        Case{{1000, 1000}, 1440, {0, (1000 - 1080 * 1000.f / 1440) / 2}},
                        Case{{3200, 900}, 2520, {(3200 - 2520 * 900.f / 1080) / 2, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.output.x << "x" << c.output.y);
    const CanvasFit f = CanvasFit::Into(c.output, CanvasFit::Shape::FollowOutput);
    EXPECT_EQ(f.canvas, Vec2(c.width, 1080));
    EXPECT_NEAR(f.offset.x, c.offset.x, 0.1f);
    EXPECT_NEAR(f.offset.y, c.offset.y, 0.1f);
    const CanvasFit::Pixels px = f.CanvasPixels();
    EXPECT_NEAR(px.x + px.width * 0.5, c.output.x * 0.5, 1);  // centred
    EXPECT_EQ(f.TopDownToCanvas(f.CanvasToTopDown({c.width, 0})), Vec2(c.width, 0));
  }
  // The fixed canvas stays 1920 x 1080 on any output.
  EXPECT_EQ(CanvasFit::Into({1680, 720}).canvas, Vec2(1920, 1080));
  EXPECT_EQ(CanvasFit::Into({0, 0}, CanvasFit::Shape::FollowOutput).scale, 0);
}

struct CanvasShape : UiFixture, ::testing::Test {
  // A control anchored to a corner, one to the middle, and one that fills the canvas.
  RectTransform& Anchored(GameObject& parent, const char* name, Vec2 anchor, Vec2 position) {
    return engine::PlaceChild(parent, name, anchor, position, {100, 100});
  }
  static Vec2 Centre(const RectTransform& rt) { return rt.GetWorldRect().Center(); }
};

TEST_F(CanvasShape, ANewSizeKeepsEachRectangleWhereItsAnchorsSay) {
  RectTransform& corner = Anchored(root(), "Corner", {1, 1}, {-100, -100});
  RectTransform& middle = Anchored(root(), "Middle", {0.5f, 0}, {0, 200});
  RectTransform& fill = engine::FillChild(root(), "Fill");
  RectTransform& inner = Anchored(fill.gameObject(), "Inner", {0, 0.5f}, {80, 0});
  EXPECT_EQ(Centre(corner), Vec2(1820, 980));

  Canvas::SetSize(world, {2520, 1080});
  EXPECT_EQ(Canvas::Size(world), Vec2(2520, 1080));
  EXPECT_EQ(Centre(corner), Vec2(2420, 980));
  EXPECT_EQ(Centre(middle), Vec2(1260, 200));
  EXPECT_EQ(fill.GetWorldRect().width, 2520);
  EXPECT_EQ(Centre(inner), Vec2(80, 540));
  // A canvas made later has the new size; going back restores the old places.
  EXPECT_EQ(Canvas::Create(world, "Later").gameObject().GetComponent<RectTransform>()->GetWorldRect().width, 2520);
  Canvas::SetSize(world, {1920, 1080});
  EXPECT_EQ(Centre(corner), Vec2(1820, 980));
  EXPECT_EQ(Centre(middle), Vec2(960, 200));
}

TEST_F(CanvasShape, ControlsUnderASafeAreaKeepClearOfTheInsetsAndFollowThem) {
  RectTransform& safe = engine::FillChild(root(), "Safe");
  safe.gameObject().AddComponent<engine::SafeArea>();
  RectTransform& exit = Anchored(safe.gameObject(), "Exit", {0, 1}, {60, -60});
  RectTransform& stop = Anchored(safe.gameObject(), "Stop", {1, 1}, {-60, -60});
  world.Tick(0.016f);
  EXPECT_EQ(Centre(exit), Vec2(60, 1020));

  Canvas::SetSize(world, {2337, 1080});
  Canvas::SetSafeInsets(world, 130, 90, 0, 60);
  world.Tick(0.016f);
  EXPECT_EQ(Canvas::SafeRect(world).width, 2337 - 220);
  EXPECT_EQ(Centre(exit), Vec2(190, 1020));
  EXPECT_EQ(Centre(stop), Vec2(2337 - 90 - 60, 1020));
  Canvas::SetSafeInsets(world, 0, 0, 0, 0);
  world.Tick(0.016f);
  EXPECT_EQ(Centre(exit), Vec2(60, 1020));
}

TEST_F(CanvasShape, ARowShrinksToANarrowScreenAndNeverGrows) {
  RectTransform& row = engine::PlaceChild(root(), "Row", {0.5f, 0.5f}, {0, 0}, {1700, 300});
  auto& fit = row.gameObject().AddComponent<engine::ScaleToFit>();
  fit.margin = 20;
  world.Tick(0.016f);
  EXPECT_FLOAT_EQ(row.gameObject().transform().localScale().x, 1);
  Canvas::SetSize(world, {1440, 1080});
  world.Tick(0.016f);
  EXPECT_NEAR(row.GetWorldRect().width, 1400, 0.01f);
  EXPECT_NEAR(Centre(row).x, 720, 0.01f);
  Canvas::SetSize(world, {2520, 1080});
  world.Tick(0.016f);
  EXPECT_FLOAT_EQ(row.gameObject().transform().localScale().x, 1);
}
