// What a desktop player meets around the mixing, through the real program: the first-run
// age answer reaching the ads, the keyboard, the console, the About panel, saving a mix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "Pictures.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Each test runs in a fresh folder, kept when it fails.
class Desktop : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("glimbo-desktop-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "shots");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(P(name)) << text; }

  // Runs `script` as TAG.glimbo headless with TAG.log; `extra` arguments go last.
  RunResult Play(const std::string& tag, const std::string& script, const std::string& prefs = "prefs.json",
                 std::vector<std::string> extra = {}) {
    Write(tag + ".glimbo", script);
    std::vector<std::string> args{GLIMBO_BIN,  "--headless", "--script", P(tag + ".glimbo"),
                                  "--log",     P(tag + ".log"), "--prefs", P(prefs),
                                  "--screenshots", P("shots"), "--seed",  "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(args, dir.string());
  }
  std::vector<LogLine> Log(const std::string& tag) const { return ReadLog(P(tag + ".log")); }
  Image Shot(const std::string& name) const {
    Image img;
    EXPECT_TRUE(LoadPng(P("shots/" + name), img)) << name;
    return img;
  }
};

double FirstTime(const std::vector<LogLine>& log, const std::string& prefix) {
  for (auto& l : log)
    if (l.text.rfind(prefix, 0) == 0) return l.time;
  return -1;
}

// The banner sits at the top centre of the screen.
const Box kBanner{700, 990, 1220, 1080};

}  // namespace

// ---------------------------------------------------------------- the age answer

TEST_F(Desktop, AFirstAnswerOfNineGivesTheBannerOfThatRunAChildsFlags) {
  const std::string stage =
      "click Stage1Button\n"
      "wait 16\n"
      "screenshot banner-{TAG}.png\n"
      "quit\n";
  auto with = [&](const std::string& tag) {
    std::string s = stage;
    s.replace(s.find("{TAG}"), 5, tag);
    return s;
  };
  // First run: the question stays open for a while; then 9.
  RunResult first = Play("first", "frames 2\nwait 20\nslider AgeSlider 9\nclick AcceptButton\nframes 2\n" + with("first"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  std::vector<LogLine> log = Log("first");
  const double started = FirstTime(log, "[AdService] OnInitializationFinished, success:True");
  ASSERT_GE(started, 20.0) << "the service started before the answer";
  const double banner = FirstTime(log, "[AdService] Banner ad loaded");
  EXPECT_GT(banner, started);

  // Later runs with the age stored: nine draws the same banner, twenty another one.
  for (int age : {9, 20}) {
    const std::string a = std::to_string(age);
    Write("prefs-" + a + ".json", "{\"GDPR\": 1, \"PLAYER_YEAR_OLD\": " + a + "}");
    RunResult r = Play("stored-" + a, "frames 2\n" + with(a), "prefs-" + a + ".json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(FirstTime(Log("stored-" + a), "[AdService] OnInitializationFinished, success:True"), 1.0);
  }
  Image answered = Shot("banner-first.png"), child = Shot("banner-9.png"), adult = Shot("banner-20.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(ChangedCount(child, adult, kBanner), 100) << "no banner, or the flags are not on it";
  EXPECT_LT(ChangedCount(answered, child, kBanner), 20) << "the answer of the run did not reach its banner";
}

// ---------------------------------------------------------------- console and debug log

TEST_F(Desktop, TheConsoleKeepsToWarningsUnlessVerboseAndTheDebugLogNeedsDebug) {
  const std::string script =
      "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 2\n"
      "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 1\nclick DebugButton\nwait 0.5\nquit\n";
  Write("s.glimbo", script);
  auto run = [&](const std::string& prefs, std::vector<std::string> extra) {
    std::vector<std::string> args{GLIMBO_BIN, "--headless", "--script", P("s.glimbo"), "--prefs", P(prefs)};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(args, dir.string());
  };
  // A player's run: nothing on the terminal, and no debug log to open.
  RunResult quiet = run("a.json", {});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("no shown object named \"DebugButton\""), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("Drop Loop"), std::string::npos) << quiet.err;

  RunResult loud = run("b.json", {"--verbose", "--debug"});
  EXPECT_EQ(loud.exitCode, 0) << loud.err;
  EXPECT_NE(loud.out.find("Drop Loop 1 to  guy 2"), std::string::npos) << loud.out;
  EXPECT_EQ(loud.err.find("Drop Loop"), std::string::npos);
}

// ---------------------------------------------------------------- the popup's state

TEST_F(Desktop, ThePopupLightsMuteAndSoloOfTheTappedPerformer) {
  RunResult r = Play("popup",
                     "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 1.5\n"
                     "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 0.5\ndrag \"LoopIcon 9\" \"IdleGuy 5\" 0.5\nwait 1\n"
                     "click \"Beatboxer 9(Clone)\"\nwait 0.4\nscreenshot plain.png\n"
                     "click SoloButton\nwait 0.5\n"
                     "click \"Beatboxer 9(Clone)\"\nwait 0.4\nscreenshot solo.png\nclick CloseButton\nwait 0.3\n"
                     "click \"Beatboxer 1(Clone)\"\nwait 0.4\nscreenshot muted.png\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Image plain = Shot("plain.png"), solo = Shot("solo.png"), muted = Shot("muted.png");
  ASSERT_FALSE(HasFailure());
  // The lit ring's yellow over a button: slots 2 and 5 stand at x 520 and 1180; mute is
  // 135 left of the performer, solo above it.
  auto yellow = [](const Image& img, float x) {
    return CountWhere(img, Box::Around(x, 790, 50, 75), [](Rgb c) { return c.r > 230 && c.g > 215 && c.b < 130; });
  };
  EXPECT_LT(yellow(plain, 1180 - 135), 20);
  EXPECT_LT(yellow(plain, 1180), 20);
  EXPECT_GT(yellow(solo, 1180), 400);
  EXPECT_LT(yellow(solo, 1180 - 135), 20);
  EXPECT_GT(yellow(muted, 520 - 135), 400);
  EXPECT_LT(yellow(muted, 520), 20);
}
