/*
 * Checks the Utils helpers that give their result at once: angles and rotations, random picks and
 * shuffles, map filtering, collision pairs and coordinate conversion. Expected values are worked
 * out by hand or recomputed through the engine call the helper should match. Random draws, ignored
 * collision pairs and the mouse position are static state outside any World, so tests that depend
 * on a draw sequence seed the generator first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Physics2D.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Utils.h"

using namespace engine;

namespace {
// Compares each component with an absolute tolerance, so callers with large coordinates may need a
// wider eps.
void ExpectNear(Vec3 got, Vec3 want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}
}  // namespace

// One direction with both expected readings. Straight down, for example, is 270 in the 0 to 360
// form and -90 in the signed form.
struct AngleCase {
  Vec3 dir;
  float angle360;
  float angle180;
};

class AngleFromVector : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleFromVector, FloatWrapsTo360And180DoesNot) {
  const AngleCase& c = GetParam();
  EXPECT_NEAR(Utils::GetAngleFromVectorFloat(c.dir), c.angle360, 1e-4f);
  EXPECT_NEAR(Utils::GetAngleFromVector180(c.dir), c.angle180, 1e-4f);
  // The near checks would let 360 pass where 359.99999 is meant, so the half-open range is tested
  // separately. The sliver case needs it: -5.7e-7 + 360 rounds to exactly 360 in single precision,
  // where neighbouring floats lie about 3e-5 apart.
  const float f = Utils::GetAngleFromVectorFloat(c.dir);
  EXPECT_GE(f, 0.f);
  EXPECT_LT(f, 360.f);
}

INSTANTIATE_TEST_SUITE_P(Directions, AngleFromVector,
                         ::testing::Values(AngleCase{{1, 0, 0}, 0, 0}, AngleCase{{0, 1, 0}, 90, 90},
                                           AngleCase{{-1, 0, 0}, 180, 180}, AngleCase{{0, -1, 0}, 270, -90},
                                           AngleCase{{3, -3, 0}, 315, -45}, AngleCase{{0, 0, 0}, 0, 0},
                                           // z counts towards the length only
                                           AngleCase{{0, 2, 7}, 90, 90},
                                           // below the zero length: treated as zero
                                           AngleCase{{0, -0.000005f, 0}, 0, 0},
                                           // a sliver below the x axis must not come back as 360
                                           AngleCase{{1, -1e-8f, 0}, 0, -5.7e-7f}));

// Finds a direction whose float angle is exactly `angle`, by walking y in ulps.
Vec3 DirectionWithExactAngle(float angle) {
  const float r = angle * Utils::Deg2Rad;
  // With x fixed at 1, the angle grows with y, so the search can start at the tangent and needs
  // only small corrections. This holds for angles below 90 degrees, which covers the cases used
  // here.
  float y = std::tan(r);
  for (int i = 0; i < 100000; ++i) {
    float a = Utils::GetAngleFromVectorFloat({1, y, 0});
    if (a == angle) return {1, y, 0};
    // Steps to the next float up when the angle came out too small, and down when it was too
    // large.
    y = std::nextafter(y, a < angle ? 10.f : -10.f);
  }
  // Reports the failure but still returns a zero vector, so the caller carries on with its
  // remaining cases.
  ADD_FAILURE() << "no direction found for " << angle;
  return {};
}

TEST(AngleFromVectorInteger, RoundsHalvesToEven) {
  struct Case {
    float angle;
    float rounded;
  };
  // The halves must be hit exactly. An angle one ulp above 2.5 would round to 3 and say nothing
  // about ties, which go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  for (Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{0.5f, 0}, Case{1.5f, 2}, Case{44.5f, 44}, Case{2.4f, 2},
                 Case{2.6f, 3}}) {
    Vec3 dir = DirectionWithExactAngle(c.angle);
    EXPECT_EQ(Utils::GetAngleFromVectorInteger(dir), c.rounded) << c.angle;
  }
  // 359.6 degrees comes back as 360.
  const float r = 359.6f * Utils::Deg2Rad;
  // So the integer form can return 360, unlike the float form, which stays below it.
  EXPECT_EQ(Utils::GetAngleFromVectorInteger({std::cos(r), std::sin(r), 0}), 360.f);
}

TEST(VectorFromAngle, IsCosSinInSinglePrecision) {
  ExpectNear(Utils::GetVectorFromAngle(90), {0, 1, 0});
  ExpectNear(Utils::GetVectorFromAngle(0), {1, 0, 0});
  ExpectNear(Utils::GetVectorFromAngle(-90), {0, -1, 0});
  // 540 is one full turn plus 180, hence a vector along negative x.
  ExpectNear(Utils::GetVectorFromAngle(540), {-1, 0, 0});
}

TEST(Rotation, AboutZKeepsZ) {
  ExpectNear(Utils::ApplyRotationToVector(Vec3{1, 0, 5}, 90.f), {0, 1, 5});
  ExpectNear(Utils::ApplyRotationToVector(Vec3{2, 1, -3}, 180.f), {-2, -1, -3});
  // By a direction: its angle, here 90 degrees.
  ExpectNear(Utils::ApplyRotationToVector(Vec3{1, 0, 5}, Vec3{0, 4, 0}), {0, 1, 5});
  // The direction (-1, -1) stands at 225 degrees, and turning (1, 0) by that gives -0.7071 for
  // both components.
  ExpectNear(Utils::ApplyRotationToVector(Vec3{1, 0, 0}, Vec3{-1, -1, 0}), {-0.7071068f, -0.7071068f, 0});
}

TEST(Rotation, RotateVector2TakesRadians) {
  // A quarter turn is pi / 2 here, whereas ApplyRotationToVector takes its angle in degrees.
  Vec2 v = Utils::RotateVector2({1, 0}, 3.14159265f / 2);
  EXPECT_NEAR(v.x, 0, 1e-6f);
  EXPECT_NEAR(v.y, 1, 1e-6f);
  Vec2 w = Utils::RotateVector2({0, 2}, 3.14159265f);
  EXPECT_NEAR(w.x, 0, 1e-5f);
  EXPECT_NEAR(w.y, -2, 1e-5f);
}

TEST(RandomHelpers, RandomDirIsUnitOrZeroAndUsesTwoDraws) {
  Random::InitState(1234);
  for (int i = 0; i < 200; ++i) {
    Vec3 d = Utils::GetRandomDir();
    EXPECT_EQ(d.z, 0);
    EXPECT_NEAR(d.Length(), 1, 1e-5f);
  }
  // Same draws in the same order: x first, then y.
  Random::InitState(99);
  // Two separate statements fix the order of the draws; as arguments of one call, their order
  // would be unspecified.
  const float x = Random::Range(-1.0f, 1.0f);
  const float y = Random::Range(-1.0f, 1.0f);
  const float len = std::sqrt(x * x + y * y);
  Random::InitState(99);
  ExpectNear(Utils::GetRandomDir(), {x / len, y / len, 0});
}

TEST(RandomHelpers, RandomBoleanHasEvenOddsFromHostRandom) {
  Random::InitState(7);
  int trues = 0;
  for (int i = 0; i < 4000; ++i) trues += Utils::RandomBolean();
  // The mean is 2000 with a standard deviation of about 32, so the limits lie six deviations away.
  // The fixed seed makes the count repeatable.
  EXPECT_GT(trues, 1800);
  EXPECT_LT(trues, 2200);
  // It is the host's stream: same seed, same answers.
  Random::InitState(7);
  std::vector<bool> a, b;
  for (int i = 0; i < 32; ++i) a.push_back(Utils::RandomBolean());
  Random::InitState(7);
  // Pins the mapping as well as the stream: one integer draw per call, with 1 meaning true.
  for (int i = 0; i < 32; ++i) b.push_back(Random::Range(0, 2) == 1);
  EXPECT_EQ(a, b);
}

TEST(Shuffle, TwoElementsSwapAboutHalfTheTime) {
  int swapped = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<int> v{1, 2};
    Utils::Shuffle(v);
    swapped += v[0] == 2;
  }
  // Shuffle does not draw from the generator that InitState seeds, so this count varies between
  // runs. The limits are over six standard deviations (about 22) from the mean of 1000.
  EXPECT_GT(swapped, 850);
  EXPECT_LT(swapped, 1150);
}

TEST(Shuffle, KeepsElementsAndLeavesHostRandomAlone) {
  Random::InitState(5);
  // The first draw after seeding with 5. If Shuffle took even one draw from the host's stream, the
  // draw at the end would be a later one and differ.
  const float expectedNext = Random::Range(0.f, 1.f);
  Random::InitState(5);
  std::vector<std::string> v{"a", "b", "c", "d", "e", "f", "g"};
  Utils::Shuffle(v);
  std::vector<std::string> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_EQ(Random::Range(0.f, 1.f), expectedNext);

  // Nothing to swap in either list, so both must come back unchanged.
  std::vector<int> empty, one{42};
  Utils::Shuffle(empty);
  Utils::Shuffle(one);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{42});
}

TEST(Shuffle, EveryOrderOfThreeOccurs) {
  std::map<std::vector<int>, int> seen;
  for (int i = 0; i < 600; ++i) {
    std::vector<int> v{0, 1, 2};
    Utils::Shuffle(v);
    ++seen[v];
  }
  EXPECT_EQ(seen.size(), 6u);
  // 600 runs over 6 orders average 100 each with a deviation of about 9, so a fair shuffle hardly
  // ever drops to 50.
  for (auto& [order, n] : seen) EXPECT_GT(n, 50);
}

TEST(RemoveDuplicateValues, KeepsFirstKeyOfEachValueAndLeavesInputAlone) {
  const std::map<int, std::string> in{{1, "A"}, {2, "B"}, {3, "A"}};
  const auto out = Utils::RemoveDuplicateValues(in);
  EXPECT_EQ(out, (std::map<int, std::string>{{1, "A"}, {2, "B"}}));
  EXPECT_EQ(in.size(), 3u);

  // Keys are visited in ascending order: b and d repeat the 1 of a, and f repeats the 2 of c,
  // which leaves a, c and e.
  const std::map<std::string, int> many{{"a", 1}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 3}, {"f", 2}};
  EXPECT_EQ(Utils::RemoveDuplicateValues(many), (std::map<std::string, int>{{"a", 1}, {"c", 2}, {"e", 3}}));
  EXPECT_TRUE(Utils::RemoveDuplicateValues(std::map<int, int>{}).empty());
}

TEST(RemoveCollision, IgnoresEveryCrossPairOnly) {
  World w;
  auto& a1 = w.CreateObject("a1").AddComponent<Collider2D>();
  auto& a2 = w.CreateObject("a2").AddComponent<Collider2D>();
  auto& b1 = w.CreateObject("b1").AddComponent<Collider2D>();
  auto& b2 = w.CreateObject("b2").AddComponent<Collider2D>();
  auto& b3 = w.CreateObject("b3").AddComponent<Collider2D>();
  Utils::RemoveCollision({&a1, &a2}, {&b1, &b2, &b3});
  // Two times three cross pairs. The count is global to Physics2D, so this relies on no other
  // ignored pairs being present.
  EXPECT_EQ(Physics2D::ignoredPairCount(), 6u);
  EXPECT_TRUE(Physics2D::GetIgnoreCollision(&a2, &b3));
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(&a1, &a2));
  EXPECT_FALSE(Physics2D::GetIgnoreCollision(&b1, &b2));
  // An empty list on either side forms no pairs, and the count stays at 6.
  Utils::RemoveCollision({}, {&b1});
  Utils::RemoveCollision({&a1}, {});
  EXPECT_EQ(Physics2D::ignoredPairCount(), 6u);
}

TEST(MouseWorldPosition, GoesThroughCameraAndFlattensZ) {
  Camera cam;
  cam.position = {100, 200, -10};
  Input::SetMousePosition({960, 540});
  // The expectation goes through the same main camera and mouse position as the helper, so the
  // test does not depend on the camera's setup.
  const Vec3 viaMain = Camera::main().ScreenToWorldPoint(Input::mousePosition());
  ExpectNear(Utils::GetMouseWorldPositionWithZ(), viaMain);
  ExpectNear(Utils::GetMouseWorldPositionWithZ(cam), cam.ScreenToWorldPoint(Input::mousePosition()));
  ExpectNear(Utils::GetMouseWorldPositionWithZ({0, 0, 3}, cam), cam.ScreenToWorldPoint({0, 0, 3}));
  const Vec3 flat = Utils::GetMouseWorldPosition();
  EXPECT_EQ(flat.z, 0);
  EXPECT_NEAR(flat.x, viaMain.x, 1e-4f);
  EXPECT_NEAR(flat.y, viaMain.y, 1e-4f);
}

TEST(AnchoredPositionToWorldPosition, UsesRectangleLocalToWorld) {
  World w;
  GameObject& parent = w.CreateObject("Parent");
  parent.transform().setLocalPosition({500, 300, 0});
  parent.transform().setLocalScale({2, 2, 1});
  GameObject& child = parent.CreateChild("Rect");
  child.transform().setLocalPosition({10, 20, 0});
  auto& rect = child.AddComponent<RectTransform>();
  // The parent's scale applies to the child's position and the offset alike: 500 + 2 * (10 + 5) =
  // 530 and 300 + 2 * (20 - 5) = 330.
  ExpectNear(Utils::AnchoredPositionToWorldPosition(&rect, {5, -5}), {530, 330, 0});
  ExpectNear(Utils::AnchoredPositionToWorldPosition(&rect, {0, 0}), rect.position());
}
