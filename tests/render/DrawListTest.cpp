/*
 * Checks the triangles, commands and clips that a DrawList builds, and the FontAtlas its text is
 * drawn from, by reading the buffers back on the CPU; nothing is rendered. Small helpers measure
 * covered area, centre of area and glyph extent, and check that commands, indices and vertices
 * agree with one another. Area checks on curved shapes switch anti-aliasing off, because the soft
 * fringe adds triangles of its own. Tests that only need a working font share one atlas, baked on
 * first use at 20 and 40 pixels, while tests of loading, saving and damaged data build their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"

using namespace engine;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Twice the signed area of the triangle spanned by a and b. The sign depends on the winding, so
// the helpers below take the absolute value.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Covered area, counting each triangle once (weights by vertex alpha when asked).
float Area(const DrawList& dl, size_t firstCmd = 0, size_t cmdCount = SIZE_MAX) {
  float area = 0;
  const auto& v = dl.vertices();
  const auto& idx = dl.indices();
  // The count is compared with c - firstCmd because firstCmd + cmdCount would wrap round for the
  // default SIZE_MAX: 1 + SIZE_MAX is 0, and nothing would be summed.
  for (size_t c = firstCmd; c < dl.commands().size() && c - firstCmd < cmdCount; ++c) {
    const DrawCmd& cmd = dl.commands()[c];
    for (uint32_t k = cmd.indexOffset; k < cmd.indexOffset + cmd.indexCount; k += 3) {
      Vec2 a = v[idx[k]].pos, b = v[idx[k + 1]].pos, d = v[idx[k + 2]].pos;
      // Triangles that overlap are both added in full, so an exact match with the expected area
      // also shows that a shape doesn't cover any part of itself twice.
      area += std::fabs(Cross(b - a, d - a)) * 0.5f;
    }
  }
  return area;
}

// The mean of the triangles' centres, each weighted by its area, so the way a shape is cut into
// triangles doesn't move the result.
Vec2 Centroid(const DrawList& dl) {
  float area = 0;
  Vec2 sum{0, 0};
  const auto& v = dl.vertices();
  const auto& idx = dl.indices();
  for (size_t k = 0; k + 2 < idx.size(); k += 3) {
    Vec2 a = v[idx[k]].pos, b = v[idx[k + 1]].pos, d = v[idx[k + 2]].pos;
    float t = std::fabs(Cross(b - a, d - a)) * 0.5f;
    area += t;
    sum = sum + (a + b + d) * (t / 3);
  }
  // With nothing drawn the area is 0, and the origin is returned instead of a division by zero.
  return area > 0 ? sum / area : Vec2{};
}

// Every index points at a vertex, and the commands tile the index buffer in order.
void ExpectWellFormed(const DrawList& dl) {
  // The running end of the commands seen so far. Each command has to start exactly there, which
  // rules out gaps and overlaps, and the last one has to end at the end of the index buffer.
  uint32_t expected = 0;
  for (const DrawCmd& c : dl.commands()) {
    EXPECT_EQ(c.indexOffset, expected);
    EXPECT_GT(c.indexCount, 0u);
    EXPECT_EQ(c.indexCount % 3, 0u);
    expected += c.indexCount;
  }
  EXPECT_EQ(expected, dl.indices().size());
  // A failed ASSERT in a helper leaves only the helper, so the calling test goes on.
  for (uint32_t i : dl.indices()) ASSERT_LT(i, dl.vertices().size());
}

const FontAtlas& Font() {
  // Baked once per process, since baking is slow next to the tests. The check at the end runs on
  // every call, so a failed load shows up in each test that uses the font and not just in the
  // first.
  static FontAtlas font;
  static bool loaded = [] {
    FontAtlas::Options o;
    o.pixelSizes = {20, 40};
    bool ok = font.Load(o);
    // No texture is uploaded. The 7 is just a mark by which tests find the glyph commands again,
    // as in InkBox(dl, 7).
    font.setTextureId(7);
    return ok;
  }();
  EXPECT_TRUE(loaded);
  return font;
}

// Bounding box of the glyph quads (the vertices of the font's texture).
Rect InkBox(const DrawList& dl, TextureId tex) {
  // The bounds start inside out so that the first vertex sets all four. If no command uses the
  // texture, the width and height come out hugely negative.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const DrawCmd& c : dl.commands()) {
    if (c.texture != tex) continue;
    for (uint32_t k = c.indexOffset; k < c.indexOffset + c.indexCount; ++k) {
      Vec2 p = dl.vertices()[dl.indices()[k]].pos;
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// ---- geometry

const Vec2 kPoly[5] = {{0, 0}, {10, 0}, {12, 8}, {5, 12}, {-2, 8}};

struct CountCase {
  const char* name;
  bool antiAliased;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*draw)(DrawList&);
  size_t vertices, indices;
};

TEST(DrawListGeometry, VertexAndIndexCountsPerPrimitive) {
  // A fan over n corners has n - 2 triangles: 32 points give 30 * 3 = 90 indices. Anti-aliasing
  // adds a second ring of points and two triangles per edge, 32 * 6 = 192 more. A ring goes from
  // two points per step to four, hence three bands and 32 * 18 = 576. The quarter pie has its
  // centre and 9 arc points around 8 triangles. Upright rectangles and their outlines get no
  // fringe, so their counts stay at four vertices and six indices per quad.
  const CountCase cases[] = {
      {"rect", true, [](DrawList& d) { d.AddRectFilled({10, 10, 50, 20}, Color::White()); }, 4, 6},
      {"rect outline", true, [](DrawList& d) { d.AddRect({10, 10, 50, 20}, Color::White(), 2); }, 16, 24},
      {"gradient", true, [](DrawList& d) { d.AddRectFilledGradient({0, 0, 5, 5}, Color::Black(), Color::White()); }, 4, 6},
      {"circle 32", false, [](DrawList& d) { d.AddCircleFilled({50, 50}, 20, Color::White(), 32); }, 32, 90},
      {"circle 32 aa", true, [](DrawList& d) { d.AddCircleFilled({50, 50}, 20, Color::White(), 32); }, 64, 90 + 192},
      {"ring 32", false, [](DrawList& d) { d.AddCircle({50, 50}, 20, Color::White(), 4, 32); }, 64, 192},
      {"ring 32 aa", true, [](DrawList& d) { d.AddCircle({50, 50}, 20, Color::White(), 4, 32); }, 128, 576},
      {"polygon", false, [](DrawList& d) { d.AddConvexPolyFilled({kPoly, 5}, Color::White()); }, 5, 9},
      {"polygon aa", true, [](DrawList& d) { d.AddConvexPolyFilled({kPoly, 5}, Color::White()); }, 10, 9 + 30},
      {"open polyline", false, [](DrawList& d) { d.AddPolyline({kPoly, 3}, Color::White(), 3, false); }, 6, 12},
      {"closed polyline aa", true, [](DrawList& d) { d.AddPolyline({kPoly, 5}, Color::White(), 3, true); }, 20, 90},
      {"line", false, [](DrawList& d) { d.AddLine({0, 0}, {100, 0}, Color::White(), 4); }, 4, 6},
      {"pie quarter of 32", false,
       [](DrawList& d) { d.AddPieFilled({50, 50}, {20, 20}, 0, 0.25f, false, Color::White(), 32); }, 1 + 9, 3 * 8},
      {"image", true, [](DrawList& d) { d.AddImage(3, {0, 0, 64, 64}); }, 4, 6},
      {"round rect radius 0", true, [](DrawList& d) { d.AddRoundRectFilled({0, 0, 64, 64}, 0, Color::White()); }, 4, 6},
      {"degenerate", true,
       [](DrawList& d) {
         // No width, no radius, no thickness and no fraction: each has to add nothing at all, not
         // even a command with zero indices.
         d.AddRectFilled({0, 0, 0, 10}, Color::White());
         d.AddCircleFilled({0, 0}, 0, Color::White());
         d.AddLine({0, 0}, {5, 5}, Color::White(), 0);
         d.AddPieFilled({0, 0}, {5, 5}, 0, 0, true, Color::White());
       },
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList dl;
    dl.SetAntiAliased(c.antiAliased);
    c.draw(dl);
    EXPECT_EQ(dl.vertices().size(), c.vertices);
    EXPECT_EQ(dl.indices().size(), c.indices);
    ExpectWellFormed(dl);
  }
}

TEST(DrawListGeometry, RectVerticesAreInCanvasUnitsWithColour) {
  DrawList dl;
  dl.AddRectFilled({10, 20, 30, 40}, {1, 0, 0, 0.5f});
  ASSERT_EQ(dl.vertices().size(), 4u);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const DrawVert& v : dl.vertices()) {
    // Half alpha becomes 128, since 0.5 * 255 = 127.5 is rounded up, not cut off.
    EXPECT_EQ(v.col, (ColorU8{255, 0, 0, 128}));
    x0 = std::min(x0, v.pos.x);
    y0 = std::min(y0, v.pos.y);
    x1 = std::max(x1, v.pos.x);
    y1 = std::max(y1, v.pos.y);
  }
  // The rectangle is given as x, y, width and height, so its far corner is (10 + 30, 20 + 40).
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y0, 20);
  EXPECT_EQ(x1, 40);
  EXPECT_EQ(y1, 60);
  EXPECT_FLOAT_EQ(Area(dl), 30 * 40);
  EXPECT_EQ(dl.commands()[0].texture, kNoTexture);
}

TEST(DrawListGeometry, OutlinesStayInsideTheirShape) {
  DrawList dl;
  dl.SetAntiAliased(false);
  dl.AddRect({100, 100, 50, 30}, Color::White(), 4);
  // A border 4 wide inside 50 by 30 leaves a hole of 42 by 22, so 1500 - 924 = 576 is covered.
  // Sides that overlapped at the corners would give more.
  EXPECT_FLOAT_EQ(Area(dl), 50 * 30 - 42 * 22);
  for (const DrawVert& v : dl.vertices()) EXPECT_TRUE((Rect{100, 100, 50, 30}.Contains(v.pos)));

  dl.Clear();
  dl.AddCircle({0, 0}, 50, Color::White(), 10, 64);
  // The thickness of 10 goes inwards, from radius 50 to 40. The 64 straight segments cover
  // slightly less than the true ring, about 0.2 percent, well within the one percent allowed.
  float expected = kPi * (50 * 50 - 40 * 40);
  EXPECT_NEAR(Area(dl), expected, expected * 0.01f);
  for (const DrawVert& v : dl.vertices()) EXPECT_LE(v.pos.Length(), 50.01f);
}

TEST(DrawListGeometry, GradientPutsColoursAtBottomAndTop) {
  DrawList dl;
  dl.AddRectFilledGradient({0, 0, 10, 10}, {1, 0, 0, 1}, {0, 0, 1, 1});
  // The y axis points up, so y = 0 is the bottom edge and takes the first colour.
  for (const DrawVert& v : dl.vertices())
    EXPECT_EQ(v.col, v.pos.y == 0 ? (ColorU8{255, 0, 0, 255}) : (ColorU8{0, 0, 255, 255}));
}

TEST(DrawListGeometry, AntiAliasFringeFadesOutOnePixelOutside) {
  DrawList dl;
  dl.SetPixelScale(0.5f);  // one pixel is two canvas units
  dl.AddCircleFilled({0, 0}, 100, {0, 1, 0, 1});
  float innerMax = 0, outerMin = 1e9f;
  for (const DrawVert& v : dl.vertices()) {
    // The fringe changes alpha only. If the colour faded as well, the rim would look darker than
    // the shape.
    EXPECT_EQ(v.col.g, 255);
    if (v.col.a == 255) innerMax = std::max(innerMax, v.pos.Length());
    else {
      EXPECT_EQ(v.col.a, 0);
      outerMin = std::min(outerMin, v.pos.Length());
    }
  }
  // The fringe is one pixel wide and centred on the edge: at two units a pixel, the solid part
  // stops at 100 - 1 and the transparent rim lies at 100 + 1.
  EXPECT_NEAR(innerMax, 99, 0.05f);
  EXPECT_NEAR(outerMin, 101, 0.05f);
}

TEST(DrawListGeometry, CircleSmoothnessFollowsPixelScale) {
  DrawList dl;
  int small = dl.CircleSegments(10), large = dl.CircleSegments(400);
  EXPECT_LT(small, large);
  dl.SetPixelScale(0.25f);
  // At a quarter scale a radius of 400 units is only 100 pixels on screen, so fewer segments look
  // just as round.
  EXPECT_LT(dl.CircleSegments(400), large);
  // A multiple of four lets the circle be divided into equal quarters.
  EXPECT_EQ(dl.CircleSegments(400) % 4, 0);
}

TEST(DrawListGeometry, RoundRectCoversRectMinusCorners) {
  struct Case {
    Rect r;
    float radius;
  } cases[] = {{{0, 0, 200, 100}, 20}, {{0, 0, 200, 100}, 50}, {{0, 0, 100, 100}, 500}};
  for (const auto& c : cases) {
    DrawList dl;
    dl.SetAntiAliased(false);
    dl.AddRoundRectFilled(c.r, c.radius, Color::White());
    // The radius is limited to half the shorter side, so 500 on a square of 100 acts as 50 and the
    // shape becomes a full circle.
    float rad = std::min({c.radius, c.r.width / 2, c.r.height / 2});
    // Each rounded corner loses r * r less a quarter circle, and the four together lose (4 - pi) *
    // r * r. For the circle case that is 10000 - 2146 = 7854, which is pi * 50 * 50.
    float expected = c.r.width * c.r.height - (4 - kPi) * rad * rad;
    EXPECT_NEAR(Area(dl), expected, expected * 0.01f) << c.radius;
    ExpectWellFormed(dl);
  }
}

// ---- pies and radial masks

TEST(DrawListPie, CoversTheFractionOfTheEllipse) {
  // The fractions close to and equal to a whole turn show that the pie closes without leaving a
  // gap or covering its start twice.
  for (float f : {0.05f, 0.25f, 0.5f, 0.6f, 0.75f, 0.99f, 1.0f}) {
    for (bool cw : {true, false}) {
      DrawList dl;
      dl.SetAntiAliased(false);
      dl.AddPieFilled({500, 500}, {100, 60}, kPi / 2, f, cw, Color::White(), 256);
      // Area grows evenly with the ellipse's parameter but not with the true angle seen from the
      // centre. Near the top of this flat ellipse the two differ clearly, so the 0.05 case would
      // fail if the arc were stepped by true angle.
      float expected = kPi * 100 * 60 * f;
      EXPECT_NEAR(Area(dl), expected, expected * 0.01f) << f << " cw " << cw;
    }
  }
}

TEST(DrawListPie, TurnsTheRequestedWay) {
  // A quarter from the bottom: clockwise on screen goes towards the left.
  DrawList dl;
  dl.SetAntiAliased(false);
  dl.AddPieFilled({0, 0}, {10, 10}, -kPi / 2, 0.25f, true, Color::White());
  // The y axis points up, so -pi / 2 is straight down and the clockwise quarter fills the lower
  // left. Its centre of area lies near (-4.2, -4.2), so the limits of 1 test the direction and not
  // the exact shape.
  Vec2 c = Centroid(dl);
  EXPECT_LT(c.x, -1);
  EXPECT_LT(c.y, -1);
  dl.Clear();
  dl.AddPieFilled({0, 0}, {10, 10}, -kPi / 2, 0.25f, false, Color::White());
  c = Centroid(dl);
  EXPECT_GT(c.x, 1);
  EXPECT_LT(c.y, -1);
}

TEST(DrawListPie, RadialMaskKeepsTheFractionOfASquare) {
  // For a square, multiples of an eighth of a turn from an edge centre cut exact areas.
  const Rect sq{100, 100, 80, 80};
  for (FillOrigin origin : {FillOrigin::Bottom, FillOrigin::Right, FillOrigin::Top, FillOrigin::Left}) {
    // An eighth of a turn from an edge's centre ends at a corner. It cuts a triangle with two legs
    // of 40, which is 800 or exactly 6400 / 8.
    for (float f : {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.875f, 1.0f}) {
      DrawList dl;
      dl.SetAntiAliased(false);
      dl.AddRectFilled({0, 0, 10, 10}, Color::White());  // before the mark: untouched
      auto mark = dl.GetMark();
      dl.AddRectFilled(sq, Color::White());
      dl.ClipRadialSince(mark, sq, f, origin, true);
      // The 100 is the small rectangle drawn before the mark. For f = 0.375 the total is 100 +
      // 2400 = 2500, whichever edge the mask starts from.
      EXPECT_NEAR(Area(dl), 100 + 80 * 80 * f, 0.5f) << f << " origin " << static_cast<int>(origin);
      ExpectWellFormed(dl);
    }
  }
}

TEST(DrawListPie, RadialMaskStartsAtItsOriginAndTurnsClockwise) {
  const Rect sq{-50, -50, 100, 100};
  struct Case {
    FillOrigin origin;
    bool clockwise;
    float cx, cy;  // signs of the kept eighth's centroid
  } cases[] = {
      {FillOrigin::Bottom, true, -1, -1}, {FillOrigin::Bottom, false, 1, -1},
      {FillOrigin::Top, true, 1, 1},      {FillOrigin::Left, true, -1, 1},
      {FillOrigin::Right, false, 1, 1},
  };
  for (const auto& c : cases) {
    DrawList dl;
    dl.SetAntiAliased(false);
    auto mark = dl.GetMark();
    dl.AddRectFilled(sq, Color::White());
    dl.ClipRadialSince(mark, sq, 0.125f, c.origin, c.clockwise);
    // From the bottom clockwise the kept triangle is (0, 0), (0, -50), (-50, -50) with its centre
    // near (-17, -33). Multiplying by the expected signs makes both numbers positive, so one
    // comparison serves all directions.
    Vec2 g = Centroid(dl);
    EXPECT_GT(g.x * c.cx, 1) << static_cast<int>(c.origin) << c.clockwise;
    EXPECT_GT(g.y * c.cy, 1) << static_cast<int>(c.origin) << c.clockwise;
  }
}

TEST(DrawListPie, RadialMaskKeepsTexturesClipsAndInterpolatesUv) {
  DrawList dl;
  dl.SetAntiAliased(false);
  const Rect sq{0, 0, 100, 100};
  // The mark comes before both shapes, so the mask has to work through two commands with different
  // textures and clips without merging them.
  auto mark = dl.GetMark();
  dl.AddRectFilled(sq, {1, 0, 0, 1});
  dl.PushClipRect({0, 0, 60, 100});
  dl.AddImage(5, sq);
  dl.PopClipRect();
  dl.ClipRadialSince(mark, sq, 0.25f, FillOrigin::Bottom, false);  // bottom-right quarter
  ExpectWellFormed(dl);
  ASSERT_EQ(dl.commands().size(), 2u);
  EXPECT_EQ(dl.commands()[0].texture, kNoTexture);
  EXPECT_EQ(dl.commands()[1].texture, 5u);
  EXPECT_EQ(dl.commands()[1].clip.width, 60);
  EXPECT_NEAR(Area(dl, 0, 1), 2500, 0.5f);
  // Still the full 50 by 50 although the clip ends at x = 60: the clip rectangle travels with the
  // command and isn't cut into the triangles.
  EXPECT_NEAR(Area(dl, 1, 1), 2500, 0.5f);
  // uv follows position: canvas (x, y) in the square maps to (x/100, 1 - y/100).
  for (uint32_t k = dl.commands()[1].indexOffset; k < dl.indices().size(); ++k) {
    const DrawVert& v = dl.vertices()[dl.indices()[k]];
    EXPECT_NEAR(v.uv.x, v.pos.x / 100, 1e-4f);
    EXPECT_NEAR(v.uv.y, 1 - v.pos.y / 100, 1e-4f);
    // Holds for the kept quarter, right of and below the centre. The small slack is for rounding
    // at the cut edges.
    EXPECT_GE(v.pos.x, 50 - 1e-3f);
    EXPECT_LE(v.pos.y, 50 + 1e-3f);
  }
}

// ---- commands and clipping

TEST(DrawListCommands, MergeUntilTextureOrClipChanges) {
  DrawList dl;
  dl.AddRectFilled({0, 0, 10, 10}, Color::White());
  dl.AddCircleFilled({50, 50}, 5, Color::White());
  dl.AddImage(2, {0, 0, 10, 10});
  dl.AddImage(2, {20, 0, 10, 10});
  dl.PushClipRect({0, 0, 100, 100});
  dl.AddImage(2, {40, 0, 10, 10});
  dl.PushClipRect({50, 50, 100, 100});
  dl.AddRectFilled({60, 60, 5, 5}, Color::White());
  EXPECT_EQ(dl.currentClip().width, 50);  // nested clips intersect
  dl.PopClipRect();
  dl.PopClipRect();
  dl.AddRectFilled({0, 0, 10, 10}, Color::White());
  ExpectWellFormed(dl);
  // The rectangle and the circle share a command because neither has a texture, and the two plain
  // images share the next. After that each change of clip or texture starts a new one: the clipped
  // image, the rectangle under both clips, and the last rectangle on the whole canvas.
  ASSERT_EQ(dl.commands().size(), 5u);
  const auto& c = dl.commands();
  EXPECT_EQ(c[0].texture, kNoTexture);
  EXPECT_EQ(c[1].texture, 2u);
  // Two images in one command, six indices each.
  EXPECT_EQ(c[1].indexCount, 12u);
  EXPECT_EQ(c[2].texture, 2u);
  EXPECT_EQ(c[2].clip.width, 100);
  EXPECT_EQ(c[3].clip.x, 50);
  EXPECT_EQ(c[3].clip.width, 50);
  EXPECT_EQ(c[4].clip.width, kCanvasWidth);  // back to the whole canvas
  EXPECT_EQ(c[4].clip.height, kCanvasHeight);
}

TEST(DrawListCommands, EmptyClipDrawsNothingAndExtraPopsAreHarmless) {
  DrawList dl;
  dl.PushClipRect({0, 0, 100, 100});
  dl.PushClipRect({200, 200, 10, 10});  // disjoint: empty
  dl.AddRectFilled({0, 0, 1000, 1000}, Color::White());
  dl.AddText(Font(), {0, 0, 100, 100}, "hidden", {});
  EXPECT_TRUE(dl.vertices().empty());
  EXPECT_TRUE(dl.commands().empty());
  // Two clips were pushed and five are popped. The pops beyond the last pushed clip leave the
  // whole canvas in force.
  for (int k = 0; k < 5; ++k) dl.PopClipRect();
  EXPECT_EQ(dl.currentClip().width, kCanvasWidth);
}

TEST(DrawListCommands, ClearKeepsCapacitySoSteadyFramesDoNotReallocate) {
  DrawList dl;
  dl.SetFont(&Font());
  auto frame = [&] {
    dl.Clear();
    for (int k = 0; k < 50; ++k) dl.AddRoundRectFilled({k * 10.0f, 0, 80, 40}, 8, Color::White());
    for (int k = 0; k < 10; ++k) dl.AddText({0, k * 50.0f, 400, 50}, "Some words to wrap here", {.size = 30, .wrap = true});
  };
  // The first frame grows the buffers to their full size. Later frames draw the same content, so
  // any move of the data means that Clear gave the memory back.
  frame();
  const DrawVert* v = dl.vertices().data();
  const uint32_t* i = dl.indices().data();
  const size_t vc = dl.vertices().size();
  for (int k = 0; k < 3; ++k) frame();
  EXPECT_EQ(dl.vertices().data(), v);
  EXPECT_EQ(dl.indices().data(), i);
  EXPECT_EQ(dl.vertices().size(), vc);
}

// ---- fonts and text

// A start that keeps its tasks short bakes in small steps (kerning rows, runs of glyphs):
// the same atlas, kerned.
TEST(FontAtlasTest, BakedInStepsIsTheAtlasBakedAtOnce) {
  FontAtlas stepped;
  FontAtlas::Options o;
  o.pixelSizes = {14, 28, 56};
  stepped.BeginLoad(o);
  // Starts at 1 because the loop doesn't count the last call, the one that returns true.
  int steps = 1;
  while (!stepped.BakeStep()) ++steps;
  ASSERT_TRUE(stepped.loaded());
  EXPECT_GT(steps, 2 * 3 + 1);  // more than a face at a size a step
  FontAtlas once;
  ASSERT_TRUE(once.Load(o));
  EXPECT_EQ(stepped.width(), once.width());
  EXPECT_EQ(stepped.height(), once.height());
  EXPECT_TRUE(stepped.pixels() == once.pixels());
  for (int size = 0; size < 3; ++size)
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
      // The size here is an index into pixelSizes, not a number of pixels.
      const FontAtlas::Glyph *a = stepped.Find('g', size, style), *b = once.Find('g', size, style);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(std::tie(a->x0, a->y0, a->x1, a->y1, a->u0, a->v0, a->u1, a->v1),
                std::tie(b->x0, b->y0, b->x1, b->y1, b->u0, b->v0, b->u1, b->v1));
    }
  // Compared exactly, not within a tolerance: baking in steps must not change a single advance or
  // kerning value.
  EXPECT_EQ(stepped.MeasureWidth("AVATAR", 40), once.MeasureWidth("AVATAR", 40));
  for (FontStyle style : {FontStyle::Regular, FontStyle::Bold})  // kerned, from rows looked up in later steps
    for (const char* pair : {"AV", "Ty"}) {
      // With 0 as the next character no kerning applies, so this sum is the width of the two
      // letters set apart. The kerned pair has to be narrower.
      const float apart = stepped.Advance(uint8_t(pair[0]), 0, 40, style) + stepped.Advance(uint8_t(pair[1]), 0, 40, style);
      EXPECT_LT(stepped.MeasureWidth(pair, 40, style), apart) << pair;
    }

  FontAtlas missing;  // an unreadable face: unloaded at once, every step done
  FontAtlas::Options none;
  none.regularPath = "/nonexistent/font.ttf";
  missing.BeginLoad(none);
  // A failed start has to report that it is done, or a loop like the one above would never end.
  EXPECT_TRUE(missing.BakeStep());
  EXPECT_FALSE(missing.loaded());
}

// A bake kept between runs reads back as the atlas that was baked; bytes that are damaged,
// cut or baked from something else are refused and leave nothing half loaded.
TEST(FontAtlasTest, SavedBakeRestoresAndDamagedBytesAreRefused) {
  FontAtlas baked;
  FontAtlas::Options o;
  o.pixelSizes = {14, 28};
  ASSERT_TRUE(baked.Load(o));
  // The number is stored with the bake, and Restore has to be given the same one to accept it.
  const std::vector<uint8_t> bytes = baked.Save(42);
  FontAtlas restored;
  ASSERT_TRUE(restored.Restore(bytes, 42));
  EXPECT_EQ(restored.width(), baked.width());
  EXPECT_EQ(restored.height(), baked.height());
  EXPECT_TRUE(restored.pixels() == baked.pixels());
  ASSERT_EQ(restored.sizeCount(), 2);
  // Plain letters, an accented one, a sign outside Latin-1 and a character that isn't baked, so
  // the fallback has to survive saving as well as the glyphs.
  for (uint32_t cp : {uint32_t('g'), uint32_t('W'), 0xE9u, 0x20ACu, 0x4E2Du /* not baked: '?' */})
    for (int size = 0; size < 2; ++size)
      for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        const FontAtlas::Glyph *a = restored.Find(cp, size, style), *b = baked.Find(cp, size, style);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(std::tie(a->x0, a->y0, a->x1, a->y1, a->u0, a->v0, a->u1, a->v1, a->visible),
                  std::tie(b->x0, b->y0, b->x1, b->y1, b->u0, b->v0, b->u1, b->v1, b->visible));
      }
  for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
    // The pairs in AVATAR are there for the kerning, which the glyph comparison above doesn't
    // cover.
    EXPECT_EQ(restored.MeasureWidth("AVATAR Wé", 40, style), baked.MeasureWidth("AVATAR Wé", 40, style));
    EXPECT_EQ(restored.LineHeight(40, style), baked.LineHeight(40, style));
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t key;
  };
  std::vector<uint8_t> flipped = bytes, cut = bytes, grown = bytes;
  // Flips one bit and keeps the length, so a check of the size alone wouldn't notice it.
  flipped[bytes.size() / 2] ^= 0x10;
  cut.resize(bytes.size() - 100);
  grown.push_back(0);
  const Case cases[] = {
      {"one byte changed", flipped, 42}, {"cut short", cut, 42},       {"a byte more", grown, 42},
      {"baked for another key", bytes, 43}, {"nothing", {}, 42},     {"the magic alone", {'G', 'L', 'F'}, 42},
  };
  for (const Case& c : cases) {
    FontAtlas f;
    EXPECT_FALSE(f.Restore(c.bytes, c.key)) << c.what;
    // A refused restore has to leave the atlas as if nothing had been loaded, so text measures 0
    // instead of using a half-read table.
    EXPECT_FALSE(f.loaded()) << c.what;
    EXPECT_EQ(f.MeasureWidth("A", 20), 0) << c.what;
  }
  EXPECT_TRUE(FontAtlas().Save(1).empty()) << "an unloaded atlas has no bake";
}

