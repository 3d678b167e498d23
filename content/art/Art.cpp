/*
 * Draws the game's pictures from code: each public function returns a sprite holding a painter,
 * which later gets a draw list, a rectangle, a tint and a time. Painters work in shares of the
 * rectangle, with y pointing up, and lay shapes from back to front, so the order of calls is what
 * hides one part behind another. Pictures that read the time or an animator are made as moving
 * sprites, the others as still ones; a painter that starts to read either must change its kind
 * too. Stage backgrounds and menu cards share one table of looks, searched by name.
 */
#include "content/art/Art.h"

#include <array>
#include <cmath>
#include <string>

#include "content/stages/Required.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/render/DrawList.h"

namespace art {

using engine::DrawList;
using engine::Rect;
using engine::SpritePaint;
using engine::Vec2;

namespace {

constexpr float kPi = 3.14159265f;

// Looks on the painted object and its parents. The result is null when a picture is painted
// without an object, so users of it have to cope with null.
const engine::Animator* AnimatorOf(const SpritePaint& p) {
  return p.object ? p.object->GetComponentInParent<engine::Animator>() : nullptr;
}

// Seconds since a trigger was set, or a large number.
double Since(const engine::Animator* a, const char* trigger, double now) {
  // A billion seconds stands for "never": it fails the short time windows the callers test, so
  // they need no case of their own for a missing animator or a trigger not yet set.
  if (!a) return 1e9;
  double t = a->LastTriggerTime(trigger);
  return t < 0 ? 1e9 : now - t;
}

// Shares of the rectangle from its lower left corner. Values outside 0 to 1 are allowed and reach
// beyond it, as the arms do with -0.12 and 1.12.
Vec2 At(const Rect& r, float u, float v) { return {r.x + r.width * u, r.y + r.height * v}; }
// The shorter side, used for radii and symbol sizes so that they fit a rectangle of either shape.
float Min(const Rect& r) { return r.width < r.height ? r.width : r.height; }

struct Face {
  float blink = 0;  // 0 open, 1 closed
  float look = 0;   // -1 left .. 1 right
  bool happy = true;
};

Face FaceState(const SpritePaint& p) {
  Face f;
  const engine::Animator* a = AnimatorOf(p);
  // The more recent of the two blink triggers counts; the eyes are fully shut for 0.18 seconds,
  // with no half-closed stage.
  double b = std::min(Since(a, "Blink_1", p.time), Since(a, "Blink_2", p.time));
  if (b < 0.18) f.blink = 1;
  double look = Since(a, "LookAround", p.time);
  // One whole sine wave in 1.2 seconds: right at 0.3, centre at 0.6, left at 0.9. It ends at zero,
  // so the eyes do not jump when the window closes.
  if (look < 1.2) f.look = static_cast<float>(std::sin(look / 1.2 * 2 * kPi));
  return f;
}

// Sizes are multiples of `size`. The pupil moves at most 0.25 of it sideways and has a radius of
// 0.32, so it stays within the white's half width of 0.62.
void DrawEyes(DrawList& dl, Vec2 centre, float size, const Face& f, Color pupil, Color white) {
  for (int side : {-1, 1}) {
    Vec2 e{centre.x + side * size * 0.9f, centre.y};
    // A shut eye is just a line; white, pupil and glint are skipped.
    if (f.blink > 0.5f) {
      dl.AddLine({e.x - size * 0.55f, e.y}, {e.x + size * 0.55f, e.y}, pupil, size * 0.22f);
      continue;
    }
    dl.AddEllipseFilled(e, {size * 0.62f, size * 0.72f}, white);
    dl.AddCircleFilled({e.x + f.look * size * 0.25f, e.y - size * 0.05f}, size * 0.32f, pupil);
    dl.AddCircleFilled({e.x + f.look * size * 0.25f + size * 0.1f, e.y + size * 0.08f}, size * 0.1f,
                       Color::White());
  }
}

// Nine points follow half a sine wave downwards: the corners lie at the height of `c`, the middle
// 0.3 of the width below it, so a width of 50 sags by 15.
void DrawSmile(DrawList& dl, Vec2 c, float w, Color col, float open) {
  std::array<Vec2, 9> pts;
  for (int i = 0; i < 9; ++i) {
    float t = static_cast<float>(i) / 8.f;
    float x = c.x + (t - 0.5f) * w;
    float y = c.y - std::sin(t * kPi) * w * 0.3f;
    pts[static_cast<size_t>(i)] = {x, y};
  }
  // `open` works as a switch: anything above zero fills the curve up to the straight line between
  // its corners, otherwise only the curve is stroked.
  if (open > 0) {
    dl.AddConvexPolyFilled(pts, col);
  } else {
    dl.AddPolyline(pts, col, w * 0.09f, false);
  }
}

// The shared body of characters and performers: a rounded bean with a head.
struct Body {
  Rect torso;
  Vec2 head;
  float headR;
};
// Character, performer and dark performer take their body from here, so faces, hair and costumes
// placed relative to it fit them all.
Body Layout(const Rect& r) {
  Body b;
  b.torso = {r.x + r.width * 0.18f, r.y + r.height * 0.02f, r.width * 0.64f, r.height * 0.5f};
  // The smaller bound wins, which keeps the head in proportion in narrow and in flat rectangles:
  // 260 x 330 gives 72.6 from the height, not 88.4 from the width.
  b.headR = std::min(r.width * 0.34f, r.height * 0.22f);
  b.head = At(r, 0.5f, 0.7f);
  return b;
}

// The head comes after the torso and overlaps its upper edge, so no neck is needed. The ground
// shadow comes first, under both.
void DrawBody(DrawList& dl, const Body& b, Color skin, Color shirt, Color outline) {
  dl.AddEllipseFilled({b.torso.Center().x, b.torso.y + 2}, {b.torso.width * 0.55f, 10},
                      Color{0, 0, 0, 0.25f});
  dl.AddRoundRectFilled(b.torso, b.torso.width * 0.35f, shirt);
  dl.AddRoundRect(b.torso, b.torso.width * 0.35f, outline, 4);
  dl.AddCircleFilled(b.head, b.headR, skin);
  dl.AddCircle(b.head, b.headR, outline, 4);
}

const Color kOutline = Rgb(40, 30, 60);
// Indexed by the variant's remainder by 7, so a variant must not be negative: the remainder would
// be negative as well and turn into a huge index.
const std::array<Color, 7> kSkins = {Rgb(255, 220, 185), Rgb(230, 180, 140), Rgb(190, 140, 100),
                                     Rgb(255, 205, 170), Rgb(150, 105, 75),  Rgb(245, 200, 160),
                                     Rgb(210, 160, 120)};
const std::array<Color, 7> kShirts = {Rgb(236, 236, 240), Rgb(210, 214, 222), Rgb(226, 222, 214),
                                      Rgb(220, 228, 226), Rgb(232, 224, 234), Rgb(214, 220, 232),
                                      Rgb(228, 228, 216)};

void DrawHair(DrawList& dl, const Body& b, int variant, Color col) {
  Vec2 h = b.head;
  float r = b.headR;
  // Hair repeats after 4 variants and skin after 7, so the same pair comes back only after 28.
  switch (variant % 4) {
    case 0:  // tuft
      dl.AddTriangleFilled({h.x - r * 0.3f, h.y + r * 0.85f}, {h.x + r * 0.1f, h.y + r * 1.45f},
                           {h.x + r * 0.35f, h.y + r * 0.85f}, col);
      break;
    case 1:  // bowl
      dl.AddPieFilled(h, {r * 1.04f, r * 1.04f}, 0.15f, 0.43f, false, col);
      break;
    case 2:  // bun
      dl.AddCircleFilled({h.x, h.y + r * 1.05f}, r * 0.38f, col);
      dl.AddPieFilled(h, {r * 1.02f, r * 1.02f}, 0.3f, 0.35f, false, col);
      break;
    default:  // spikes
      // The tips spread more than the feet, which makes the outer spikes lean outwards: the last
      // one stands at 0.6 of the head's radius and points to 0.72.
      for (int i = -2; i <= 2; ++i)
        dl.AddTriangleFilled({h.x + i * r * 0.3f - r * 0.15f, h.y + r * 0.8f},
                             {h.x + i * r * 0.36f, h.y + r * 1.3f},
                             {h.x + i * r * 0.3f + r * 0.15f, h.y + r * 0.8f}, col);
  }
}

void PaintCharacter(DrawList& dl, const SpritePaint& p, int variant) {
  const Rect& r = p.rect;
  Body b = Layout(r);
  const engine::Animator* a = AnimatorOf(p);
  // Without an animator there is no highlight. The same flag lights the halo and opens the mouth
  // further down.
  bool glow = a && a->GetBool("HighLight");
  if (glow) {
    // The pulse runs between 0.5 and 1, about once in 0.8 seconds. Both halo ellipses are laid
    // down before the body so that they shine from behind it.
    float pulse = 0.75f + 0.25f * static_cast<float>(std::sin(p.time * 8));
    dl.AddEllipseFilled(At(r, 0.5f, 0.45f), {r.width * 0.62f, r.height * 0.6f},
                        Color{1, 0.95f, 0.4f, 0.45f * pulse});
    dl.AddEllipseFilled(At(r, 0.5f, 0.45f), {r.width * 0.5f, r.height * 0.5f},
                        Color{1, 1, 0.7f, 0.35f * pulse});
  }
  Color skin = Tint(kSkins[static_cast<size_t>(variant % 7)], p.color);
  // Multiplying by 3 shuffles the shirts against the skins; as 3 and 7 share no factor, variants 0
  // to 6 still get seven different shirts, in the order 0, 3, 6, 2, 5, 1, 4.
  Color shirt = Tint(kShirts[static_cast<size_t>((variant * 3) % 7)], p.color);
  DrawBody(dl, b, skin, shirt, kOutline);
  DrawHair(dl, b, variant, Tint(Rgb(70, 50, 40), p.color));
  Face f = FaceState(p);
  DrawEyes(dl, {b.head.x, b.head.y + b.headR * 0.12f}, b.headR * 0.32f, f, kOutline, Color::White());
  DrawSmile(dl, {b.head.x, b.head.y - b.headR * 0.38f}, b.headR * 0.7f, kOutline, glow ? 1.f : 0.f);
  // little arms
  dl.AddLine(At(b.torso, 0.05f, 0.7f), At(b.torso, -0.12f, 0.35f), shirt, 14);
  // The hands end lower than the shoulders, so the arms hang; performers start at the same
  // shoulders and raise theirs.
  dl.AddLine(At(b.torso, 0.95f, 0.7f), At(b.torso, 1.12f, 0.35f), shirt, 14);
}

// Goes over the finished face, which the shades rely on to cover the eyes. The colours arrive
// already greyed and tinted, so nothing here looks at the mute state.
void DrawCostume(DrawList& dl, const Body& b, SoundKind kind, Color accent, Color dark) {
  Vec2 h = b.head;
  float r = b.headR;
  switch (kind) {
    case SoundKind::Beat:  // cap and headphones
      dl.AddPieFilled(h, {r * 1.05f, r * 1.05f}, 0.1f, 0.45f, false, accent);
      dl.AddRoundRectFilled({h.x - r * 0.2f, h.y + r * 0.55f, r * 1.5f, r * 0.22f}, r * 0.1f, accent);
      dl.AddRoundRectFilled({h.x - r * 1.22f, h.y - r * 0.3f, r * 0.35f, r * 0.7f}, r * 0.15f, dark);
      dl.AddRoundRectFilled({h.x + r * 0.87f, h.y - r * 0.3f, r * 0.35f, r * 0.7f}, r * 0.15f, dark);
      break;
    case SoundKind::Effect:  // antenna with a spark
      dl.AddLine({h.x, h.y + r}, {h.x + r * 0.3f, h.y + r * 1.6f}, dark, 6);
      for (int i = 0; i < 5; ++i) {
        // Five rays, 72 degrees apart, the first straight up. Each triangle runs from the centre
        // to a long tip and to a short point half a radian further round, which gives the spark
        // its twist.
        float ang = i * 2 * kPi / 5 + kPi / 2;
        dl.AddTriangleFilled(
            {h.x + r * 0.3f, h.y + r * 1.6f},
            {h.x + r * 0.3f + std::cos(ang) * r * 0.4f, h.y + r * 1.6f + std::sin(ang) * r * 0.4f},
            {h.x + r * 0.3f + std::cos(ang + 0.5f) * r * 0.15f,
             h.y + r * 1.6f + std::sin(ang + 0.5f) * r * 0.15f},
            accent);
      }
      break;
    case SoundKind::Melody:  // top hat
      dl.AddRectFilled({h.x - r * 0.9f, h.y + r * 0.75f, r * 1.8f, r * 0.16f}, dark);
      dl.AddRectFilled({h.x - r * 0.55f, h.y + r * 0.9f, r * 1.1f, r * 0.8f}, dark);
      // The band is painted after the hat's tube, since it lies on top of it.
      dl.AddRectFilled({h.x - r * 0.55f, h.y + r * 0.95f, r * 1.1f, r * 0.16f}, accent);
      break;
    case SoundKind::Bass:  // big shades
      dl.AddRoundRectFilled({h.x - r * 0.95f, h.y - r * 0.05f, r * 0.85f, r * 0.45f}, r * 0.15f, dark);
      dl.AddRoundRectFilled({h.x + r * 0.1f, h.y - r * 0.05f, r * 0.85f, r * 0.45f}, r * 0.15f, dark);
      dl.AddLine({h.x - r * 0.1f, h.y + r * 0.25f}, {h.x + r * 0.1f, h.y + r * 0.25f}, dark, 5);
      break;
    case SoundKind::Voice:  // microphone in hand
      dl.AddLine(At(b.torso, 0.9f, 0.5f), {h.x + r * 0.9f, h.y - r * 0.7f}, dark, 8);
      dl.AddCircleFilled({h.x + r * 0.95f, h.y - r * 0.6f}, r * 0.28f, accent);
      break;
  }
}

// A performer's colours, the same for its body and its face.
struct PerformerColors {
  Color accent, skin, shirt, dark;
};
// Called by both halves of a performer with the same arguments; if they chose colours separately,
// the arms could differ from the torso.
PerformerColors ColorsOf(const SpritePaint& p, SoundKind kind, int variant, bool muted) {
  PerformerColors c;
  c.accent = KindColor(kind);
  c.skin = kSkins[static_cast<size_t>(variant % 7)];
  c.shirt = c.accent;
  // Greying comes before the tint, so a tint from the image still shows on a muted performer. The
  // skin is only mixed with its grey and keeps a trace of its own colour.
  if (muted) {
    c.accent = Grey(c.accent);
    c.skin = Mix(Grey(c.skin), c.skin, 0.3f);
    c.shirt = Grey(c.shirt);
  }
  c.accent = Tint(c.accent, p.color);
  c.skin = Tint(c.skin, p.color);
  c.shirt = Tint(c.shirt, p.color);
  c.dark = Tint(Rgb(35, 30, 50), p.color);
  return c;
}

// The body and its badge: what only squashes and stretches with the bounce (baked once).
void PaintPerformerBody(DrawList& dl, const SpritePaint& p, SoundKind kind, int variant, bool muted) {
  // Since this part is baked, it may depend on the rectangle, the tint and the arguments, but not
  // on the time or the animator; such things belong in the other half.
  const PerformerColors c = ColorsOf(p, kind, variant, muted);
  Body b = Layout(p.rect);
  DrawBody(dl, b, c.skin, c.shirt, kOutline);
  // a kind badge on the chest: the icon's shape
  Vec2 badge = At(b.torso, 0.5f, 0.55f);
  dl.AddCircleFilled(badge, b.torso.width * 0.18f, Tint(Color{1, 1, 1, 0.85f}, p.color));
}

// What moves on its own over the body: notes on the beat, the face, the costume and arms.
void PaintPerformerLife(DrawList& dl, const SpritePaint& p, SoundKind kind, int variant, bool muted) {
  const PerformerColors c = ColorsOf(p, kind, variant, muted);
  const Rect& r = p.rect;
  Body b = Layout(r);
  if (!muted) {  // notes floating on the beat
    // The fraction of the current second. The note climbs from 0.75 to 0.95 of the height while
    // its alpha falls from 1 to 0, so its jump back to the start happens while it is invisible.
    float phase = static_cast<float>(std::fmod(p.time, 1.0));
    dl.AddCircleFilled({r.x + r.width * 0.9f, r.y + r.height * (0.75f + phase * 0.2f)}, 9,
                       WithAlpha(c.accent, 1 - phase));
    dl.AddLine({r.x + r.width * 0.9f + 8, r.y + r.height * (0.75f + phase * 0.2f)},
               {r.x + r.width * 0.9f + 8, r.y + r.height * (0.75f + phase * 0.2f) + 28},
               WithAlpha(c.dark, 1 - phase), 3);
  }
  Face f = FaceState(p);
  if (muted) {
    // Overrides whatever the animator says: a muted performer keeps its eyes shut, and a look to
    // the side has no effect.
    f.blink = 1;
    DrawEyes(dl, {b.head.x, b.head.y + b.headR * 0.12f}, b.headR * 0.32f, f, kOutline, Color::White());
    // mouth zipped
    dl.AddLine({b.head.x - b.headR * 0.35f, b.head.y - b.headR * 0.4f},
               {b.head.x + b.headR * 0.35f, b.head.y - b.headR * 0.4f}, kOutline, 5);
    // Five short stitches across the closed mouth, from -0.28 to 0.28 of the head's radius, inside
    // the line's 0.35.
    for (int i = -2; i <= 2; ++i)
      dl.AddLine({b.head.x + i * b.headR * 0.14f, b.head.y - b.headR * 0.48f},
                 {b.head.x + i * b.headR * 0.14f, b.head.y - b.headR * 0.32f}, kOutline, 3);
  } else {
    DrawEyes(dl, {b.head.x, b.head.y + b.headR * 0.12f}, b.headR * 0.32f, f, kOutline, Color::White());
    DrawSmile(dl, {b.head.x, b.head.y - b.headR * 0.36f}, b.headR * 0.8f, kOutline, 1);
  }
  // After the face on purpose, because parts of the costume lie over it.
  DrawCostume(dl, b, kind, c.accent, c.dark);
  // Same shoulders as an idle character's, but the hands end at 0.95 of the torso's height and
  // further out.
  dl.AddLine(At(b.torso, 0.05f, 0.7f), At(b.torso, -0.2f, 0.95f), c.shirt, 14);  // arms up
  dl.AddLine(At(b.torso, 0.95f, 0.7f), At(b.torso, 1.2f, 0.95f), c.shirt, 14);
}

void PaintDark(DrawList& dl, const SpritePaint& p, bool muted) {
  const Rect& r = p.rect;
  Body b = Layout(r);
  // Two sines of unrelated speeds multiplied give an uneven flicker between 0.4 and 1. Muted, it
  // is a steady 0.3, darker than the lowest live value.
  float flicker =
      muted ? 0.3f : 0.7f + 0.3f * static_cast<float>(std::sin(p.time * 13) * std::sin(p.time * 3.1));
  dl.AddEllipseFilled(At(r, 0.5f, 0.45f), {r.width * 0.62f, r.height * 0.58f},
                      Color{0.5f, 0, 0.1f, 0.35f * flicker});
  // One colour for skin, shirt and horns, so the figure reads as a single silhouette held together
  // by its red outline.
  Color body = Tint(Rgb(20, 14, 26), p.color);
  DrawBody(dl, b, body, body, Tint(Rgb(120, 0, 30), p.color));
  // horns
  Vec2 h = b.head;
  float hr = b.headR;
  dl.AddTriangleFilled({h.x - hr * 0.8f, h.y + hr * 0.5f}, {h.x - hr * 1.1f, h.y + hr * 1.5f},
                       {h.x - hr * 0.35f, h.y + hr * 0.85f}, body);
  dl.AddTriangleFilled({h.x + hr * 0.8f, h.y + hr * 0.5f}, {h.x + hr * 1.1f, h.y + hr * 1.5f},
                       {h.x + hr * 0.35f, h.y + hr * 0.85f}, body);
  // The flicker is the alpha of eyes and grin as well, so they fade in step with the glow behind
  // the body.
  Color eye = Tint(Color{1, 0.1f, 0.15f, flicker}, p.color);
  dl.AddTriangleFilled({h.x - hr * 0.6f, h.y + hr * 0.25f}, {h.x - hr * 0.1f, h.y + hr * 0.05f},
                       {h.x - hr * 0.55f, h.y - hr * 0.05f}, eye);
  dl.AddTriangleFilled({h.x + hr * 0.6f, h.y + hr * 0.25f}, {h.x + hr * 0.1f, h.y + hr * 0.05f},
                       {h.x + hr * 0.55f, h.y - hr * 0.05f}, eye);
  // jagged grin
  std::array<Vec2, 7> grin;
  // Seven points from left to right, alternating between 0.42 and 0.56 of the head's radius below
  // its centre, make the zigzag.
  for (int i = 0; i < 7; ++i)
    grin[static_cast<size_t>(i)] = {h.x + (i - 3) * hr * 0.18f, h.y - hr * (0.42f + (i % 2) * 0.14f)};
  dl.AddPolyline(grin, eye, 4, false);
}

// Each kind has its own outline as well as its own colour, so icons can be told apart by shape
// alone. `s` is roughly the shape's radius.
void PaintShape(DrawList& dl, SoundKind kind, Vec2 c, float s, Color fill, Color line) {
  switch (kind) {
    case SoundKind::Beat:
      dl.AddCircleFilled(c, s, fill);
      dl.AddCircle(c, s, line, 5);
      dl.AddCircle(c, s * 0.55f, line, 4);
      break;
    case SoundKind::Effect: {
      std::array<Vec2, 10> star;
      // Even points are tips at 1.1 of the size, odd ones the notches at 0.5; they lie 36 degrees
      // apart, starting straight up.
      for (int i = 0; i < 10; ++i) {
        float ang = kPi / 2 + i * kPi / 5;
        float rad = i % 2 == 0 ? s * 1.1f : s * 0.5f;
        star[static_cast<size_t>(i)] = {c.x + std::cos(ang) * rad, c.y + std::sin(ang) * rad};
      }
      // A star is not convex, so it cannot be filled in one call. Each tip forms a triangle with
      // the notches beside it; adding 9 modulo 10 steps back by one, so tip 0 takes points 1 and
      // 9.
      for (int i = 0; i < 10; i += 2)  // fill as five triangles plus the core
        dl.AddTriangleFilled(star[static_cast<size_t>(i)], star[static_cast<size_t>((i + 1) % 10)],
                             star[static_cast<size_t>((i + 9) % 10)], fill);
      std::array<Vec2, 5> core;
      // The notches 1, 3, 5, 7 and 9 form the convex middle that the tip triangles leave open.
      for (int i = 0; i < 5; ++i) core[static_cast<size_t>(i)] = star[static_cast<size_t>(i * 2 + 1)];
      dl.AddConvexPolyFilled(core, fill);
      dl.AddPolyline(star, line, 5, true);
      break;
    }
    case SoundKind::Melody: {
      std::array<Vec2, 4> d = {Vec2{c.x, c.y + s * 1.15f}, Vec2{c.x + s, c.y}, Vec2{c.x, c.y - s * 1.15f},
                               Vec2{c.x - s, c.y}};
      dl.AddConvexPolyFilled(d, fill);
      dl.AddPolyline(d, line, 5, true);
      break;
    }
    case SoundKind::Bass: {
      Rect sq{c.x - s * 0.9f, c.y - s * 0.9f, s * 1.8f, s * 1.8f};
      dl.AddRoundRectFilled(sq, s * 0.25f, fill);
      dl.AddRoundRect(sq, s * 0.25f, line, 5);
      break;
    }
    case SoundKind::Voice: {
      std::array<Vec2, 3> t = {Vec2{c.x, c.y + s * 1.1f}, Vec2{c.x + s * 1.1f, c.y - s * 0.8f},
                               Vec2{c.x - s * 1.1f, c.y - s * 0.8f}};
      dl.AddConvexPolyFilled(t, fill);
      dl.AddPolyline(t, line, 5, true);
      break;
    }
  }
}

void PaintIcon(DrawList& dl, const SpritePaint& p, SoundKind kind, int id) {
  const Rect& r = p.rect;
  Color base = Tint(KindColor(kind), p.color);
  Color line = Tint(Rgb(40, 30, 60), p.color);
  dl.AddRoundRectFilled(r, Min(r) * 0.22f, Tint(Color{1, 1, 1, 0.92f}, p.color));
  dl.AddRoundRect(r, Min(r) * 0.22f, base, 5);
  // The shape sits a little above the middle to make room for the number. Tall shapes still reach
  // into its strip: on a square of 100 the diamond goes down to 21.5 and the strip up to 32, so
  // the number is drawn last.
  PaintShape(dl, kind, At(r, 0.5f, 0.56f), Min(r) * 0.3f, base, line);
  engine::TextStyle ts;
  ts.size = Min(r) * 0.26f;
  ts.color = line;
  ts.align = engine::TextAlign::LowerCenter;
  ts.style = engine::FontStyle::Bold;
  dl.AddText({r.x, r.y + r.height * 0.02f, r.width, r.height * 0.3f}, std::to_string(id), ts);
}

// Shows neither a kind nor an id. Skull and eye sockets are tinted one by one, like every part of
// an icon, so that a dimmed image dims as a whole.
void PaintHorrorIcon(DrawList& dl, const SpritePaint& p) {
  const Rect& r = p.rect;
  dl.AddRoundRectFilled(r, Min(r) * 0.22f, Tint(Rgb(25, 10, 30), p.color));
  dl.AddRoundRect(r, Min(r) * 0.22f, Tint(Rgb(200, 20, 40), p.color), 5);
  Vec2 c = At(r, 0.5f, 0.55f);
  float s = Min(r) * 0.3f;
  dl.AddCircleFilled(c, s, Tint(Rgb(235, 230, 220), p.color));  // a skull
  dl.AddRectFilled({c.x - s * 0.5f, c.y - s * 1.2f, s, s * 0.5f}, Tint(Rgb(235, 230, 220), p.color));
  dl.AddCircleFilled({c.x - s * 0.4f, c.y}, s * 0.25f, Tint(Rgb(200, 20, 40), p.color));
  dl.AddCircleFilled({c.x + s * 0.4f, c.y}, s * 0.25f, Tint(Rgb(200, 20, 40), p.color));
}

struct Scenery {
  Color skyTop, skyBottom, ground, accent;
};

// The generator starts from the same seed on every call, so a star keeps its place from frame to
// frame and only its brightness changes. Unsigned arithmetic wraps on overflow, which the sequence
// counts on.
void Stars(DrawList& dl, const Rect& r, int count, Color c, double time) {
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    float x = r.x + (seed % 10000) / 10000.f * r.width;
    seed = seed * 1664525u + 1013904223u;
    // Stars keep to the upper 55 percent of the rectangle.
    float y = r.y + r.height * (0.45f + (seed % 10000) / 10000.f * 0.55f);
    // Alpha swings between 0.2 and 1, shifted by the star's index so that they do not twinkle
    // together.
    float tw = 0.6f + 0.4f * static_cast<float>(std::sin(time * 2 + i));
    dl.AddCircleFilled({x, y}, 1.5f + (i % 3), WithAlpha(c, tw));
  }
}

using stages::Required;

// What the stage and the card draw over the sky: `ground` is the lower band the row stands on.
using Backdrop = void (*)(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground);
// The card's emblem around `e`, `u` a unit of the card's size.
using Emblem = void (*)(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground, Vec2 e, float u);

// A look, whole: its name (what a stage description gives), its colours (the second
// background a variant of them), its stage scenery, its menu card's emblem, and whether each
// of the two moves (a still picture is drawn once).
struct LookRecord {
  // The table below fills these fields by position. The two colour sets share a type, and so do
  // the two flags, so entries swapped within such a pair would still compile.
  Required<const char*> name;
  Required<Scenery> colours;
  Required<Scenery> altColours;
  Required<Backdrop> background;
  Required<Emblem> emblem;
  // Has to be true when the background function reads the time; with false the sprite is a still
  // one and its motion would freeze. The next flag says the same for the emblem.
  Required<bool> backgroundMoves;
  Required<bool> cardMoves;
};

// ---- street: sun, houses, pavement; nothing moves
void StreetBackground(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground) {
  const Rect& r = p.rect;
  dl.AddCircleFilled(At(r, 0.82f, 0.82f), 90, s.accent);
  for (int i = 0; i < 9; ++i) {
    // Remainders of fixed products vary the houses without any random state: house 1 is 170 + 37 =
    // 207 wide and 220 + 71 = 291 high, at every repaint.
    float w = 170 + (i * 37) % 60, h = 220 + (i * 71) % 180;
    // Positions are in canvas units, not shares of the width: nine houses at steps of 220 reach
    // from -20 to 1966. The feet go 4 units below the ground's upper edge.
    Rect b{r.x + i * 220.f - 20, ground.y + ground.height - 4, w, h};
    Color c = Mix(Rgb(240, 150, 130), Rgb(150, 170, 230), (i % 4) / 3.f);
    dl.AddRectFilled(b, c);
    for (int wy = 0; wy < 3; ++wy)
      for (int wx = 0; wx < 2; ++wx)
        dl.AddRectFilled({b.x + 30 + wx * 70.f, b.y + 40 + wy * 65.f, 40, 40}, Rgb(255, 250, 215));
  }
  // Painted after the houses so that it covers their feet.
  dl.AddRectFilled(ground, s.ground);
  for (int i = 0; i < 12; ++i)
    dl.AddRectFilled({r.x + i * 170.f, ground.y + ground.height * 0.5f, 90, 10}, Rgb(240, 240, 240));
}
void StreetEmblem(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground, Vec2 e, float u) {
  // Unlike the wide background, the emblem is laid out in shares of the card, and each colour
  // takes the card's tint.
  const Rect& r = p.rect;  // sun over rooftops
  dl.AddCircleFilled(e, u, Tint(s.accent, p.color));
  for (int i = 0; i < 4; ++i)
    dl.AddRectFilled({r.x + r.width * (0.08f + i * 0.23f), ground.y + ground.height - 2,
                      r.width * 0.17f, r.height * (0.16f + 0.06f * (i % 2))},
                     Tint(Mix(Rgb(240, 150, 130), Rgb(150, 170, 230), i / 3.f), p.color));
}

// ---- night lab: moon, glowing tubes
void NightLabBackground(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground) {
  const Rect& r = p.rect;
  Stars(dl, r, 60, Rgb(220, 220, 255), p.time);
  dl.AddCircleFilled(At(r, 0.15f, 0.85f), 70, Rgb(240, 240, 210));
  // A second disc in the colour of the upper sky bites into the first and leaves a crescent; it
  // also hides the stars behind it.
  dl.AddCircleFilled(At(r, 0.17f, 0.87f), 60, s.skyTop);
  for (int i = 0; i < 6; ++i) {
    Rect tube{r.x + 120 + i * 300.f, ground.y + ground.height, 60, 260 + (i % 3) * 60.f};
    // Runs from 0 to 1, shifted from tube to tube, and sets the filling's alpha between 0.25 and
    // 0.6.
    float glow = 0.5f + 0.5f * static_cast<float>(std::sin(p.time * 1.5 + i));
    dl.AddRoundRectFilled(tube, 30, WithAlpha(s.accent, 0.25f + 0.35f * glow));
    dl.AddRoundRect(tube, 30, Rgb(150, 150, 180), 4);
  }
  dl.AddRectFilled(ground, s.ground);
}
void NightLabEmblem(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground, Vec2 e, float u) {
  const Rect& r = p.rect;  // crescent moon and a glowing tube
  dl.AddCircleFilled(e, u, Tint(Rgb(240, 240, 210), p.color));
  // The same cut as in the background, here in units of the emblem. The tube beside it has a fixed
  // alpha, since this card is a still picture.
  dl.AddCircleFilled({e.x + u * 0.35f, e.y + u * 0.25f}, u * 0.85f, Tint(s.skyTop, p.color));
  dl.AddRoundRectFilled(
      {r.x + r.width * 0.72f, ground.y + ground.height, r.width * 0.1f, r.height * 0.3f},
      r.width * 0.05f, Tint(WithAlpha(s.accent, 0.6f), p.color));
}

// ---- beach: sun, sea, palm
void BeachBackground(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground) {
  const Rect& r = p.rect;
  dl.AddCircleFilled(At(r, 0.5f, 0.62f), 130, s.accent);
  dl.AddRectFilledGradient({r.x, ground.y + ground.height, r.width, 150}, Rgb(40, 150, 210),
                           Rgb(90, 200, 240));
  for (int i = 0; i < 14; ++i) {
    // Each crest sways 10 units to either side, out of step with its neighbours.
    float x = r.x + i * 150.f + static_cast<float>(std::sin(p.time + i) * 10);
    dl.AddLine({x, ground.y + ground.height + 60}, {x + 50, ground.y + ground.height + 60},
               Rgb(230, 250, 255), 4);
  }
  dl.AddRectFilled(ground, s.ground);
  Vec2 trunk = At(r, 0.08f, 0.3f);
  dl.AddLine(trunk, {trunk.x + 40, trunk.y + 380}, Rgb(140, 90, 50), 26);
  for (int i = 0; i < 5; ++i) {
    // The five leaves fan out from 27 to about 157 degrees on a flat ellipse lowered by 40 units.
    // That makes the outer ones droop: the first ends 8 below the trunk's top, the middle one 30
    // above it.
    float ang = kPi * (0.15f + i * 0.18f);
    dl.AddLine({trunk.x + 40, trunk.y + 380},
               {trunk.x + 40 + std::cos(ang) * 180, trunk.y + 380 + std::sin(ang) * 70 - 40},
               Rgb(60, 170, 80), 22);
  }
}
void BeachEmblem(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground, Vec2 e, float u) {
  const Rect& r = p.rect;  // sun on the sea and a palm
  // Lowered so that the sea, painted next, covers its rim: on a card at least as wide as high the
  // sun reaches down to 0.36 of the height, and the sea up to 0.4.
  dl.AddCircleFilled({e.x, e.y - u * 0.3f}, u, Tint(s.accent, p.color));
  dl.AddRectFilled({r.x, ground.y + ground.height, r.width, r.height * 0.1f},
                   Tint(Rgb(60, 170, 225), p.color));
  dl.AddLine(At(r, 0.16f, 0.22f), At(r, 0.2f, 0.62f), Tint(Rgb(140, 90, 50), p.color), u * 0.22f);
  for (int i = 0; i < 4; ++i) {
    float ang = kPi * (0.1f + i * 0.27f);
    Vec2 top = At(r, 0.2f, 0.62f);
    dl.AddLine(top, {top.x + std::cos(ang) * u * 1.3f, top.y + std::sin(ang) * u * 0.5f - u * 0.25f},
               Tint(Rgb(60, 170, 80), p.color), u * 0.2f);
  }
}

// ---- space: stars, ringed planet, metal floor; the only card that twinkles
void SpaceBackground(DrawList& dl, const SpritePaint& p, const Scenery& s, const Rect& ground) {
  const Rect& r = p.rect;
  Stars(dl, r, 120, Color::White(), p.time);
  Vec2 planet = At(r, 0.78f, 0.78f);
  dl.AddCircleFilled(planet, 110, Rgb(255, 150, 90));
  // The ring follows the planet and crosses in front of it all the way round.
  dl.AddEllipse(planet, {190, 40}, Rgb(255, 220, 180), 10);
  dl.AddRectFilled(ground, s.ground);
  // Seams between the floor plates, 130 units apart and only as high as the ground band.
  for (int i = 0; i < 16; ++i)
    dl.AddLine({r.x + i * 130.f, ground.y}, {r.x + i * 130.f, ground.y + ground.height}, Rgb(90, 90, 130),
               3);
}
void SpaceEmblem(DrawList& dl, const SpritePaint& p, const Scenery&, const Rect&, Vec2 e, float u) {
  const Rect& r = p.rect;  // ringed planet among stars
  Stars(dl, r, 18, Color::White(), p.time);
  dl.AddCircleFilled(e, u, Tint(Rgb(255, 150, 90), p.color));
  dl.AddEllipse(e, {u * 1.7f, u * 0.38f}, Tint(Rgb(255, 220, 180), p.color), u * 0.12f);
}

// Every look; a look is one entry here (and its two drawing functions above).
constexpr LookRecord kLooks[] = {
    {"Street", Scenery{Rgb(110, 190, 255), Rgb(200, 235, 255), Rgb(120, 120, 135), Rgb(255, 230, 90)},
     Scenery{Rgb(255, 170, 120), Rgb(255, 220, 170), Rgb(120, 120, 135), Rgb(255, 230, 90)}, StreetBackground,
     StreetEmblem, false, false},
    {"NightLab", Scenery{Rgb(20, 12, 40), Rgb(60, 40, 110), Rgb(30, 26, 48), Rgb(120, 255, 200)},
     Scenery{Rgb(20, 12, 40), Rgb(80, 30, 90), Rgb(30, 26, 48), Rgb(120, 255, 200)}, NightLabBackground,
     NightLabEmblem, true, false},
    {"Beach", Scenery{Rgb(80, 200, 255), Rgb(180, 240, 255), Rgb(250, 220, 150), Rgb(255, 250, 160)},
     Scenery{Rgb(255, 120, 140), Rgb(255, 200, 120), Rgb(250, 220, 150), Rgb(255, 250, 160)}, BeachBackground,
     BeachEmblem, true, false},
    {"Space", Scenery{Rgb(5, 5, 25), Rgb(20, 30, 80), Rgb(60, 60, 90), Rgb(255, 120, 220)},
     Scenery{Rgb(5, 5, 25), Rgb(40, 20, 80), Rgb(60, 60, 90), Rgb(255, 120, 220)}, SpaceBackground, SpaceEmblem,
     true, true},
};
// Runs at compile time and compares each pair once. The names are wrapped in string views because
// comparing the bare pointers would compare addresses, not letters.
constexpr bool NamesDiffer() {
  for (size_t i = 0; i < std::size(kLooks); ++i)
    for (size_t j = 0; j < i; ++j)
      if (std::string_view(kLooks[i].name.value) == kLooks[j].name.value) return false;
  return true;
}
// With a repeated name the search would stop at the earlier record, and the later look could not
// be reached.
static_assert(NamesDiffer(), "two looks of one name");

// The pointer leads into the constant table and stays valid for the whole run, so sprites may keep
// it.
const LookRecord* FindLook(std::string_view name) {
  for (const LookRecord& l : kLooks)
    if (name == l.name.value) return &l;
  return nullptr;
}
// A name no record has draws the first look rather than nothing (the tests name such a stage).
const LookRecord& LookOf(std::string_view name) {
  // The fallback makes the order of the table matter: its first entry is what an unknown name
  // shows.
  const LookRecord* l = FindLook(name);
  return l ? *l : kLooks[0];
}
const Scenery& SceneryOf(const LookRecord& l, int variant) {
  // Odd variants take the second set of colours, so 0, 2 and 4 look alike, as do 1 and 3.
  return (variant % 2 == 1 ? l.altColours : l.colours).value;
}

void PaintBackground(DrawList& dl, const SpritePaint& p, const LookRecord& look, int variant) {
  const Rect& r = p.rect;
  const Scenery& s = SceneryOf(look, variant);
  dl.AddRectFilledGradient(r, Tint(s.skyBottom, p.color), Tint(s.skyTop, p.color));
  // The lower 34 percent. It is only handed over here: each look paints it itself, at the moment
  // that suits what must stand behind or before it.
  Rect ground{r.x, r.y, r.width, r.height * 0.34f};
  look.background.value(dl, p, s, ground);
  // the stage floor the row stands on
  dl.AddRectFilledGradient({r.x, ground.y + ground.height - 40, r.width, 40}, WithAlpha(Rgb(0, 0, 0), 0.25f),
                           WithAlpha(Rgb(0, 0, 0), 0));
}



// `c` is the middle and `s` the size; strokes scale with it too. The widest symbol reaches 0.6 of
// `s` from the middle, which is 0.48 of a button's shorter side at the 0.8 that buttons pass.
void PaintSymbol(DrawList& dl, Symbol sym, Vec2 c, float s, Color col) {
  switch (sym) {
    case Symbol::Stop:
      dl.AddRoundRectFilled({c.x - s * 0.45f, c.y - s * 0.45f, s * 0.9f, s * 0.9f}, s * 0.12f, col);
      break;
    case Symbol::Play:
      dl.AddTriangleFilled({c.x - s * 0.35f, c.y + s * 0.5f}, {c.x + s * 0.5f, c.y},
                           {c.x - s * 0.35f, c.y - s * 0.5f}, col);
      break;
    case Symbol::Exit:
      dl.AddLine({c.x + s * 0.4f, c.y}, {c.x - s * 0.4f, c.y}, col, s * 0.16f);
      dl.AddTriangleFilled({c.x - s * 0.6f, c.y}, {c.x - s * 0.15f, c.y + s * 0.4f},
                           {c.x - s * 0.15f, c.y - s * 0.4f}, col);
      break;
    case Symbol::Close:
      dl.AddLine({c.x - s * 0.4f, c.y - s * 0.4f}, {c.x + s * 0.4f, c.y + s * 0.4f}, col, s * 0.16f);
      dl.AddLine({c.x - s * 0.4f, c.y + s * 0.4f}, {c.x + s * 0.4f, c.y - s * 0.4f}, col, s * 0.16f);
      break;
    case Symbol::Mute:
      dl.AddRectFilled({c.x - s * 0.5f, c.y - s * 0.2f, s * 0.25f, s * 0.4f}, col);
      dl.AddTriangleFilled({c.x - s * 0.3f, c.y}, {c.x, c.y + s * 0.45f}, {c.x, c.y - s * 0.45f}, col);
      dl.AddLine({c.x + s * 0.15f, c.y - s * 0.25f}, {c.x + s * 0.55f, c.y + s * 0.25f}, col, s * 0.1f);
      dl.AddLine({c.x + s * 0.15f, c.y + s * 0.25f}, {c.x + s * 0.55f, c.y - s * 0.25f}, col, s * 0.1f);
      break;
    case Symbol::Solo:
      dl.AddCircleFilled({c.x - s * 0.15f, c.y - s * 0.3f}, s * 0.2f, col);
      dl.AddLine({c.x + s * 0.03f, c.y - s * 0.3f}, {c.x + s * 0.03f, c.y + s * 0.45f}, col, s * 0.1f);
      dl.AddLine({c.x + s * 0.03f, c.y + s * 0.45f}, {c.x + s * 0.35f, c.y + s * 0.3f}, col, s * 0.1f);
      break;
    case Symbol::Share:
      dl.AddCircleFilled({c.x - s * 0.35f, c.y}, s * 0.16f, col);
      dl.AddCircleFilled({c.x + s * 0.35f, c.y + s * 0.35f}, s * 0.16f, col);
      dl.AddCircleFilled({c.x + s * 0.35f, c.y - s * 0.35f}, s * 0.16f, col);
      dl.AddLine({c.x - s * 0.35f, c.y}, {c.x + s * 0.35f, c.y + s * 0.35f}, col, s * 0.08f);
      dl.AddLine({c.x - s * 0.35f, c.y}, {c.x + s * 0.35f, c.y - s * 0.35f}, col, s * 0.08f);
      break;
    case Symbol::Info:
      dl.AddCircleFilled({c.x, c.y + s * 0.35f}, s * 0.1f, col);
      dl.AddLine({c.x, c.y - s * 0.4f}, {c.x, c.y + s * 0.15f}, col, s * 0.16f);
      break;
    case Symbol::Settings:
      dl.AddCircle(c, s * 0.3f, col, s * 0.14f);
      // Eight teeth, 45 degrees apart. They begin at 0.35, inside the ring's stroke that ends at
      // 0.37, so no gap shows between ring and teeth.
      for (int i = 0; i < 8; ++i) {
        float a = i * kPi / 4;
        dl.AddLine({c.x + std::cos(a) * s * 0.35f, c.y + std::sin(a) * s * 0.35f},
                   {c.x + std::cos(a) * s * 0.52f, c.y + std::sin(a) * s * 0.52f}, col, s * 0.14f);
      }
      break;
    case Symbol::Debug:
      for (int i = 0; i < 3; ++i)
        dl.AddLine({c.x - s * 0.4f, c.y + (i - 1) * s * 0.3f}, {c.x + s * 0.4f, c.y + (i - 1) * s * 0.3f},
                   col, s * 0.1f);
      break;
    case Symbol::Save:  // an arrow down into a tray
      // The shaft ends inside the arrowhead, whose upper edge is a little higher, so the two join
      // without a seam.
      dl.AddLine({c.x, c.y + s * 0.5f}, {c.x, c.y - s * 0.05f}, col, s * 0.16f);
      dl.AddTriangleFilled({c.x - s * 0.3f, c.y + s * 0.05f}, {c.x + s * 0.3f, c.y + s * 0.05f},
                           {c.x, c.y - s * 0.3f}, col);
      dl.AddLine({c.x - s * 0.5f, c.y - s * 0.2f}, {c.x - s * 0.5f, c.y - s * 0.5f}, col, s * 0.12f);
      dl.AddLine({c.x - s * 0.56f, c.y - s * 0.5f}, {c.x + s * 0.56f, c.y - s * 0.5f}, col, s * 0.12f);
      dl.AddLine({c.x + s * 0.5f, c.y - s * 0.5f}, {c.x + s * 0.5f, c.y - s * 0.2f}, col, s * 0.12f);
      break;
    case Symbol::Record:  // a dot in a ring
      dl.AddCircle(c, s * 0.48f, col, s * 0.1f);
      dl.AddCircleFilled(c, s * 0.3f, col);
      break;
    case Symbol::Like:
    case Symbol::Dislike: {
      // Both thumbs share the hand and only the thumb changes sides. A rectangle grows upwards
      // from its lower edge, so for the downward thumb its height is taken off first: it spans
      // -0.55 to -0.1 of the size instead of 0.1 to 0.55.
      float dir = sym == Symbol::Like ? 1.f : -1.f;
      dl.AddRoundRectFilled({c.x - s * 0.3f, c.y - s * 0.35f, s * 0.6f, s * 0.55f}, s * 0.1f, col);
      dl.AddRoundRectFilled(
          {c.x - s * 0.1f, c.y + dir * s * 0.1f - (dir < 0 ? s * 0.45f : 0), s * 0.22f, s * 0.45f}, s * 0.1f,
          col);
      dl.AddRectFilled({c.x - s * 0.5f, c.y - s * 0.35f, s * 0.15f, s * 0.55f}, col);
      break;
    }
  }
}

}  // namespace

