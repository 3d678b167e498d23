#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class World;
class Graphic;

// Root of a UI tree drawn over the screen. The reference size is 1920 x 1080; the
// platform letterboxes it into the window. Higher sortingOrder draws on top and takes
// the pointer first.
class Canvas : public Component {
 public:
  static constexpr Vec2 kReferenceSize{1920, 1080};
  int sortingOrder = 0;

  // Makes a top-level canvas object with a full-size RectTransform at world (960, 540).
  static Canvas& Create(World& world, const char* name, int sortingOrder = 0);
  // Where the reference size sits in an output (a window, a drawing buffer, a screenshot):
  // uniform scale, centred, bars on two sides. The one mapping the pointer, both renderers
  // and the tools share.
  struct Fit {
    float scale = 0;
    Vec2 offset;  // output pixels of the canvas's bottom-left corner
    Vec2 size;    // the output, in pixels
    // An output point (origin bottom left, pixels) in canvas units, and back.
    Vec2 ToCanvas(Vec2 window) const { return scale > 0 ? (window - offset) / scale : Vec2{}; }
    Vec2 ToWindow(Vec2 canvas) const { return canvas * scale + offset; }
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
    // at `scale` pixels a unit, not letterboxed.
    static Fit Picture(Vec2 origin, float scale, int width, int height) {
      return {scale, origin * -scale, {static_cast<float>(width), static_cast<float>(height)}};
    }
  };
  static Fit FitInto(Vec2 windowSize);

  // Every shown, enabled graphic in draw order, first drawn first: canvases by sortingOrder
  // (ties in hierarchy order), and inside a canvas parents before children, later siblings
  // on top. Graphics under no canvas count as sortingOrder 0. The renderer draws in this
  // order and the pointer takes the last hit, so what is on top is what is hit.
  static void CollectGraphics(const World& world, std::vector<Graphic*>& out);
};

}  // namespace engine
