// Pictures baked into textures must look like pictures painted every frame: the same
// session, screenshot for screenshot, with baking and with GLIMBO_PAINT_ALL=1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Artifacts.h"
#include "tests/support/TempFolder.h"
#include "Pictures.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const char* kSession =
    "frames 2\n"
    "slider AgeSlider 24\n"
    "click AcceptButton\n"
    "wait 1\n"
    "screenshot menu.png\n"
    "click Stage1Button\n"
    "wait 1.5\n"
    "screenshot row.png\n"
    "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.4\n"
    "drag \"LoopIcon 13\" \"IdleGuy 3\" 0.4\n"
    "drag \"LoopIcon 9\" \"IdleGuy 5\" 0.4\n"
    "wait 3\n"
    "screenshot band.png\n"
    "click \"Beatboxer 9(Clone)\"\n"
    "wait 0.4\n"
    "screenshot popup.png\n"
    "quit\n";

TEST(LeanDrawing, BakedPicturesLookLikePaintedOnes) {
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  std::ofstream(dir / "session.glimbo") << kSession;
  auto run = [&](const char* tag, bool paintAll) {
    if (paintAll) setenv("GLIMBO_PAINT_ALL", "1", 1);
    RunResult r = e2e::Run({GLIMBO_BIN, "--headless", "--script", (dir / "session.glimbo").string(), "--prefs",
                       (dir / (std::string(tag) + ".json")).string(), "--screenshots", (dir / tag).string(),
                       "--seed", "3"},
                      dir.string());
    unsetenv("GLIMBO_PAINT_ALL");
    EXPECT_EQ(r.exitCode, 0) << r.err;
  };
  run("baked", false);
  run("painted", true);
  const Box all{0, 0, 1920, 1080};
  for (const char* shot : {"menu.png", "row.png", "band.png", "popup.png"}) {
    SCOPED_TRACE(shot);
    Image baked, painted;
    ASSERT_TRUE(LoadPng((dir / "baked" / shot).string(), baked));
    ASSERT_TRUE(LoadPng((dir / "painted" / shot).string(), painted));
    ASSERT_EQ(baked.width, painted.width);
    // The 8-bit round trip of a see-through picture's alpha moves a colour a few levels
    // (the tray's glass, a little more on its soft edge), never more.
    EXPECT_EQ(ChangedCount(baked, painted, all, 12), 0);
  }
}

}  // namespace
