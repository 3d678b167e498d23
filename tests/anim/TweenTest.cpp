#include <gtest/gtest.h>

#include "engine/anim/Tween.h"
#include "engine/core/World.h"

using namespace engine;

TEST(Tween, OutQuadMidpoint) { EXPECT_FLOAT_EQ(Tween::Evaluate(Ease::OutQuad, 0.5f), 0.75f); }
