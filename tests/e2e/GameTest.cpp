// The finished game played end to end: the real program, headless, on scripts written
// into each test's folder; the test reads the log, the stored preferences and the
// screenshots the run leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"
#include "Pictures.h"
#include "content/art/Palette.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The age question comes in the first frame of a first run; these lines answer it.
const std::string kAnswerAge =
    "frames 2\n"
    "slider AgeSlider 20\n"
    "click AcceptButton\n"
    "frames 2\n";

// The row: seven slots 220 apart around the middle, standing 500..549 above the container
// whose centre is at -80, so a character's centre is between 420 and 469.
float SlotX(int slot) { return 960.f + 220.f * static_cast<float>(slot - 4); }
constexpr float kRowLowest = 420, kRowHighest = 469;
// A band that a character's body covers at any of the row's heights.
Box SlotBand(int slot) { return {SlotX(slot) - 45, 350, SlotX(slot) + 45, 510}; }
// The lower torso of a performer whose centre is at (x, y), below its chest badge; the shirt
// there is the colour of its sound's kind (it hops up to 14 units on the beat).
Box Torso(float x, float y) { return {x - 30, y - 125, x + 30, y - 95}; }
// The tray of sound icons, which a stage shows from its first frame.
const Box kTray{300, 20, 1620, 240};
// The middle of the stop-all button in the top right corner.
const Box kStopAll = Box::Around(1795, 955, 50, 50);

Rgb ToRgb(engine::Color c) {
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
          static_cast<int>(c.b * 255 + 0.5f)};
}

size_t Find(const std::vector<LogLine>& log, const std::string& text, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].text == text) return i;
  return kNone;
}

size_t FindPrefix(const std::vector<LogLine>& log, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].text.rfind(prefix, 0) == 0) return i;
  return kNone;
}

int Count(const std::vector<LogLine>& log, const std::string& text) {
  int n = 0;
  for (auto& l : log) n += l.text == text;
  return n;
}

// The first "(x, y" after `marker` in `text`.
bool ParsePoint(const std::string& text, const std::string& marker, float& x, float& y) {
  size_t at = text.find(marker);
  return at != std::string::npos && std::sscanf(text.c_str() + at + marker.size(), "(%f, %f", &x, &y) == 2;
}

// `text` with every key of `values` replaced by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (auto& [key, value] : values)
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
      text.replace(at, key.size(), value);
  return text;
}

std::string Errors(const std::vector<LogLine>& log) {
  std::string out;
  for (auto& l : log)
    if (l.level == "error") out += l.text + "\n";
  return out;
}

}  // namespace

// Each test runs the program in a fresh folder; scripts, logs, preferences and screenshots
// go there, and the folder stays behind when a test fails.
class Game : public RunFolder {
 protected:
  void SetUp() override {
    RunFolder::SetUp();
    // A player who has dropped a sound before: the first-run hint's hand would cross the
    // pictures these tests compare.
    std::ofstream(P("prefs.json")) << "{\"glimbo.firstDropDone\": 1}";
  }

  // Writes `script` as TAG.glimbo and runs it with TAG.log and the preferences file `prefs`.
  RunResult Play(const std::string& tag, const std::string& script, const std::string& prefs = "prefs.json") {
    { std::ofstream(P(tag + ".glimbo")) << script; }
    return e2e::Run({GLIMBO_BIN, "--headless", "--script", P(tag + ".glimbo"), "--log", P(tag + ".log"),
                     "--prefs", P(prefs), "--screenshots", P("shots"), "--seed", "7", "--debug"},
                    dir.string());
  }
  std::vector<LogLine> Log(const std::string& tag) const { return ReadLog(P(tag + ".log")); }
  Image Shot(const std::string& name) const {
    Image img;
    EXPECT_TRUE(LoadPng(P("shots/" + name), img)) << name;
    EXPECT_EQ(img.width, 1920);
    EXPECT_EQ(img.height, 1080);
    return img;
  }
  nlohmann::json Prefs(const std::string& name = "prefs.json") const {
    return nlohmann::json::parse(ReadFile(P(name)), nullptr, false);
  }
};

// ---------------------------------------------------------------- the four stages

struct StageCase {
  int stage, icon, slot;  // drop LoopIcon `icon` on IdleGuy `slot` of stage `stage`
};
void PrintTo(const StageCase& c, std::ostream* os) {
  *os << "stage " << c.stage << ", icon " << c.icon << ", slot " << c.slot;
}

