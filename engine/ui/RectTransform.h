#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;

// A UI rectangle placed relative to its parent rectangle. The transform's local position
// stays the source of truth (the pivot relative to the parent's pivot), so world-space moves
// and anchored moves agree.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  Vec2 anchoredPosition() const;
  void setAnchoredPosition(Vec2 p);
  // Sets both anchors, keeping the anchored position's meaning (the object may move).
  void SetAnchors(Vec2 min, Vec2 max);

  Vec2 size() const;                // actual size in parent units
  Rect rect() const;                // in own local space, pivot at (0, 0)
  Rect GetWorldRect() const;        // in world (canvas) units
  Vec3 position() const;            // world position of the pivot
  void setPosition(Vec3 world);     // world position of the pivot
  // World position of a point given as an anchored position of this rectangle's children
  // (a point in this rectangle's own local space).
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Fills a parent: anchors (0,0)-(1,1), no size delta, centred pivot.
  void Stretch();

 private:
  Vec2 anchorReference() const;  // the anchor point in the parent's local space
};

// Gives `rect` a new size delta while every rectangle under it keeps its anchored position:
// what is anchored to an edge stays at that edge (the local positions would otherwise stay
// where the old size put them). For a change of screen shape, not for every frame.
void ResizeKeepingAnchors(RectTransform& rect, Vec2 sizeDelta);

// Screen-point helpers for rectangles. Screen points are canvas units, origin bottom left.
struct RectUtility {
  // With no camera the screen point is the world point (overlay canvases).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                 const Camera* camera, Vec2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                           const Camera* camera);
};

}  // namespace engine
