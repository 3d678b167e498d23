#include "engine/render/PictureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/render/SdlRenderer.h"

using namespace engine;

namespace {

// A picture with soft edges, overlaps and a shadow outside its rect: what blending gets wrong
// first when a texture is composited differently from direct drawing.
SpriteRef Badge() {
  return MakeStillSprite("Badge", [](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    dl.AddRoundRectFilled({r.x + 6, r.y - 6, r.width, r.height}, 12, {0, 0, 0, 0.3f});
    dl.AddRoundRectFilled(r, 12, {p.color.r, p.color.g * 0.5f, 0.2f, 0.8f});
    dl.AddCircleFilled(r.Center(), r.height * 0.3f, {1, 1, 1, 0.6f});
  });
}

struct Fixture : testing::Test {
  std::unique_ptr<SdlRenderer> r;
  void SetUp() override {
    SdlRenderer::Options o;
    o.headless = true;
    o.width = 640;
    o.height = 360;
    r = SdlRenderer::Create(o);
    ASSERT_TRUE(r);
  }
  // The list drawn as a frame, read back.
  std::vector<uint8_t> Shown(const DrawList& dl) {
    r->BeginFrame();
    r->Submit(dl);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(r->ReadPixels(px, w, h));
    return px;
  }
  // One frame: the picture over a striped ground, read back.
  std::vector<uint8_t> Frame(PictureCache* cache, const SpriteRef& s, Rect rect, Color tint, DrawList& dl) {
    dl.Clear();
    dl.SetPixelScale(r->PixelScale());
    for (int k = 0; k < 8; ++k) dl.AddRectFilled({k * 240.f, 0, 120, 1080}, {0.1f * k, 0.3f, 0.9f, 1});
    SpritePaint p;
    p.rect = rect;
    p.color = tint;
    if (cache) {
      cache->Draw(s, p, dl);
      cache->EndFrame();
    } else {
      s->paint(dl, p);
    }
    return Shown(dl);
  }
};

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int most = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) most = std::max(most, std::abs(int(a[k]) - int(b[k])));
  return most;
}

// A bouncing picture is baked once at rest and then shown scaled with its rect; a rect far
// from the baked size (another layout) is painted and baked again.
TEST_F(Fixture, AStretchingPictureIsBakedOnceAndScaledWithItsRect) {
  int painted = 0;
  SpriteRef bouncer = MakeStretchingSprite("Bouncer", [&painted](DrawList& dl, const SpritePaint& p) {
    ++painted;
    dl.AddRoundRectFilled(p.rect, 12, {0.9f, 0.3f, 0.2f, 1});
    dl.AddRoundRect(p.rect, 12, {0.1f, 0.1f, 0.2f, 1}, 4);
  });
  PictureCache cache(*r);
  DrawList dl, direct;
  const Rect rest{400, 300, 200, 300};
  Frame(&cache, bouncer, {400, 300, 220, 270}, Color::White(), dl);  // first sight, mid-squash
  Frame(&cache, bouncer, rest, Color::White(), dl);                  // another size: painted
  const auto baked = Frame(&cache, bouncer, rest, Color::White(), dl);  // at rest: baked
  EXPECT_EQ(dl.vertices().size(), 8u * 4 + 4);
  EXPECT_LE(LargestDifference(baked, Frame(nullptr, bouncer, rest, Color::White(), direct)), 6);
  const int paintsAtBake = painted;

  // Squashed 9 % wide and short, off the pixel grid: the same quad, over the new rect.
  const Rect squashed{391.3f, 300.2f, 218, 273};
  Frame(&cache, bouncer, squashed, Color::White(), dl);
  EXPECT_EQ(painted, paintsAtBake);
  ASSERT_EQ(dl.vertices().size(), 8u * 4 + 4);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (size_t k = dl.vertices().size() - 4; k < dl.vertices().size(); ++k) {
    x0 = std::min(x0, dl.vertices()[k].pos.x), x1 = std::max(x1, dl.vertices()[k].pos.x);
    y0 = std::min(y0, dl.vertices()[k].pos.y), y1 = std::max(y1, dl.vertices()[k].pos.y);
  }
  const float px = 1 / r->PixelScale();  // the baked picture reaches a fringe past its rect
  EXPECT_NEAR(x0, squashed.x, 2 * px);
  EXPECT_NEAR(x1, squashed.x + squashed.width, 2 * px);
  EXPECT_NEAR(y0, squashed.y, 2 * px);
  EXPECT_NEAR(y1, squashed.y + squashed.height, 2 * px);

  // Twice the size is not a bounce: painted again.
  Frame(&cache, bouncer, {400, 300, 400, 600}, Color::White(), dl);
  EXPECT_GT(painted, paintsAtBake);
  EXPECT_GT(dl.vertices().size(), 8u * 4 + 4);
}

