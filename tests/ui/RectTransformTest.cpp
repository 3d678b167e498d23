#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

TEST(RectTransform, CanvasRootSitsAtCentreWithReferenceSize) {
  World w;
  Canvas& c = Canvas::Create(w, "Canvas");
  auto* rt = c.GetComponent<RectTransform>();
  ASSERT_NE(rt, nullptr);
  Rect r = rt->GetWorldRect();
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.width, 1920);
  EXPECT_FLOAT_EQ(r.height, 1080);
}