// A moving sprite, because blinking, glances and the highlight change between frames. The variant
// is captured by value, as the painter outlives this call.
engine::SpriteRef Character(int variant) {
  return engine::MakeSprite(
      "IdleGuy", [variant](DrawList& dl, const SpritePaint& p) { PaintCharacter(dl, p, variant); });
}

// The mute state is fixed in the sprite, so muting a performer means giving its image another
// sprite. Both painters receive the same arguments, which keeps the baked body and the live parts
// in one set of colours.
engine::SpriteRef Performer(SoundKind kind, int variant, bool muted) {
  // Seven of them bounce on every beat: their outlined bodies, baked, cost a quad each.
  return engine::MakeStretchingSprite(
      muted ? "PerformerMuted" : "Performer",
      [=](DrawList& dl, const SpritePaint& p) { PaintPerformerBody(dl, p, kind, variant, muted); },
      [=](DrawList& dl, const SpritePaint& p) { PaintPerformerLife(dl, p, kind, variant, muted); });
}

// Not baked like the other performers: here the glow lies behind the body and flickers all the
// time.
engine::SpriteRef DarkPerformer(bool muted) {
  return engine::MakeSprite("DarkPerformer",
                            [muted](DrawList& dl, const SpritePaint& p) { PaintDark(dl, p, muted); });
}