TEST(FontAtlasTest, BakesAsciiAndLatin1WithMetrics) {
  const FontAtlas& f = Font();
  ASSERT_TRUE(f.loaded());
  EXPECT_GT(f.width(), 0);
  // One byte of coverage per texel.
  EXPECT_EQ(f.pixels().size(), static_cast<size_t>(f.width()) * f.height());
  for (uint32_t cp : {uint32_t('A'), uint32_t('~'), 0xE9u, 0xFFu, 0x2026u}) EXPECT_TRUE(f.Has(cp)) << cp;
  EXPECT_FALSE(f.Has(0x4E2Du));
  EXPECT_GT(f.Ascent(40), 30);
  EXPECT_LT(f.Descent(40), -5);
  // The descent is negative, as it lies below the baseline, so subtracting it adds its depth to
  // the ascent.
  EXPECT_NEAR(f.LineHeight(40), f.Ascent(40) - f.Descent(40), 0.01f);
  // Index 1 is the 40 pixel bake. The glyph's box is relative to the baseline, with y up.
  const FontAtlas::Glyph* g = f.Find('A', 1, FontStyle::Regular);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->visible);
  EXPECT_GT(g->y1, 20);  // a capital rises above the baseline
  EXPECT_NEAR(g->y0, 0, 1.5f);
  EXPECT_FALSE(f.Find(' ', 1, FontStyle::Regular)->visible);
  // The atlas holds real coverage under the glyph's texels.
  int x0 = static_cast<int>(g->u0 * f.width()), x1 = static_cast<int>(g->u1 * f.width());
  int y0 = static_cast<int>(g->v0 * f.height()), y1 = static_cast<int>(g->v1 * f.height());
  int covered = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) covered += f.pixels()[static_cast<size_t>(y) * f.width() + x] > 128;
  EXPECT_GT(covered, 50);
}

