/*
 * Compares the text made by Format, FormatN0 and TypeName with exact strings, and checks that
 * captured log lines keep their level and spacing.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/TypeName.h"

using namespace engine;

TEST(Format, DefaultTextForms) {
  struct Case {
    std::string got, want;
  };
  // Plain floats drop needless zeros (3.0f gives 3) while vector parts keep two decimals.
  // Arguments are chosen by index, not order, and a placeholder with no matching argument stays as
  // written.
  Case cases[] = {
      {Format("{0}", 42), "42"},
      {Format("{0}", -7), "-7"},
      {Format("{0}", 0.1f), "0.1"},
      {Format("{0}", 2.5f), "2.5"},
      {Format("{0}", 3.0f), "3"},
      {Format("{0}", true), "True"},
      {Format("{0}", false), "False"},
      {Format("{0}", Vec2(1, 2.345f)), "(1.00, 2.35)"},
      {Format("{0}", Vec3(1, -2, 0.5f)), "(1.00, -2.00, 0.50)"},
      {Format("a {1} b {0} ", "x", 2), "a 2 b x "},
      {Format("{5} {x}", 1), "{5} {x}"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, N0GroupsThousands) {
  EXPECT_EQ(FormatN0(12345), "12,345");
  EXPECT_EQ(FormatN0(100), "100");
  // The sign stays outside the groups of three, which are counted from the right.
  EXPECT_EQ(FormatN0(-1234567), "-1,234,567");
  EXPECT_EQ(FormatN0(0), "0");
}

TEST(Log, CaptureKeepsTextExactlyWithLevel) {
  LogCapture cap;
  Log("Conductor => StopRhythym ");
  LogWarning("w");
  LogError("e");
  ASSERT_EQ(cap.lines().size(), 3u);
  EXPECT_TRUE(cap.Contains(LogLevel::Info, "Conductor => StopRhythym "));
  // The same text without its last space is not found, so Contains matches whole lines, not parts.
  EXPECT_FALSE(cap.Contains("Conductor => StopRhythym"));
  EXPECT_TRUE(cap.Contains(LogLevel::Warning, "w"));
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "e"));
}

struct UIManagerLike {};
TEST(TypeName, IsUnqualifiedClassName) { EXPECT_EQ(TypeName<UIManagerLike>(), "UIManagerLike"); }