// Depends on nothing but kind, number, rectangle and tint, so it can be a still picture.
engine::SpriteRef Icon(SoundKind kind, int id) {
  return engine::MakeStillSprite("LoopIcon",
                            [=](DrawList& dl, const SpritePaint& p) { PaintIcon(dl, p, kind, id); });
}

engine::SpriteRef HorrorIcon() {
  return engine::MakeStillSprite("HorrorIcon", [](DrawList& dl, const SpritePaint& p) { PaintHorrorIcon(dl, p); });
}

// The way to notice an unknown name, since the functions that make sprites quietly fall back to
// the first look.
bool HasLook(std::string_view name) { return FindLook(name) != nullptr; }

engine::SpriteRef Background(std::string_view lookName, int variant) {
  // Looked up once, when the sprite is made. The painter keeps the record's address and not the
  // name, so the caller's string need not live on.
  const LookRecord* look = &LookOf(lookName);
  auto paint = [=](DrawList& dl, const SpritePaint& p) { PaintBackground(dl, p, *look, variant); };
  if (!look->backgroundMoves.value) return engine::MakeStillSprite("Background", paint);
  return engine::MakeSprite("Background", paint);
}

engine::SpriteRef MenuBackground() {
  return engine::MakeSprite("MenuBackground", [](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    dl.AddRectFilledGradient(r, Tint(Rgb(255, 150, 200), p.color), Tint(Rgb(120, 90, 255), p.color));
    for (int i = 0; i < 24; ++i) {
      // The column depends only on the index, so discs rise straight up. The remainder needs a
      // rectangle at least one unit wide, or it would divide by zero.
      float x = r.x + (i * 173) % static_cast<int>(r.width);
      // Discs rise at 40, 80 or 120 units per second, by index modulo 3, and start again at the
      // bottom once they have covered the height. Disc 1 starts at 97 and climbs 80 a second.
      float y = r.y + static_cast<float>(std::fmod(i * 97 + p.time * 40 * (1 + i % 3), r.height));
      dl.AddCircleFilled({x, y}, 6.f + i % 5 * 3, Color{1, 1, 1, 0.25f});
    }
  });
}