TEST_F(Fixture, APictureAtRestBecomesOneQuadThatLooksTheSame) {
  PictureCache cache(*r);
  SpriteRef badge = Badge();
  DrawList direct, cached;
  for (Rect rect : {Rect{300, 200, 400, 240}, Rect{301.37f, 640.6f, 333.3f, 150.2f}}) {
    SCOPED_TRACE(rect.x);
    const auto want = Frame(nullptr, badge, rect, {1, 0.8f, 0, 1}, direct);
    Frame(&cache, badge, rect, {1, 0.8f, 0, 1}, cached);  // first sight: painted
    EXPECT_GT(cached.vertices().size(), direct.vertices().size() - 8);
    const auto got = Frame(&cache, badge, rect, {1, 0.8f, 0, 1}, cached);  // at rest: baked
    EXPECT_EQ(cached.vertices().size(), 8u * 4 + 4);  // the stripes and one quad
    EXPECT_LE(LargestDifference(want, got), 6);  // 8-bit rounding of the alpha round trip
  }
  EXPECT_EQ(cache.textureCount(), 2u);
}

TEST_F(Fixture, WholePixelMovesReuseAPictureAndOtherTintsGetTheirOwn) {
  PictureCache cache(*r);
  SpriteRef badge = Badge();
  DrawList dl;
  Frame(&cache, badge, {300, 200, 400, 240}, {1, 1, 1, 1}, dl);
  Frame(&cache, badge, {300, 200, 400, 240}, {1, 1, 1, 1}, dl);
  ASSERT_EQ(cache.textureCount(), 1u);
  DrawList direct;
  // Three canvas units are one output pixel here.
  const auto want = Frame(nullptr, badge, {900, 500, 400, 240}, {1, 1, 1, 1}, direct);
  const auto got = Frame(&cache, badge, {900, 500, 400, 240}, {1, 1, 1, 1}, dl);
  EXPECT_EQ(cache.textureCount(), 1u);
  EXPECT_LE(LargestDifference(want, got), 6);  // 8-bit rounding of the alpha round trip

  Frame(&cache, badge, {300, 200, 400, 240}, {1, 0, 0, 1}, dl);
  Frame(&cache, badge, {300, 200, 400, 240}, {1, 0, 0, 1}, dl);
  EXPECT_EQ(cache.textureCount(), 2u);
}

TEST_F(Fixture, MovingPicturesArePaintedAndUnusedOnesAreFreed) {
  PictureCache cache(*r);
  SpriteRef badge = Badge();
  DrawList dl;
  for (int k = 0; k < 10; ++k) Frame(&cache, badge, {300 + k * 1.7f, 200, 400, 240}, {1, 1, 1, 1}, dl);
  EXPECT_EQ(cache.textureCount(), 0u);  // never the same way twice in a row

  Frame(&cache, badge, {300, 200, 400, 240}, {1, 1, 1, 1}, dl);
  Frame(&cache, badge, {300, 200, 400, 240}, {1, 1, 1, 1}, dl);
  ASSERT_EQ(cache.textureCount(), 1u);
  for (int k = 0; k <= PictureCache::kKeepFrames; ++k) cache.EndFrame();
  EXPECT_EQ(cache.textureCount(), 0u);
}

