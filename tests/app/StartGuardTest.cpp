/*
 * Checks a guard that counts, in a file beside the preferences, the starts that never reached
 * Started(). Creating a guard reads the earlier count and adds this start, and Started() clears
 * it. Once enough starts have failed the caller is told, and it can have the files moved aside.
 */
#include "apps/glimbo/StartGuard.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using glimbo::StartGuard;
namespace fs = std::filesystem;

namespace {

struct StartGuardTest : ::testing::Test {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  std::string prefs = (dir / "prefs.json").string();
  void SetUp() override {
    fs::create_directories(dir);
  }
};

TEST_F(StartGuardTest, OnlyStartsThatNeverGotThroughAddUp) {
  for (int i = 0; i < 5; ++i) {
    StartGuard g(prefs);
    EXPECT_EQ(g.failedBefore(), 0);
    g.Started();  // a frame shown, or a normal quit
  }
  // Each guard sees only the failures before it, so the limit is first reached by the one made
  // after this loop.
  for (int died = 0; died < StartGuard::kFailedStarts; ++died) {
    StartGuard g(prefs);  // never Started(): as a start that crashed
    EXPECT_EQ(g.failedBefore(), died);
    EXPECT_FALSE(g.tooManyFailed());
  }
  StartGuard fourth(prefs);
  EXPECT_TRUE(fourth.tooManyFailed());
  fourth.Started();
  EXPECT_FALSE(StartGuard(prefs).tooManyFailed());
  // Kept per preferences file.
  EXPECT_EQ(StartGuard((dir / "other.json").string()).failedBefore(), 0);
}

TEST_F(StartGuardTest, TheFilesAreMovedAsideAsThemselves) {
  std::ofstream(prefs) << "{\"GDPR\": 1}";
  // The link points at nothing, so a check that follows links would call it missing. It must be
  // moved as a link, while the file that really is missing is left out of the result.
  fs::create_symlink("nowhere", dir / "window.json");
  StartGuard g(prefs);
  const auto moved = g.MoveAside({prefs, (dir / "window.json").string(), (dir / "missing.json").string()});
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_FALSE(fs::exists(prefs));
  EXPECT_TRUE(fs::is_symlink(moved[1]));
}

TEST_F(StartGuardTest, ABadCountFileCountsAsNone) {
  // The last text is too large for 64 bits; like the others it must read as zero, not as many
  // failures.
  for (const char* text : {"", "many", "-5", "99999999999999999999"}) {
    std::ofstream(StartGuard::PathBeside(prefs)) << text;
    EXPECT_EQ(StartGuard(prefs).failedBefore(), 0) << text;
  }
}

}  // namespace
