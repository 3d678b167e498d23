#pragma once
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace engine {
class RectTransform;
class Text;
class Collider2D;
}  // namespace engine

// Static helpers shared by the whole game: timed routines and small geometry helpers.
// Targets are passed as pointers (never references) because the routines outlive the call.
class Utils {
 public:
  Utils() = delete;

  // ---- timed helpers
  // Calls onComplete after `delay` seconds, in a routine of `behaviour`. Dropped silently
  // when the owner is not active and enabled now; never calls back inside this call.
  static void DelayedCall(engine::Component* behaviour, float delay, std::function<void()> onComplete);
  // Linear moves of an anchored position / the local x and y (local z becomes 0); not started.
  static engine::Routine DoLocalMove(engine::RectTransform* rectTransform, engine::Vec2 position, float time,
                                     float delayAfterMoved, std::function<void()> OnComplete);
  static engine::Routine DoLocalMove(engine::Transform* transform, engine::Vec2 position, float time,
                                     float delayAfterMoved, std::function<void()> OnComplete);
  // Linear local scale; the callback follows the final write at once. Not started.
  static engine::Routine DoLocalScale(engine::Transform* transform, engine::Vec3 scale, float time,
                                      std::function<void()> onCompleted);
  // Counts the text from oldValue to newValue in "N0" form, countFPS updates a second. Not started.
  static engine::Routine CountingNumber(int oldValue, int newValue, engine::Text* numberText, int countFPS,
                                        float duration, std::function<void()> onCompleted);

  // ---- geometry and collection helpers
  static bool RandomBolean();
  // Fisher-Yates with a generator seeded afresh on each call, apart from engine::Random.
  template <class List>
  static void Shuffle(List& list);
  static void RemoveCollision(const std::vector<engine::Collider2D*>& aList,
                              const std::vector<engine::Collider2D*>& bList);
  static engine::Vec3 GetMouseWorldPosition();
  static engine::Vec3 GetMouseWorldPositionWithZ();
  static engine::Vec3 GetMouseWorldPositionWithZ(const engine::Camera& worldCamera);
  static engine::Vec3 GetMouseWorldPositionWithZ(engine::Vec3 screenPosition,
                                                 const engine::Camera& worldCamera);
  static engine::Vec3 GetRandomDir();
  static engine::Vec3 GetVectorFromAngle(int angle);
  static float GetAngleFromVectorFloat(engine::Vec3 dir);
  static float GetAngleFromVectorInteger(engine::Vec3 dir);
  static float GetAngleFromVector180(engine::Vec3 dir);
  static engine::Vec3 ApplyRotationToVector(engine::Vec3 vec, engine::Vec3 vecRotation);
  static engine::Vec3 ApplyRotationToVector(engine::Vec3 vec, float angle);
  static engine::Vec2 RotateVector2(engine::Vec2 v, float delta);
  static engine::Vec3 AnchoredPositionToWorldPosition(const engine::RectTransform* rectTransform,
                                                      engine::Vec2 anchoredPosition);
  // Keeps the first entry of each value, in the order values first appear; input untouched.
  template <class Map>
  static Map RemoveDuplicateValues(const Map& dictionary);

  static constexpr float Deg2Rad = 0.017453292f;
  static constexpr float Rad2Deg = 57.29578f;

 private:
  static engine::Routine DoDelayedCall(float delay, std::function<void()> onComplete);
};

template <class List>
void Utils::Shuffle(List& list) {
  // A fixed default seed would give the same order on every call, so each call draws its
  // own seed from the device.
  engine::GeneralRandom rng(std::random_device{}());
  for (long long k = static_cast<long long>(list.size()) - 1; k >= 1; --k) {
    auto j = rng.Next(static_cast<int>(k + 1));
    using std::swap;
    swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(j)]);
  }
}

template <class Map>
Map Utils::RemoveDuplicateValues(const Map& dictionary) {
  std::vector<typename Map::const_iterator> kept;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    bool seen = false;
    for (const auto& k : kept)
      if (k->second == it->second) {
        seen = true;
        break;
      }
    if (!seen) kept.push_back(it);
  }
  Map result;
  for (const auto& k : kept) result.insert(*k);
  return result;
}