engine::SpriteRef SymbolButton(Symbol symbol, Color fill) {
  return engine::MakeStillSprite("Button", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    Color f = Tint(fill, p.color);
    // The shadow lies 6 units lower and thus sticks out below the rectangle; the layout has to
    // leave space for it.
    dl.AddRoundRectFilled({r.x, r.y - 6, r.width, r.height}, Min(r) * 0.3f,
                          Tint(Color{0, 0, 0, 0.25f}, p.color));
    dl.AddRoundRectFilled(r, Min(r) * 0.3f, f);
    dl.AddRoundRect(r, Min(r) * 0.3f, Tint(Color{1, 1, 1, 0.7f}, p.color), 4);
    PaintSymbol(dl, symbol, r.Center(), Min(r) * 0.8f, Tint(Color::White(), p.color));
  });
}

engine::SpriteRef Panel(Color fill, Color rim) {
  return engine::MakeStillSprite("Panel", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    // Corners grow with the panel up to a limit: a shorter side of 100 gives 20, and from 180 on
    // it stays at 36.
    float rad = std::min(36.f, Min(r) * 0.2f);
    dl.AddRoundRectFilled({r.x + 4, r.y - 10, r.width, r.height}, rad, Tint(Color{0, 0, 0, 0.28f}, p.color));
    dl.AddRoundRectFilled(r, rad, Tint(fill, p.color));
    // a soft light along the top edge
    dl.AddRectFilledGradient({r.x + rad, r.y + r.height - rad * 1.6f, r.width - 2 * rad, rad * 1.2f},
                             Tint(Color{1, 1, 1, 0}, p.color), Tint(Color{1, 1, 1, 0.07f}, p.color));
    // The rim closes the drawing so that the light strip cannot run over it.
    dl.AddRoundRect(r, rad, Tint(rim, p.color), 5);
  });
}

