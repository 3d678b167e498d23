#pragma once
#include <vector>

#include "engine/core/CanvasFit.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class GameObject;
class World;
class Graphic;

// Root of a UI tree drawn over the screen. The reference size is 1920 x 1080 (wider or
// narrower where the platform follows its screen's shape); the platform letterboxes it into
// the window. Higher sortingOrder draws on top and takes
// the pointer first.
class Canvas : public Component {
 public:
  static constexpr Vec2 kReferenceSize{1920, 1080};
  int sortingOrder = 0;

  // Makes a top-level canvas object with a full-size RectTransform at world (960, 540).
  static Canvas& Create(World& world, const char* name, int sortingOrder = 0);
  // Where the canvas sits in an output (see CanvasFit): the fixed 1920 x 1080 here.
  using Fit = CanvasFit;
  static Fit FitInto(Vec2 windowSize) { return CanvasFit::Into(windowSize); }

  // The size every top-level canvas has now: 1920 x 1080 unless the platform follows its
  // screen's shape (the browser). A change lays each canvas out again, every rectangle keeping
  // its anchored position, so what is anchored to an edge stays at that edge.
  static Vec2 Size(const World& world);
  static void SetSize(World& world, Vec2 size);
  // The part of the canvas clear of notches and rounded corners, in canvas units; the whole
  // canvas unless the platform says otherwise. SafeArea rectangles follow it.
  static Rect SafeRect(const World& world);
  static void SetSafeInsets(World& world, float left, float right, float top, float bottom);

  // Every shown, enabled graphic in draw order, first drawn first: canvases by sortingOrder
  // (ties in hierarchy order), and inside a canvas parents before children, later siblings
  // on top. Graphics under no canvas count as sortingOrder 0. The renderer draws in this
  // order and the pointer takes the last hit, so what is on top is what is hit.
  static void CollectGraphics(const World& world, std::vector<Graphic*>& out);
};

}  // namespace engine
