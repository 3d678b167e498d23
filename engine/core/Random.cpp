/*
 * Draws from a generator kept per host, so one seed and the same calls repeat the same numbers.
 */
#include "engine/core/Random.h"

#include "engine/core/World.h"

namespace engine {

namespace {
struct Stream {
  std::mt19937 gen{0x5EED};
};
}  // namespace

std::mt19937& Random::engine() { return World::CurrentHost().Get<Stream>().gen; }

void Random::InitState(uint32_t seed) { engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Both bounds are included, hence the minus one: Range(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  // Draw on a closed grid so both ends can come out.
  constexpr uint32_t kSteps = 1u << 24;
  uint32_t k = std::uniform_int_distribution<uint32_t>(0, kSteps)(engine());
  // Float holds k exactly up to 2^24, so the top step gives a factor of 1.
  return minInclusive + (maxInclusive - minInclusive) * (static_cast<float>(k) / kSteps);
}

float Random::value() { return Range(0.f, 1.f); }

}  // namespace engine
