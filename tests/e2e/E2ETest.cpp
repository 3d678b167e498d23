/*
 * Starts the real program with command lines and judges it only by what it leaves behind: exit
 * code, error text, log, screenshots and WAV recordings. Headless() adds the usual scripted-run
 * arguments and hands them to Glimbo(), which puts the program's path in front and runs it. Runs
 * within one test share its folder, so a tag keeps their logs and preferences apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Artifacts.h"
#include "RunFolder.h"

namespace fs = std::filesystem;
using namespace e2e;

// Each test runs the real program in a fresh folder with fresh preferences.
class Program : public e2e::RunFolder {
 protected:
  RunResult Glimbo(std::vector<std::string> args) {
    args.insert(args.begin(), GLIMBO_BIN);
    return e2e::Run(args, dir.string());
  }
  // The fixed seed lets two runs of one script be compared byte for byte. Screenshots of all tags
  // go to the same folder, so a second run of a script writes the same picture names.
  RunResult Headless(const std::string& script, const std::string& tag, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless",  "--script", script,          "--log",
                                     P(tag + ".log"), "--prefs", P(tag + ".json"), "--screenshots",
                                     P("shots"),    "--seed",   "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Glimbo(args);
  }
};

TEST_F(Program, SmokeSessionWritesLogScreenshotsAndADeterministicMix) {
  std::string script = std::string(GLIMBO_SCRIPTS) + "/smoke.glimbo";
  RunResult r = Headless(script, "a", {"--record", P("a.wav")});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto log = ReadLog(P("a.log"));
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Logged(log, "Stage => HandleEndDrag_LoopIcon()"));
  EXPECT_TRUE(Logged(log, "Drop Loop 1 to  guy 3"));
  // Equal times are allowed, as several lines can be logged at one moment; only a step back fails.
  for (size_t i = 1; i < log.size(); ++i) EXPECT_LE(log[i - 1].time, log[i].time);

  for (const char* shot : {"row.png", "performer.png"}) {
    Image img;
    ASSERT_TRUE(LoadPng(P(std::string("shots/") + shot), img)) << shot;
    EXPECT_EQ(img.width, 1920);
    EXPECT_EQ(img.height, 1080);
    EXPECT_GT(img.DistinctColours(), 50) << shot << " looks blank";
  }

  Wav wav;
  ASSERT_TRUE(LoadWav(P("a.wav"), wav));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100);
  // The last log line's time stands for the length of the session, which the recording must match.
  double gameTime = log.back().time;
  EXPECT_NEAR(wav.seconds(), gameTime, 0.1);
  // Only the last 2.5 s are measured, so a sound from earlier in the session cannot satisfy the
  // check.
  EXPECT_GT(wav.Peak(wav.seconds() - 2.5, wav.seconds()), 0.01f) << "the performer is not heard";

  // The same session again gives the same mix, sample for sample.
  RunResult again = Headless(script, "b", {"--record", P("b.wav")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadFile(P("a.wav")), ReadFile(P("b.wav")));
}

// Sounds read back from the cache are the sounds made: the mix is the same made anew
// (--no-cache), made and kept, read back, and read back with damaged entries made again.
TEST_F(Program, TheMixIsTheSameWithTheSoundCacheColdWarmOrDamaged) {
  const std::string script = std::string(GLIMBO_SCRIPTS) + "/smoke.glimbo";
  const fs::path cache = dir / "cache";
  const char* before = std::getenv("XDG_CACHE_HOME");
  // Copied because a later setenv may invalidate the pointer getenv returned; after this, the
  // pointer only tells set from unset.
  const std::string kept = before ? before : "";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // Returns the recording's bytes. It uses EXPECT because ASSERT needs a function that returns
  // void.
  auto record = [&](const std::string& tag, std::vector<std::string> extra = {}) {
    extra.push_back("--record");
    extra.push_back(P(tag + ".wav"));
    RunResult r = Headless(script, tag, extra);
    EXPECT_EQ(r.exitCode, 0) << tag << ": " << r.err;
    return ReadFile(P(tag + ".wav"));
  };
  const std::string made = record("made", {"--no-cache"});
  // Has to come before the cold run, which creates this folder.
  EXPECT_FALSE(fs::exists(cache)) << "--no-cache kept sounds";
  EXPECT_EQ(record("cold"), made);
  std::vector<fs::path> entries;
  for (auto& e : fs::recursive_directory_iterator(cache))
    if (e.path().extension() == ".clips") entries.push_back(e.path());
  // Also guarantees the two entries that are damaged below.
  ASSERT_GE(entries.size(), 7u);  // the interface sounds and the stage's
  EXPECT_EQ(record("warm"), made);

  // One entry with a byte changed, one cut short: both made again, the mix unchanged.
  std::sort(entries.begin(), entries.end());
  const auto size0 = fs::file_size(entries[0]);
  {
    // Flipped, not set: a set byte may already hold that value.
    std::fstream f(entries[0], std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(size0 / 2));
    const int was = f.get();
    // Reading moved the position on by one, and a file stream needs a seek between reading and
    // writing. With 1000 bytes, byte 500 is read, the position becomes 501, and this returns it to
    // 500.
    f.seekp(static_cast<std::streamoff>(size0 / 2));
    f.put(static_cast<char>(was ^ 0xFF));
  }
  fs::resize_file(entries[1], fs::file_size(entries[1]) / 2);
  EXPECT_EQ(record("damaged"), made);
  int remade = 0;
  for (auto& l : ReadLog(P("damaged.log"))) remade += l.text.find("is damaged; making it again") != std::string::npos;
  // Exactly the two damaged entries; a higher count would mean an intact one was rejected.
  EXPECT_EQ(remade, 2);
  EXPECT_EQ(fs::file_size(entries[0]), size0);
  EXPECT_EQ(record("again"), made);
  // The environment belongs to the whole test process, so later tests would inherit the folder of
  // this one.
  if (before) setenv("XDG_CACHE_HOME", kept.c_str(), 1); else unsetenv("XDG_CACHE_HOME");
}

TEST_F(Program, TimedScreenshotsFollowGameTime) {
  RunResult r = Glimbo({"--headless", "--prefs", P("p.json"), "--screenshots", P("shots"), "--screenshot-every",
                        "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int count = 0;
  // The comparison adds 1 for a PNG and 0 for anything else.
  for (auto& e : fs::directory_iterator(dir / "shots")) count += e.path().extension() == ".png";
  EXPECT_EQ(count, 3);  // at 0, 4 and 8 s of a 10 s run
}

TEST_F(Program, FailedExpectEndsTheRunWithItsReason) {
  RunResult r = Headless(std::string(GLIMBO_SCRIPTS) + "/failing-expect.glimbo", "f");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("failing-expect.glimbo:2: expected the log line \"this line is never written\""),
            std::string::npos)
      << r.err;
}

TEST_F(Program, BadArgumentsExitWithTwo) {
  // A value that is not a number, an unknown option, and an option without its value. The first
  // list names its type because the loop deduces the element type from it.
  for (std::vector<std::string> args : {std::vector<std::string>{"--fps", "zero"}, {"--nonsense"}, {"--script"}}) {
    RunResult r = Glimbo(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_NE(r.err.find("usage: glimbo"), std::string::npos);
  }
  EXPECT_EQ(Glimbo({"--version"}).exitCode, 0);
}

TEST_F(Program, ScriptErrorsNameFileAndLine) {
  { std::ofstream(P("bad.glimbo")) << "wait 1\nclick \"NoSuchButton\"\n"; }
  RunResult r = Headless(P("bad.glimbo"), "e");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("bad.glimbo:2: no shown object named \"NoSuchButton\""), std::string::npos) << r.err;
}