// The page is the first size the glyphs of both faces fit in; what fits in no page is
// refused with one error and no text.
TEST(FontAtlasTest, ThePageFitsTheSizesBakedAndFacesNeverShareTexels) {
  struct Case {
    std::vector<float> sizes;
    int width;  // 0: refused
  } cases[] = {{{14}, 512}, {{14, 20, 28, 40, 56, 80}, 2048}, {{400, 512}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizes.back());
    // Captures what this case logs, so the refused load can be checked for its single line.
    LogCapture log;
    FontAtlas f;
    FontAtlas::Options o;
    o.pixelSizes = c.sizes;
    EXPECT_EQ(f.Load(o), c.width > 0);
    EXPECT_EQ(f.width(), c.width);
    if (c.width == 0) {
      EXPECT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(f.MeasureWidth("Glimbo", 40), 0);
      continue;
    }
    EXPECT_LE(f.height(), c.width);
    // Every glyph lies inside the page, and no two overlap across faces or sizes.
    struct Box {
      int x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (int size = 0; size < f.sizeCount(); ++size)
      for (FontStyle style : {FontStyle::Regular, FontStyle::Bold})
        for (uint32_t cp : {uint32_t('A'), uint32_t('g'), 0xE9u}) {
          const FontAtlas::Glyph* g = f.Find(cp, size, style);
          ASSERT_NE(g, nullptr);
          // Rounded, because a coordinate multiplied back can land just under a whole texel.
          // Cutting it off would shift the edge by one and spoil the overlap test.
          Box b{static_cast<int>(std::lround(g->u0 * f.width())), static_cast<int>(std::lround(g->v0 * f.height())),
                static_cast<int>(std::lround(g->u1 * f.width())), static_cast<int>(std::lround(g->v1 * f.height()))};
          EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= f.width() && b.y1 <= f.height());
          // Each new box is compared with all earlier ones. The comparisons are strict, so boxes
          // that only share an edge don't count as overlapping.
          for (const Box& o2 : boxes)
            EXPECT_FALSE(b.x0 < o2.x1 && o2.x0 < b.x1 && b.y0 < o2.y1 && o2.y0 < b.y1) << cp << " at size " << size;
          boxes.push_back(b);
        }
  }
}

