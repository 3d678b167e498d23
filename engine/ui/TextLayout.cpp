#include "engine/ui/TextLayout.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Process-wide, not per world: the measure of the font the renderer loaded, the same for
// every world that draws with it.
TextMetrics::AdvanceFn& advanceFn() {
  static TextMetrics::AdvanceFn fn = nullptr;
  return fn;
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

float TextMetrics::Advance(char c, float fontSize, bool bold) {
  if (AdvanceFn fn = advanceFn()) return fn(c, fontSize, bold);
  return (bold ? 0.6f : 0.55f) * fontSize;
}
float TextMetrics::LineHeight(float fontSize) { return 1.2f * fontSize; }
float TextMetrics::Ascent(float fontSize) { return 0.9f * fontSize; }
float TextMetrics::Descent(float fontSize) { return LineHeight(fontSize) - Ascent(fontSize); }
void TextMetrics::SetAdvanceFunction(AdvanceFn fn) { advanceFn() = fn; }

void LayoutText(const std::string& shown, const Rect& area, float fontSize, bool bold, TextAnchor alignment,
                bool wrap, std::vector<GlyphBox>& out) {
  out.clear();
  constexpr float kSlack = 1e-3f;  // a line that fits exactly must not wrap on rounding
  const float width = area.width;
  const int n = static_cast<int>(shown.size());
  // Pass 1: each glyph's line and its x from the line's start.
  int line = 0;
  float x = 0;
  bool softLine = false;  // the current line began at a wrap
  auto place = [&](int i, float adv) {
    out.push_back(GlyphBox{shown[static_cast<size_t>(i)], i, Rect{x, 0, adv, 0}, 0, line});
    x += adv;
  };
  auto breakLine = [&](bool soft) {
    ++line;
    x = 0;
    softLine = soft;
  };
  for (int i = 0; i < n;) {
    char c = shown[static_cast<size_t>(i)];
    if (c == '\n') {
      breakLine(false);
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      if (!(softLine && x == 0)) place(i, TextMetrics::Advance(c, fontSize, bold));
      ++i;
      continue;
    }
    int j = i;
    float w = 0;
    for (; j < n && shown[static_cast<size_t>(j)] != '\n' && !IsBlank(shown[static_cast<size_t>(j)]); ++j)
      w += TextMetrics::Advance(shown[static_cast<size_t>(j)], fontSize, bold);
    if (wrap && x > 0 && x + w > width + kSlack) breakLine(true);
    for (; i < j; ++i) {
      float adv = TextMetrics::Advance(shown[static_cast<size_t>(i)], fontSize, bold);
      if (wrap && x > 0 && x + adv > width + kSlack) breakLine(true);  // a word longer than the line
      place(i, adv);
    }
  }
  // Pass 2: align each line (trailing blanks do not count) and stack the lines.
  const float lineHeight = TextMetrics::LineHeight(fontSize);
  const float ascent = TextMetrics::Ascent(fontSize);
  const float descent = TextMetrics::Descent(fontSize);
  const float total = lineHeight * static_cast<float>(line + 1);
  const int row = static_cast<int>(alignment) / 3, column = static_cast<int>(alignment) % 3;
  const float top = row == 0 ? area.y + area.height : row == 1 ? area.Center().y + total / 2 : area.y + total;
  for (size_t a = 0; a < out.size();) {
    size_t b = a;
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

void LayoutText(const Text& text, std::vector<GlyphBox>& out) {
  const RectTransform* rt = text.rectTransform();
  Rect local = rt ? rt->rect() : Rect{};
  LayoutText(text.displayedText(), local, text.fontSize, text.bold, text.alignment, text.wrap, out);
  const Transform& t = text.gameObject().transform();
  for (GlyphBox& g : out) {
    Vec3 a = t.TransformPoint(Vec3(g.box.x, g.box.y, 0));
    Vec3 b = t.TransformPoint(Vec3(g.box.x + g.box.width, g.box.y + g.box.height, 0));
    g.box = Rect{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x - a.x : a.x - b.x,
                 a.y < b.y ? b.y - a.y : a.y - b.y};
    g.baselineY = t.TransformPoint(Vec3(0, g.baselineY, 0)).y;
  }
}

}  // namespace engine