// Start the stage, drop one sound on one character, tap its performer.
const char* const kStageScript = R"script(click Stage{STAGE}Button
frames 2
screenshot start.png
wait 1.5
screenshot row.png
drag "LoopIcon {ICON}" "IdleGuy {SLOT}" 0.3
expect "Drop Loop {ICON} to  guy {SLOT}"
wait 1
screenshot performer.png
click "Beatboxer {ICON}(Clone)"
wait 0.4
screenshot popup.png
quit
)script";

class StagePlay : public Game, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StagePlay, RowRisesPerformerTakesTheSlotAndItsPopupOpensAboveIt) {
  const StageCase c = GetParam();
  const std::string icon = std::to_string(c.icon), slot = std::to_string(c.slot);
  const std::string dropLine = "Drop Loop " + icon + " to  guy " + slot;
  RunResult r = Play(
      "stage", kAnswerAge + Fill(kStageScript,
                                 {{"{STAGE}", std::to_string(c.stage)}, {"{ICON}", icon}, {"{SLOT}", slot}}));
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The log: the drop, the clock asked to start by the new performer, the tap and the popup
  // at the performer's place in the row.
  auto log = Log("stage");
  EXPECT_EQ(Errors(log), "");
  const size_t drop = Find(log, dropLine);
  ASSERT_NE(drop, kNone);
  EXPECT_NE(Find(log, "GameManager => HandleBeatboxerReadyToPerform()", drop), kNone);
  const size_t tap = Find(log, "Stage => HandleClickOnBeatboxer " + slot, drop);
  ASSERT_NE(tap, kNone) << "the tap did not reach the performer of slot " << slot;
  const size_t show = FindPrefix(log, "LoopControlPopup => Show(", tap);
  ASSERT_NE(show, kNone);
  float px = 0, py = 0;
  ASSERT_TRUE(ParsePoint(log[show].text, "Show(", px, py)) << log[show].text;
  EXPECT_NEAR(px, SlotX(c.slot), 0.5f);
  EXPECT_GE(py, kRowLowest - 0.5f);
  EXPECT_LE(py, kRowHighest + 0.5f);

  Image start = Shot("start.png"), row = Shot("row.png"), performer = Shot("performer.png"),
        popup = Shot("popup.png");
  ASSERT_FALSE(HasFailure());

  // Right after the start the stage is there without its row; after the rise every slot
  // holds a character.
  EXPECT_LT(ChangedFraction(start, row, kTray), 0.02) << "the start shot is not this stage";
  for (int s = 1; s <= 7; ++s)
    EXPECT_GT(ChangedFraction(start, row, SlotBand(s)), 0.5) << "no character rose into slot " << s;

  // The performer stands where the character stood, in its kind's colour; the others stay.
  const Rgb kind = ToRgb(art::KindColor(stages::GameStages()[static_cast<size_t>(c.stage - 1)].sounds[static_cast<size_t>(c.icon - 1)].kind));
  EXPECT_LT(FractionNear(row, Torso(px, py), kind), 0.1) << "the character already wore the kind's colour";
  EXPECT_GT(FractionNear(performer, Torso(px, py), kind), 0.6) << "no performer in slot " << slot;
  for (int s = 1; s <= 7; ++s)
    if (s != c.slot) {
      EXPECT_LT(ChangedFraction(row, performer, SlotBand(s)), 0.15) << "slot " << s << " changed";
    }
  // The running clock takes the resting cover off the stop-all button.
  EXPECT_GT(ChangedFraction(row, performer, kStopAll), 0.3);

  // The popup opens above the tapped performer and nowhere else.
  const Box near{px - 150, 730, px + 150, 850};
  const float farX = px < 960 ? px + 800 : px - 800;
  const Box far{farX - 150, 730, farX + 150, 850};
  EXPECT_GT(ChangedFraction(performer, popup, near), 0.5);
  EXPECT_LT(ChangedFraction(performer, popup, far), 0.05);
}

// Every stage, every kind but effects, slots at both ends and in between.
std::vector<StageCase> EveryStage() {
  const StageCase spread[] = {{0, 1, 1}, {0, 9, 6}, {0, 14, 3}, {0, 18, 7}};
  std::vector<StageCase> cases;
  for (size_t i = 0; i < stages::GameStages().size(); ++i) {
    StageCase c = spread[i % std::size(spread)];
    c.stage = static_cast<int>(i) + 1;
    cases.push_back(c);
  }
  return cases;
}
INSTANTIATE_TEST_SUITE_P(EachStage, StagePlay, ::testing::ValuesIn(EveryStage()),
                         [](const ::testing::TestParamInfo<StageCase>& i) {
                           return "Stage" + std::to_string(i.param.stage);
                         });

// ---------------------------------------------------------------- the horror switch

