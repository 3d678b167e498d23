// What a new player meets through the real program: no ads unless asked for, an age question
// that suggests no age, panels and popups that take the keys, quitting, hover and names, the
// first-run hint, the console, the sound mark and the share panel in a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"
#include "Pictures.h"
#include "PrivateDisplay.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string kAnswer = "frames 2\nslider AgeSlider 30\nclick AcceptButton\nframes 2\n";
// The test banner's yellow, at the top centre of the screen.
const Box kBanner{700, 990, 1220, 1080};
bool BannerYellow(Rgb c) { return c.r > 235 && c.g > 195 && c.g < 225 && c.b < 80; }

class Player : public RunFolder {
 protected:
  void Write(const std::string& name, const std::string& text) const { std::ofstream(P(name)) << text; }

  // Runs `script` headless as TAG.glimbo with TAG.log; `extra` arguments go last.
  RunResult Play(const std::string& tag, const std::string& script, const std::string& prefs,
                 std::vector<std::string> extra = {}) {
    Write(tag + ".glimbo", script);
    std::vector<std::string> args{GLIMBO_BIN, "--headless", "--script", P(tag + ".glimbo"), "--log", P(tag + ".log"),
                                  "--prefs", P(prefs), "--screenshots", P("shots"), "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(args, dir.string());
  }
  std::vector<LogLine> Log(const std::string& tag) const { return ReadLog(P(tag + ".log")); }
  Image Shot(const std::string& name) const {
    Image img;
    EXPECT_TRUE(LoadPng(P("shots/" + name), img)) << name;
    return img;
  }
  nlohmann::json Prefs(const std::string& name) const { return nlohmann::json::parse(ReadFile(P(name)), nullptr, false); }
};

std::vector<double> TimesOf(const std::vector<LogLine>& log, const std::string& text) {
  std::vector<double> out;
  for (const LogLine& l : log)
    if (l.text == text) out.push_back(l.time);
  return out;
}

size_t IndexOf(const std::vector<LogLine>& log, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].text == text) return i;
  return log.size();
}

}  // namespace

// ---------------------------------------------------------------- ads

TEST_F(Player, NoAdNetworkMeansNoAdAndARetryThatBacksOff) {
  const std::string script = kAnswer + "click Stage1Button\nwait 16\nscreenshot stage.png\nwait 60\nquit\n";
  RunResult plain = Play("plain", script, "plain.json");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto log = Log("plain");
  EXPECT_FALSE(Logged(log, "[AdService] Banner ad loaded, BannerView Standard 320x50 at top center, loaded"));
  const auto failed = TimesOf(log, "[AdService] OnInterstitialAdLoadFailedEvent => error: AdError(code 4): No fill");
  ASSERT_GE(failed.size(), 3u) << "the service does not retry";
  // Each wait about twice the one before (a load takes a second of its own).
  for (size_t i = 2; i < failed.size(); ++i)
    EXPECT_NEAR(failed[i] - failed[i - 1] - 1, 2 * (failed[i - 1] - failed[i - 2] - 1), 0.1) << i;
  EXPECT_NEAR(failed[1] - failed[0], 11, 0.1);
  EXPECT_LT(CountWhere(Shot("stage.png"), kBanner, BannerYellow), 50) << "a banner on a player's stage";

  // Asked for (--debug), the test ads are there as before.
  RunResult asked = Play("asked", script, "asked.json", {"--debug"});
  ASSERT_EQ(asked.exitCode, 0) << asked.err;
  EXPECT_TRUE(Logged(Log("asked"), "[AdService] Banner ad loaded, BannerView Standard 320x50 at top center, loaded"));
  EXPECT_GT(CountWhere(Shot("stage.png"), kBanner, BannerYellow), 5000);
}

TEST_F(Player, TheDeveloperSwitchTurnedOnByALongPressBringsTheTestAdsFromTheNextStart) {
  // A long press on the settings' title shows the switch.
  RunResult on = Play("on", kAnswer + "click SettingsButton\nwait 0.5\npress 960 870\nwait 2\nrelease\nframes 2\n"
                                      "click DeveloperButton\nframes 2\nquit\n",
                      "p.json");
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(Prefs("p.json").value("glimbo.developerMode", 0), 1);
  EXPECT_TRUE(Logged(Log("on"), "Notice => Test ads appear from the next start"));
  RunResult next = Play("next", "frames 2\nclick Stage1Button\nwait 13\nquit\n", "p.json");
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_TRUE(Logged(Log("next"), "[AdService] Banner ad loaded, BannerView Standard 320x50 at top center, loaded"));
}