engine::SpriteRef Pill(Color fill) {
  return engine::MakeStillSprite("Pill", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    // Half the height makes the ends half circles.
    float rad = r.height * 0.5f;
    Color f = Tint(fill, p.color);
    // A darker copy 7 units lower shows as a lip below the pill and gives it thickness. It is
    // mixed from the fill before tinting, so it follows the button's tint.
    dl.AddRoundRectFilled({r.x, r.y - 7, r.width, r.height}, rad,
                          Tint(Mix(fill, Rgb(0, 0, 0), 0.45f), p.color));
    dl.AddRoundRectFilled(r, rad, f);
    dl.AddRoundRectFilled({r.x + rad * 0.5f, r.y + r.height * 0.52f, r.width - rad, r.height * 0.36f},
                          r.height * 0.18f, Tint(Color{1, 1, 1, 0.22f}, p.color));
  });
}

engine::SpriteRef Ring(Color colour, float thickness) {
  return engine::MakeStillSprite("Ring", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    // The radius is drawn in by half the stroke so that the outer edge ends at the rectangle: a
    // side of 100 and a thickness of 10 give a radius of 45.
    dl.AddCircle(r.Center(), Min(r) * 0.5f - thickness * 0.5f, Tint(colour, p.color), thickness);
  });
}

