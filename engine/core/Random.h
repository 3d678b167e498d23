#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The host's random numbers: one seedable stream per world, shared by its game.
class Random {
 public:
  static void InitState(uint32_t seed);
  // Upper bound excluded; returns min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  // Both ends included.
  static float Range(float minInclusive, float maxInclusive);
  static float value();  // [0, 1]

 private:
  static std::mt19937& engine();
};

// A general-purpose generator independent of Random, seeded on construction
// (default seed when none is given).
class GeneralRandom {
 public:
  GeneralRandom() : gen_(std::mt19937::default_seed) {}
  explicit GeneralRandom(uint32_t seed) : gen_(seed) {}
  // Uniform in [0, maxExclusive).
  int Next(int maxExclusive) {
    if (maxExclusive <= 0) return 0;
    return std::uniform_int_distribution<int>(0, maxExclusive - 1)(gen_);
  }

 private:
  std::mt19937 gen_;
};

}  // namespace engine