TEST_F(Player, AFullScreenAdTakesTheKeysAndEscapeClosesIt) {
  // The first interstitial may come 180 s after the start; a stage started then brings it.
  RunResult r = Play("ad", kAnswer + "wait 181\nclick Stage1Button\nwait 1.5\nscreenshot ad.png\n"
                                     "key Escape\nframes 2\nwait 0.5\n"
                                     "expect \"[AdService] OnInterstitialAdClosedEvent event received\"\n"
                                     "screenshot after.png\nquit\n",
                     "p.json", {"--debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Image ad = Shot("ad.png"), after = Shot("after.png");
  ASSERT_FALSE(HasFailure());
  // The stage card the player pressed sat low on the left: the close button is far from it,
  // in the top right corner.
  auto light = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  EXPECT_LT(CountWhere(ad, Box::Around(345, 500, 120, 55), light), 50);
  EXPECT_GT(CountWhere(ad, Box{1640, 930, 1880, 1040}, light), 8000);
  EXPECT_GT(ChangedFraction(ad, after, Box{0, 0, 1920, 1080}), 0.3) << "the ad is still on screen";
}

// ---------------------------------------------------------------- the age question

TEST_F(Player, TheAgeQuestionSuggestsNoAgeTakesTypedDigitsAndCanBeAskedAgain) {
  // Return and "Let's play!" before a choice store nothing; typed digits pick the age.
  RunResult first = Play("first", "frames 2\nkey Return\nframes 1\nclick AcceptButton\nframes 2\nscreenshot q.png\n"
                                  "key 2\nframes 1\nkey 7\nframes 1\nclick AcceptButton\nframes 2\nquit\n",
                         "p.json");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  nlohmann::json prefs = Prefs("p.json");
  EXPECT_EQ(prefs.value("PLAYER_YEAR_OLD", 0), 27);
  EXPECT_EQ(prefs.value("GDPR", 0), 1);
  // The question was still there after the early press: it covers the menu's cards.
  const Image q = Shot("q.png");
  EXPECT_GT(CountWhere(q, Box::Around(960, 560, 60, 50), [](Rgb c) { return c.r > 230 && c.g > 215 && c.b < 140; }),
            300) << "no \"?\" where the age is shown";

  // "Change my age answer" brings the question back at the next start.
  RunResult change = Play("change", "frames 2\nclick SettingsButton\nwait 0.3\nclick AgeAnswerButton\nframes 2\nquit\n",
                          "p.json");
  ASSERT_EQ(change.exitCode, 0) << change.err;
  EXPECT_FALSE(Prefs("p.json").contains("GDPR"));
  RunResult again = Play("again", "frames 2\nslider AgeSlider 41\nclick AcceptButton\nframes 2\nquit\n", "p.json");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Prefs("p.json").value("PLAYER_YEAR_OLD", 0), 41);
}

// ---------------------------------------------------------------- keys

TEST_F(Player, APopupTakesTheKeysAndGivesThemBackAndAUsedIconIsNotPickedUp) {
  auto keys = [](std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += std::string("key ") + n + "\nframes 1\n";
    return out;
  };
  RunResult r = Play("keys",
                     kAnswer + "click Stage1Button\nwait 1.5\n" + keys({"Tab", "Tab", "Tab", "Tab", "Tab", "Return", "Return"}) +
                         "wait 1.5\n" +                          // icon 1 dropped on guy 1 at once
                         keys({"Return"}) + "wait 0.3\n" +      // the used icon: nothing
                         keys({"Up", "Return"}) + "wait 0.4\n" + // the performer's popup, focus on mute
                         "screenshot popup-focus.png\n" +
                         keys({"Return"}) + "wait 0.4\n" +      // mute; the popup closes, the focus goes back
                         keys({"Return"}) + "wait 0.4\n" +      // so the same performer opens it again
                         keys({"Escape"}) + "wait 0.3\n" +      // closes the popup only
                         keys({"Escape"}) + "wait 0.5\nquit\n",  // leaves the stage
                     "p.json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto log = Log("keys");
  const size_t drop = IndexOf(log, "Drop Loop 1 to  guy 1");
  ASSERT_LT(drop, log.size());
  EXPECT_EQ(IndexOf(log, "Stage => HandleEndDrag_LoopIcon()", drop + 1), log.size()) << "the used icon was carried";
  const size_t open1 = IndexOf(log, "Stage => HandleClickOnBeatboxer 1", drop);
  ASSERT_LT(open1, log.size());
  const size_t mute = IndexOf(log, "Beatboxer 1(Clone) => Mute()", open1);
  ASSERT_LT(mute, log.size()) << "Return did not reach the popup's first control";
  EXPECT_LT(IndexOf(log, "Stage => HandleClickOnBeatboxer 1", mute), log.size()) << "the focus did not come back";
  // The first Escape closed the popup, the second left the stage.
  const size_t left = IndexOf(log, "GameManager => StopAllLoops(1)", mute);
  ASSERT_LT(left, log.size());
  EXPECT_GT(left, IndexOf(log, "Stage => HandleClickOnBeatboxer 1", mute));
  // The ring is around the popup's mute button, over the performer's head.
  const Image shot = Shot("popup-focus.png");
  EXPECT_GT(CountWhere(shot, Box{60, 700, 500, 900}, [](Rgb c) { return c.r > 230 && c.g > 210 && c.b < 80; }), 1500);
}

TEST_F(Player, QuittingTakesTheWindowClosePathFromEachOfItsWays) {
  struct Case {
    const char* tag;
    std::string how;
  } cases[] = {{"ctrlq", "key Ctrl+Q\nframes 1\n"},
               {"button", "click QuitButton\nframes 1\n"},
               // Escape asks; the question's Quit answers.
               {"question", "key Escape\nframes 2\nclick QuitConfirmButton\nframes 1\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The script would go on to a stage: a quit ends the run before it.
    RunResult r = Play(c.tag, kAnswer + c.how + "click Stage1Button\nwait 5\nquit\n", std::string(c.tag) + ".json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto log = Log(c.tag);
    const size_t quit = IndexOf(log, "Application => Quit");
    ASSERT_LT(quit, log.size());
    EXPECT_LT(IndexOf(log, "SaveSetting", quit), log.size()) << "the quit notice did not reach the audio settings";
    EXPECT_FALSE(Logged(log, "GameManager => HandlePointerEnter_IdleGuy 1"));
    EXPECT_EQ(Prefs(std::string(c.tag) + ".json").value("GDPR", 0), 1);  // flushed
  }
}

// ---------------------------------------------------------------- feedback and the hint

TEST_F(Player, HoverLightsAnIconAndNamesItAndATappedSkullShakesAndSaysToDragIt) {
  Write("p.json", "{\"glimbo.firstDropDone\": 1}");
  RunResult r = Play("hover", kAnswer + "click Stage1Button\nwait 2\nmove 960 700\nframes 2\nscreenshot away.png\n"
                                        "move 724 165\nframes 2\nscreenshot over.png\n"
                                        "click \"LoopIcon 999\"\nframes 6\nscreenshot shake.png\nwait 1\n"
                                        "screenshot rest.png\nquit\n",
                     "p.json");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Image away = Shot("away.png"), over = Shot("over.png"), shake = Shot("shake.png"), rest = Shot("rest.png");
  ASSERT_FALSE(HasFailure());
  const Box icon6 = Box::Around(724, 165, 35, 35), tag = Box::Around(724, 250, 150, 22);
  EXPECT_GT(ChangedFraction(away, over, icon6, 12), 0.3) << "no highlight over the hovered icon";
  EXPECT_GT(CountWhere(over, tag, [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 60; }), 3000) << "no name tag";
  EXPECT_LT(CountWhere(away, tag, [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 60; }), 500);
  EXPECT_TRUE(Logged(Log("hover"), "Notice => Drag the skull onto a friend"));
  const Box skull = Box::Around(1579, 114, 55, 55);
  EXPECT_GT(ChangedFraction(shake, rest, skull), 0.05) << "the skull did not move";
}

TEST_F(Player, TheFirstRunHintCarriesASoundOntoAFriendUntilTheFirstDrop) {
  const std::string look = kAnswer + "click Stage1Button\nwait 2.2\nscreenshot a.png\nwait 0.5\nscreenshot b.png\n";
  RunResult first = Play("first", look + "drag \"LoopIcon 2\" \"IdleGuy 3\" 0.5\nwait 1\nquit\n", "p.json");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const Image a = Shot("a.png"), b = Shot("b.png");
  EXPECT_EQ(Prefs("p.json").value("glimbo.firstDropDone", 0), 1);
  // Once a drop is made, never again: the same run (same seed, same times) without the hand.
  // (The age is answered now: frames in place of the answer's keep the times.)
  RunResult later = Play("later", "frames 4\n" + look.substr(kAnswer.size()) + "quit\n", "p.json");
  ASSERT_EQ(later.exitCode, 0) << later.err;
  const Image laterA = Shot("a.png"), laterB = Shot("b.png");
  ASSERT_FALSE(HasFailure());
  // Between the first icon and the first character.
  const Box path{200, 100, 520, 650};
  EXPECT_GT(ChangedCount(a, laterA, path), 3000) << "no hand in the first run";
  EXPECT_GT(ChangedCount(b, laterB, path), 3000);
  EXPECT_GT(ChangedCount(a, b, path), 3000) << "the hand does not move";
  EXPECT_LT(ChangedCount(laterA, laterB, path), ChangedCount(a, b, path) / 3);
}

// ---------------------------------------------------------------- console

TEST_F(Player, WithALogFileWarningsStillReachTheConsoleUnlessQuiet) {
  Write("bad-ads.json", "{ not json");
  Write("s.glimbo", "frames 2\nquit\n");
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{GLIMBO_BIN, "--headless", "--script", P("s.glimbo"), "--prefs", P("p.json"),
                                  "--log", P("l.log"), "--ads-config", P("bad-ads.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(args, dir.string());
  };
  RunResult normal = run({});
  EXPECT_EQ(normal.exitCode, 0) << normal.err;
  EXPECT_NE(normal.err.find("not used; using the safe defaults"), std::string::npos) << normal.err;
  EXPECT_EQ(normal.out, "");
  RunResult quiet = run({"--quiet"});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.err, "");
  bool inFile = false;
  for (const LogLine& l : ReadLog(P("l.log"))) inFile = inFile || (l.level == "warning" && l.text.find("not used") != std::string::npos);
  EXPECT_TRUE(inFile) << "--quiet kept the warning out of the file too";
}

// ---------------------------------------------------------------- in a window

TEST_F(Player, InAWindowWithoutSoundTheMarkStaysATapSaysSoAndTheShareIsInTheGamesLook) {
  PrivateDisplay x;
  if (x.Missing()) GTEST_SKIP() << x.why();
  ASSERT_FALSE(x.name().empty()) << x.why();
  ::setenv("DISPLAY", x.name().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);  // no sound device at all
  ::setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  Write("w.glimbo", kAnswer + "wait 0.5\nscreenshot menu.png\nclick Stage1Button\nwait 1\nscreenshot stage.png\n"
                              "click SoundMark\nframes 2\nclick ExitButton\nwait 0.5\nclick ShareButton\nframes 3\n"
                              "screenshot share.png\nkey Escape\nframes 2\nscreenshot closed.png\nquit\n");
  RunResult r = e2e::Run({GLIMBO_BIN, "--script", P("w.glimbo"), "--prefs", P("p.json"), "--log", P("w.log"),
                          "--size", "1280x720", "--screenshots", P("shots")},
                         dir.string());
  ::unsetenv("ALSOFT_DRIVERS");
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("DISPLAY");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(x.StillOurs()) << "the run may have drawn on another server";
  const auto log = Log("w");
  EXPECT_TRUE(Logged(log, "Notice => Still no sound device: connect speakers or headphones, then tap the mark again"));
  EXPECT_TRUE(Logged(log, "ShareSheet => share text/plain: Hey! Check out GLIMBO game..."))
      << "no address is set: the message goes alone";
  // The mark sits in the bottom right corner of the menu and of the stage. This window is
  // 1280 x 720: boxes here are its pixels (two thirds of the canvas), y from the bottom.
  auto markRed = [](Rgb c) { return c.r > 200 && c.g < 120 && c.b < 130; };
  for (const char* name : {"menu.png", "stage.png"}) EXPECT_GT(CountWhere(Shot(name), Box{1190, 0, 1280, 85}, markRed), 300) << name;
  // The share panel: the game's deep purple box with its pill buttons, gone with Escape.
  auto purple = [](Rgb c) { return c.r < 60 && c.g < 50 && c.b > 70 && c.b < 110; };
  const Box middle = Box::Around(640, 360, 330, 165);
  const long menuPurple = CountWhere(Shot("menu.png"), middle, purple);
  EXPECT_GT(CountWhere(Shot("share.png"), middle, purple), menuPurple + 40000);
  EXPECT_LT(CountWhere(Shot("closed.png"), middle, purple), menuPurple + 3000);
}
