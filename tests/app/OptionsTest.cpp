/*
 * Checks that ParseOptions turns a list of arguments into settings, or returns nothing and fills
 * in an error text.
 */
#include <gtest/gtest.h>

#include "apps/glimbo/Options.h"

using namespace glimbo;

TEST(Options, ParsesTheFullSet) {
  std::string error;
  auto o = ParseOptions({"--headless", "--fps", "30", "--script", "s.glimbo", "--log", "l.tsv", "--prefs", "p.json",
                         "--ads-config", "a.json", "--seed", "7", "--record", "m.wav", "--screenshots", "shots",
                         "--screenshot-every", "2.5"},
                        error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->fps, 30);
  EXPECT_EQ(o->seed, 7u);
  EXPECT_DOUBLE_EQ(o->screenshotEvery, 2.5);
  EXPECT_EQ(o->recordWav, "m.wav");
}

TEST(Options, RejectsBadArguments) {
  // Some of these look almost right: 1e3 is a number but not plain digits, 4294967296 is one more
  // than 32 bits hold, and a screenshot interval is refused without a screenshot folder.
  const std::vector<std::vector<std::string>> bad = {
      {"--fps"}, {"--fps", "0"}, {"--fps", "fast"}, {"--seed", "-3"}, {"--bogus"},
      {"--screenshot-every", "1"}, {"--screenshots", "d", "--screenshot-every", "0"}, {"--size", "10x10"},
      {"--script", ""}, {"--log", ""}, {"--fps", "1e3"}, {"--seed", "4294967296"}, {"--size", "99999999999x100"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseOptions(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}
