/*
 * Collects a world's graphics in drawing order and turns them into shapes, glyphs and baked
 * pictures in a draw list. Build walks the collection once: a run of still graphics resting on a
 * panel goes to the picture source as one group, and the rest pass one by one through DrawOne,
 * which applies the mask and hands over to DrawText or DrawImage. The font given to SetFont also
 * feeds the UI's text measuring, through one global that every renderer shares.
 */
#include "engine/render/UiRenderer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/FontAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// The font the UI measures with. The UI's metrics hook is a plain function, hence a global.
const FontAtlas*& MetricsFont() {
  static const FontAtlas* font = nullptr;
  return font;
}

// The UI lays texts out byte by byte: an ASCII byte measures as itself; a multi-byte UTF-8
// character measures as a typical letter on its lead byte and nothing on the rest.
float AtlasAdvance(uint32_t c, float fontSize, bool bold) {
  const FontAtlas* f = MetricsFont();
  const FontStyle style = bold ? FontStyle::Bold : FontStyle::Regular;
  // Without a loaded font the advance depends on size alone: at size 20, 11 units regular or 12
  // bold.
  if (!f || !f->loaded()) return (bold ? 0.6f : 0.55f) * fontSize;
  return f->Advance(c, 0, fontSize, style);
}

}  // namespace

UiRenderer::UiRenderer(const FontAtlas* font) { SetFont(font); }

UiRenderer::~UiRenderer() {
  // The measuring hook must not go on reading this font once its renderer is gone, but another
  // renderer may have published its own font since; that one is left in place.
  if (font_ && MetricsFont() == font_) {
    MetricsFont() = nullptr;
    TextMetrics::SetAdvanceFunction(nullptr);
  }
}

void UiRenderer::SetFont(const FontAtlas* font) {
  if (font_ && MetricsFont() == font_) {
    MetricsFont() = nullptr;
    TextMetrics::SetAdvanceFunction(nullptr);
  }
  font_ = font;
  // A font that is not loaded yet is kept but not published. DrawText checks loaded() for itself
  // at each draw, while measuring turns to the atlas only at a SetFont call made after loading.
  if (font_ && font_->loaded()) {
    MetricsFont() = font_;
    TextMetrics::SetAdvanceFunction(&AtlasAdvance);
  }
}

namespace {

void Mix(uint64_t& h, const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < bytes; ++k) h = (h ^ p[k]) * 1099511628211ull;  // FNV-1a
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
         inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

// Gives the image back only when its sprite is marked still, has no animate painter and is not
// part filled; otherwise nullptr, which keeps a group from starting or ends it.
const Image* StillImage(const Graphic* g) {
  const auto* image = dynamic_cast<const Image*>(g);
  if (!image || !image->sprite || !image->sprite->still || image->sprite->animate) return nullptr;
  if (image->type == Image::Type::Filled && image->fillAmount() < 1) return nullptr;
  return image;
}

}  // namespace

// Counts the texts and still images that follow one another inside the first one's rect. It stops
// at the first misfit instead of skipping it, because drawing later graphics ahead of it would
// change what covers what.
size_t UiRenderer::StillGroupAt(size_t first, uint64_t& digest) const {
  const Image* base = StillImage(graphics_[first]);
  const RectTransform* baseRt = base ? base->rectTransform() : nullptr;
  if (!baseRt) return 0;
  const Rect area = baseRt->GetWorldRect();
  digest = 14695981039346656037ull;
  size_t n = 0;
  for (size_t k = first; k < graphics_.size(); ++k) {
    const Graphic* g = graphics_[k];
    const RectTransform* rt = g->rectTransform();
    if (!rt) break;
    const Rect r = rt->GetWorldRect();
    if (k > first && !Inside(r, area)) break;
    const auto* text = dynamic_cast<const Text*>(g);
    const Image* image = StillImage(g);
    if (!text && !image) break;
    Rect clip{0, 0, 0, 0};
    RectMask::ClipFor(g->gameObject(), clip);
    const Color c = g->drawColor();
    // The digest stands for the group's look, so a property that changes the look without entering
    // it would go unnoticed.
    Mix(digest, &g, sizeof g);
    Mix(digest, &r, sizeof r);
    Mix(digest, &clip, sizeof clip);
    Mix(digest, &c, sizeof c);
    if (image) {
      const Sprite* sp = image->sprite.get();
      Mix(digest, &sp, sizeof sp);
    } else {
      const std::string& shown = text->displayedText();
      Mix(digest, shown.data(), shown.size());
      const Vec3 scale = g->gameObject().transform().lossyScale();
      Mix(digest, &scale, sizeof scale);
      Mix(digest, &text->fontSize, sizeof text->fontSize);
      Mix(digest, &text->bold, sizeof text->bold);
      Mix(digest, &text->wrap, sizeof text->wrap);
      Mix(digest, &text->alignment, sizeof text->alignment);
    }
    ++n;
  }
  // A panel with little on it gains nothing over its own baked picture.
  return n >= 4 ? n : 0;
}

void UiRenderer::DrawOne(Graphic* g, double time, DrawList& list, bool cached) {
  Rect clip;
  const bool masked = RectMask::ClipFor(g->gameObject(), clip);
  if (masked) list.PushClipRect(clip);
  if (auto* text = dynamic_cast<const Text*>(g)) {
    DrawText(*text, list);
    ++drawn_;
  } else if (auto* image = dynamic_cast<const Image*>(g)) {
    DrawImage(*image, time, list, cached);
    ++drawn_;
  }
  if (masked) list.PopClipRect();
}

