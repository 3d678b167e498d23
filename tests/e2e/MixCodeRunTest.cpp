// Mix codes through the real program: a band made by hand, its code taken from the stage's
// share button, then a fresh run with --mix (and one typing the code on the menu) that must
// sound the same, sample for sample, from the boundary where the code says it plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string kAnswerAge =
    "frames 2\n"
    "slider AgeSlider 24\n"
    "click AcceptButton\n"
    "wait 0.6\n";

// The band: a beat that starts the clock, a bass that joins a loop later (the other loop
// than the beat), a melody a loop after that; the melody muted, then the bass solo.
const std::string kBand =
    kAnswerAge +
    "click Stage1Button\n"
    "wait 1.5\n"
    "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\n"
    "wait 0.5\n"
    "drag \"LoopIcon 13\" \"IdleGuy 3\" 0.5\n"
    "wait 9\n"
    "drag \"LoopIcon 9\" \"IdleGuy 5\" 0.5\n"
    "wait 0.5\n"
    "click \"Beatboxer 9(Clone)\"\n"
    "wait 0.3\n"
    "click MuteButton\n"
    "wait 0.5\n"
    "click \"Beatboxer 13(Clone)\"\n"
    "wait 0.3\n"
    "click SoloButton\n"
    "wait 2\n"
    "click ShareMixButton\n"
    "wait 20\n"
    "quit\n";

struct CodeLine {
  std::string code;
  long long frame = -1;
};

// "<prefix><code>...output frame <n>" in the log.
CodeLine FindCode(const std::vector<LogLine>& log, const std::string& prefix) {
  for (const LogLine& l : log) {
    if (l.text.rfind(prefix, 0) != 0) continue;
    CodeLine c;
    c.code = l.text.substr(prefix.size(), 15);
    const size_t at = l.text.rfind("output frame ");
    if (at != std::string::npos) c.frame = std::stoll(l.text.substr(at + 13));
    return c;
  }
  return {};
}

class MixCodeRun : public RunFolder {
 protected:
  RunResult Headless(const std::string& tag, const std::string& script, std::vector<std::string> extra = {}) {
    std::ofstream(P(tag + ".glimbo")) << script;
    std::vector<std::string> args = {GLIMBO_BIN,     "--headless",       "--script", P(tag + ".glimbo"),
                                     "--log",        P(tag + ".log"),    "--prefs",  P(tag + ".json"),
                                     "--screenshots", P("shots"),        "--seed",   "7",
                                     "--record",     P(tag + ".wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    return e2e::Run(args, dir.string());
  }
  // The two recordings from their frames on: the same samples, for at least `seconds`.
  void ExpectSameFrom(const std::string& a, long long fromA, const std::string& b, long long fromB, double seconds) {
    Wav wa, wb;
    ASSERT_TRUE(LoadWav(P(a), wa));
    ASSERT_TRUE(LoadWav(P(b), wb));
    ASSERT_GE(fromA, 0);
    ASSERT_GE(fromB, 0);
    const size_t ch = 2;
    const size_t na = wa.samples.size() / ch, nb = wb.samples.size() / ch;
    ASSERT_LT(static_cast<size_t>(fromA), na);
    ASSERT_LT(static_cast<size_t>(fromB), nb);
    const size_t n = std::min(na - static_cast<size_t>(fromA), nb - static_cast<size_t>(fromB));
    ASSERT_GE(static_cast<double>(n), seconds * wa.rate);
    size_t differ = 0, first = n;
    for (size_t i = 0; i < n * ch; ++i)
      if (wa.samples[static_cast<size_t>(fromA) * ch + i] != wb.samples[static_cast<size_t>(fromB) * ch + i]) {
        if (first == n) first = i / ch;
        ++differ;
      }
    EXPECT_EQ(differ, 0u) << "first different frame " << first << " of " << n;
    EXPECT_GT(wa.Peak(static_cast<double>(fromA) / wa.rate, static_cast<double>(fromA + n) / wa.rate), 0.01f)
        << "nothing to compare: the band is silent";
  }
};

TEST_F(MixCodeRun, AFreshRunWithTheCodeSoundsLikeTheBandMadeByHand) {
  RunResult a = Headless("a", kBand);
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const CodeLine made = FindCode(ReadLog(P("a.log")), "MixCodePlayer => code ");
  ASSERT_EQ(made.code.size(), 15u);

  RunResult b = Headless("b", kAnswerAge + "wait 30\nquit\n", {"--mix", made.code});
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const auto log = ReadLog(P("b.log"));
  const CodeLine rebuilt = FindCode(log, "MixCodePlayer => band rebuilt from ");
  ASSERT_EQ(rebuilt.code, made.code);
  // Built as by hand: the same drops and the popup's solo.
  for (const char* line : {"Drop Loop 1 to  guy 2", "Drop Loop 13 to  guy 3", "Drop Loop 9 to  guy 5",
                           "Stage => HandleClickOnBeatboxer 3"})
    EXPECT_TRUE(Logged(log, line)) << line;
  ExpectSameFrom("a.wav", made.frame, "b.wav", rebuilt.frame, 10);
}

TEST_F(MixCodeRun, PlayACodeOnTheMenuTakesItTypedLooselyAndRefusesABadOne) {
  // A band of two on the third stage; typed in lower case with blanks and an O for a zero.
  RunResult a = Headless("a", kAnswerAge +
                                  "click Stage3Button\nwait 1.5\n"
                                  "drag \"LoopIcon 5\" \"IdleGuy 1\" 0.5\nwait 0.5\n"
                                  "drag \"LoopIcon 18\" \"IdleGuy 7\" 0.5\nwait 1\n"
                                  "click ShareMixButton\nwait 1\nquit\n");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::string code = FindCode(ReadLog(P("a.log")), "MixCodePlayer => code ").code;
  ASSERT_EQ(code.size(), 15u);
  std::string typed;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (c == '0') c = 'o';
    typed += c;
    if (i % 5 == 4) typed += ' ';
  }
  RunResult b = Headless("b", kAnswerAge +
                                  "click PlayCodeButton\nwait 0.3\n"
                                  "type \"not a code!\"\nframes 1\nkey Return\nframes 2\n"
                                  "expect \"Notice => That is not a mix code: it has a letter no code uses\"\n"
                                  "screenshot bad-code.png\n"
                                  "key Escape\nwait 0.5\n"
                                  "click PlayCodeButton\nwait 0.3\n"
                                  "type \"" + typed + "\"\nframes 1\n"
                                  "screenshot typed-code.png\n"
                                  "key Return\nwait 12\nscreenshot rebuilt.png\nquit\n");
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const auto log = ReadLog(P("b.log"));
  EXPECT_EQ(FindCode(log, "MixCodePlayer => band rebuilt from ").code, code);
  EXPECT_TRUE(Logged(log, "Drop Loop 5 to  guy 1"));
  EXPECT_TRUE(Logged(log, "Drop Loop 18 to  guy 7"));
}

}  // namespace
