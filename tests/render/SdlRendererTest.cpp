/*
 * Draws small scenes through SdlRenderer and checks the pixels that come back against worked-out
 * colours. The headless tests go through one path: build a DrawList in canvas units, begin a
 * frame, submit the list, read the frame back, then look up single pixels. Canvas y runs up while
 * frame rows run down, so the lookups flip y and the letterbox bars shift it. The last two tests
 * need a display and skip themselves without one; the final one compares a partly redrawn frame
 * byte for byte with a whole one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "PrivateDisplay.h"
#include "engine/render/Damage.h"
#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/SdlRenderer.h"
#include "engine/ui/Canvas.h"

#include <SDL.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include "stb_image.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

// One RGBA value, compared channel by channel with no tolerance; blended colours are checked with
// EXPECT_NEAR on single channels instead.
struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
// Lets gtest print a Pixel when a check fails. The int casts matter: a uint8_t streamed as it is
// would come out as a character.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlack{0, 0, 0, 255};
// 0.2 * 255 = 51, so an untouched spot of a frame made by Render compares equal exactly.
constexpr Pixel kGrey{51, 51, 51, 255};  // the background used below: 0.2

// A frame read back: four bytes a pixel, rows packed without padding, the top row first.
struct Frame {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  Pixel at(int x, int y) const {
    // No range check: x must be below w and y below h. In a frame 640 wide, (10, 2) starts at byte
    // (2 * 640 + 10) * 4 = 5160.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// A headless renderer of the given size; runs the draw and reads the frame back.
struct Headless {
  // Render uses this pointer unchecked, so each test asserts it first.
  std::unique_ptr<SdlRenderer> r;
  explicit Headless(int w = 1920, int h = 1080) {
    SdlRenderer::Options o;
    o.headless = true;
    o.width = w;
    o.height = h;
    r = SdlRenderer::Create(o);
  }
  Frame Render(const DrawList& dl, Color background = {0.2f, 0.2f, 0.2f, 1}) {
    r->BeginFrame(background);
    r->Submit(dl);
    Frame f;
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(r->ReadPixels(f.rgba, f.w, f.h));
    return f;
  }
};

// Output pixel under a canvas point, for a 1920 x 1080 output.
Pixel AtCanvas(const Frame& f, float x, float y) {
  // The flip from y up to rows down: canvas y 150 is row 930. A y of 0 would give row 1080, one
  // past the last, so points must lie above the bottom edge.
  return f.at(static_cast<int>(x), static_cast<int>(kCanvasHeight - y));
}

}  // namespace

TEST(SdlRendererTest, HeadlessDrawsPrimitivesAtTheirCanvasPlaces) {
  Headless h;
  ASSERT_TRUE(h.r);
  EXPECT_TRUE(h.r->headless());
  EXPECT_EQ(h.r->OutputSize(), Vec2(1920, 1080));
  EXPECT_FLOAT_EQ(h.r->PixelScale(), 1);

  DrawList dl;
  dl.AddRectFilled({100, 100, 200, 100}, {1, 0, 0, 1});            // low on the canvas
  dl.AddCircleFilled({1500, 800}, 100, {0, 0, 1, 1});              // high on the right
  dl.AddRectFilledGradient({600, 600, 100, 200}, Color::Black(), Color::White());
  dl.AddRectFilled({800, 100, 100, 100}, {0, 1, 0, 0.5f});         // half-transparent over grey
  // The clip keeps x from 1000 to 1050 of a square that reaches 1200, so 1025 is checked for
  // yellow and 1100 for background. It has to be popped before the line below, which lies wholly
  // outside it and would vanish.
  dl.PushClipRect({1000, 100, 50, 200});
  dl.AddRectFilled({1000, 100, 200, 200}, {1, 1, 0, 1});           // only its left 50 show
  dl.PopClipRect();
  dl.AddLine({100, 500}, {500, 500}, Color::White(), 6);
  Frame f = h.Render(dl);
  ASSERT_EQ(f.w, 1920);
  ASSERT_EQ(f.h, 1080);

  EXPECT_EQ(AtCanvas(f, 200, 150), kRed);
  EXPECT_EQ(AtCanvas(f, 101, 101), kRed);
  EXPECT_EQ(AtCanvas(f, 298, 198), kRed);
  EXPECT_EQ(AtCanvas(f, 305, 150), kGrey);
  EXPECT_EQ(AtCanvas(f, 200, 205), kGrey);
  // Canvas y 930 is row 150, where the red rect would land if y were not flipped.
  EXPECT_EQ(AtCanvas(f, 200, 930), kGrey);  // not mirrored: y is up on the canvas

  EXPECT_EQ(AtCanvas(f, 1500, 800), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(AtCanvas(f, 1500, 890), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(AtCanvas(f, 1500, 905), kGrey);
  // 80 left of and 80 below the centre is about 113 away, past the radius of 100.
  EXPECT_EQ(AtCanvas(f, 1420, 720), kGrey);  // outside the circle, inside its box

  // The gradient runs from black at the bottom to white at the top over 200 units. 10 units up is
  // 5 %, about 13 of 255; 190 units up is 95 %, about 242.
  Pixel low = AtCanvas(f, 650, 610), high = AtCanvas(f, 650, 790);
  EXPECT_LT(low.r, 20);
  EXPECT_GT(high.r, 235);

  // Half of grey 51 is about 25 in every channel, and half of full green adds 127.5, which makes
  // green 153.
  Pixel blend = AtCanvas(f, 850, 150);
  EXPECT_NEAR(blend.r, 25, 3);
  EXPECT_NEAR(blend.g, 153, 3);
  EXPECT_NEAR(blend.b, 25, 3);

  EXPECT_EQ(AtCanvas(f, 1025, 200), (Pixel{255, 255, 0, 255}));
  EXPECT_EQ(AtCanvas(f, 1100, 200), kGrey);

  // The line is 6 wide around y = 500, so it covers 497 to 503 and 506 is clear of it.
  EXPECT_EQ(AtCanvas(f, 300, 500), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(AtCanvas(f, 300, 506), kGrey);
}

TEST(SdlRendererTest, TexturesMapTheirTopRowToTheTopAndTextShows) {
  Headless h;
  ASSERT_TRUE(h.r);
  // 2 x 2: red, green on the top row; blue, white below.
  const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // With smoothing off each texel fills a flat 100 x 100 block of the 200-unit image, so the
  // points checked in the middle of the blocks give exact colours.
  TextureId tex = h.r->CreateTexture(2, 2, px, false);
  ASSERT_NE(tex, kNoTexture);

  FontAtlas font;
  FontAtlas::Options o;
  o.pixelSizes = {40};
  // The glyphs must be loaded before the atlas is uploaded; the upload is what gives the font the
  // texture id that AddText draws with.
  ASSERT_TRUE(font.Load(o));
  ASSERT_TRUE(h.r->UploadFont(font));
  EXPECT_NE(font.textureId(), kNoTexture);
  EXPECT_NE(font.textureId(), tex);

  DrawList dl;
  dl.AddImage(tex, {100, 100, 200, 200});
  dl.AddImage(tex, {400, 100, 200, 200}, {0, 0}, {1, 1}, {1, 1, 1, 0.5f});
  const Rect box{800, 500, 600, 100};
  dl.AddText(font, box, "Glimbo mix", {.size = 40, .color = {1, 1, 0, 1}, .align = TextAlign::MiddleCenter});
  Frame f = h.Render(dl);

  EXPECT_EQ(AtCanvas(f, 150, 250), kRed);
  EXPECT_EQ(AtCanvas(f, 250, 250), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(AtCanvas(f, 150, 150), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(AtCanvas(f, 250, 150), (Pixel{255, 255, 255, 255}));
  Pixel half = AtCanvas(f, 450, 250);  // tinted half transparent over grey
  // The red texel at half strength over grey: 127.5 + 25.5 = 153 in red, and only the 25.5 of the
  // ground in green.
  EXPECT_NEAR(half.r, 153, 3);
  EXPECT_NEAR(half.g, 25, 3);

  int yellow = 0, other = 0;
  // The box spans canvas y 500 to 600, which is rows 480 to 579. Every pixel there that is not
  // background counts either as solid yellow or as an edge blended with the grey.
  for (int y = static_cast<int>(kCanvasHeight - box.y - box.height); y < static_cast<int>(kCanvasHeight - box.y); ++y)
    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
      Pixel p = f.at(x, y);
      if (p == kGrey) continue;
      if (p.r > 200 && p.g > 200 && p.b < 60) ++yellow;
      else ++other;
    }
  EXPECT_GT(yellow, 400);        // solid glyph cores
  EXPECT_GT(other, 50);          // and their smooth edges
  EXPECT_LT(yellow + other, 600 * 100 / 3);
  // Nothing spills far outside the text's box.
  for (int x = 700; x < 1500; x += 7) EXPECT_EQ(AtCanvas(f, static_cast<float>(x), 640), kGrey);
}

TEST(SdlRendererTest, LetterboxesTheCanvasWithBlackBars) {
  // The canvas keeps its 1920 : 1080 shape and is centred. At 800 x 800 the scale is 800 / 1920,
  // the picture is 450 high and (800 - 450) / 2 = 175 is left on each side. At 1000 x 400 the
  // height decides: the picture is 711.1 wide and the bars are 144.4, hence the half pixel of
  // tolerance.
  struct Case {
    int w, h;
    int barX, barY;  // bar thickness in pixels
  } cases[] = {{800, 800, 0, 175}, {1000, 400, 144, 0}, {960, 540, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Headless h(c.w, c.h);
    ASSERT_TRUE(h.r);
    const Canvas::Fit fit = h.r->Fit();
    EXPECT_NEAR(fit.offset.x, c.barX, 0.5f);
    EXPECT_NEAR(fit.offset.y, c.barY, 0.5f);
    DrawList dl;
    // Reaching past the canvas on all sides, the rect would paint over the bars if drawing were
    // not kept inside the canvas.
    dl.AddRectFilled({-100, -100, 3000, 3000}, {1, 0, 0, 1});  // bigger than the canvas
    Frame f = h.Render(dl);
    ASSERT_EQ(f.w, c.w);
    ASSERT_EQ(f.h, c.h);
    EXPECT_EQ(f.at(c.w / 2, c.h / 2), kRed);
    // One pixel in from the bar, since an edge at 144.4 falls within pixel 144 and its colour is
    // not a fair check.
    EXPECT_EQ(f.at(c.barX + 1, c.barY + 1), kRed);
    EXPECT_EQ(f.at(c.w - c.barX - 2, c.h - c.barY - 2), kRed);
    if (c.barY > 0) {
      for (int x = 0; x < c.w; x += 50) {
        EXPECT_EQ(f.at(x, 0), kBlack);
        EXPECT_EQ(f.at(x, c.barY - 1), kBlack);
        EXPECT_EQ(f.at(x, c.h - c.barY), kBlack);
        EXPECT_EQ(f.at(x, c.h - 1), kBlack);
      }
    }
    if (c.barX > 0) {
      for (int y = 0; y < c.h; y += 50) {
        EXPECT_EQ(f.at(c.barX - 1, y), kBlack);
        EXPECT_EQ(f.at(c.w - c.barX, y), kBlack);
      }
    }
  }
}

TEST(SdlRendererTest, MapsWindowPointsToCanvasUnitsBothWays) {
  Headless h(800, 800);  // 0.4167 pixels per unit, bars of 175 above and below
  ASSERT_TRUE(h.r);
  const float s = 800.0f / 1920.0f;
  // Window y runs down from the top, canvas y up from the bottom. For window (100, 600): x is 100
  // / s = 240, and y is 600 - 175 = 425 pixels below the canvas top, 1080 - 1020 = 60. Points over
  // a bar are not clamped: 165 pixels above the canvas top gives y = 1476.
  struct Case {
    Vec2 window, canvas;
  } cases[] = {
      {{0, 175}, {0, 1080}},           // canvas top-left
      {{800, 625}, {1920, 0}},         // canvas bottom-right
      {{400, 400}, {960, 540}},        // centre
      {{100, 600}, {100 / s, 1080 - 425 / s}},
      {{400, 10}, {960, 1080 + 165 / s}},  // over the top bar: above the canvas
  };
  for (const auto& c : cases) {
    Vec2 got = h.r->WindowToCanvas(c.window);
    EXPECT_NEAR(got.x, c.canvas.x, 0.01f);
    EXPECT_NEAR(got.y, c.canvas.y, 0.01f);
    Vec2 back = h.r->CanvasToWindow(got);
    EXPECT_NEAR(back.x, c.window.x, 0.01f);
    EXPECT_NEAR(back.y, c.window.y, 0.01f);
  }
}

TEST(SdlRendererTest, ScreenshotIsAPngThatLoadsBackWithTheSamePixels) {
  Headless h(640, 480);
  ASSERT_TRUE(h.r);
  DrawList dl;
  dl.AddRectFilled({0, 0, 960, 540}, {1, 0, 0, 1});  // canvas bottom-left quarter
  h.r->BeginFrame({0, 0, 1, 1});
  h.r->Submit(dl);
  Frame f;
  ASSERT_TRUE(h.r->ReadPixels(f.rgba, f.w, f.h));
  const testsupport::TempFolder folder;
  const std::string path = (folder / "shot.png").string();
  ASSERT_TRUE(h.r->SaveScreenshot(path));
  int w = 0, hh = 0, n = 0;
  // Asking for 4 channels makes stb_image hand out RGBA whatever the file holds, so its bytes line
  // up with those of ReadPixels.
  unsigned char* data = stbi_load(path.c_str(), &w, &hh, &n, 4);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 640);
  EXPECT_EQ(hh, 480);
  EXPECT_TRUE(std::equal(f.rgba.begin(), f.rgba.end(), data));
  // 640 x 480: the canvas is 640 x 360 with bars of 60; red fills its bottom-left quarter.
  auto px = [&](int x, int y) {
    const unsigned char* p = data + (static_cast<size_t>(y) * w + x) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(10, 300), kRed);
  EXPECT_EQ(px(600, 300), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(px(10, 100), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(px(10, 30), kBlack);
  // The px lambda reads from this buffer, so it is released only after the last lookup.
  stbi_image_free(data);

  // Captures from here on, so the count covers just the failed save: it returns false and logs one
  // line.
  LogCapture log;
  EXPECT_FALSE(h.r->SaveScreenshot("/nonexistent/dir/shot.png"));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SdlRendererTest, StaleAndMissingTexturesDrawNothing) {
  Headless h(192, 108);
  ASSERT_TRUE(h.r);
  const uint8_t white[4] = {255, 255, 255, 255};
  TextureId a = h.r->CreateTexture(1, 1, white);
  TextureId b = h.r->CreateTexture(1, 1, white);
  EXPECT_NE(a, b);
  h.r->DestroyTexture(a);
  const uint8_t red[4] = {255, 0, 0, 255};
  TextureId c = h.r->CreateTexture(1, 1, red);  // takes a's slot, under a new id
  EXPECT_NE(c, a);
  EXPECT_EQ(h.r->CreateTexture(0, 5, white), kNoTexture);
  h.r->DestroyTexture(12345);  // unknown: ignored

  const uint8_t green[4] = {0, 255, 0, 255};
  // Replaces the pixels under the same id: b was made white and must show green below.
  EXPECT_TRUE(h.r->UpdateTexture(b, green));
  DrawList dl;
  dl.AddImage(b, {0, 0, 960, 1080});
  dl.AddImage(999, {960, 0, 960, 1080});  // never created
  // The red texture now sits in that slot, so a lookup that ignored the id's age would paint the
  // right half red instead of leaving it grey.
  dl.AddImage(a, {960, 0, 960, 1080});    // destroyed: not the texture now in its slot
  Frame f = h.Render(dl);
  EXPECT_EQ(f.at(40, 50), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(f.at(150, 50), kGrey);
}

TEST(SdlRendererTest, HeadlessVideoStartsOnADisplaylessDriver) {
  // As on a machine with no display at all.
  const char* display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv may no longer hold once the environment is changed.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  // The empty entry leaves SDL_VIDEODRIVER unset, so the renderer has to arrive at a driver by
  // itself; the check below expects "offscreen" for it.
  for (const char* driver : {"dummy", "offscreen", ""}) {
    SCOPED_TRACE(driver);
    if (*driver) setenv("SDL_VIDEODRIVER", driver, 1);
    {
      // The inner scope destroys the renderer before the variable is cleared and the next driver
      // is tried.
      SdlRenderer::Options o;
      o.headless = true;
      o.headlessVideo = true;
      o.width = 96;
      o.height = 54;
      LogCapture log;
      auto r = SdlRenderer::Create(o);
      ASSERT_TRUE(r);
      EXPECT_TRUE(log.lines().empty());  // video started
      ASSERT_NE(SDL_GetCurrentVideoDriver(), nullptr);
      EXPECT_STREQ(SDL_GetCurrentVideoDriver(), *driver ? driver : "offscreen");
      DrawList dl;
      dl.AddRectFilled({0, 0, 1920, 1080}, {1, 0, 0, 1});
      r->BeginFrame();
      r->Submit(dl);
      Frame f;
      ASSERT_TRUE(r->ReadPixels(f.rgba, f.w, f.h));
      EXPECT_EQ(f.at(48, 27), kRed);
    }
    unsetenv("SDL_VIDEODRIVER");
  }
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// Needs a display (for example under xvfb-run); skipped without one, and under the leak
// checker, which the display drivers' own start-up allocations would fail.
TEST(SdlRendererTest, WindowRendererDrawsAndMapsTheMouse) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "display drivers leak at start-up";
#endif
  SdlRenderer::Options o;
  o.width = 800;
  o.height = 800;
  o.vsync = false;
  auto r = SdlRenderer::Create(o);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->headless());
  ASSERT_NE(r->window(), nullptr);
  DrawList dl;
  dl.AddRectFilled({0, 0, 960, 1080}, {1, 0, 0, 1});
  r->BeginFrame({0, 0, 1, 1});
  r->Submit(dl);
  Frame f;
  ASSERT_TRUE(r->ReadPixels(f.rgba, f.w, f.h));
  r->Present();
  const Vec2 out = r->OutputSize();
  ASSERT_EQ(f.w, static_cast<int>(out.x));
  // Places are taken as fractions of the frame that was read, so they hold even when the output is
  // not the 800 x 800 asked for.
  EXPECT_EQ(f.at(f.w / 4, f.h / 2), kRed);
  EXPECT_EQ(f.at(3 * f.w / 4, f.h / 2), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(f.at(f.w / 2, 2), kBlack);
  // The bars are equal on both sides, so the middle of the window is the middle of the canvas at
  // any window size.
  Vec2 c = r->WindowToCanvas(r->WindowSize() * 0.5f);
  EXPECT_NEAR(c.x, 960, 0.5f);
  EXPECT_NEAR(c.y, 540, 0.5f);
}

// A box redrawn over a large still picture (copied in when it covers the box opaquely,
// drawn otherwise) holds the pixels a whole frame would: in a real window, where the copy
// runs. The picture's every pixel differs from its neighbours, so an offset, a flip or a
// swapped channel shows.
TEST(SdlRendererTest, InAWindowDamageOverALargePictureEqualsAWholeFrame) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "display drivers leak at start-up";
#endif
  PrivateDisplay x;
  if (x.Missing()) GTEST_SKIP() << x.why();
  ASSERT_FALSE(x.name().empty()) << x.why();
  const char* was = std::getenv("DISPLAY");
  const std::string saved = was ? was : "";
  setenv("DISPLAY", x.name().c_str(), 1);
  // Puts DISPLAY back on every way out, including the early return of a failed ASSERT. Being
  // declared before the renderer and after the display, it runs once the window is gone and while
  // the private display still exists.
  struct Restore {
    const char* was;
    std::string saved;
    ~Restore() { was ? setenv("DISPLAY", saved.c_str(), 1) : unsetenv("DISPLAY"); }
  } restore{was, saved};

  SdlRenderer::Options o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  o.resizable = false;
  auto r = SdlRenderer::Create(o);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->KeepsFrame());
  const int w = 1280, h = 720;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + xx) * 4];
      // The casts wrap at 256. Pixel (10, 20) is 10 * 7 + 20 = 90, 20 * 3 = 60 and 10 ^ 20 = 30.
      p[0] = static_cast<uint8_t>(xx * 7 + y);
      p[1] = static_cast<uint8_t>(y * 3);
      p[2] = static_cast<uint8_t>(xx ^ y);
      p[3] = xx >= 1000 && y < 200 ? 128 : 255;  // a see-through corner, top right
    }
  const TextureId picture = r->CreateTexture(w, h, rgba.data(), false);
  ASSERT_NE(picture, kNoTexture);

  // The scale is 1280 / 1920 = 2/3, so the full-canvas picture lands texel on pixel and the boxes
  // on whole pixels: {300, 300, 90, 60} is 60 x 40 at (200, 480). The box at {1560, 900} is at
  // (1040, 80), inside the see-through corner. The scaled case enlarges the picture by 1.1 around
  // the centre, so texels and pixels no longer match.
  struct Case {
    const char* what;
    Rect picture;   // canvas units
    Color tint;
    Rect from, to;  // the small box that moves
    bool copies;
  } cases[] = {
      {"pixel for pixel, opaque under the box", {0, 0, 1920, 1080}, Color::White(), {300, 300, 90, 60},
       {330, 420, 90, 60}, true},
      {"under the see-through corner", {0, 0, 1920, 1080}, Color::White(), {1560, 900, 60, 60},
       {1620, 930, 60, 60}, false},
      {"tinted", {0, 0, 1920, 1080}, {1, 1, 1, 0.5f}, {300, 300, 90, 60}, {330, 420, 90, 60}, false},
      {"scaled", {-96, -54, 2112, 1188}, Color::White(), {300, 300, 90, 60}, {330, 420, 90, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto scene = [&](Rect box) {
      DrawList dl;
      dl.AddImage(picture, c.picture, {0, 0}, {1, 1}, c.tint);
      dl.AddRectFilled(box, {1, 0, 0, 1});
      return dl;
    };
    // A new tracker for each case: with no earlier list to compare with, its first Update reports
    // Full, and only the second can report Partial.
    DamageTracker damage;
    const DrawList first = scene(c.from), second = scene(c.to);
    ASSERT_EQ(damage.Update(first, r->Fit()), DamageTracker::Result::Full);
    r->BeginFrame();
    r->Submit(first);
    r->Present();
    ASSERT_EQ(damage.Update(second, r->Fit()), DamageTracker::Result::Partial);
    // The counter runs on across cases, so only its growth during the redraw tells whether pixels
    // were copied.
    const int64_t copiedBefore = r->copiedPixels();
    // No BeginFrame before this: everything outside the damage has to be what the first scene left
    // behind, and both the old and the new place of the box must be redrawn.
    r->RedrawDamage(second, damage);
    Frame redrawn, whole;
    ASSERT_TRUE(r->ReadPixels(redrawn.rgba, redrawn.w, redrawn.h));
    EXPECT_EQ(r->copiedPixels() > copiedBefore, c.copies);
    r->BeginFrame();
    r->Submit(second);
    ASSERT_TRUE(r->ReadPixels(whole.rgba, whole.w, whole.h));
    r->Present();
    ASSERT_EQ(redrawn.rgba.size(), whole.rgba.size());
    size_t differ = 0, firstAt = 0;
    for (size_t k = 0; k < whole.rgba.size(); ++k)
      if (redrawn.rgba[k] != whole.rgba[k] && differ++ == 0) firstAt = k / 4;
    EXPECT_EQ(differ, 0u) << "first at " << firstAt % w << "," << firstAt / w;
  }
  EXPECT_TRUE(x.StillOurs());
}
