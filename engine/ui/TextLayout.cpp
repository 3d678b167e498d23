/*
 * Places the glyphs of a text, chooses the font size at which they fit, and carries the boxes to
 * world units. The string version of LayoutText does the placing, and FitText runs it repeatedly
 * at shrinking sizes, asking LayoutFits about each result. For a Text component, FitOf caches that
 * choice in the component, and the other LayoutText lays the text out once more at the chosen size
 * before applying the transform. The advance function is shared by the whole process, while the
 * minimum drawn size belongs to a world's host.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Utf8.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Process-wide, not per world: the measure of the font the renderer loaded, the same for
// every world that draws with it.
TextMetrics::AdvanceFn& advanceFn() {
  static TextMetrics::AdvanceFn fn = nullptr;
  return fn;
}
bool IsBlank(uint32_t c) { return c == ' ' || c == '\t'; }
constexpr float kSlack = 1e-3f;  // a line that fits exactly must not wrap on rounding
}  // namespace

float TextMetrics::Advance(uint32_t c, float fontSize, bool bold) {
  if (AdvanceFn fn = advanceFn()) return fn(c, fontSize, bold);
  // At size 20 this gives 11 units for each code point, or 12 in bold.
  return (bold ? 0.6f : 0.55f) * fontSize;
}
float TextMetrics::LineHeight(float fontSize) { return 1.2f * fontSize; }
float TextMetrics::Ascent(float fontSize) { return 0.9f * fontSize; }
float TextMetrics::Descent(float fontSize) { return LineHeight(fontSize) - Ascent(fontSize); }
void TextMetrics::SetAdvanceFunction(AdvanceFn fn) { advanceFn() = fn; }

void LayoutText(const std::string& shown, const Rect& area, float fontSize, bool bold, TextAnchor alignment,
                bool wrap, std::vector<GlyphBox>& out) {
  out.clear();
  const float width = area.width;
  const size_t n = shown.size();
  // Pass 1: each glyph's line and its x from the line's start.
  int line = 0;
  float x = 0;
  bool softLine = false;  // the current line began at a wrap
  // Only x, width and line are final in kind here; pass 2 adds the left edge, the height and the
  // baseline.
  auto place = [&](uint32_t c, size_t at, float adv) {
    out.push_back(GlyphBox{c, static_cast<int>(at), Rect{x, 0, adv, 0}, 0, line});
    x += adv;
  };
  auto breakLine = [&](bool soft) {
    ++line;
    x = 0;
    softLine = soft;
  };
  for (size_t i = 0; i < n;) {
    size_t next = i;
    const uint32_t c = NextCodepoint(shown, next);
    if (c == '\n') {
      breakLine(false);
      i = next;
      continue;
    }
    if (IsBlank(c)) {
      // Blanks are dropped only at the start of a wrapped line; after "\n" they stay as an indent.
      // A blank never causes a wrap itself, so it may run past the edge.
      if (!(softLine && x == 0)) place(c, i, TextMetrics::Advance(c, fontSize, bold));
      i = next;
      continue;
    }
    // A word: measured whole first, so it moves down whole.
    size_t j = i;
    float w = 0;
    while (j < n) {
      size_t k = j;
      const uint32_t d = NextCodepoint(shown, k);
      if (d == '\n' || IsBlank(d)) break;
      w += TextMetrics::Advance(d, fontSize, bold);
      j = k;
    }
    // With width 100 and x at 60, a word 50 wide moves down. At x 0 it stays, since breaking there
    // would only leave an empty line.
    if (wrap && x > 0 && x + w > width + kSlack) breakLine(true);
    while (i < j) {
      size_t k = i;
      const uint32_t d = NextCodepoint(shown, k);
      const float adv = TextMetrics::Advance(d, fontSize, bold);
      // The x > 0 test lets each line take at least one glyph, however narrow the area is.
      if (wrap && x > 0 && x + adv > width + kSlack) breakLine(true);  // a word longer than the line
      place(d, i, adv);
      i = k;
    }
  }
  // Pass 2: align each line (trailing blanks do not count) and stack the lines.
  const float lineHeight = TextMetrics::LineHeight(fontSize);
  const float ascent = TextMetrics::Ascent(fontSize);
  const float descent = TextMetrics::Descent(fontSize);
  const float total = lineHeight * static_cast<float>(line + 1);
  // Depends on TextAnchor being numbered row by row from the top, left to right: 4 gives row 1 and
  // column 1, the middle.
  const int row = static_cast<int>(alignment) / 3, column = static_cast<int>(alignment) % 3;
  // y grows upwards and top is the upper edge of the whole block. For an area from 0 to 100 and a
  // total of 48, the three rows give 100, 74 and 48.
  const float top = row == 0 ? area.y + area.height : row == 1 ? area.Center().y + total / 2 : area.y + total;
  // Boxes were added in line order, so each line is one unbroken run from a to b.
  for (size_t a = 0; a < out.size();) {
    size_t b = a;
    // Ends at the right edge of the last non-blank glyph; blanks between words are thereby
    // included and trailing ones are not.
    float ink = 0;
    for (; b < out.size() && out[b].line == out[a].line; ++b)
      if (!IsBlank(out[b].c)) ink = out[b].box.x + out[b].box.width;
    const float left = column == 0 ? area.x : column == 1 ? area.x + (width - ink) / 2 : area.x + width - ink;
    const float baseline = top - static_cast<float>(out[a].line) * lineHeight - ascent;
    for (; a < b; ++a) {
      GlyphBox& g = out[a];
      g.box = Rect{left + g.box.x, baseline - descent, g.box.width, ascent + descent};
      g.baselineY = baseline;
    }
  }
}

bool LayoutFits(const std::vector<GlyphBox>& boxes, const Rect& area, float fontSize) {
  int lines = 1;
  for (const GlyphBox& g : boxes) {
    lines = std::max(lines, g.line + 1);
    // A blank may hang over the edge without making the text too wide.
    if (!IsBlank(g.c) && (g.box.x < area.x - kSlack || g.box.x + g.box.width > area.x + area.width + kSlack))
      return false;
  }
  return TextMetrics::LineHeight(fontSize) * static_cast<float>(lines) <= area.height + 0.5f;
}

TextFit FitText(const std::string& shown, const Rect& area, float fontSize, float minFontSize, bool bold,
                bool wrap, std::vector<GlyphBox>& scratch) {
  const Rect left{0, 0, area.width, area.height};  // fitting looks at sizes only
  auto fits = [&](float size, bool w) {
    LayoutText(shown, left, size, bold, TextAnchor::UpperLeft, w, scratch);
    return LayoutFits(scratch, left, size);
  };
  // No room to shrink: the size stays as asked and only the verdict is worked out.
  if (minFontSize >= fontSize) return {fontSize, wrap, fits(fontSize, wrap)};
  if (fits(fontSize, wrap)) return {fontSize, wrap, true};
  // From 40 with a minimum of 30 this tries 37.6, 35.3, 33.2 and 31.2. The next step would pass
  // the minimum, so that size is tried on its own below.
  for (float size = fontSize * 0.94f; size > minFontSize; size *= 0.94f)
    if (fits(size, wrap)) return {size, wrap, true};
  if (fits(minFontSize, wrap)) return {minFontSize, wrap, true};
  if (!wrap) {
    // Wrapped, it may fit larger than the smallest size.
    for (float size = fontSize; size > minFontSize; size *= 0.94f)
      if (fits(size, true)) return {size, true, true};
    return {minFontSize, true, fits(minFontSize, true)};
  }
  return {minFontSize, wrap, false};
}

TextFit FitOf(const Text& text, std::vector<GlyphBox>& scratch) {
  const RectTransform* rt = text.rectTransform();
  const Rect local = rt ? rt->rect() : Rect{};
  const std::string& shown = text.displayedText();
  Text::Fit& f = text.fit_;
  const Text::FitInputs inputs{local.width, local.height, text.fontSize, text.minFontScale, text.bold, text.wrap};
  // On a hit scratch is left untouched, so callers must not expect the glyphs of this text in it.
  if (f.inputs == inputs && f.shown == shown) return {f.size, f.wrap, f.fits};
  // The cap keeps the minimum from exceeding the font size; a scale of 1 or more turns shrinking
  // off.
  const TextFit fit = FitText(shown, local, text.fontSize, text.fontSize * std::min(text.minFontScale, 1.f),
                              text.bold, text.wrap, scratch);
  f.shown = shown;
  f.inputs = inputs;
  f.size = fit.size;
  f.wrap = fit.wrap;
  f.fits = fit.fits;
  return fit;
}

namespace {
struct MinimumTextSizeSetting {
  float units = 0;
};
}  // namespace

void SetMinimumTextSize(World& world, float units) { world.host().Get<MinimumTextSizeSetting>().units = units; }
float MinimumTextSize(const World& world) { return world.host().Get<MinimumTextSizeSetting>().units; }

float LayoutText(const Text& text, std::vector<GlyphBox>& out) {
  const RectTransform* rt = text.rectTransform();
  Rect local = rt ? rt->rect() : Rect{};
  // out serves as scratch for the fitting here and is filled afresh by the layout below.
  TextFit fit = FitOf(text, out);
  const Transform& t = text.gameObject().transform();
  if (const float least = MinimumTextSize(text.gameObject().world()); least > 0) {
    const float scale = std::fabs(t.lossyScale().y);
    // Size 20 at scale 0.5 appears as 10, so a least size of 14 raises it to 28. Only this copy
    // changes, not the cached fit, and a zero scale is skipped to avoid dividing by it.
    if (scale > 0 && fit.size * scale < least) fit.size = least / scale;
  }
  LayoutText(text.displayedText(), local, fit.size, text.bold, text.alignment, fit.wrap, out);
  for (GlyphBox& g : out) {
    Vec3 a = t.TransformPoint(Vec3(g.box.x, g.box.y, 0));
    Vec3 b = t.TransformPoint(Vec3(g.box.x + g.box.width, g.box.y + g.box.height, 0));
    // A negative scale swaps the two corners; taking the smaller as origin keeps width and height
    // positive.
    g.box = Rect{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x - a.x : a.x - b.x,
                 a.y < b.y ? b.y - a.y : a.y - b.y};
    g.baselineY = t.TransformPoint(Vec3(0, g.baselineY, 0)).y;
  }
  return fit.size;
}

}  // namespace engine