engine::SpriteRef Knob(Color colour) {
  return engine::MakeStillSprite("Knob", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    float rad = Min(r) * 0.5f;
    dl.AddCircleFilled({r.Center().x, r.Center().y - 4}, rad, Tint(Color{0, 0, 0, 0.3f}, p.color));
    dl.AddCircleFilled(r.Center(), rad, Tint(Color::White(), p.color));
    // The coloured dot leaves a white rim of 0.45 of the radius, so the knob stands out from a
    // slider's fill of the same colour.
    dl.AddCircleFilled(r.Center(), rad * 0.55f, Tint(colour, p.color));
  });
}

engine::SpriteRef Resting() {
  return engine::MakeStillSprite("Resting", [](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    Vec2 c = r.Center();
    float rad = Min(r) * 0.5f;
    // the shape of the round buttons it covers
    dl.AddRoundRectFilled(r, Min(r) * 0.3f, Tint(Color{0.12f, 0.1f, 0.18f, 0.82f}, p.color));
    dl.AddRoundRect(r, Min(r) * 0.3f, Tint(Color{1, 1, 1, 0.35f}, p.color), 4);
    // a small "z z" of a band at rest
    engine::TextStyle ts;
    ts.size = rad * 0.62f;
    ts.color = Tint(Color{1, 1, 1, 0.8f}, p.color);
    ts.align = engine::TextAlign::MiddleCenter;
    ts.style = engine::FontStyle::Bold;
    dl.AddText({c.x - rad, c.y - rad * 0.5f, rad * 2, rad}, "z z", ts);
  });
}