// A GPU's way, on the software renderer: the picture comes back as a texture whose first row
// is its bottom one, and no pixels reach the cache.
class GpuBaking final : public RenderBackend {
 public:
  explicit GpuBaking(SdlRenderer& r) : r_(r) {}
  TextureId CreateTexture(int w, int h, const uint8_t* rgba, bool smooth) override {
    return r_.CreateTexture(w, h, rgba, smooth);
  }
  void DestroyTexture(TextureId id) override { r_.DestroyTexture(id); }
  bool UploadFont(FontAtlas& font) override { return r_.UploadFont(font); }
  CanvasFit Fit() const override { return r_.Fit(); }
  void BeginFrame(Color c) override { r_.BeginFrame(c); }
  void Submit(const DrawList& list) override { r_.Submit(list); }
  bool SaveScreenshot(const std::string& path) const override { return r_.SaveScreenshot(path); }
  bool DrawToPixels(const DrawList&, Vec2, float, int, int, std::vector<uint8_t>&) override {
    ++readBacks;
    return false;
  }
  TextureId DrawToTexture(const DrawList& list, Vec2 origin, float scale, int w, int h) override {
    ++bakes;
    std::vector<uint8_t> px, flipped(static_cast<size_t>(w) * h * 4);
    if (!r_.DrawToPixels(list, origin, scale, w, h, px)) return kNoTexture;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 4; ++x) {
        uint8_t& c = flipped[static_cast<size_t>(h - 1 - y) * w * 4 + x];
        c = px[static_cast<size_t>(y) * w * 4 + x];
        const unsigned a = px[static_cast<size_t>(y) * w * 4 + (x | 3)];
        if (x % 4 != 3 && a != 0) c = static_cast<uint8_t>(std::min(255u, (c * 255u + a / 2) / a));  // straight, as SDL blends
      }
    return r_.CreateTexture(w, h, flipped.data(), false);
  }
  bool BakesOnGpu() const override { return true; }
  int bakes = 0, readBacks = 0;

 private:
  SdlRenderer& r_;
};

TEST_F(Fixture, APictureBakedOnTheGpuIsOneQuadTheRightWayUp) {
  GpuBaking gpu(*r);
  PictureCache cache(gpu);
  SpriteRef badge = Badge();
  DrawList direct, cached;
  const Rect rect{301.37f, 640.6f, 333.3f, 150.2f};
  const auto want = Frame(nullptr, badge, rect, {1, 0.8f, 0, 1}, direct);
  Frame(&cache, badge, rect, {1, 0.8f, 0, 1}, cached);
  const auto got = Frame(&cache, badge, rect, {1, 0.8f, 0, 1}, cached);
  EXPECT_EQ(cached.vertices().size(), 8u * 4 + 4);
  EXPECT_EQ(gpu.bakes, 1);
  EXPECT_EQ(gpu.readBacks, 0);
  EXPECT_LE(LargestDifference(want, got), 6);  // upside down it would differ by far more
}

}  // namespace

// ---- a panel and what lies on it, baked as one picture while nothing on it changes

#include "engine/core/World.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

struct Tray : Fixture {
  World world;
  std::vector<Image*> icons;
  Image* panel = nullptr;

  Image& Add(GameObject& parent, const char* name, Rect r, SpriteRef sprite) {
    GameObject& g = parent.CreateChild(name);
    auto& rt = g.AddComponent<RectTransform>();
    rt.sizeDelta = {r.width, r.height};
    rt.setPosition({r.x + r.width / 2, r.y + r.height / 2, 0});
    auto& image = g.AddComponent<Image>();
    image.sprite = std::move(sprite);
    return image;
  }
  void SetUp() override {
    Fixture::SetUp();
    Canvas& canvas = Canvas::Create(world, "Canvas");
    panel = &Add(canvas.gameObject(), "Panel", {200, 100, 1500, 300}, Badge());
    for (int k = 0; k < 5; ++k)
      icons.push_back(&Add(panel->gameObject(), "Icon", {300.f + k * 250, 150, 200, 200}, Badge()));
  }
  std::vector<uint8_t> Draw(UiRenderer& ui, DrawList& dl) {
    dl.SetPixelScale(r->PixelScale());
    ui.Build(world, dl);
    return Shown(dl);
  }
};