void UiRenderer::Build(const World& world, DrawList& list) {
  list.Clear();
  list.SetFont(font_);
  drawn_ = 0;
  Canvas::CollectGraphics(world, graphics_);
  // Rounds time down to a step: 1.05 s is 31.5 steps, cut to 31, which gives about 1.033 s. The
  // tiny addition keeps a time that floating point left just under a whole step from dropping to
  // the one before.
  const double time = std::floor(world.time() * kDecorationSteps + 1e-9) / kDecorationSteps;
  for (size_t k = 0; k < graphics_.size(); ++k) {
    uint64_t digest = 0;
    const size_t group = pictures_ ? StillGroupAt(k, digest) : 0;
    if (group == 0) {
      DrawOne(graphics_[k], time, list, true);
      continue;
    }
    // A panel at rest with what lies on it (the tray and its icons): one picture.
    const float scale = list.pixelScale();
    Mix(digest, &scale, sizeof scale);
    const size_t drawnBefore = drawn_;
    pictures_->DrawGroup(
        graphics_[k], digest,
        [&](DrawList& into) {
          // Members may use their own baked pictures only when painted straight into the frame's
          // list; painted into another list, they are drawn from their shapes.
          for (size_t m = k; m < k + group; ++m) DrawOne(graphics_[m], time, into, &into == &list);
        },
        list);
    // Set from the group's size, so the count does not depend on whether or how often the source
    // calls the painter.
    drawn_ = drawnBefore + group;
    // The loop adds the last one: a group of 5 at index 2 continues at 7.
    k += group - 1;
  }
  if (pictures_) pictures_->EndFrame();
}

void UiRenderer::DrawImage(const Image& image, double time, DrawList& list, bool cached) {
  const RectTransform* rt = image.rectTransform();
  if (!rt) return;
  const Rect r = rt->GetWorldRect();
  const Color color = image.drawColor();
  const bool painted = image.sprite && image.sprite->paint;
  if (!painted && color.a <= 0) return;
  const bool filled = image.type == Image::Type::Filled;
  const float fill = filled ? image.fillAmount() : 1.0f;
  if (fill <= 0) return;

  const size_t depth = list.clipDepth();
  // Taken before anything is drawn, so the radial cut at the end reaches this image's shapes and
  // no earlier ones.
  const DrawList::Mark mark = list.GetMark();
  const bool partial = fill < 1;
  // Straight fills are plain clips: at 0.25, an image 200 wide shows its left 50 units, and a
  // vertical fill grows from the bottom, as y points up.
  if (partial && image.fillMethod == Image::FillMethod::Horizontal)
    list.PushClipRect({r.x, r.y, r.width * fill, r.height});
  if (partial && image.fillMethod == Image::FillMethod::Vertical)
    list.PushClipRect({r.x, r.y, r.width, r.height * fill});

  if (painted) {
    SpritePaint p;
    p.rect = r;
    p.color = color;
    p.fillAmount = fill;
    p.object = &image.gameObject();
    p.time = time;
    // A part-filled picture changes as it fills; cut from a texture its edges would differ too,
    // except for a radial cut of a picture baked on the GPU (it cuts the texels drawn).
    const bool cutBaked = partial && image.fillMethod == Image::FillMethod::Radial360 && pictures_ &&
                          pictures_->CutsBakedPictures() && !image.sprite->stretches;
    if (cached && pictures_ && image.sprite->still && (!partial || cutBaked))
      pictures_->Draw(image.sprite, p, list);
    else
      image.sprite->paint(list, p);
    // Moving parts are drawn live over the still picture, so the baked base can stay as it is.
    if (image.sprite->animate) image.sprite->animate(list, p);
  } else if (image.cornerRadius > 0) {
    list.AddRoundRectFilled(r, image.cornerRadius, color);
  } else {
    list.AddRectFilled(r, color);
  }

  list.PopClipRectsTo(depth);  // ours, and any a painter left behind
  // Radial fills start at the bottom and turn clockwise.
  if (partial && image.fillMethod == Image::FillMethod::Radial360)
    list.ClipRadialSince(mark, r, fill, FillOrigin::Bottom, true);
}

void UiRenderer::DrawText(const Text& text, DrawList& list) {
  if (!font_ || !font_->loaded()) return;
  const Color color = text.drawColor();
  if (color.a <= 0) return;
  const std::string& shown = text.displayedText();
  if (shown.empty()) return;
  const float fontSize = LayoutText(text, glyphs_);
  const Vec3 scale = text.gameObject().transform().lossyScale();
  // The scale's magnitude is used, so a mirrored object (scale.x of -1, size 24) gets glyphs 24
  // wide, not -24.
  const Vec2 size{fontSize * std::fabs(scale.x), fontSize * std::fabs(scale.y)};
  const FontStyle style = text.bold ? FontStyle::Bold : FontStyle::Regular;
  for (const GlyphBox& g : glyphs_) {
    if (g.c <= ' ') continue;  // blanks
    list.AddGlyph(*font_, g.c, {g.box.x, g.baselineY}, size, color, style);
  }
}

}  // namespace engine
