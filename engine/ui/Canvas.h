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
  // Scale and offset that fit the reference size into a window (letterbox).
  struct Fit {
    float scale;
    Vec2 offset;  // window pixels of the canvas's bottom-left corner
    // A window point (origin bottom left, pixels) in canvas units, and back.
    Vec2 ToCanvas(Vec2 window) const { return scale > 0 ? (window - offset) / scale : Vec2{}; }
    Vec2 ToWindow(Vec2 canvas) const { return canvas * scale + offset; }
  };
  static Fit FitInto(Vec2 windowSize);

  // Every shown, enabled graphic in draw order, first drawn first: canvases by sortingOrder
  // (ties in hierarchy order), and inside a canvas parents before children, later siblings
  // on top. Graphics under no canvas count as sortingOrder 0. The renderer draws in this
  // order and the pointer takes the last hit, so what is on top is what is hit.
  static void CollectGraphics(const World& world, std::vector<Graphic*>& out);
};

}  // namespace engine
