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
float AtlasAdvance(char c, float fontSize, bool bold) {
  const FontAtlas* f = MetricsFont();
  const auto b = static_cast<unsigned char>(c);
  const FontStyle style = bold ? FontStyle::Bold : FontStyle::Regular;
  if (!f || !f->loaded()) return (bold ? 0.6f : 0.55f) * fontSize;
  if (b < 0x80) return f->Advance(b, 0, fontSize, style);
  if ((b & 0xC0) == 0x80) return 0;
  return f->Advance('o', 0, fontSize, style);
}

}  // namespace

UiRenderer::UiRenderer(const FontAtlas* font) { SetFont(font); }

UiRenderer::~UiRenderer() {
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
  if (font_ && font_->loaded()) {
    MetricsFont() = font_;
    TextMetrics::SetAdvanceFunction(&AtlasAdvance);
  }
}

void UiRenderer::Build(const World& world, DrawList& list) {
  list.Clear();
  list.SetFont(font_);
  drawn_ = 0;
  Canvas::CollectGraphics(world, graphics_);
  const double time = world.time();
  for (Graphic* g : graphics_) {
    Rect clip;
    const bool masked = RectMask::ClipFor(g->gameObject(), clip);
    if (masked) list.PushClipRect(clip);
    if (auto* text = dynamic_cast<const Text*>(g)) {
      DrawText(*text, list);
      ++drawn_;
    } else if (auto* image = dynamic_cast<const Image*>(g)) {
      DrawImage(*image, time, list);
      ++drawn_;
    }
    if (masked) list.PopClipRect();
  }
  if (pictures_) pictures_->EndFrame();
}

void UiRenderer::DrawImage(const Image& image, double time, DrawList& list) {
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
  const DrawList::Mark mark = list.GetMark();
  const bool partial = fill < 1;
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
    // A part-filled picture changes as it fills; cut from a texture its edges would differ too.
    if (pictures_ && image.sprite->still && !partial)
      pictures_->Draw(image.sprite, p, list);
    else
      image.sprite->paint(list, p);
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
  LayoutText(text, glyphs_);
  const Vec3 scale = text.gameObject().transform().lossyScale();
  const Vec2 size{text.fontSize * std::fabs(scale.x), text.fontSize * std::fabs(scale.y)};
  const FontStyle style = text.bold ? FontStyle::Bold : FontStyle::Regular;
  for (const GlyphBox& g : glyphs_) {
    const auto b = static_cast<unsigned char>(g.c);
    if (b <= ' ' || (b & 0xC0) == 0x80) continue;  // blanks, and the tails of UTF-8 characters
    uint32_t cp = b;
    if (b >= 0x80) {
      size_t at = static_cast<size_t>(g.charIndex);
      if (at >= shown.size()) continue;
      cp = NextCodepoint(shown, at);
    }
    list.AddGlyph(*font_, cp, {g.box.x, g.baselineY}, size, color, style);
  }
}

}  // namespace engine