TEST(FontAtlasTest, MeasuresWidthLinearlyWithKerningAndBoldWider) {
  const FontAtlas& f = Font();
  EXPECT_EQ(f.MeasureWidth("", 40), 0);
  float a = f.MeasureWidth("A", 40), v = f.MeasureWidth("V", 40);
  EXPECT_GT(a, 10);
  EXPECT_LT(f.MeasureWidth("AV", 40), a + v);  // kerned pair
  EXPECT_NEAR(f.MeasureWidth("Hello", 80), 2 * f.MeasureWidth("Hello", 40), 0.01f);
  // The advance of a letter includes its kerning with the next one, so the width of a string is
  // the sum of such steps.
  EXPECT_NEAR(f.MeasureWidth("ab", 40), f.Advance('a', 'b', 40, FontStyle::Regular) + f.MeasureWidth("b", 40), 0.01f);
  EXPECT_GT(f.MeasureWidth("Hello", 40, FontStyle::Bold), f.MeasureWidth("Hello", 40));
  // Unknown and malformed characters measure as '?', control characters as nothing.
  EXPECT_FLOAT_EQ(f.MeasureWidth("\xE4\xB8\xAD", 40), f.MeasureWidth("?", 40));
  // The first byte of a two-byte UTF-8 character with its second byte missing counts as one bad
  // character.
  EXPECT_FLOAT_EQ(f.MeasureWidth("\xC3", 40), f.MeasureWidth("?", 40));
  EXPECT_FLOAT_EQ(f.MeasureWidth("a\tb", 40), f.MeasureWidth("ab", 40));
  EXPECT_FLOAT_EQ(f.MeasureWidth("\xC3\xA9", 40), f.MeasureWidth("\xC3\xA9", 40));
  EXPECT_GT(f.MeasureWidth("\xC3\xA9", 40), 5);
}

