/*
 * Feeds one-member JSON objects through Preferences::Parse with the StoredValues rules and checks
 * whether the member is kept or refused.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/foundation/StoredValues.h"

using engine::Preferences;

// The whole numbers mean something at any value (the readers decide what), so reading never
// refuses one; only a volume outside 0..1 is refused.
TEST(StoredValues, WholeNumbersAreKeptAsStoredAndOnlyVolumesAreRangeChecked) {
  struct Case {
    const char* member;
    bool kept;
  } cases[] = {
      {R"("REVIEW": 2)", true},           {R"("REVIEW": -7)", true},
      {R"("GDPR": 2)", true},             {R"("GDPR": -1)", true},
      {R"("PLAYER_YEAR_OLD": -1)", true}, {R"("PLAYER_YEAR_OLD": 200)", true},
      {R"("MixMusicCount": -5)", true},   {R"("MixMusicCount": 2147483647)", true},
      {R"("EnableVibration": 2)", true},  {R"("EnableVibration": -1)", true},
      {R"("MasterVolume": 1.5)", false},  {R"("SfxVolume": -0.1)", false},
      {R"("MusicVolume": 50)", false},    {R"("MusicVolume": 0)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // Fresh containers for each case, so a size of 1 or 0 speaks for this member alone.
    std::map<std::string, Preferences::Value> values;
    std::vector<std::string> problems;
    // Parse succeeds even when a member is refused: a MasterVolume of 1.5 still returns true, but
    // leaves values empty and adds to problems.
    ASSERT_TRUE(Preferences::Parse(std::string("{") + c.member + "}", StoredValues::Rules(), values, problems));
    EXPECT_EQ(values.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(problems.empty(), c.kept);
  }
}
