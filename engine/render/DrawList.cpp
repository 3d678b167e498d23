/*
 * Turns shapes, images and text into one vertex array and one index array, split into commands
 * that each hold one texture and one clip rectangle. Curved and stroked shapes are first laid out
 * as points in path_, then FillConvex or StrokePath triangulates them; rectangles, images and
 * glyphs write quads directly. They all get their space from PrimReserve, which chooses the
 * command and records where the part starts. ClipRadialSince works afterwards: it takes back what
 * was added since a mark and adds it again, cut to a sector. The path, normal, line and clip
 * buffers are members reused from call to call.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/FontAtlas.h"

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Adding 0.5 rounds to the nearest byte instead of cutting down: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

// Rectangles that do not meet give a width or height of zero, which Culled takes as nothing to
// draw.
Rect Intersect(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// A vector too short to have a direction gives exactly {0, 0}; FillConvex and StrokePath test for
// that to spot repeated points.
Vec2 Normalized(Vec2 v) {
  float len2 = v.x * v.x + v.y * v.y;
  if (len2 <= 1e-12f) return {0, 0};
  float inv = 1.0f / std::sqrt(len2);
  return {v.x * inv, v.y * inv};
}

// Miter of two unit normals, shortened at very sharp corners so spikes stay bounded.
Vec2 Miter(Vec2 a, Vec2 b) {
  // Dividing the mean normal by its squared length makes it reach both offset edges. For (1, 0)
  // and (0, 1) the mean is (0.5, 0.5), its squared length 0.5, and the result (1, 1).
  Vec2 m = (a + b) * 0.5f;
  float len2 = m.x * m.x + m.y * m.y;
  if (len2 <= 1e-6f) return a;  // a hairpin turn: keep one side's normal
  // The limit of 4 takes effect once the mean is shorter than 0.5, so the result is never longer
  // than 2.
  float inv = std::min(1.0f / len2, 4.0f);
  return m * inv;
}

ColorU8 WithAlpha(ColorU8 c, uint8_t a) {
  c.a = a;
  return c;
}

ColorU8 LerpColor(ColorU8 a, ColorU8 b, float t) {
  auto mix = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

DrawVert LerpVert(const DrawVert& a, const DrawVert& b, float t) {
  return {Lerp(a.pos, b.pos, t), Lerp(a.uv, b.uv, t), LerpColor(a.col, b.col, t)};
}

// Quads go top-left, top-right, bottom-right, bottom-left with the diagonal 0-2: the form
// SDL's software renderer recognises as a rectangle and draws texel-exact (other corner
// orders come out wrong there).
void WriteQuad(DrawVert* v, uint32_t* i, uint32_t base, Rect r, ColorU8 c) {
  // Y grows upwards in these coordinates, so r.y + r.height is the top edge.
  v[0] = {{r.x, r.y + r.height}, {0, 0}, c};
  v[1] = {{r.x + r.width, r.y + r.height}, {0, 0}, c};
  v[2] = {{r.x + r.width, r.y}, {0, 0}, c};
  v[3] = {{r.x, r.y}, {0, 0}, c};
  const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) i[k] = base + q[k];
}

}  // namespace

ColorU8 ToColorU8(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

DrawList::DrawList() { Clear(); }

void DrawList::Clear() {
  vtx_.clear();
  idx_.clear();
  cmds_.clear();
  parts_.clear();
  clipStack_.clear();
  // The whole canvas stays at the bottom of the clip stack. Neither pop method removes it, so
  // reading clipStack_.back() needs no check.
  clipStack_.push_back({0, 0, canvas_.x, canvas_.y});
}

void DrawList::SetPixelScale(float pixelsPerUnit) {
  // The scale is used as a divisor when fringes and glyph positions are computed, so it is kept
  // above zero; a NaN also ends up as 1e-4.
  pixelScale_ = pixelsPerUnit > 1e-4f ? pixelsPerUnit : 1e-4f;
}

void DrawList::PushClipRect(Rect r, bool intersectWithCurrent) {
  if (r.width < 0) r.width = 0;
  if (r.height < 0) r.height = 0;
  // Without the intersection the new rectangle may reach outside the current one, until it is
  // popped.
  clipStack_.push_back(intersectWithCurrent ? Intersect(r, currentClip()) : r);
}

void DrawList::PopClipRect() {
  if (clipStack_.size() > 1) clipStack_.pop_back();
}

void DrawList::PopClipRectsTo(size_t depth) {
  if (depth < 1) depth = 1;
  if (clipStack_.size() > depth) clipStack_.resize(depth);
}

bool DrawList::Culled() const {
  const Rect& c = clipStack_.back();
  return c.width <= 0 || c.height <= 0;
}

// Makes the last command fit the texture and the current clip. Neighbours with the same state
// share one command, so it grows instead of starting another.
void DrawList::EnsureCommand(TextureId texture) {
  const Rect& clip = clipStack_.back();
  if (!cmds_.empty()) {
    DrawCmd& last = cmds_.back();
    if (last.texture == texture && SameRect(last.clip, clip)) return;
    // A command without indices can be given new state in place: its offset still equals the end
    // of the index list.
    if (last.indexCount == 0) {
      last.texture = texture;
      last.clip = clip;
      return;
    }
  }
  cmds_.push_back({texture, clip, static_cast<uint32_t>(idx_.size()), 0});
}

// Grows both arrays and hands out pointers to the new space. They hold only until the next
// reservation, because resizing may move the arrays. The caller must fill every slot and add the
// returned base to its indices, which count from the start of the whole vertex list.
uint32_t DrawList::PrimReserve(TextureId texture, uint32_t vertexCount, uint32_t indexCount,
                               DrawVert*& vtx, uint32_t*& idx) {
  EnsureCommand(texture);
  const auto base = static_cast<uint32_t>(vtx_.size());
  const size_t ibase = idx_.size();
  // This start is what lets a list be compared part by part, even when many parts share one
  // command.
  if (indexCount > 0) parts_.push_back(static_cast<uint32_t>(ibase));
  vtx_.resize(base + vertexCount);
  idx_.resize(ibase + indexCount);
  cmds_.back().indexCount += indexCount;
  vtx = vtx_.data() + base;
  idx = idx_.data() + ibase;
  return base;
}

int DrawList::CircleSegments(float radius) const {
  float px = std::fabs(radius) * pixelScale_;
  constexpr float kMaxError = 0.3f;  // pixels between the true arc and a chord
  int n = 8;
  if (px > kMaxError) {
    // A chord spanning twice the angle a lies radius * (1 - cos a) inside the arc, so a is solved
    // from the allowed error and pi / a chords go round. A radius of 50 pixels gives a of about
    // 0.11 and 29 segments, rounded up to 32 below.
    float a = std::acos(1.0f - std::min(kMaxError / px, 1.0f));
    n = static_cast<int>(std::ceil(kPi / a));
  }
  n = std::clamp(n, 8, 256);
  return (n + 3) / 4 * 4;  // whole quarters, so rounded corners and circles agree
}

// ---- shapes

void DrawList::AddRectFilled(Rect r, Color c) {
  if (Culled() || r.width <= 0 || r.height <= 0) return;
  DrawVert* v;
  uint32_t* i;
  uint32_t base = PrimReserve(kNoTexture, 4, 6, v, i);
  WriteQuad(v, i, base, r, ToColorU8(c));
}

void DrawList::AddRect(Rect r, Color c, float thickness) {
  if (Culled() || r.width <= 0 || r.height <= 0 || thickness <= 0) return;
  float t = thickness;
  // Once two opposite sides would meet, no hole is left and the outline becomes a filled
  // rectangle.
  if (t * 2 >= r.width || t * 2 >= r.height) {
    AddRectFilled(r, c);
    return;
  }
  const ColorU8 col = ToColorU8(c);
  DrawVert* v;
  uint32_t* i;
  uint32_t base = PrimReserve(kNoTexture, 16, 24, v, i);
  // The left and right sides stop short of the top and bottom ones, so a translucent colour is not
  // laid twice on the corners. For a height of 50 and a thickness of 2 they are 46 high.
  const Rect sides[4] = {
      {r.x, r.y, r.width, t},
      {r.x, r.y + r.height - t, r.width, t},
      {r.x, r.y + t, t, r.height - 2 * t},
      {r.x + r.width - t, r.y + t, t, r.height - 2 * t},
  };
  for (int s = 0; s < 4; ++s) WriteQuad(v + 4 * s, i + 6 * s, base + 4 * s, sides[s], col);
}

void DrawList::AddRectFilledGradient(Rect r, Color bottom, Color top) {
  if (Culled() || r.width <= 0 || r.height <= 0) return;
  DrawVert* v;
  uint32_t* i;
  uint32_t base = PrimReserve(kNoTexture, 4, 6, v, i);
  WriteQuad(v, i, base, r, ToColorU8(top));
  // WriteQuad puts the two bottom corners last, so only vertices 2 and 3 need the other colour.
  v[2].col = v[3].col = ToColorU8(bottom);
}

void DrawList::PathRoundRect(Rect r, float radius) {
  path_.clear();
  // Half the shorter side is the largest radius that fits; beyond it the corner arcs would cross.
  radius = std::min({radius, r.width * 0.5f, r.height * 0.5f});
  if (radius <= 0) {
    path_.push_back({r.x, r.y});
    path_.push_back({r.x + r.width, r.y});
    path_.push_back({r.x + r.width, r.y + r.height});
    path_.push_back({r.x, r.y + r.height});
    return;
  }
  const int steps = std::max(2, CircleSegments(radius) / 4);
  const Vec2 centers[4] = {
      {r.x + r.width - radius, r.y + radius},
      {r.x + r.width - radius, r.y + r.height - radius},
      {r.x + radius, r.y + r.height - radius},
      {r.x + radius, r.y + radius},
  };
  // The corners go from bottom right counter-clockwise, each arc beginning at the angle where the
  // one before it ended, so the points form one outline.
  const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};
  for (int q = 0; q < 4; ++q) {
    for (int k = 0; k <= steps; ++k) {
      float a = starts[q] + (kPi / 2) * static_cast<float>(k) / static_cast<float>(steps);
      Vec2 p{centers[q].x + std::cos(a) * radius, centers[q].y + std::sin(a) * radius};
      // Arcs of a pill shape meet end to end: drop the repeated point.
      if (!path_.empty() && std::fabs(path_.back().x - p.x) < 1e-4f && std::fabs(path_.back().y - p.y) < 1e-4f)
        continue;
      path_.push_back(p);
    }
  }
  // The consumers close the outline themselves, so a last point equal to the first would only add
  // an edge of no length.
  if (path_.size() > 1 && std::fabs(path_.back().x - path_[0].x) < 1e-4f &&
      std::fabs(path_.back().y - path_[0].y) < 1e-4f)
    path_.pop_back();
}

void DrawList::AddRoundRectFilled(Rect r, float radius, Color c) {
  if (Culled() || r.width <= 0 || r.height <= 0) return;
  if (radius <= 0) {
    AddRectFilled(r, c);
    return;
  }
  PathRoundRect(r, radius);
  FillConvex(path_, ToColorU8(c));
}

void DrawList::AddRoundRect(Rect r, float radius, Color c, float thickness) {
  if (Culled() || r.width <= 0 || r.height <= 0 || thickness <= 0) return;
  if (radius <= 0) {
    AddRect(r, c, thickness);
    return;
  }
  const float h = thickness * 0.5f;
  Rect inner{r.x + h, r.y + h, r.width - thickness, r.height - thickness};
  if (inner.width <= 0 || inner.height <= 0) {
    AddRoundRectFilled(r, radius, c);
    return;
  }
  // The path runs along the middle of the band, so the stroke stays inside r. With radius 10 and
  // thickness 4 the path has radius 8 and the outer edge comes back to 10.
  PathRoundRect(inner, radius - h);
  StrokePath(path_, ToColorU8(c), thickness, true);
}

// The end point is not repeated: k stops one short of the full turn, and whoever uses the path
// joins the last point to the first.
void DrawList::PathEllipse(Vec2 center, Vec2 radii, int segments) {
  path_.clear();
  for (int k = 0; k < segments; ++k) {
    float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(segments);
    path_.push_back({center.x + std::cos(a) * radii.x, center.y + std::sin(a) * radii.y});
  }
}

void DrawList::AddCircleFilled(Vec2 center, float radius, Color c, int segments) {
  AddEllipseFilled(center, {radius, radius}, c, segments);
}

void DrawList::AddCircle(Vec2 center, float radius, Color c, float thickness, int segments) {
  AddEllipse(center, {radius, radius}, c, thickness, segments);
}

void DrawList::AddEllipseFilled(Vec2 center, Vec2 radii, Color c, int segments) {
  if (Culled() || radii.x <= 0 || radii.y <= 0) return;
  // Fewer than 3 segments cannot enclose an area, so such a value asks for an automatic count,
  // taken from the larger radius.
  PathEllipse(center, radii, segments >= 3 ? segments : CircleSegments(std::max(radii.x, radii.y)));
  FillConvex(path_, ToColorU8(c));
}

void DrawList::AddEllipse(Vec2 center, Vec2 radii, Color c, float thickness, int segments) {
  if (Culled() || radii.x <= 0 || radii.y <= 0 || thickness <= 0) return;
  const float h = thickness * 0.5f;
  // Half the thickness reaches the centre on one axis, so there is no hole and the ring is drawn
  // filled.
  if (radii.x <= h || radii.y <= h) {
    AddEllipseFilled(center, radii, c, segments);
    return;
  }
  PathEllipse(center, {radii.x - h, radii.y - h},
              segments >= 3 ? segments : CircleSegments(std::max(radii.x, radii.y)));
  StrokePath(path_, ToColorU8(c), thickness, true);
}

void DrawList::AddPieFilled(Vec2 center, Vec2 radii, float startAngle, float fraction, bool clockwise,
                            Color c, int segments) {
  // Written as a negated comparison so that a NaN fraction is turned away too.
  if (Culled() || radii.x <= 0 || radii.y <= 0 || !(fraction > 0)) return;
  if (fraction >= 1) {
    AddEllipseFilled(center, radii, c, segments);
    return;
  }
  const int full = segments >= 3 ? segments : CircleSegments(std::max(radii.x, radii.y));
  // The sector gets its share of the full circle's segments, rounded up: 32 segments at a fraction
  // of 0.3 give 10 steps.
  const int steps = std::max(1, static_cast<int>(std::ceil(static_cast<float>(full) * fraction)));
  const float sweep = 2 * kPi * fraction * (clockwise ? -1.0f : 1.0f);
  path_.clear();
  // The centre has to come first, because FillConvex builds its triangles as a fan from the first
  // point.
  path_.push_back(center);
  for (int k = 0; k <= steps; ++k) {
    float a = startAngle + sweep * static_cast<float>(k) / static_cast<float>(steps);
    path_.push_back({center.x + std::cos(a) * radii.x, center.y + std::sin(a) * radii.y});
  }
  // A fan from the centre covers any sector, convex or not.
  FillConvex(path_, ToColorU8(c));
}

void DrawList::AddConvexPolyFilled(std::span<const Vec2> points, Color c) {
  if (Culled()) return;
  FillConvex(points, ToColorU8(c));
}

void DrawList::AddTriangleFilled(Vec2 a, Vec2 b, Vec2 c, Color col) {
  const Vec2 pts[3] = {a, b, c};
  AddConvexPolyFilled(pts, col);
}

void DrawList::AddLine(Vec2 a, Vec2 b, Color c, float thickness) {
  if (Culled() || thickness <= 0) return;
  const Vec2 pts[2] = {a, b};
  StrokePath(pts, ToColorU8(c), thickness, false);
}

void DrawList::AddPolyline(std::span<const Vec2> points, Color c, float thickness, bool closed) {
  if (Culled() || thickness <= 0) return;
  StrokePath(points, ToColorU8(c), thickness, closed);
}

// A fan from the first point, with a one-pixel fringe fading to transparent outside the
// outline when anti-aliasing is on.
void DrawList::FillConvex(std::span<const Vec2> pts, ColorU8 col) {
  const auto n = static_cast<uint32_t>(pts.size());
  if (n < 3) return;
  DrawVert* v;
  uint32_t* i;
  if (!antiAliased_) {
    uint32_t base = PrimReserve(kNoTexture, n, (n - 2) * 3, v, i);
    for (uint32_t k = 0; k < n; ++k) v[k] = {pts[k], {0, 0}, col};
    for (uint32_t k = 2; k < n; ++k) {
      *i++ = base;
      *i++ = base + k - 1;
      *i++ = base + k;
    }
    return;
  }
  // Twice the signed area tells the winding, so points given in either direction get normals that
  // point outwards.
  float area2 = 0;
  for (uint32_t k = 0; k < n; ++k) area2 += Cross(pts[k], pts[(k + 1) % n]);
  const float outward = area2 >= 0 ? 1.0f : -1.0f;  // counter-clockwise: outside is on the right

  normals_.resize(n);
  Vec2 prevNormal{0, 0};
  for (uint32_t k = 0; k < n; ++k) {
    Vec2 d = Normalized(pts[(k + 1) % n] - pts[k]);
    Vec2 nrm{d.y * outward, -d.x * outward};
    if (nrm.x == 0 && nrm.y == 0) nrm = prevNormal;  // repeated point
    normals_[k] = nrm;
    prevNormal = nrm;
  }
  // Half a pixel in canvas units: the fringe lies half inside and half outside the true outline,
  // so the shape keeps its apparent size.
  const float half = 0.5f / pixelScale_;
  // Only alpha differs from col, so the colour itself does not shift across the fringe.
  const ColorU8 clear = WithAlpha(col, 0);
  // Each point has an inner and an outer vertex, and each edge adds a quad of fringe. Four points
  // take 8 vertices and 6 + 24 = 30 indices.
  uint32_t base = PrimReserve(kNoTexture, 2 * n, (n - 2) * 3 + 6 * n, v, i);
  for (uint32_t k = 0; k < n; ++k) {
    // normals_[k] belongs to the edge leaving point k, so the corner at k joins it with the normal
    // of the edge before.
    Vec2 m = Miter(normals_[(k + n - 1) % n], normals_[k]);
    v[2 * k] = {pts[k] - m * half, {0, 0}, col};        // inner
    v[2 * k + 1] = {pts[k] + m * half, {0, 0}, clear};  // outer
  }
  for (uint32_t k = 2; k < n; ++k) {
    *i++ = base;
    *i++ = base + 2 * (k - 1);
    *i++ = base + 2 * k;
  }
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t a = base + 2 * k, b = base + 2 * ((k + 1) % n);
    *i++ = a;
    *i++ = b;
    *i++ = b + 1;
    *i++ = a;
    *i++ = b + 1;
    *i++ = a + 1;
  }
}

// A band of `thickness` centred on the path, miter joins, butt ends.
void DrawList::StrokePath(std::span<const Vec2> pts, ColorU8 col, float thickness, bool closed) {
  const auto n = static_cast<uint32_t>(pts.size());
  if (n < 2) return;
  // Closing a path of two points would draw the same segment a second time on its way back.
  if (n == 2) closed = false;
  const uint32_t segs = closed ? n : n - 1;

  normals_.resize(n);
  Vec2 prevNormal{0, 0};
  for (uint32_t k = 0; k < segs; ++k) {
    Vec2 d = Normalized(pts[(k + 1) % n] - pts[k]);
    Vec2 nrm{-d.y, d.x};
    if (nrm.x == 0 && nrm.y == 0) nrm = prevNormal;
    normals_[k] = nrm;
    prevNormal = nrm;
  }
  // An open path has no edge leaving its last point, so that point takes the normal of the last
  // segment.
  if (!closed) normals_[n - 1] = normals_[n - 2];
  auto pointNormal = [&](uint32_t k) {
    if (!closed && (k == 0 || k == n - 1)) return normals_[k];
    return Miter(normals_[(k + n - 1) % n], normals_[k]);
  };

  DrawVert* v;
  uint32_t* i;
  if (!antiAliased_) {
    const float h = thickness * 0.5f;
    uint32_t base = PrimReserve(kNoTexture, 2 * n, 6 * segs, v, i);
    for (uint32_t k = 0; k < n; ++k) {
      Vec2 m = pointNormal(k) * h;
      v[2 * k] = {pts[k] + m, {0, 0}, col};
      v[2 * k + 1] = {pts[k] - m, {0, 0}, col};
    }
    for (uint32_t k = 0; k < segs; ++k) {
      uint32_t a = base + 2 * k, b = base + 2 * ((k + 1) % n);
      *i++ = a;
      *i++ = b;
      *i++ = b + 1;
      *i++ = a;
      *i++ = b + 1;
      *i++ = a + 1;
    }
    return;
  }
  const float aa = 1.0f / pixelScale_;
  // The solid core is half a pixel narrower on each side and the fringe one pixel wide, so the
  // fade is halfway at the true edge. At scale 1 and thickness 4 the core reaches 1.5 and the
  // fringe ends at 2.5.
  const float core = std::max(0.0f, thickness * 0.5f - aa * 0.5f);
  const float outer = core + aa;
  // A line thinner than a pixel cannot get narrower on screen, so it gets fainter: half a pixel at
  // alpha 200 is drawn with alpha 100.
  if (thickness < aa) col.a = static_cast<uint8_t>(static_cast<float>(col.a) * thickness / aa + 0.5f);
  const ColorU8 clear = WithAlpha(col, 0);
  // Four vertices lie across the path at each point, making three bands per segment: fade, core,
  // fade. Three quads need 18 indices.
  uint32_t base = PrimReserve(kNoTexture, 4 * n, 18 * segs, v, i);
  for (uint32_t k = 0; k < n; ++k) {
    Vec2 m = pointNormal(k);
    v[4 * k + 0] = {pts[k] + m * outer, {0, 0}, clear};
    v[4 * k + 1] = {pts[k] + m * core, {0, 0}, col};
    v[4 * k + 2] = {pts[k] - m * core, {0, 0}, col};
    v[4 * k + 3] = {pts[k] - m * outer, {0, 0}, clear};
  }
  for (uint32_t k = 0; k < segs; ++k) {
    uint32_t a = base + 4 * k, b = base + 4 * ((k + 1) % n);
    for (uint32_t s = 0; s < 3; ++s) {
      *i++ = a + s;
      *i++ = b + s;
      *i++ = b + s + 1;
      *i++ = a + s;
      *i++ = b + s + 1;
      *i++ = a + s + 1;
    }
  }
}

// ---- images

void DrawList::AddImage(TextureId texture, Rect r, Vec2 uvMin, Vec2 uvMax, Color tint) {
  if (Culled() || r.width <= 0 || r.height <= 0) return;
  const Vec2 pos[4] = {{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
  // uvMin goes to the top left corner of the rectangle, so v runs downwards while y runs upwards.
  const Vec2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  AddImageQuad(texture, pos, uv, tint);
}

// The corners are taken as given, with no check for size or winding, so rotated and mirrored quads
// pass through.
void DrawList::AddImageQuad(TextureId texture, const Vec2 (&pos)[4], const Vec2 (&uv)[4], Color tint) {
  if (Culled()) return;
  const ColorU8 col = ToColorU8(tint);
  DrawVert* v;
  uint32_t* i;
  uint32_t base = PrimReserve(texture, 4, 6, v, i);
  for (int k = 0; k < 4; ++k) v[k] = {pos[k], uv[k], col};
  const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) i[k] = base + q[k];
}

// ---- text

void DrawList::AddText(Rect box, std::string_view utf8, const TextStyle& style) {
  if (font_) AddText(*font_, box, utf8, style);
}

void DrawList::AddText(const FontAtlas& font, Rect box, std::string_view text, const TextStyle& st) {
  if (Culled() || !font.loaded() || text.empty() || !(st.size > 0)) return;

  // Split into lines: hard breaks at '\n', soft ones at the box width when wrapping.
  lines_.clear();
  // The small allowance keeps text from wrapping because of rounding when its box was sized to its
  // own width.
  const float maxWidth = box.width + 1e-3f;
  size_t lineStart = 0;
  // Each pass handles the text up to one hard break. Two breaks in a row give an empty line, and a
  // break at the very end adds one last empty line.
  while (true) {
    size_t hardEnd = text.find('\n', lineStart);
    if (hardEnd == std::string_view::npos) hardEnd = text.size();
    size_t contentEnd = hardEnd;
    if (contentEnd > lineStart && text[contentEnd - 1] == '\r') --contentEnd;
    size_t s = lineStart;
    while (true) {
      if (!st.wrap) {
        lines_.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(contentEnd), 0});
        break;
      }
      float pen = 0;
      size_t i = s, breakAt = std::string_view::npos, resume = 0, end = contentEnd, nextStart = contentEnd;
      bool overflow = false;
      while (i < contentEnd) {
        size_t at = i;
        uint32_t cp = NextCodepoint(text.substr(0, contentEnd), i);
        size_t peek = i;
        // Decoded through a copy of the position, because the advance needs the following
        // character while i must stay on it.
        uint32_t next = i < contentEnd ? NextCodepoint(text.substr(0, contentEnd), peek) : 0;
        if (cp == ' ') {
          breakAt = at;
          resume = i;
        }
        float adv = font.Advance(cp, next, st.size, st.style);
        // The test on at keeps at least one character on every line, so a box narrower than a
        // glyph still makes progress. A space never causes a break itself.
        if (cp != ' ' && pen + adv > maxWidth && at > s) {
          // The last space is preferred, and a word with none before it is split. If the e of "ab
          // cd ef" does not fit, the line ends at byte 5 and the next begins at 6.
          if (breakAt != std::string_view::npos && breakAt > s) {
            end = breakAt;
            nextStart = resume;
          } else {
            end = at;
            nextStart = at;
          }
          overflow = true;
          break;
        }
        pen += adv;
      }
      if (!overflow) {
        lines_.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(contentEnd), 0});
        break;
      }
      // Spaces where a line was broken belong to neither line.
      while (end > s && text[end - 1] == ' ') --end;
      lines_.push_back({static_cast<uint32_t>(s), static_cast<uint32_t>(end), 0});
      s = nextStart;
      while (s < contentEnd && text[s] == ' ') ++s;
      // Only spaces were left after the break, so no further line is added for them.
      if (s >= contentEnd) break;
    }
    if (hardEnd >= text.size()) break;
    lineStart = hardEnd + 1;
  }
  // Widths are measured after the trimming, so dropped spaces do not shift centred or
  // right-aligned lines.
  for (auto& l : lines_) l.width = font.MeasureWidth(text.substr(l.begin, l.end - l.begin), st.size, st.style);

  const float ascent = font.Ascent(st.size, st.style);
  const float descent = font.Descent(st.size, st.style);
  const float lineHeight = font.LineHeight(st.size, st.style) * st.lineSpacing;
  // The block runs from the ascent of the first line to the descent of the last. With ascent 12,
  // descent -3 and a line height of 18, two lines take 18 + 15 = 33.
  const float block = static_cast<float>(lines_.size() - 1) * lineHeight + (ascent - descent);
  // The alignment value counts row by row in threes: 5 gives vertical 1 and horizontal 2, which is
  // middle right.
  const int a = static_cast<int>(st.align);
  const int vertical = a / 3, horizontal = a % 3;
  float top = box.y + box.height;
  if (vertical == 1) top = box.y + box.height * 0.5f + block * 0.5f;
  if (vertical == 2) top = box.y + block;
  for (size_t k = 0; k < lines_.size(); ++k) {
    const TextLine& l = lines_[k];
    float x = box.x;
    if (horizontal == 1) x = box.x + (box.width - l.width) * 0.5f;
    if (horizontal == 2) x = box.x + box.width - l.width;
    float baseline = top - ascent - static_cast<float>(k) * lineHeight;
    AddTextLine(font, {x, baseline}, text.substr(l.begin, l.end - l.begin), st.size, st.color, st.style);
  }
}

// Whole pixels keep glyphs drawn at their baked size texel-exact.
void DrawList::EmitGlyph(const FontAtlas& font, uint32_t codepoint, int sizeIndex, Vec2 pen, Vec2 scale,
                         ColorU8 col, FontStyle style) {
  const FontAtlas::Glyph* g = font.Find(codepoint, sizeIndex, style);
  if (!g || !g->visible) return;
  // Only the left edge is rounded to a pixel, and the right edge follows from the width, so the
  // glyph is not stretched. At 2 pixels per unit, 10.3 becomes 10.5. The callers have already
  // rounded the baseline.
  const float x0 = std::round((pen.x + g->x0 * scale.x) * pixelScale_) / pixelScale_;
  const float x1 = x0 + (g->x1 - g->x0) * scale.x;
  const float y0 = pen.y + g->y0 * scale.y, y1 = pen.y + g->y1 * scale.y;
  DrawVert* v;
  uint32_t* idx;
  uint32_t base = PrimReserve(font.textureId(), 4, 6, v, idx);
  v[0] = {{x0, y1}, {g->u0, g->v0}, col};
  v[1] = {{x1, y1}, {g->u1, g->v0}, col};
  v[2] = {{x1, y0}, {g->u1, g->v1}, col};
  v[3] = {{x0, y0}, {g->u0, g->v1}, col};
  const uint32_t q[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) idx[k] = base + q[k];
}

void DrawList::AddGlyph(const FontAtlas& font, uint32_t codepoint, Vec2 pen, Vec2 size, Color c, FontStyle style) {
  if (Culled() || !font.loaded() || font.textureId() == kNoTexture || !(size.x > 0) || !(size.y > 0)) return;
  const ColorU8 col = ToColorU8(c);
  if (col.a == 0) return;
  // The baked size is chosen by height in output pixels; the width is then scaled on its own, so a
  // glyph may be stretched.
  const int si = font.PickSize(size.y * pixelScale_);
  const float baked = font.bakedSize(si);
  const float baseline = std::round(pen.y * pixelScale_) / pixelScale_;
  EmitGlyph(font, codepoint, si, {pen.x, baseline}, {size.x / baked, size.y / baked}, col, style);
}

// Returns the advance of the whole line, also when clipping or a transparent colour means nothing
// is drawn.
float DrawList::AddTextLine(const FontAtlas& font, Vec2 origin, std::string_view text, float size, Color c,
                            FontStyle style) {
  if (!font.loaded() || !(size > 0)) return 0;
  const int si = font.PickSize(size * pixelScale_);
  const float scale = size / font.bakedSize(si);
  const ColorU8 col = ToColorU8(c);
  const bool draw = !Culled() && col.a > 0 && font.textureId() != kNoTexture;
  const float baseline = std::round(origin.y * pixelScale_) / pixelScale_;
  float pen = origin.x;
  size_t i = 0;
  bool have = !text.empty();
  uint32_t cp = have ? NextCodepoint(text, i) : 0;
  while (have) {
    const bool haveNext = i < text.size();
    const uint32_t next = haveNext ? NextCodepoint(text, i) : 0;
    // Each glyph is rounded from the exact pen position, so rounding errors do not add up along
    // the line.
    if (draw) EmitGlyph(font, cp, si, {pen, baseline}, {scale, scale}, col, style);
    pen += font.Advance(cp, next, size, style);
    cp = next;
    have = haveNext;
  }
  return pen - origin.x;
}

// ---- masks

DrawList::Mark DrawList::GetMark() const {
  // A mark is just the present list sizes, so it has to be used before the list is cleared and
  // filled again.
  return {static_cast<uint32_t>(vtx_.size()), static_cast<uint32_t>(idx_.size()),
          static_cast<uint32_t>(cmds_.size())};
}

void DrawList::ClipRadialSince(const Mark& mark, Rect r, float fraction, FillOrigin origin, bool clockwise) {
  // A mark beyond the end of the list belongs to contents that are gone, so nothing is touched.
  if (mark.vertex > vtx_.size() || mark.index > idx_.size()) return;
  if (fraction >= 1) return;
  if (fraction != fraction) fraction = 0;  // NaN draws nothing

  // Take what was drawn since the mark out of the list, keeping its command runs.
  clipSrcV_.assign(vtx_.begin() + mark.vertex, vtx_.end());
  clipSrcI_.assign(idx_.begin() + mark.index, idx_.end());
  clipCmds_.clear();
  for (const DrawCmd& c : cmds_) {
    uint32_t end = c.indexOffset + c.indexCount;
    if (end <= mark.index) continue;
    // A command that began before the mark gives up only its later part: with offset 0, 18 indices
    // and a mark at 12, the span holds 6 indices and the command is cut back to 12 below.
    uint32_t start = std::max(c.indexOffset, mark.index);
    clipCmds_.push_back({c.texture, c.clip, start - mark.index, end - start});
  }
  vtx_.resize(mark.vertex);
  idx_.resize(mark.index);
  while (!parts_.empty() && parts_.back() >= mark.index) parts_.pop_back();
  while (!cmds_.empty() && cmds_.back().indexOffset >= mark.index) cmds_.pop_back();
  if (!cmds_.empty()) {
    DrawCmd& last = cmds_.back();
    last.indexCount = std::min(last.indexCount, mark.index - last.indexOffset);
  }
  // At a fraction of zero the removal above is already the whole result.
  if (fraction <= 0 || clipSrcI_.empty()) return;

  const Vec2 center = r.Center();
  // The disc must hold every removed vertex, so that only the angle cuts and never the rim; the
  // factor below adds a little slack.
  float radius = 1;
  for (const DrawVert& v : clipSrcV_) radius = std::max(radius, (v.pos - center).Length());
  radius *= 1.01f;
  float start = -kPi / 2;
  if (origin == FillOrigin::Right) start = 0;
  if (origin == FillOrigin::Top) start = kPi / 2;
  if (origin == FillOrigin::Left) start = kPi;
  const float sweep = 2 * kPi * fraction * (clockwise ? -1.0f : 1.0f);
  // Pieces of at most a quarter turn: each is a triangle around its part of the disc.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-4f)));
  const float step = sweep / static_cast<float>(pieces);
  // The far side of each triangle has to clear the disc between its corners, so they are pushed
  // out: for a quarter turn, by about 1.41 times the radius.
  const float reach = radius / std::cos(std::fabs(step) * 0.5f);

  for (const CmdSpan& span : clipCmds_) {
    // The old clip is on the stack just long enough for EnsureCommand to read it, so the pieces
    // return under the clip they were drawn with.
    clipStack_.push_back(span.clip);
    EnsureCommand(span.texture);
    clipStack_.pop_back();
    parts_.push_back(static_cast<uint32_t>(idx_.size()));
    std::span<const uint32_t> tris(clipSrcI_.data() + span.first, span.count);
    for (int p = 0; p < pieces; ++p) {
      float a0 = start + step * static_cast<float>(p), a1 = a0 + step;
      region_.clear();
      region_.push_back(center);
      region_.push_back({center.x + std::cos(a0) * reach, center.y + std::sin(a0) * reach});
      region_.push_back({center.x + std::cos(a1) * reach, center.y + std::sin(a1) * reach});
      // The copied indices still count from the start of the old list, so mark.vertex is passed
      // along to be subtracted. A triangle crossing several pieces is added once for each.
      ClipTrianglesConvex(clipSrcV_, tris, region_, mark.vertex);
    }
  }
  while (!cmds_.empty() && cmds_.back().indexCount == 0) cmds_.pop_back();
}

// Sutherland-Hodgman of each triangle against a convex region; keeps uv and colour.
void DrawList::ClipTrianglesConvex(std::span<const DrawVert> src, std::span<const uint32_t> tris,
                                   std::span<const Vec2> region, uint32_t baseVertex) {
  const size_t m = region.size();
  float area2 = 0;
  for (size_t k = 0; k < m; ++k) area2 += Cross(region[k], region[(k + 1) % m]);
  // A clockwise sector lists its corners the other way round; the sign keeps inside positive in
  // both cases.
  const float orient = area2 >= 0 ? 1.0f : -1.0f;
  auto side = [&](size_t e, Vec2 p) {
    Vec2 a = region[e], b = region[(e + 1) % m];
    return orient * Cross(b - a, p - a);
  };

  // Each edge of a convex region adds at most one corner, so a triangle cut by the three-sided
  // regions used here has 6 at most.
  constexpr int kMax = 16;
  DrawVert bufA[kMax], bufB[kMax];
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    // Subtracting from a smaller index would wrap round to a huge number, so such triangles are
    // skipped first.
    if (tris[t] < baseVertex || tris[t + 1] < baseVertex || tris[t + 2] < baseVertex) continue;
    uint32_t i0 = tris[t] - baseVertex, i1 = tris[t + 1] - baseVertex, i2 = tris[t + 2] - baseVertex;
    if (i0 >= src.size() || i1 >= src.size() || i2 >= src.size()) continue;
    DrawVert* in = bufA;
    DrawVert* out = bufB;
    int count = 3;
    in[0] = src[i0];
    in[1] = src[i1];
    in[2] = src[i2];
    for (size_t e = 0; e < m && count > 0; ++e) {
      int outCount = 0;
      for (int k = 0; k < count; ++k) {
        const DrawVert& a = in[k];
        const DrawVert& b = in[(k + 1) % count];
        float da = side(e, a.pos), db = side(e, b.pos);
        if (da >= 0) out[outCount++] = a;
        // The signs differ here, so da - db cannot be zero. With da = 3 and db = -1 the new vertex
        // lies 0.75 of the way from a to b.
        if ((da >= 0) != (db >= 0) && outCount < kMax) out[outCount++] = LerpVert(a, b, da / (da - db));
      }
      // The result of one edge is the input of the next, and after the last edge it is in `in`.
      std::swap(in, out);
      count = outCount;
    }
    if (count < 3) continue;
    const auto base = static_cast<uint32_t>(vtx_.size());
    vtx_.insert(vtx_.end(), in, in + count);
    for (int k = 2; k < count; ++k) {
      idx_.push_back(base);
      idx_.push_back(base + k - 1);
      idx_.push_back(base + k);
    }
    // The indices count towards the last command, so the caller must have called EnsureCommand
    // before. A piece with 4 corners adds 6.
    cmds_.back().indexCount += static_cast<uint32_t>(3 * (count - 2));
  }
}

}  // namespace engine
