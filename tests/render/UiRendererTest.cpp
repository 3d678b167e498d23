/*
 * Builds small canvases in a World, has UiRenderer::Build turn them into a DrawList, and checks
 * the vertices, colours and clip rectangles that come out. UiScene bundles the world, canvas,
 * renderer and list; a test adds elements, calls Build and then reads the list, so a later change
 * to an element shows only after another Build. Rectangles are in canvas units with y growing
 * upward. One font atlas is shared between tests, while the headless test uploads its own and
 * reads real pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/TextLayout.h"

using namespace engine;

namespace {

// Must differ from kNoTexture, because QuadColours tells plain quads from text by the texture of
// their command.
constexpr TextureId kFontTexture = 9;

// The atlas is loaded on the first call and kept for later ones, with a made-up texture id because
// nothing is uploaded. The expectation sits outside the static initializer, so a failed load is
// reported in each test that asks for the font.
FontAtlas& Font() {
  static FontAtlas font;
  static bool loaded = [] {
    FontAtlas::Options o;
    o.pixelSizes = {20, 40};
    bool ok = font.Load(o);
    font.setTextureId(kFontTexture);
    return ok;
  }();
  EXPECT_TRUE(loaded);
  return font;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Sums half the absolute cross product of two edges of each index triple, so winding does not
// matter. A 200 x 100 quad gives two triangles of 10000, together 20000. Clip rectangles are not
// applied, and overlapping triangles count twice.
float Area(const DrawList& dl) {
  float area = 0;
  const auto& v = dl.vertices();
  const auto& idx = dl.indices();
  for (size_t k = 0; k + 2 < idx.size(); k += 3)
    area += std::fabs(Cross(v[idx[k + 1]].pos - v[idx[k]].pos, v[idx[k + 2]].pos - v[idx[k]].pos)) * 0.5f;
  return area;
}

// The world is declared before the canvas because members are initialized in order and the canvas
// is created in it.
struct UiScene {
  World world;
  Canvas* canvas = &Canvas::Create(world, "Canvas");
  UiRenderer ui{&Font()};
  DrawList dl;

  // Takes the lower-left corner and size in canvas coordinates, for nested elements too, and
  // positions the centre: {100, 100, 400, 400} lands at (300, 300). A child's rectangle is
  // therefore not relative to its parent.
  GameObject& Element(GameObject& parent, const char* name, Rect r) {
    GameObject& g = parent.CreateChild(name);
    auto& rt = g.AddComponent<RectTransform>();
    rt.sizeDelta = {r.width, r.height};
    rt.setPosition({r.x + r.width / 2, r.y + r.height / 2, 0});
    return g;
  }
  Image& AddImage(GameObject& parent, const char* name, Rect r, Color c) {
    auto& img = Element(parent, name, r).AddComponent<Image>();
    img.color = c;
    return img;
  }
  Text& AddText(GameObject& parent, const char* name, Rect r, std::string s) {
    auto& t = Element(parent, name, r).AddComponent<Text>();
    t.text = std::move(s);
    t.fontSize = 40;
    return t;
  }
  GameObject& root() { return canvas->gameObject(); }

  // Colours of the plain quads in submission order.
  std::vector<ColorU8> QuadColours() const {
    std::vector<ColorU8> out;
    for (const DrawCmd& c : dl.commands()) {
      if (c.texture != kNoTexture) continue;
      // Six indices make one quad, and one command may hold several quads. The first vertex speaks
      // for the whole quad, so this works only for scenes whose untextured shapes are plain quads.
      for (uint32_t k = c.indexOffset; k < c.indexOffset + c.indexCount; k += 6)
        out.push_back(dl.vertices()[dl.indices()[k]].col);
    }
    return out;
  }
};

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kCyan{0, 1, 1, 1};

}  // namespace

TEST(UiRendererTest, DrawsShownEnabledGraphicsInCanvasThenHierarchyOrder) {
  UiScene s;
  Image& panel = s.AddImage(s.root(), "Panel", {100, 100, 400, 400}, kRed);
  s.AddImage(panel.gameObject(), "A", {120, 120, 50, 50}, kGreen);
  s.AddImage(panel.gameObject(), "B", {200, 120, 50, 50}, kBlue);
  Image& hidden = s.AddImage(panel.gameObject(), "Hidden", {300, 120, 50, 50}, {1, 1, 0, 1});
  // UnderHidden stays active itself and must vanish through its parent, whereas Off below loses
  // only its Image component and its object stays active.
  hidden.gameObject().SetActive(false);
  s.AddImage(hidden.gameObject(), "UnderHidden", {300, 120, 10, 10}, {1, 1, 0, 1});
  Image& off = s.AddImage(panel.gameObject(), "Off", {400, 120, 50, 50}, {1, 0, 1, 1});
  off.setEnabled(false);
  Image& tinted = s.AddImage(s.root(), "Tinted", {600, 100, 100, 100}, {1, 1, 1, 1});
  // Tint multiplies the white colour: 0.5 * 255 is 127.5, which rounds to the 128 expected below.
  tinted.tint = {0.5f, 0.5f, 0.5f, 1};
  // A canvas sorted below draws first although it was made later.
  Canvas& back = Canvas::Create(s.world, "Back", -1);
  s.AddImage(back.gameObject(), "Backdrop", {0, 0, 1920, 1080}, kCyan);

  s.ui.Build(s.world, s.dl);
  // Back has sort order -1, so its backdrop comes first and takes vertices 0 to 3. The panel
  // follows before its children A and B, and Tinted comes last as the panel's later sibling.
  const std::vector<ColorU8> expected = {ToColorU8(kCyan), ToColorU8(kRed), ToColorU8(kGreen), ToColorU8(kBlue),
                                         ColorU8{128, 128, 128, 255}};
  EXPECT_EQ(s.QuadColours(), expected);
  EXPECT_EQ(s.ui.drawnCount(), 5u);

  // Quads sit on the world rectangles.
  const DrawVert& v = s.dl.vertices()[4 + 3];  // the red panel's bottom-left corner
  EXPECT_NEAR(v.pos.x, 100, 1e-3f);
  EXPECT_NEAR(v.pos.y, 100, 1e-3f);

  // Building again starts from an empty list.
  s.ui.Build(s.world, s.dl);
  EXPECT_EQ(s.QuadColours().size(), 5u);
}

TEST(UiRendererTest, FilledImagesShowTheirFillAmount) {
  struct Case {
    Image::FillMethod method;
    float fill;
    Rect clip;   // the part left visible of the 200 x 100 image at (100, 100)
    // Straight fills keep the whole quad and narrow the clip: 0.25 of 200 leaves a width of 50
    // while the area stays 20000. Radial fills cut the triangles and leave the clip alone. An
    // eighth turn from the centre (200, 150) meets the bottom edge 50 to the left, giving a
    // triangle of 50 * 50 / 2 = 1250.
    float area;  // of the triangles drawn
  } cases[] = {
      {Image::FillMethod::Horizontal, 0.25f, {100, 100, 50, 100}, 20000},
      {Image::FillMethod::Vertical, 0.3f, {100, 100, 200, 30}, 20000},
      {Image::FillMethod::Horizontal, 1.0f, {0, 0, 1920, 1080}, 20000},
      {Image::FillMethod::Radial360, 0.5f, {0, 0, 1920, 1080}, 10000},
      {Image::FillMethod::Radial360, 0.125f, {0, 0, 1920, 1080}, 50 * 50 / 2},  // to the bottom edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.fill);
    UiScene s;
    Image& img = s.AddImage(s.root(), "Bar", {100, 100, 200, 100}, kRed);
    img.type = Image::Type::Filled;
    img.fillMethod = c.method;
    img.setFillAmount(c.fill);
    s.ui.Build(s.world, s.dl);
    ASSERT_EQ(s.dl.commands().size(), 1u);
    const Rect& clip = s.dl.commands()[0].clip;
    EXPECT_NEAR(clip.x, c.clip.x, 1e-3f);
    EXPECT_NEAR(clip.y, c.clip.y, 1e-3f);
    EXPECT_NEAR(clip.width, c.clip.width, 1e-3f);
    EXPECT_NEAR(clip.height, c.clip.height, 1e-3f);
    EXPECT_NEAR(Area(s.dl), c.area, 1);
    if (c.method == Image::FillMethod::Radial360) {
      // Clockwise from the bottom: the left side fills first.
      for (const DrawVert& v : s.dl.vertices()) EXPECT_LE(v.pos.x, 200 + 1e-3f);
    }
  }
  // A zero fill must emit no geometry at all, not a quad with an empty clip.
  for (auto method : {Image::FillMethod::Horizontal, Image::FillMethod::Vertical, Image::FillMethod::Radial360}) {
    UiScene s;
    Image& empty = s.AddImage(s.root(), "Empty", {100, 100, 200, 100}, kRed);
    empty.type = Image::Type::Filled;
    empty.fillMethod = method;
    empty.setFillAmount(0);
    s.ui.Build(s.world, s.dl);
    EXPECT_TRUE(s.dl.vertices().empty());
  }
  // A simple image ignores its fill amount.
  UiScene s;
  Image& img = s.AddImage(s.root(), "Bar", {100, 100, 200, 100}, kRed);
  img.setFillAmount(0.1f);
  s.ui.Build(s.world, s.dl);
  EXPECT_NEAR(Area(s.dl), 20000, 1);
  // Had the fill been applied, the clip would be 20 wide.
  EXPECT_EQ(s.dl.commands()[0].clip.width, kCanvasWidth);
}

TEST(UiRendererTest, PaintersDrawSpritesAndAreMaskedByFills) {
  UiScene s;
  SpritePaint got;
  int calls = 0;
  // The painter receives colour times tint, so the alpha is 0.5 * 0.5 = 0.25.
  Image& img = s.AddImage(s.root(), "Knob", {500, 500, 200, 200}, {0, 1, 0, 0.5f});
  img.tint = {1, 1, 1, 0.5f};
  img.sprite = MakeSprite("knob", [&](DrawList& dl, const SpritePaint& p) {
    got = p;
    ++calls;
    // Anti-aliasing is switched off so that edge smoothing does not disturb the area measured
    // below.
    dl.SetAntiAliased(false);
    dl.AddCircleFilled(p.rect.Center(), p.rect.width / 2, p.color, 256);
    dl.PushClipRect({0, 0, 10, 10});  // left pushed on purpose
  });
  img.type = Image::Type::Filled;
  img.fillMethod = Image::FillMethod::Radial360;
  img.setFillAmount(0.25f);
  s.AddImage(s.root(), "After", {1000, 1000, 50, 50}, kBlue);
  // The tick must come before Build, since the painter is handed the world's time and the test
  // expects 0.5.
  s.world.Tick(0.5f);
  s.ui.Build(s.world, s.dl);

  ASSERT_EQ(calls, 1);
  EXPECT_NEAR(got.rect.x, 500, 1e-3f);
  EXPECT_NEAR(got.rect.width, 200, 1e-3f);
  EXPECT_EQ(got.color, (Color{0, 1, 0, 0.25f}));
  EXPECT_FLOAT_EQ(got.fillAmount, 0.25f);
  EXPECT_EQ(got.object, &img.gameObject());
  EXPECT_DOUBLE_EQ(got.time, 0.5);
  // A quarter of the disc, then the blue quad unclipped by what the painter left pushed.
  const float quarter = 3.14159265f * 100 * 100 / 4;
  // The quarter disc is about 7854 and the blue quad 50 * 50 = 2500. An unmasked disc would add
  // about 31416, far beyond the one per cent tolerance.
  EXPECT_NEAR(Area(s.dl), quarter + 2500, quarter * 0.01f);
  EXPECT_EQ(s.dl.commands().back().clip.width, kCanvasWidth);
  EXPECT_EQ(s.dl.currentClip().width, kCanvasWidth);
}

TEST(UiRendererTest, RoundedPlainImagesAndInvisibleOnes) {
  UiScene s;
  Image& round = s.AddImage(s.root(), "Round", {0, 0, 200, 100}, kRed);
  round.cornerRadius = 20;
  // Fully transparent, so it must add nothing. If it were drawn, its square corner at (0, 0) would
  // fail the position check below.
  s.AddImage(s.root(), "Clear", {0, 0, 200, 100}, {1, 0, 0, 0});
  s.ui.Build(s.world, s.dl);
  // A plain quad has 4 vertices, so more than 20 means the corners are really rounded. With radius
  // 20, the arc's closest approach to the corner has x + y = 40 - 20 * sqrt(2), about 11.7, well
  // above the limit of 4.
  EXPECT_GT(s.dl.vertices().size(), 20u);
  for (const DrawVert& v : s.dl.vertices()) {  // corners cut: nothing near (0, 0)
    EXPECT_GT(v.pos.x + v.pos.y, 4);
    EXPECT_EQ(v.col.r, 255);
  }
}

TEST(UiRendererTest, TextsDrawWhereTheUiLaysThemOut) {
  UiScene s;
  const FontAtlas& f = Font();
  // The renderer's font becomes the UI's metrics.
  EXPECT_FLOAT_EQ(TextMetrics::Advance('W', 40, false), f.Advance('W', 0, 40, FontStyle::Regular));
  EXPECT_FLOAT_EQ(TextMetrics::Advance('W', 40, true), f.Advance('W', 0, 40, FontStyle::Bold));

  Text& t = s.AddText(s.root(), "Label", {100, 100, 600, 200}, "Play now");
  t.color = {0, 0, 1, 1};
  t.alignment = TextAnchor::UpperLeft;
  s.ui.Build(s.world, s.dl);
  ASSERT_EQ(s.dl.commands().size(), 1u);
  EXPECT_EQ(s.dl.commands()[0].texture, kFontTexture);
  EXPECT_EQ(s.dl.vertices().size(), 7u * 4);  // the blank has no quad

  std::vector<GlyphBox> boxes;
  LayoutText(t, boxes);
  // The layout keeps a box for the blank although no quad is drawn for it, so the loop counts
  // quads separately from boxes.
  ASSERT_EQ(boxes.size(), 8u);
  // Each glyph quad starts at its laid-out pen position (plus the glyph's bearing).
  size_t quad = 0;
  for (const GlyphBox& b : boxes) {
    if (b.c == ' ') continue;
    const DrawVert& bl = s.dl.vertices()[quad * 4 + 3];  // bottom-left corner
    // The cast keeps bytes from 0x80 up from becoming negative where char is signed. The text's
    // size of 40 is one the atlas loaded, so the glyph offsets are added below without scaling.
    const FontAtlas::Glyph* g = f.Find(static_cast<unsigned char>(b.c), f.PickSize(40), FontStyle::Regular);
    EXPECT_NEAR(bl.pos.x, b.box.x + g->x0, 1.01f) << b.c;
    EXPECT_NEAR(bl.pos.y, b.baselineY + g->y0, 1.01f) << b.c;
    EXPECT_EQ(bl.col, (ColorU8{0, 0, 255, 255}));
    ++quad;
  }
}

TEST(UiRendererTest, TextsFollowTheirScaleBoldnessAndUtf8) {
  UiScene s;
  Text& t = s.AddText(s.root(), "Big", {100, 100, 800, 300}, "H");
  s.ui.Build(s.world, s.dl);
  ASSERT_EQ(s.dl.vertices().size(), 4u);
  // Vertex 0 is a top corner and vertex 3 the bottom-left one, so the difference is the glyph's
  // height.
  const float plain = s.dl.vertices()[0].pos.y - s.dl.vertices()[3].pos.y;
  t.gameObject().transform().setLocalScale({2, 2, 1});
  s.ui.Build(s.world, s.dl);
  ASSERT_EQ(s.dl.vertices().size(), 4u);
  EXPECT_NEAR(s.dl.vertices()[0].pos.y - s.dl.vertices()[3].pos.y, 2 * plain, 1.5f);

  t.gameObject().transform().setLocalScale({1, 1, 1});
  // The hex escape ends at the exclamation mark. A following character from 0-9 or a-f would be
  // read as part of it. The six bytes give five glyphs.
  t.text = "caf\xC3\xA9!";  // one glyph for the two bytes of e-acute
  s.ui.Build(s.world, s.dl);
  EXPECT_EQ(s.dl.vertices().size(), 5u * 4);

  t.color = {1, 1, 1, 0};
  s.ui.Build(s.world, s.dl);
  EXPECT_TRUE(s.dl.vertices().empty());
}

TEST(UiRendererTest, WithoutAFontTextsAreSkippedAndImagesStillDraw) {
  // Set up by hand because UiScene always passes the shared font.
  World world;
  Canvas& c = Canvas::Create(world, "Canvas");
  GameObject& g = c.gameObject().CreateChild("T");
  g.AddComponent<RectTransform>();
  g.AddComponent<Text>().text = "hello";
  GameObject& i = c.gameObject().CreateChild("I");
  i.AddComponent<RectTransform>();
  i.AddComponent<Image>();
  UiRenderer ui(nullptr);
  DrawList dl;
  ui.Build(world, dl);
  EXPECT_EQ(dl.vertices().size(), 4u);
  EXPECT_EQ(dl.commands().size(), 1u);
}

TEST(UiRendererTest, HeadlessFrameOfAUiShowsItsImagesAndTexts) {
  SdlRenderer::Options o;
  o.headless = true;
  o.width = 960;
  o.height = 540;
  auto r = SdlRenderer::Create(o);
  ASSERT_TRUE(r);
  // A separate atlas is used because the shared one carries a made-up texture id that this
  // renderer never issued.
  FontAtlas font;
  ASSERT_TRUE(font.Load());
  ASSERT_TRUE(r->UploadFont(font));

  UiScene s;
  s.ui.SetFont(&font);
  s.AddImage(s.root(), "Panel", {560, 340, 800, 400}, kRed);
  Text& t = s.AddText(s.root(), "Title", {560, 340, 800, 400}, "MIX");
  t.fontSize = 120;
  t.color = Color::White();
  // The pixel scale is set before Build, so it is in place when the geometry is made.
  s.dl.SetPixelScale(r->PixelScale());
  s.ui.Build(s.world, s.dl);
  r->BeginFrame(Color::Black());
  r->Submit(s.dl);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(r->ReadPixels(px, w, h));
  // Four bytes per pixel, in rows of w pixels. The widening cast keeps the product out of int
  // arithmetic.
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; };
  // The panel's corner area is red; its middle has white text over red.
  const uint8_t* corner = at(290, 180);
  // The 1920 x 1080 canvas is halved to 960 x 540, so the panel covers x 280 to 680 and y 170 to
  // 370. Pixel (290, 180) lies 10 inside its corner, away from the centred title.
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 0);
  // The scan covers 200 x 80 pixels around the panel's centre (480, 270). Green tells the two
  // apart: red has none, white is full.
  int white = 0;
  for (int y = 230; y < 310; ++y)
    for (int x = 380; x < 580; ++x) white += at(x, y)[1] > 200;
  EXPECT_GT(white, 500);
}

TEST(UiRendererTest, MasksClipWhatIsDrawnUnderThemToTheirRectangles) {
  UiScene s;
  Image& panel = s.AddImage(s.root(), "Panel", {100, 100, 400, 200}, kRed);
  panel.gameObject().AddComponent<RectMask>();
  // Has no mask of its own, so the panel's clip must reach through it to Box.
  Image& inner = s.AddImage(panel.gameObject(), "Inner", {300, 150, 100, 100}, kGreen);
  // Box spans x 350 to 750 and y 0 to 400, the panel x 100 to 500 and y 100 to 300. They share x
  // 350 to 500 and y 100 to 300, which is the {350, 100, 150, 200} expected below.
  Image& box = s.AddImage(inner.gameObject(), "Box", {350, 0, 400, 400}, kBlue);
  box.gameObject().AddComponent<RectMask>();
  s.AddImage(s.root(), "Free", {0, 0, 50, 50}, kCyan);

  s.ui.Build(s.world, s.dl);
  // Finds the clip of the first command that uses a vertex of this colour, so each element needs
  // its own colour. The negative rectangle for a colour not drawn fails the comparisons below.
  auto clipOf = [&](ColorU8 colour) {
    for (const DrawCmd& c : s.dl.commands())
      for (uint32_t k = c.indexOffset; k < c.indexOffset + c.indexCount; ++k)
        if (s.dl.vertices()[s.dl.indices()[k]].col == colour) return c.clip;
    return Rect{-1, -1, -1, -1};
  };
  auto same = [](Rect a, Rect b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.width - b.width) < 1e-3f &&
           std::fabs(a.height - b.height) < 1e-3f;
  };
  EXPECT_TRUE(same(clipOf(ToColorU8(kGreen)), {100, 100, 400, 200}));
  // Nested masks intersect: the box's own rectangle within the panel's.
  EXPECT_TRUE(same(clipOf(ToColorU8(kBlue)), {350, 100, 150, 200}));
  Rect freeClip = clipOf(ToColorU8(kCyan));
  EXPECT_GE(freeClip.width, 1920);  // unmasked graphics keep the full canvas
}
