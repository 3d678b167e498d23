/*
 * Turns local positions and scales into world ones by walking up the parents on each call, with
 * nothing cached.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
  Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
  Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

Vec3 Transform::lossyScale() const {
  Transform* p = parent();
  return p ? p->lossyScale().Scaled(localScale_) : localScale_;
}

// Undoes TransformPoint per axis: with position 10 and scale 2, world 16 gives local 3. An axis
// whose world scale is 0 gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 s = lossyScale();
  Vec3 d = world - position();
  auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
  return {div(d.x, s.x), div(d.y, s.y), div(d.z, s.z)};
}

}  // namespace engine
