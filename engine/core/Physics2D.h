#pragma once
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// A minimal 2D collider; the game only asks the physics to ignore pairs of them.
class Collider2D : public Component {};

class Physics2D {
 public:
  static void IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b);
  static void Reset();
  static size_t ignoredPairCount();
};

}  // namespace engine