TEST(FontAtlasTest, PicksTheBakedSizeNearestOnScreen) {
  const FontAtlas& f = Font();  // 20 and 40
  EXPECT_EQ(f.bakedSize(f.PickSize(12)), 20);
  EXPECT_EQ(f.bakedSize(f.PickSize(27)), 20);
  // 30 lies midway between 20 and 40 and takes the larger, so the glyphs are shrunk instead of
  // stretched. Sizes outside the range take the nearest end, as 12 and 200 do.
  EXPECT_EQ(f.bakedSize(f.PickSize(30)), 40);
  EXPECT_EQ(f.bakedSize(f.PickSize(200)), 40);
}

TEST(FontAtlasTest, UnreadableFontLogsOneErrorAndTextDrawsNothing) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string dir = ::testing::TempDir() + "glimbo-font-test-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string empty = dir + "/empty.ttf";
  std::ofstream(empty).close();
  // Missing, a folder, an empty file.
  for (const std::string& path : {std::string("/nonexistent/font.ttf"), dir, empty}) {
    SCOPED_TRACE(path);
    LogCapture log;
    FontAtlas f;
    FontAtlas::Options o;
    o.regularPath = path;
    EXPECT_FALSE(f.Load(o));
    EXPECT_FALSE(f.loaded());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(f.MeasureWidth("abc", 40), 0);
    // Text can reach a font in several ways: passed in, as a single line, set on the list, or not
    // set at all. Each has to draw nothing here without failing.
    DrawList dl;
    dl.AddText(f, {0, 0, 500, 100}, "abc", {});
    dl.AddTextLine(f, {0, 0}, "abc", 40, Color::White());
    dl.SetFont(&f);
    dl.AddText({0, 0, 500, 100}, "abc", {});
    dl.SetFont(nullptr);
    dl.AddText({0, 0, 500, 100}, "abc", {});
    EXPECT_TRUE(dl.vertices().empty());
    EXPECT_EQ(log.lines().size(), 1u);  // drawing does not log again
  }
  std::filesystem::remove_all(dir);
}

