#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;
class Transform;

enum class Ease { Linear, OutQuad, InOutQuad, OutBack };

// A running tween; lives on its target's object, so it dies with it.
struct TweenHandle {
  int id = 0;
  bool valid() const { return id != 0; }
};

// Time-based moves with a default ease-out; advanced each frame by the object's tween runner.
struct Tween {
  static constexpr Ease kDefaultEase = Ease::OutQuad;
  // World-space move of a transform.
  static TweenHandle MoveTo(Transform& target, Vec3 to, float duration, bool snapping = false,
                            Ease ease = kDefaultEase);
  // Uniform local scale.
  static TweenHandle ScaleTo(Transform& target, float to, float duration, Ease ease = kDefaultEase);
  // Anchored position of a UI rectangle.
  static TweenHandle AnchorPosTo(RectTransform& target, Vec2 to, float duration, bool snapping = false,
                                 Ease ease = kDefaultEase);
  static void Kill(GameObject& target);
  static int ActiveCount(const GameObject& target);
  static float Evaluate(Ease ease, float t);
};

}  // namespace engine