engine::SpriteRef StageCard(std::string_view lookName) {
  const LookRecord* look = &LookOf(lookName);
  auto paint = [look](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    // Cards use the main colours; the second set appears only on stages.
    const Scenery& s = SceneryOf(*look, 0);
    float rad = Min(r) * 0.14f;
    dl.AddRoundRectFilled({r.x + 5, r.y - 12, r.width, r.height}, rad, Tint(Color{0, 0, 0, 0.3f}, p.color));
    // The shadow is painted before the clip because it lies partly outside the card. Everything up
    // to the pop is cut at the card's edges, whatever an emblem does.
    dl.PushClipRect(r);
    dl.AddRoundRectFilled(r, rad, Tint(s.skyTop, p.color));
    // The gradient stops one corner radius below the top, or its square corners would stick out of
    // the round ones. It ends in the colour already there, so no edge shows.
    dl.AddRectFilledGradient({r.x, r.y + r.height * 0.3f, r.width, r.height * 0.7f - rad},
                             Tint(s.skyBottom, p.color), Tint(s.skyTop, p.color));
    Rect ground{r.x, r.y, r.width, r.height * 0.3f};
    // The ground gets round corners at the bottom only: the rectangle painted next squares off its
    // upper half. The radius is at most 0.14 of the height and that half starts at 0.15, so the
    // lower corners stay round.
    dl.AddRoundRectFilled(ground, rad, Tint(s.ground, p.color));
    dl.AddRectFilled({ground.x, ground.y + ground.height * 0.5f, ground.width, ground.height * 0.5f},
                     Tint(s.ground, p.color));
    // the name sits on a dark band, readable on every ground
    dl.AddRectFilled({r.x, r.y, r.width, r.height * 0.28f}, Tint(Color{0.08f, 0.05f, 0.16f, 0.55f}, p.color));
    Vec2 e = At(r, 0.5f, 0.62f);
    float u = Min(r) * 0.2f;
    look->emblem.value(dl, p, s, ground, e, u);
    // Lifted before the rim, whose stroke could otherwise be cut at the card's edge.
    dl.PopClipRect();
    dl.AddRoundRect(r, rad, Tint(Color{1, 1, 1, 0.85f}, p.color), 6);
  };
  if (look->cardMoves.value) return engine::MakeSprite("StageCard", paint);
  return engine::MakeStillSprite("StageCard", paint);
}