TEST(FontAtlasTest, DamagedFontDataIsRefusedWithoutReadingPastIt) {
  std::vector<uint8_t> real;
  {
    std::ifstream in(FontAtlas::kDefaultRegular, std::ios::binary);
    real.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Guards the slices below, which read the first 12 and the first 2000 bytes.
  ASSERT_GT(real.size(), 100000u);
  const std::vector<uint8_t> cases[] = {
      {},
      {1, 2, 3, 4},
      std::vector<uint8_t>(real.begin(), real.begin() + 12),      // header only
      std::vector<uint8_t>(real.begin(), real.begin() + 2000),    // table directory, no tables
      std::vector<uint8_t>(real.begin(), real.end() - 1),         // last table cut short
  };
  for (const auto& data : cases) {
    LogCapture log;
    FontAtlas f;
    // The last case lacks a single byte, so the loader has to compare the end of each table with
    // the size of the data and can't trust the directory.
    EXPECT_FALSE(f.LoadFromMemory(data, {}, {20})) << data.size();
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(f.MeasureWidth("abc", 40), 0);
  }
}

TEST(FontAtlasTest, MissingBoldFallsBackToRegular) {
  LogCapture log;
  FontAtlas f;
  FontAtlas::Options o;
  o.boldPath = "/nonexistent/bold.ttf";
  o.pixelSizes = {20};
  ASSERT_TRUE(f.Load(o));
  ASSERT_EQ(log.lines().size(), 1u);
  // A warning and not an error, because the load still succeeds and bold text is drawn with the
  // regular face.
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.lines()[0].text.find("/nonexistent/bold.ttf"), std::string::npos);
  EXPECT_FLOAT_EQ(f.MeasureWidth("Hello", 40, FontStyle::Bold), f.MeasureWidth("Hello", 40));
}

