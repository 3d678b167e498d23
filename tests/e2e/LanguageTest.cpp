// The program in another language: the same screens, with the words changed where the
// texts are and nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "Artifacts.h"
#include "tests/support/TempFolder.h"
#include "Pictures.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

struct Shots {
  Image welcome, menu;
};

Shots RunIn(const fs::path& dir, const std::string& lang) {
  const fs::path out = dir / lang;
  fs::create_directories(out);
  RunResult r = Run({GLIMBO_BIN, "--headless", "--lang", lang, "--seed", "7", "--script",
                     std::string(GLIMBO_SCRIPTS) + "/language.glimbo", "--prefs", (out / "prefs.json").string(),
                     "--log", (out / "log.txt").string(), "--screenshots", out.string()},
                    dir.string());
  EXPECT_EQ(r.exitCode, 0) << lang << ": " << r.err;
  Shots s;
  EXPECT_TRUE(LoadPng((out / "welcome.png").string(), s.welcome)) << lang;
  EXPECT_TRUE(LoadPng((out / "menu.png").string(), s.menu)) << lang;
  return s;
}

TEST(Language, GermanChangesTheWordsAndNothingElse) {
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  const Shots en = RunIn(dir, "en"), de = RunIn(dir, "de");
  ASSERT_GT(en.menu.width, 0);
  ASSERT_GT(de.menu.width, 0);
  // Where the menu's words are: the tagline and the three buttons along the bottom.
  EXPECT_GT(ChangedFraction(en.menu, de.menu, Box::Around(960, 745, 700, 30)), 0.02) << "tagline";
  EXPECT_GT(ChangedFraction(en.menu, de.menu, Box::Around(960, 120, 480, 40)), 0.01) << "buttons";
  // The name, the stage pictures and the backdrop stay as they are.
  EXPECT_LT(ChangedFraction(en.menu, de.menu, Box::Around(960, 865, 500, 80)), 0.001) << "title";
  EXPECT_LT(ChangedFraction(en.menu, de.menu, Box::Around(960, 560, 800, 60)), 0.001) << "cards";
  // The age question asks in German too.
  EXPECT_GT(ChangedFraction(en.welcome, de.welcome, Box::Around(960, 720, 450, 120)), 0.01) << "question";
}

}  // namespace