engine::SpriteRef Bubble(Color fill) {
  return engine::MakeStillSprite("Bubble", [=](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    float rad = std::min(34.f, Min(r) * 0.3f);
    // The tail points 34 units below the rectangle, so whoever places the bubble has to allow for
    // it. Its base goes 2 units up into the body to leave no gap.
    Vec2 tip{r.Center().x, r.y - 34};
    Color f = Tint(fill, p.color);
    dl.AddRoundRectFilled({r.x + 4, r.y - 8, r.width, r.height}, rad, Tint(Color{0, 0, 0, 0.25f}, p.color));
    dl.AddTriangleFilled({tip.x - 26, r.y + 2}, {tip.x + 26, r.y + 2}, tip, f);
    dl.AddRoundRectFilled(r, rad, f);
    dl.AddRoundRect(r, rad, Tint(Color{1, 1, 1, 0.8f}, p.color), 4);
  });
}

engine::SpriteRef FocusRing() {
  return engine::MakeSprite("FocusRing", [](DrawList& dl, const SpritePaint& p) {
    const Rect& r = p.rect;
    const float radius = std::min(28.f, Min(r) * 0.3f);
    const float glow = 0.75f + 0.25f * static_cast<float>(std::sin(p.time * 2 * kPi));
    // The wider dark band below the yellow one keeps the ring visible on light backgrounds as well
    // as on dark ones.
    dl.AddRoundRect(r, radius, Tint(Color{0.1f, 0.06f, 0.2f, 0.9f}, p.color), 12);
    dl.AddRoundRect({r.x + 3, r.y + 3, r.width - 6, r.height - 6}, radius - 3,
                    Tint(Color{1, 0.93f, 0.2f, 1}, p.color), 8 * glow);
  });
}

}  // namespace art
