/*
 * Vector helpers for work in the XY plane: turning screen points into world points, directions
 * into angles and back, and rotating vectors about z. They keep no state and build on one another:
 * angle reading starts from Normalized, and rotation by a vector first reads that vector's angle.
 * Angles are in degrees except in RotateVector2, which takes radians.
 */
#include <cmath>

#include "engine/core/Physics2D.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Utils.h"

using namespace engine;

namespace {

constexpr float kZeroLength = 0.00001f;

// A length at or below kZeroLength gives the zero vector, so nothing is divided by a length near
// zero.
Vec3 Normalized(Vec3 v) {
  const float length = v.Length();
  if (length > kZeroLength) return {v.x / length, v.y / length, v.z / length};
  return {};
}

// Halves go to the even neighbour, whatever the current rounding mode.
float RoundHalfEven(float v) {
  const float lower = std::floor(v);
  const float fraction = v - lower;
  if (fraction < 0.5f) return lower;
  if (fraction > 0.5f) return lower + 1;
  // An exact half: 2.5 has lower 2, which is even, and stays 2; 3.5 has lower 3 and becomes 4.
  return std::fmod(lower, 2.0f) == 0 ? lower : lower + 1;
}

}  // namespace

bool Utils::RandomBolean() { return Random::Range(0, 2) == 1; }

void Utils::RemoveCollision(const std::vector<Collider2D*>& aList, const std::vector<Collider2D*>& bList) {
  for (Collider2D* a : aList)
    for (Collider2D* b : bList) Physics2D::IgnoreCollision(a, b);
}

Vec3 Utils::GetMouseWorldPosition() {
  Vec3 v = GetMouseWorldPositionWithZ(Input::mousePosition(), Camera::main());
  v.z = 0;
  return v;
}

Vec3 Utils::GetMouseWorldPositionWithZ() {
  return GetMouseWorldPositionWithZ(Input::mousePosition(), Camera::main());
}

Vec3 Utils::GetMouseWorldPositionWithZ(const Camera& worldCamera) {
  return GetMouseWorldPositionWithZ(Input::mousePosition(), worldCamera);
}

Vec3 Utils::GetMouseWorldPositionWithZ(Vec3 screenPosition, const Camera& worldCamera) {
  return worldCamera.ScreenToWorldPoint(screenPosition);
}

Vec3 Utils::GetRandomDir() {
  const float x = Random::Range(-1.0f, 1.0f);
  const float y = Random::Range(-1.0f, 1.0f);
  // A draw very close to the centre comes back as the zero vector, so callers cannot count on
  // length 1.
  return Normalized(Vec3(x, y, 0));
}

Vec3 Utils::GetVectorFromAngle(int angle) {
  const float r = static_cast<float>(angle) * Deg2Rad;
  return {std::cos(r), std::sin(r), 0};
}

float Utils::GetAngleFromVectorFloat(Vec3 dir) {
  dir = Normalized(dir);
  float n = std::atan2(dir.y, dir.x) * Rad2Deg;
  // atan2 gives -180 to 180, so straight down reads as -90 and becomes 270; the zero vector gives
  // 0.
  if (n < 0) n += 360;
  // A tiny negative angle plus 360 rounds to 360 in single precision; keep [0, 360).
  if (n >= 360) n = 0;
  return n;
}

float Utils::GetAngleFromVectorInteger(Vec3 dir) { return RoundHalfEven(GetAngleFromVectorFloat(dir)); }

float Utils::GetAngleFromVector180(Vec3 dir) {
  dir = Normalized(dir);
  return std::atan2(dir.y, dir.x) * Rad2Deg;
}

Vec3 Utils::ApplyRotationToVector(Vec3 vec, Vec3 vecRotation) {
  return ApplyRotationToVector(vec, GetAngleFromVectorFloat(vecRotation));
}

// Turns counterclockwise about z and leaves z alone: (1, 0, 5) by 90 becomes about (0, 1, 5).
Vec3 Utils::ApplyRotationToVector(Vec3 vec, float angle) {
  const float r = angle * Deg2Rad;
  const float c = std::cos(r), s = std::sin(r);
  return {vec.x * c - vec.y * s, vec.x * s + vec.y * c, vec.z};
}

Vec2 Utils::RotateVector2(Vec2 v, float delta) {
  const float c = std::cos(delta), s = std::sin(delta);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec3 Utils::AnchoredPositionToWorldPosition(const RectTransform* rectTransform, Vec2 anchoredPosition) {
  // Without a transform the result is the origin, which looks the same as a real position there.
  if (!rectTransform) return {};
  return rectTransform->TransformPoint(Vec3(anchoredPosition, 0));
}
