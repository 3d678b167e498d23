#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {

// One placed character of a laid-out text, in world (canvas) units.
struct GlyphBox {
  char c;
  int charIndex;  // index in the laid-out string
  Rect box;       // advance box: x..x+advance, baseline-descent..baseline+ascent
  float baselineY;
  int line = 0;   // 0 for the first line
};

// Text measuring, supplied by the renderer's font; a fixed-width estimate until then.
struct TextMetrics {
  // Advance width of one character at a font size, in canvas units.
  static float Advance(char c, float fontSize, bool bold);
  static float LineHeight(float fontSize);
  // Above and below the baseline; together one line height, so line boxes tile.
  static float Ascent(float fontSize);
  static float Descent(float fontSize);
  using AdvanceFn = float (*)(char, float, bool);
  static void SetAdvanceFunction(AdvanceFn fn);  // nullptr: back to the estimate
};

// The single layout of texts: the renderer draws these boxes and link hit tests use them,
// so what is hit is what is seen. Uses TextMetrics for advances. Characters that are not
// drawn ("\n", blanks where a line wrapped) get no box; lines past the area overflow it.
void LayoutText(const std::string& shown, const Rect& area, float fontSize, bool bold, TextAnchor alignment,
                bool wrap, std::vector<GlyphBox>& out);

// A text component laid out where it is seen: its shown text in its own rectangle, then
// carried to world units by its transform (scales included, so a pop never re-wraps).
void LayoutText(const Text& text, std::vector<GlyphBox>& out);

}  // namespace engine
