#pragma once
#include "engine/core/Math.h"

namespace engine {

// Where the UI canvas sits in an output (a window, a drawing buffer, a screenshot): the one
// mapping that the pointer, the renderers and the tools share. The canvas is always 1080
// units high. Its width is fixed at 1920 (the desktop window, headless runs, scripts and
// screenshots: letterboxed, bars on two sides), or follows the output's shape from 4:3 to
// 21:9 (the browser: a phone's long screen is all canvas, no bars).
struct CanvasFit {
  static constexpr float kHeight = 1080;
  static constexpr float kFixedWidth = 1920;
  static constexpr float kNarrowest = kHeight * 4 / 3;   // 1440
  static constexpr float kWidest = kHeight * 21 / 9;     // 2520
  enum class Shape { Fixed, FollowOutput };

  float scale = 0;
  Vec2 offset;                         // output pixels of the canvas's bottom-left corner
  Vec2 size;                           // the output, in pixels
  Vec2 canvas{kFixedWidth, kHeight};   // the canvas, in units

  // The canvas for an output of `output` pixels: uniform scale, centred.
  static CanvasFit Into(Vec2 output, Shape shape = Shape::Fixed);
  // The canvas width an output of this shape gets.
  static float WidthFor(Vec2 output, Shape shape);

  // An output point (origin bottom left, pixels) in canvas units, and back.
  Vec2 ToCanvas(Vec2 window) const { return scale > 0 ? (window - offset) / scale : Vec2{}; }
  Vec2 ToWindow(Vec2 c) const { return c * scale + offset; }
  // The same for points with the origin top left and y down, as window systems give them.
  Vec2 TopDownToCanvas(Vec2 p) const { return ToCanvas({p.x, size.y - p.y}); }
  Vec2 CanvasToTopDown(Vec2 c) const {
    const Vec2 w = ToWindow(c);
    return {w.x, size.y - w.y};
  }
  // The canvas area in whole output pixels, origin bottom left: clips and bars snap to it.
  struct Pixels {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Pixels CanvasPixels() const;
  // A canvas rectangle in whole output pixels (origin bottom left), not clipped.
  Pixels RectPixels(const Rect& r) const;
  // A `width` x `height` pixel picture of the canvas from `origin` (its bottom-left corner)
  // at `scale` pixels a unit, not letterboxed (on a canvas of the widest shape, so that a
  // picture anywhere on any canvas is inside it).
  static CanvasFit Picture(Vec2 origin, float scale, int width, int height) {
    return {scale, origin * -scale, {static_cast<float>(width), static_cast<float>(height)}, {kWidest, kHeight}};
  }
};

}  // namespace engine