TEST_F(Tray, APanelAtRestWithItsIconsIsOneQuadAndLooksTheSame) {
  UiRenderer painter, baker;
  PictureCache cache(*r);
  baker.SetPictureCache(&cache);
  DrawList painted, baked;
  const auto want = Draw(painter, painted);
  Draw(baker, baked);
  const auto got = Draw(baker, baked);
  EXPECT_EQ(baked.vertices().size(), 4u);
  EXPECT_EQ(baker.drawnCount(), 6u);
  EXPECT_LE(LargestDifference(want, got), 8);

  icons[2]->color = {1, 0.5f, 0.5f, 1};  // something on it changed: painted again until it rests
  const auto changed = Draw(baker, baked);
  EXPECT_GT(baked.vertices().size(), 4u);
  EXPECT_LE(LargestDifference(Draw(painter, painted), changed), 8);
  Draw(baker, baked);
  EXPECT_EQ(baked.vertices().size(), 4u);

  // An icon lifted off the panel (a drag) is drawn apart from it, over it.
  icons[4]->rectTransform()->setPosition({1000, 700, 0});
  Draw(baker, baked);
  Draw(baker, baked);
  EXPECT_GT(baked.vertices().size(), 4u);
}

// A ring that fills as the loop runs: where pictures are baked on the GPU it is its baked
// picture cut to the fill (a few triangles, not its stroke cut each frame; the GPU draws the
// texels as they were baked); where they are not, the stroke is cut as before, unchanged.
TEST_F(Tray, ARadialFillCutsTheBakedPictureOnlyWhereItIsBakedOnTheGpu) {
  GpuBaking gpu(*r);
  UiRenderer painter;
  DrawList painted;
  panel->gameObject().SetActive(false);
  Canvas& canvas = Canvas::Create(world, "RingCanvas");
  SpriteRef sprite = MakeStillSprite("Ring", [](DrawList& dl, const SpritePaint& p) {
    dl.AddCircle(p.rect.Center(), p.rect.width * 0.45f, {1, 0.9f, 0.3f, 1}, 14);
  });
  Image& ring = Add(canvas.gameObject(), "Ring", {700, 400, 240, 240}, sprite);
  ring.type = Image::Type::Filled;
  ring.fillMethod = Image::FillMethod::Radial360;
  // The area of the textured triangles.
  auto texturedArea = [](const DrawList& dl) {
    float area = 0;
    for (const DrawCmd& c : dl.commands()) {
      if (c.texture == kNoTexture) continue;
      for (uint32_t k = c.indexOffset; k + 2 < c.indexOffset + c.indexCount; k += 3) {
        const Vec2 a = dl.vertices()[dl.indices()[k]].pos, b = dl.vertices()[dl.indices()[k + 1]].pos,
                   d = dl.vertices()[dl.indices()[k + 2]].pos;
        area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
      }
    }
    return area;
  };
  for (bool onGpu : {true, false}) {
    SCOPED_TRACE(onGpu ? "baked on the GPU" : "software");
    PictureCache cache(onGpu ? static_cast<RenderBackend&>(gpu) : *r);
    UiRenderer baker;
    baker.SetPictureCache(&cache);
    DrawList baked;
    ring.setFillAmount(1);
    Draw(baker, baked);
    Draw(baker, baked);
    const float whole = texturedArea(baked);  // the baked picture, uncut
    EXPECT_GT(whole, 0);  // at rest and whole, both bake it
    for (float fill : {0.25f, 0.5f, 0.75f}) {  // quarter turns of a square: exact shares
      ring.setFillAmount(fill);
      const auto want = Draw(painter, painted);
      Draw(baker, baked);
      const auto got = Draw(baker, baked);
      if (onGpu) {
        EXPECT_LT(baked.vertices().size(), 64u) << fill;  // the cut stroke: hundreds
        EXPECT_NEAR(texturedArea(baked) / whole, fill, 0.03f) << fill;
      } else {
        EXPECT_EQ(baked.vertices().size(), painted.vertices().size()) << fill;
        EXPECT_EQ(LargestDifference(want, got), 0) << fill;
      }
    }
  }
}

}  // namespace
