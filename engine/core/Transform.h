#pragma once
#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position and scale of a scene object relative to its parent. No rotation: nothing in
// the game rotates scene objects.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;  // world
  void setPosition(Vec3 world);
  Vec3 lossyScale() const;

  Vec3 TransformPoint(Vec3 local) const { return position() + local.Scaled(lossyScale()); }
  Vec3 InverseTransformPoint(Vec3 world) const;

 private:
  GameObject& owner_;
  Vec3 localPosition_{};
  Vec3 localScale_ = Vec3::One();
};

}  // namespace engine
