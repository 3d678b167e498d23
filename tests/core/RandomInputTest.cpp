/*
 * Pins down small engine rules: which bounds a random range includes, that screen and world points
 * convert back and forth, and that ignored collisions have no direction.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Input.h"
#include "engine/core/Physics2D.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

using namespace engine;

TEST(Random, IntegerRangeExcludesUpperBoundAndSeedRepeats) {
  Random::InitState(3);
  std::set<int> seen;
  std::vector<int> first;
  for (int i = 0; i < 300; ++i) {
    // Integer arguments pick the overload that leaves out the upper bound; 300 draws make missing
    // one of three values practically impossible.
    int v = Random::Range(0, 3);
    seen.insert(v);
    if (i < 10) first.push_back(v);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  Random::InitState(3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Random::Range(0, 3), first[static_cast<size_t>(i)]);
}

TEST(Random, FloatRangeStaysInsideClosedInterval) {
  for (int i = 0; i < 1000; ++i) {
    float v = Random::Range(2.f, 10.f);
    EXPECT_GE(v, 2.f);
    EXPECT_LE(v, 10.f);
  }
}

TEST(Camera, ScreenToWorldRoundTrip) {
  Camera cam;
  Vec3 w = cam.ScreenToWorldPoint({960, 540, 0});
  EXPECT_EQ(w.xy(), Vec2(960, 540));
  Vec3 s = cam.WorldToScreenPoint(cam.ScreenToWorldPoint({100, 200, 0}));
  EXPECT_FLOAT_EQ(s.x, 100);
  EXPECT_FLOAT_EQ(s.y, 200);
}

TEST(Physics2D, RecordsIgnoredPairsSymmetrically) {
  World w;
  auto& a = w.CreateObject("a").AddComponent<Collider2D>();
  auto& b = w.CreateObject("b").AddComponent<Collider2D>();
  // Ignored pairs are shared by the whole process, so earlier ones must go before counting.
  Physics2D::Reset();
  Physics2D::IgnoreCollision(&a, &b);
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(&b, &a));
  Physics2D::IgnoreCollision(&b, &a);
  // Both orders of the two colliders must land on one entry.
  EXPECT_EQ(Physics2D::ignoredPairCount(), 1u);
}
