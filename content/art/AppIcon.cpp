/*
 * Renders the application icon without a window or a graphics device. The picture is recorded into
 * a draw list in a 512-unit box, its triangles are then filled on the processor into float pixels,
 * and those are rounded to bytes at the end. Painting order is depth order throughout, since every
 * triangle is blended over what is already there.
 */
#include "content/art/AppIcon.h"

#include <algorithm>
#include <cmath>

#include "content/art/Art.h"
#include "engine/render/DrawList.h"

namespace art {

namespace {

using engine::DrawList;
using engine::Rect;
using engine::Vec2;

// The picture is laid out in a box of this many units and scaled to the pixels asked for.
constexpr float kBox = 512;

void PaintIcon(DrawList& dl) {
  // The margin of 16 leaves room for the shadow, which lies 6 units lower.
  const Rect tile{16, 16, kBox - 32, kBox - 32};
  dl.AddRoundRectFilled({tile.x, tile.y - 6, tile.width, tile.height}, 96, Color{0, 0, 0, 0.35f});
  dl.AddRoundRectFilled(tile, 96, Rgb(120, 90, 255));
  dl.AddRoundRectFilled({tile.x + 14, tile.y + tile.height * 0.45f, tile.width - 28, tile.height * 0.55f - 14},
                        84, Rgb(255, 150, 200, 0.55f));
  // the stage floor
  dl.AddEllipseFilled({kBox / 2, 118}, {170, 34}, Color{0, 0, 0, 0.25f});
  // a performer in full song
  engine::SpritePaint paint;
  paint.rect = {kBox / 2 - 130, 96, 260, 330};
  paint.color = Color::White();
  // The performer's note has an alpha of 1 minus the fraction of the second, here 0.001; a time of
  // 1.0 would wrap round and show it in full.
  paint.time = 0.999;  // its own floating note faded out
  Performer(SoundKind::Melody, 1, false)->paint(dl, paint);
  // two notes beside it, in the colours of two other kinds
  auto note = [&dl](Vec2 at, float s, Color c) {
    // `at` is the centre of the note's head; stem and flag are multiples of `s`, so with s = 22
    // the stem rises 74.8 units.
    dl.AddEllipseFilled(at, {s * 1.25f, s}, c);
    dl.AddLine({at.x + s * 1.05f, at.y}, {at.x + s * 1.05f, at.y + s * 3.4f}, c, s * 0.42f);
    dl.AddLine({at.x + s * 1.05f, at.y + s * 3.4f}, {at.x + s * 2.2f, at.y + s * 2.7f}, c, s * 0.42f);
  };
  note({96, 330}, 22, KindColor(SoundKind::Effect));
  note({392, 368}, 18, KindColor(SoundKind::Beat));
}

struct Px {
  float r = 0, g = 0, b = 0, a = 0;
};

// Straight-alpha "over" of one coloured sample.
void Blend(Px& d, float r, float g, float b, float a) {
  // For example, alpha 0.5 over alpha 0.5 gives 0.75, with the new colour weighing two thirds and
  // the old one a third.
  float out = a + d.a * (1 - a);
  // Two fully transparent samples would divide by zero below.
  if (out <= 0) return;
  float keep = d.a * (1 - a);
  d.r = (r * a + d.r * keep) / out;
  d.g = (g * a + d.g * keep) / out;
  d.b = (b * a + d.b * keep) / out;
  d.a = out;
}

// Twice the signed area of the triangle a, b, (x, y); zero on the line through a and b.
float Edge(Vec2 a, Vec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); }

// Shared edges are owned by one triangle only (top-left rule), so translucent fans do not
// darken their seams.
bool Owns(Vec2 a, Vec2 b, float w) {
  // Neighbours of equal winding walk a shared edge in opposite directions, and for a sample
  // exactly on it the test below holds for just one direction.
  if (w != 0) return w > 0;
  return (a.y == b.y && b.x < a.x) || b.y > a.y;
}

// Plain-colour triangles of the draw list into pixels (y up in the list, rows top first).
void Rasterize(const DrawList& dl, float scale, int size, std::vector<Px>& px) {
  const auto& v = dl.vertices();
  const auto& idx = dl.indices();
  for (const engine::DrawCmd& cmd : dl.commands()) {
    // No texture is sampled here, so textured commands add nothing.
    if (cmd.texture != engine::kNoTexture) continue;
    for (uint32_t i = cmd.indexOffset; i + 2 < cmd.indexOffset + cmd.indexCount; i += 3) {
      const engine::DrawVert* t[3] = {&v[idx[i]], &v[idx[i + 1]], &v[idx[i + 2]]};
      Vec2 p[3];
      for (int k = 0; k < 3; ++k) p[k] = {t[k]->pos.x * scale, size - t[k]->pos.y * scale};
      float area = Edge(p[0], p[1], p[2].x, p[2].y);
      if (area == 0) continue;
      // One winding for all lets the tests below look for positive values; the vertices swap along
      // so that each corner keeps its colour.
      if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(t[1], t[2]);
        area = -area;
      }
      // The bounds are clamped to the image because they index `px` directly.
      int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
      int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
      int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
      int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          float cx = x + 0.5f, cy = y + 0.5f;
          float w0 = Edge(p[1], p[2], cx, cy), w1 = Edge(p[2], p[0], cx, cy), w2 = Edge(p[0], p[1], cx, cy);
          if (!Owns(p[1], p[2], w0) || !Owns(p[2], p[0], w1) || !Owns(p[0], p[1], w2)) continue;
          // Divided by the area, the three values sum to 1 and weigh the corner opposite their
          // edge.
          w0 /= area;
          w1 /= area;
          w2 /= area;
          auto mix = [&](uint8_t engine::ColorU8::*c) {
            return (t[0]->col.*c * w0 + t[1]->col.*c * w1 + t[2]->col.*c * w2) / 255.f;
          };
          Blend(px[static_cast<size_t>(y) * size + x], mix(&engine::ColorU8::r), mix(&engine::ColorU8::g),
                mix(&engine::ColorU8::b), mix(&engine::ColorU8::a));
        }
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> AppIconPixels(int size) {
  if (size < 1 || size > 4096) return {};
  float scale = size / kBox;
  DrawList dl;
  dl.SetPixelScale(scale);
  dl.PushClipRect({0, 0, kBox, kBox}, false);
  PaintIcon(dl);
  std::vector<Px> px(static_cast<size_t>(size) * size);
  Rasterize(dl, scale, size, px);
  std::vector<uint8_t> out(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255)); };
    out[i * 4 + 0] = byte(px[i].r);
    out[i * 4 + 1] = byte(px[i].g);
    out[i * 4 + 2] = byte(px[i].b);
    out[i * 4 + 3] = byte(px[i].a);
  }
  return out;
}

}  // namespace art
