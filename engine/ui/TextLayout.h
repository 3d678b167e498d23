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
};

// The single layout of texts: the renderer draws these boxes and link hit tests use them,
// so what is hit is what is seen. Uses TextMetrics for advances.
void LayoutText(const std::string& shown, const Rect& area, float fontSize, bool bold, TextAnchor alignment,
                bool wrap, std::vector<GlyphBox>& out);

}  // namespace engine