TEST(DrawListText, QuadsUseTheAtlasAndAdvanceByTheMeasuredWidth) {
  const FontAtlas& f = Font();
  DrawList dl;
  // The point is the left end of the baseline, not a corner of the text's box. The returned
  // advance is where a following piece of text would start.
  float adv = dl.AddTextLine(f, {100, 500}, "Hi there", 40, {0, 0, 0, 1});
  EXPECT_NEAR(adv, f.MeasureWidth("Hi there", 40), 1e-3f);
  ASSERT_EQ(dl.commands().size(), 1u);
  EXPECT_EQ(dl.commands()[0].texture, 7u);
  // Seven visible letters with four corners each.
  EXPECT_EQ(dl.vertices().size(), 7u * 4);  // the blank has no quad
  Rect ink = InkBox(dl, 7);
  EXPECT_NEAR(ink.x, 100, 5);
  EXPECT_NEAR(ink.y, 500, 1.5f);  // no descenders in "Hi there"
  EXPECT_GT(ink.y + ink.height, 525);
  for (const DrawVert& v : dl.vertices()) {
    EXPECT_GE(v.uv.x, 0);
    EXPECT_LE(v.uv.x, 1);
    EXPECT_GE(v.uv.y, 0);
    EXPECT_LE(v.uv.y, 1);
    EXPECT_EQ(v.col, (ColorU8{0, 0, 0, 255}));
  }
}