TEST_F(Game, HorrorIconSwitchesToStageTwoWithTheDarkPerformerInItsSlot) {
  RunResult r = Play("horror", kAnswerAge +
                                   "click Stage1Button\n"
                                   "wait 1.5\n"
                                   "screenshot before.png\n"
                                   "drag \"LoopIcon 999\" \"IdleGuy 4\" 0.3\n"
                                   "expect \"ChangeStage(2) with selected Idle GUY 4\"\n"
                                   "wait 0.1\n"
                                   "screenshot blocker.png\n"
                                   "wait 1.6\n"
                                   "screenshot dark.png\n"
                                   "click \"Beatboxer 20(Clone)\"\n"
                                   "wait 0.1\n"
                                   "quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto log = Log("horror");
  EXPECT_EQ(Errors(log), "");
  const size_t drop = Find(log, "Drop Loop 999 to  guy 4");
  ASSERT_NE(drop, kNone);
  const size_t change = Find(log, "ChangeStage(2) with selected Idle GUY 4", drop);
  ASSERT_NE(change, kNone);
  EXPECT_NE(Find(log, "Stage => SpawnTheBeatboxerForHorrorMode()", change), kNone);
  // The tap tells where the dark performer stands and whose slot it took.
  const size_t tap = FindPrefix(log, "Click on 4, archorPos ", change);
  ASSERT_NE(tap, kNone) << "the dark performer is not bound to character 4";
  float px = 0, py = 0;
  ASSERT_TRUE(ParsePoint(log[tap].text, "worldPos ", px, py)) << log[tap].text;
  EXPECT_NEAR(px, SlotX(4), 0.5f);
  EXPECT_GE(py, kRowLowest - 0.5f);
  EXPECT_LE(py, kRowHighest + 0.5f);

  Image before = Shot("before.png"), blocker = Shot("blocker.png"), dark = Shot("dark.png");
  ASSERT_FALSE(HasFailure());
  // The blocker covers the switch: the screen is one colour but for its line of text.
  EXPECT_LT(DominantColourFraction(before), 0.5);
  EXPECT_GT(DominantColourFraction(blocker), 0.9);
  EXPECT_LT(DominantColourFraction(dark), 0.5) << "the blocker stayed";

  // Stage 2 is night where stage 1 had a day sky.
  const Box sky{300, 850, 700, 950};
  EXPECT_GT(MeanLuma(before, sky), 150);
  EXPECT_LT(MeanLuma(dark, sky), 60);
  // Slot 4 holds a dark body with red eyes; the other slots hold their light characters.
  EXPECT_LT(MeanLuma(dark, Torso(px, py)), 40);
  const long red = CountWhere(dark, {px - 60, py + 30, px + 60, py + 110},
                              [](Rgb p) { return p.r > 100 && p.r > 3 * p.g && p.r > 2 * p.b; });
  EXPECT_GT(red, 200) << "no red eyes on the dark performer";
  for (int s = 1; s <= 7; ++s)
    if (s != 4) {
      EXPECT_GT(MeanLuma(dark, SlotBand(s)), 110) << "slot " << s;
    }
}

// ---------------------------------------------------------------- the review question

TEST_F(Game, FifthCountedMixAsksTheReviewQuestion) {
  std::string script = kAnswerAge + "click Stage1Button\nwait 1.5\n";
  // Five finished mixes, each a drop and a stop-all once the clock runs, well inside the
  // first 180 s, before any full-screen ad may come, so each one is counted.
  for (int i = 1; i <= 5; ++i)
    script += Fill(R"script(drag "LoopIcon {N}" "IdleGuy {N}" 0.2
expect "Drop Loop {N} to  guy {N}"
wait 0.3
{SHOT}click StopAllLoopButton
expect "GameManager => HandleAllLoopsStopedEvent"
wait 0.3
)script",
                   {{"{N}", std::to_string(i)}, {"{SHOT}", i == 5 ? "screenshot before.png\n" : ""}});
  script +=
      "screenshot review.png\n"
      "click LikeButton\n"
      "expect \"GameManager => LaunchTheInAppReview()\"\n"
      "wait 0.3\n"
      "quit\n";
  RunResult r = Play("review", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto log = Log("review");
  EXPECT_EQ(Errors(log), "");
  ASSERT_FALSE(log.empty());
  EXPECT_LT(log.back().time, 180);
  EXPECT_EQ(Count(log, "GameManager => HandleAllLoopsStopedEvent"), 5);
  // Asked once, right after the fifth mix ended, not before.
  EXPECT_EQ(Count(log, "GameManger => Show Review Panel"), 1);
  size_t fifth = kNone;
  for (int k = 0, from = 0; k < 5; ++k, from = static_cast<int>(fifth) + 1) {
    fifth = Find(log, "GameManager => HandleAllLoopsStopedEvent", static_cast<size_t>(from));
    ASSERT_NE(fifth, kNone);
  }
  const size_t yes = Find(log, "GameManager => IsThisTimeForShowInAppReview() => YES, THIS TIME....");
  EXPECT_EQ(yes, fifth + 1);
  EXPECT_EQ(Find(log, "GameManger => Show Review Panel"), fifth + 2);
  const size_t launch = Find(log, "GameManager => LaunchTheInAppReview()", fifth);
  EXPECT_NE(launch, kNone);
  EXPECT_NE(Find(log, "ReviewService => review dialog shown", launch), kNone);

  // The stored count and answer: the question does not come again.
  nlohmann::json prefs = Prefs();
  ASSERT_TRUE(prefs.is_object());
  EXPECT_EQ(prefs.value("MixMusicCount", -1), 5);
  EXPECT_EQ(prefs.value("REVIEW", -1), 1);

  // The panel is drawn over a dimmed stage.
  Image before = Shot("before.png"), review = Shot("review.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(ChangedFraction(before, review, {600, 420, 1320, 760}), 0.6);
  const Box sky{300, 900, 600, 1040};
  EXPECT_LT(MeanLuma(review, sky), MeanLuma(before, sky) - 30);
}

// ---------------------------------------------------------------- the age gate

TEST_F(Game, AgeGateAsksOnceAndTheStoredAgeReachesTheAdFront) {
  // First run: the question is on screen and takes the answer.
  RunResult first = Play("first",
                         "frames 2\n"
                         "screenshot gate.png\n"
                         "slider AgeSlider 12\n"
                         "click AcceptButton\n"
                         "frames 2\n"
                         "quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  nlohmann::json prefs = Prefs();
  ASSERT_TRUE(prefs.is_object()) << ReadFile(P("prefs.json"));
  EXPECT_EQ(prefs.value("PLAYER_YEAR_OLD", -1), 12);
  EXPECT_EQ(prefs.value("GDPR", -1), 1);

  // Second run on the same file: no question; the on-screen debug log is opened first.
  const std::string second =
      "frames 2\n"
      "screenshot nogate-{AGE}.png\n"
      "wait 0.8\n"
      "click DebugButton\n"
      "wait 0.3\n"
      "screenshot debug-{AGE}.png\n"
      "click AcceptButton\n";
  auto secondFor = [&](const std::string& age) { return Fill(second, {{"{AGE}", age}}); };
  RunResult again = Play("second", secondFor("12"));
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("second.glimbo:7: no shown object named \"AcceptButton\""), std::string::npos)
      << again.err;
  EXPECT_EQ(again.err.find("Sanitizer"), std::string::npos) << again.err;  // exit code 1 as well
  EXPECT_EQ(Prefs().value("PLAYER_YEAR_OLD", -1), 12);

  Image gate = Shot("gate.png"), nogate = Shot("nogate-12.png");
  ASSERT_FALSE(HasFailure());
  EXPECT_GT(ChangedFraction(gate, nogate, {600, 300, 1320, 780}), 0.5) << "the first run showed no question";

  // The ad front writes its privacy flags line to the on-screen log only, never to the host
  // log, so the line is compared as drawn. Runs that differ only in the stored age draw the
  // same screen but for that line: age 12 must draw what age 5 draws (both children) and
  // differ from age 20.
  for (int age : {5, 20}) {
    const std::string a = std::to_string(age);
    { std::ofstream(P("prefs-" + a + ".json")) << "{\"GDPR\": 1, \"PLAYER_YEAR_OLD\": " << age << "}"; }
    RunResult ref = Play("second-" + a, secondFor(a), "prefs-" + a + ".json");
    EXPECT_EQ(ref.exitCode, 1);
    EXPECT_NE(ref.err.find("no shown object named \"AcceptButton\""), std::string::npos) << ref.err;
  }
  Image debug12 = Shot("debug-12.png"), debug5 = Shot("debug-5.png"), debug20 = Shot("debug-20.png");
  ASSERT_FALSE(HasFailure());
  const Box logLines{60, 200, 940, 790};  // the whole log text area
  EXPECT_GT(ChangedCount(nogate, debug12, logLines), 1000) << "the debug log did not open";
  EXPECT_LT(ChangedCount(debug12, debug5, logLines, 8), 20) << "age 12 does not get a child's flags";
  EXPECT_GT(ChangedCount(debug12, debug20, logLines), 300) << "the stored age did not reach the ad front";
}
