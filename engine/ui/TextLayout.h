#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {

class World;

// One placed character of a laid-out text, in world (canvas) units.
struct GlyphBox {
  uint32_t c;     // code point
  int charIndex;  // byte index in the laid-out string (UTF-8) of its first byte
  Rect box;       // advance box: x..x+advance, baseline-descent..baseline+ascent
  float baselineY;
  int line = 0;   // 0 for the first line
};

// Text measuring, supplied by the renderer's font; a fixed-width estimate until then.
struct TextMetrics {
  // Advance width of one code point at a font size, in canvas units.
  static float Advance(uint32_t c, float fontSize, bool bold);
  static float LineHeight(float fontSize);
  // Above and below the baseline; together one line height, so line boxes tile.
  static float Ascent(float fontSize);
  static float Descent(float fontSize);
  using AdvanceFn = float (*)(uint32_t, float, bool);
  static void SetAdvanceFunction(AdvanceFn fn);  // nullptr: back to the estimate
};

// The single layout of texts: the renderer draws these boxes and link hit tests use them,
// so what is hit is what is seen. Uses TextMetrics for advances. Characters that are not
// drawn ("\n", blanks where a line wrapped) get no box; lines past the area overflow it.
void LayoutText(const std::string& shown, const Rect& area, float fontSize, bool bold, TextAnchor alignment,
                bool wrap, std::vector<GlyphBox>& out);

// Whether laid-out boxes stay inside `area`: no line wider, not more lines than it holds.
bool LayoutFits(const std::vector<GlyphBox>& boxes, const Rect& area, float fontSize);

// The size (and wrapping) at which `shown` fits `area`: fontSize when it fits, else smaller
// in small steps down to minFontSize, then wrapped at minFontSize if it did not wrap.
struct TextFit {
  float size;
  bool wrap;
  bool fits;
};
TextFit FitText(const std::string& shown, const Rect& area, float fontSize, float minFontSize, bool bold,
                bool wrap, std::vector<GlyphBox>& scratch);

// The smallest a text is drawn, in canvas units after its transform (0: as set). A setting of
// the world's host: on a phone, where the canvas is shrunk most, no text may be too small to
// read; a text over its rectangle then runs past it rather than shrink.
void SetMinimumTextSize(World& world, float units);
float MinimumTextSize(const World& world);

// A text component laid out where it is seen: its shown text in its own rectangle (fitted,
// see Text::minFontScale), then carried to world units by its transform (scales included,
// so a pop never re-wraps). Returns the font size it was set at.
float LayoutText(const Text& text, std::vector<GlyphBox>& out);
// The fitting chosen for a text in its own rectangle (before its transform).
TextFit FitOf(const Text& text, std::vector<GlyphBox>& scratch);

}  // namespace engine