TEST(DrawListText, AlignsInsideItsBox) {
  const FontAtlas& f = Font();
  // The box runs from x = 100 to 700 and from y = 100 to 400, so its middle is at (400, 250) and
  // its top edge at 400.
  const Rect box{100, 100, 600, 300};
  const float w = f.MeasureWidth("Mixing", 40);
  struct Case {
    TextAlign align;
    float left;      // expected start of the line
    float topBand;   // 0 upper, 1 middle, 2 lower
  } cases[] = {
      {TextAlign::UpperLeft, 100, 0},          {TextAlign::UpperCenter, 400 - w / 2, 0},
      {TextAlign::UpperRight, 700 - w, 0},     {TextAlign::MiddleLeft, 100, 1},
      {TextAlign::MiddleCenter, 400 - w / 2, 1}, {TextAlign::LowerRight, 700 - w, 2},
  };
  for (const auto& c : cases) {
    DrawList dl;
    dl.AddText(f, box, "Mixing", {.size = 40, .align = c.align});
    Rect ink = InkBox(dl, 7);
    SCOPED_TRACE(static_cast<int>(c.align));
    // The ink starts and ends a little away from the measured width because letters have space at
    // their sides, hence the slack of 5.
    EXPECT_NEAR(ink.x, c.left, 5);
    EXPECT_NEAR(ink.x + ink.width, c.left + w, 5);
    float lineTop = 0, lineBottom = 0;  // the line box: ascent above, descent below the baseline
    if (c.topBand == 0) lineTop = 400;
    // The middle case centres the whole line box on y = 250, so its top is half a line height
    // above that.
    if (c.topBand == 1) lineTop = 250 + (f.Ascent(40) - f.Descent(40)) / 2;
    if (c.topBand == 2) lineTop = 100 + f.Ascent(40) - f.Descent(40);
    lineBottom = lineTop - (f.Ascent(40) - f.Descent(40));
    EXPECT_LE(ink.y + ink.height, lineTop + 1);
    EXPECT_GE(ink.y, lineBottom - 1);
    EXPECT_GT(ink.y + ink.height, lineTop - 15);  // not far below where the line starts
  }
}

TEST(DrawListText, WrapsAtWordsThenCharactersAndHonoursNewlines) {
  const FontAtlas& f = Font();
  auto lineCount = [&](const DrawList& dl) {
    // Count distinct baselines: glyph quads of one line share bottom rows near the baseline.
    std::vector<float> tops;
    for (size_t k = 0; k < dl.vertices().size(); k += 4) {
      float top = dl.vertices()[k].pos.y;  // quads start at their top-left corner
      bool known = false;
      // Tops in one line differ with the height of the letters, while lines at size 40 are more
      // than 35 apart. A limit of 20 separates the two.
      for (float t : tops) known |= std::fabs(t - top) < 20;
      if (!known) tops.push_back(top);
    }
    return tops.size();
  };
  const Rect box{0, 0, 300, 1000};
  const char* text = "the quick brown fox jumps over the lazy dog";
  DrawList dl;
  dl.AddText(f, box, text, {.size = 40, .wrap = true});
  EXPECT_GT(lineCount(dl), 2u);
  for (const DrawVert& v : dl.vertices()) EXPECT_LE(v.pos.x, 300 + 1);

  dl.Clear();
  dl.AddText(f, box, text, {.size = 40, .wrap = false});
  // Without wrapping the text stays on one line, even where it runs past the box.
  EXPECT_EQ(lineCount(dl), 1u);

  dl.Clear();
  dl.AddText(f, {0, 0, 100, 1000}, "Supercalifragilistic", {.size = 40, .wrap = true});
  EXPECT_GT(lineCount(dl), 1u);  // one long word still breaks
  for (const DrawVert& v : dl.vertices()) EXPECT_LE(v.pos.x, 100 + 1);

  dl.Clear();
  dl.AddText(f, box, "one\ntwo\r\nthree", {.size = 40});
  EXPECT_EQ(lineCount(dl), 3u);
  // 3 + 3 + 5 letters. Neither the newlines nor the carriage return leave a quad behind.
  EXPECT_EQ(dl.vertices().size(), 11u * 4);

  // Lines stack downwards by the line height, starting at the top.
  dl.Clear();
  dl.AddText(f, box, "A\nA", {.size = 40, .lineSpacing = 1.5f});
  ASSERT_EQ(dl.vertices().size(), 8u);
  // Both lines hold the same letter, so vertices 0 and 4 are the same corner of equal quads and
  // their distance is the line step alone.
  EXPECT_NEAR(dl.vertices()[0].pos.y - dl.vertices()[4].pos.y, f.LineHeight(40) * 1.5f, 1.01f);
}

TEST(DrawListText, CentredWrappedLinesDropTheBreakingSpace) {
  const FontAtlas& f = Font();
  DrawList dl;
  const float w = f.MeasureWidth("aaaa", 40);
  // The box is 5 units wider than one word, so the second word has to go to the next line.
  dl.AddText(f, {0, 0, w + 5, 500}, "aaaa aaaa", {.size = 40, .align = TextAlign::UpperCenter, .wrap = true});
  // Eight letters and no quad for the space.
  ASSERT_EQ(dl.vertices().size(), 8u * 4);
  // Both lines are "aaaa" centred in the same box: the same horizontal extent.
  auto extent = [&](size_t firstVertex) {
    float x0 = 1e9f, x1 = -1e9f;
    // One line is four letters of four vertices, so the second line starts at vertex 16.
    for (size_t k = firstVertex; k < firstVertex + 16; ++k) {
      x0 = std::min(x0, dl.vertices()[k].pos.x);
      x1 = std::max(x1, dl.vertices()[k].pos.x);
    }
    return std::pair{x0, x1};
  };
  auto [a0, a1] = extent(0);
  auto [b0, b1] = extent(16);
  // If the space at the break were counted in the first line's width, centring would push that
  // line left by half a space and the two starts would differ.
  EXPECT_NEAR(a0, b0, 1.01f);
  EXPECT_NEAR(a1, b1, 1.01f);
  EXPECT_GT(dl.vertices()[0].pos.y, dl.vertices()[16].pos.y + 30);
}
