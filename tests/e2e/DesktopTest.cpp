// What a desktop player meets around the mixing, through the real program: the first-run
// age answer reaching the ads, the keyboard, the console, the About panel, saving a mix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"
#include "Pictures.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Each test runs in a fresh folder, kept when it fails.
class Desktop : public RunFolder {
 protected:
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
  // The banner is a test ad: these runs ask for them.
  const std::vector<std::string> asked{"--debug"};
  RunResult first = Play("first", "frames 2\nwait 20\nslider AgeSlider 9\nclick AcceptButton\nframes 2\n" + with("first"),
                         "prefs.json", asked);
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
    RunResult r = Play("stored-" + a, "frames 2\n" + with(a), "prefs-" + a + ".json", asked);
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

// ---------------------------------------------------------------- the keyboard

namespace {
// The stage's own lines from `first` on, without the ad service's.
std::vector<std::string> StageLines(const std::vector<LogLine>& log, const std::string& first, size_t count) {
  std::vector<std::string> out;
  bool on = false;
  for (auto& l : log) {
    on = on || l.text == first;
    if (on && l.text.rfind("[AdService]", 0) != 0 && out.size() < count) out.push_back(l.text);
  }
  return out;
}
}  // namespace

TEST_F(Desktop, KeyboardPlayRunsTheSamePathsAsThePointer) {
  const std::string start = "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 1.5\n";
  RunResult mouse = Play("mouse", start + "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 1\nquit\n");
  ASSERT_EQ(mouse.exitCode, 0) << mouse.err;
  // One key a frame, as a player types.
  auto keys_ = [](std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += std::string("key ") + n + "\nframes 1\n";
    return out;
  };
  RunResult keys = Play("keys", start +
                                    keys_({"Tab", "Tab", "Tab", "Tab", "Tab", "Return"}) +  // exit, save, share, record, then icon 1: taken
                                                                        // and carried onto guy 1 at once
                                    keys_({"Right"}) +                  // on to guy 2
                                    "screenshot carried.png\n" +
                                    keys_({"Return"}) + "wait 1\n" +   // dropped
                                    keys_({"Up", "Return"}) +           // the new performer: its popup
                                    "wait 0.3\nexpect \"Stage => HandleClickOnBeatboxer 2\"\n" +
                                    keys_({"Escape"}) +                 // closes the popup only
                                    "wait 0.3\nscreenshot closed.png\n" +
                                    keys_({"Space"}) +                  // stop all
                                    "wait 0.3\nexpect \"GameManager => StopAllLoops(1)\"\nwait 1\n" +
                                    keys_({"Escape"}) + "wait 1\n" +   // leaves the stage
                                    keys_({"Escape"}) + "wait 0.3\n" + // on the menu: "Quit?"
                                    "screenshot quit.png\n" +
                                    keys_({"Escape"}) + "wait 0.3\n" + // closes the question
                                    "click Stage2Button\nwait 0.5\nclick ExitButton\nwait 0.5\nquit\n",
                        "keys.json");
  ASSERT_EQ(keys.exitCode, 0) << keys.err;
  const auto m = Log("mouse"), k = Log("keys");
  // Past the first character and onto the second, then the very lines of a mouse drop.
  EXPECT_TRUE(Logged(k, "GameManager => HandlePointerEnter_IdleGuy 1"));
  EXPECT_TRUE(Logged(k, "GameManager => HandlePointerExit_IdleGuy 1"));
  const std::string enter = "GameManager => HandlePointerEnter_IdleGuy 2";
  const auto fromMouse = StageLines(m, enter, 6), fromKeys = StageLines(k, enter, 6);
  ASSERT_EQ(fromMouse.size(), 6u);
  EXPECT_EQ(fromKeys, fromMouse);
  EXPECT_TRUE(Logged(k, "Drop Loop 1 to  guy 2"));
  // Two presses of Escape on the menu ask and take the question back: no quit.
  EXPECT_FALSE(Logged(k, "Application => Quit"));

  // The ring marks the character under the carried icon.
  Image carried = Shot("carried.png");
  ASSERT_FALSE(HasFailure());
  const long ring = CountWhere(carried, {400, 300, 640, 620}, [](Rgb c) { return c.r > 230 && c.g > 210 && c.b < 80; });
  EXPECT_GT(ring, 2000) << "no focus ring around the character";
}

// ---------------------------------------------------------------- About

TEST_F(Desktop, AboutShowsVersionAndCreditsAndOpensTheShippedPrivacyPage) {
  RunResult r = Play("about",
                     "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick InfoButton\nwait 0.5\n"
                     "screenshot about.png\nclick LinksText\nwait 0.2\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string page;
  for (auto& l : Log("about"))
    if (l.text.rfind("OpenURL (headless) => ", 0) == 0) page = l.text.substr(22);
  ASSERT_EQ(page.rfind("file:///", 0), 0u) << page;
  EXPECT_EQ(page.find("example"), std::string::npos);
  const std::string html = ReadFile(page.substr(7));
  EXPECT_NE(html.find("<h1>Glimbo: privacy policy</h1>"), std::string::npos) << page;
  // The panel is drawn: its text fills the box (version, body, credits, link).
  Image about = Shot("about.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(CountWhere(about, {450, 250, 1470, 850}, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 15000);
}

// ---------------------------------------------------------------- save my mix

namespace {
// The one WAV file in `folder`.
std::string OnlyWav(const fs::path& folder) {
  std::string found;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec))
    if (e.path().extension() == ".wav") found = found.empty() ? e.path().string() : "more than one";
  return found;
}
}  // namespace

TEST_F(Desktop, SaveMyMixWritesTwoLoopsOfTheBandAsItSoundsIntoTheMusicFolder) {
  const std::string start = "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 1.5\n"
                            "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\ndrag \"LoopIcon 9\" \"IdleGuy 5\" 0.5\n";
  struct Case {
    const char* tag;
    std::string script;
  } cases[] = {
      // a third performer, muted: the file is that of the two others alone
      {"muted", start + "drag \"LoopIcon 13\" \"IdleGuy 3\" 0.5\nwait 2\nclick \"Beatboxer 13(Clone)\"\nwait 0.3\n"
                        "click MuteButton\nwait 0.5\nclick SaveMixButton\nwait 0.5\nscreenshot notice.png\nquit\n"},
      {"two", start + "wait 0.5\nwait 2\nwait 0.3\nwait 0.5\nkey S\nwait 0.5\nquit\n"},
      // solo on the first: only its sound
      {"solo", start + "wait 2\nclick \"Beatboxer 1(Clone)\"\nwait 0.3\nclick SoloButton\nwait 0.5\n"
                       "click SaveMixButton\nwait 0.5\nquit\n"},
      {"one", "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 1.5\n"
              "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 0.5\nwait 2.8\nkey S\nwait 0.5\nquit\n"},
  };
  std::map<std::string, Wav> saved;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const fs::path music = dir / (std::string("music-") + c.tag);
    ::setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    RunResult r = Play(c.tag, c.script, std::string(c.tag) + ".json");
    ::unsetenv("XDG_MUSIC_DIR");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string wav = OnlyWav(music / "Glimbo");
    ASSERT_EQ(wav.rfind((music / "Glimbo/Sunny Street 20").string(), 0), 0u) << wav;
    ASSERT_TRUE(LoadWav(wav, saved[c.tag]));
    // The notice says where it went, from the music folder on.
    const std::string shown = (music.filename() / "Glimbo" / fs::path(wav).filename()).string();
    EXPECT_TRUE(Logged(Log(c.tag), "Notice => Saved to " + shown)) << shown;
  }
  // With every performer muted there is nothing to hear, and the notice says why.
  RunResult muted = Play("allmuted", "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick Stage1Button\nwait 1.5\n"
                                     "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 2\nclick \"Beatboxer 1(Clone)\"\n"
                                     "wait 0.3\nclick MuteButton\nwait 0.5\nkey S\nwait 0.5\nquit\n",
                         "allmuted.json");
  ASSERT_EQ(muted.exitCode, 0) << muted.err;
  EXPECT_TRUE(Logged(Log("allmuted"), "Notice => Every performer is muted: unmute one to save the mix"));
  // Two loops of 8 s at 120 beats a minute, whatever the frame rate.
  EXPECT_EQ(saved["two"].samples.size(), size_t{2} * 44100 * 16);
  EXPECT_GT(saved["two"].Peak(), 0.05f);
  EXPECT_EQ(saved["muted"].samples, saved["two"].samples) << "a muted performer was heard";
  EXPECT_EQ(saved["solo"].samples, saved["one"].samples) << "solo left the others in";
  EXPECT_NE(saved["one"].samples, saved["two"].samples);
  Image notice = Shot("notice.png");
  ASSERT_FALSE(HasFailure());
  // One line, low in the middle: above the tray, clear of the top where the title and a banner are.
  auto dark = [](Rgb c) { return c.r < 60 && c.g < 60 && c.b < 70; };
  EXPECT_GT(CountWhere(notice, {300, 262, 1620, 318}, dark), 50000) << "no notice band above the tray";
  EXPECT_LT(CountWhere(notice, {300, 330, 1620, 345}, dark), 2000) << "the notice took a second line";
}
