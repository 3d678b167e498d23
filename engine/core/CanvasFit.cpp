/*
 * Picks a canvas width for an output, derives one uniform scale and centring offset from it, and
 * applies both to turn canvas rectangles into whole pixels.
 */
#include "engine/core/CanvasFit.h"

#include <algorithm>
#include <cmath>

namespace engine {

float CanvasFit::WidthFor(Vec2 output, Shape shape) {
  if (shape == Shape::Fixed || output.x <= 0 || output.y <= 0) return kFixedWidth;
  // Whole units, so that a resize by a pixel or two does not lay the screen out again.
  return std::clamp(std::round(kHeight * output.x / output.y), kNarrowest, kWidest);
}

CanvasFit CanvasFit::Into(Vec2 output, Shape shape) {
  const Vec2 canvas{WidthFor(output, shape), kHeight};
  if (output.x <= 0 || output.y <= 0) return {0, {0, 0}, output, canvas};
  // The tighter axis sets the scale: a fixed canvas in 1600 x 1200 gets min(0.833, 1.111), is 900
  // pixels high and leaves bars of 150.
  const float scale = std::min(output.x / canvas.x, output.y / canvas.y);
  return {scale, (output - canvas * scale) * 0.5f, output, canvas};
}

CanvasFit::Pixels CanvasFit::RectPixels(const Rect& r) const {
  // Edges are rounded, not sizes, so equal edge coordinates land on the same pixel.
  const int x0 = static_cast<int>(std::lround(offset.x + r.x * scale));
  const int y0 = static_cast<int>(std::lround(offset.y + r.y * scale));
  const int x1 = static_cast<int>(std::lround(offset.x + (r.x + r.width) * scale));
  const int y1 = static_cast<int>(std::lround(offset.y + (r.y + r.height) * scale));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

CanvasFit::Pixels CanvasFit::CanvasPixels() const { return RectPixels({0, 0, canvas.x, canvas.y}); }

}  // namespace engine
