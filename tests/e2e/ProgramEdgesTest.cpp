// The program at its edges: quit signals, files it cannot use, frame rates too low for a drag.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Artifacts.h"
#include "RunFolder.h"
#include "PrivateDisplay.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace e2e;

namespace {

class ProgramEdges : public RunFolder {
 protected:
  void SetUp() override {}  // no shots folder: the edge cases make what they need
  std::string Script(const std::string& name, const std::string& text) const {
    std::ofstream(P(name)) << text;
    return P(name);
  }
  RunResult Glimbo(std::vector<std::string> args) {
    args.insert(args.begin(), GLIMBO_BIN);
    return e2e::Run(args, dir.string());
  }
};

const char* kAnswerAgeGate =
    "frames 2\n"
    "slider AgeSlider 24\n"
    "wait 0.3\n"
    "click AcceptButton\n"
    "wait 0.6\n";

pid_t Spawn(std::vector<std::string> args, const std::string& errFile, bool quitSignalsBlocked = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The quit signals as a terminal gives them, whatever the test runner ignores.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&quit, sig);
  posix_spawnattr_setsigdefault(&attr, &quit);
  sigset_t mask;
  sigemptyset(&mask);
  if (quitSignalsBlocked) mask = quit;
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return pid;
}

const char* kAgeAnswer = "\"PLAYER_YEAR_OLD\":24";

// The sign that kAnswerAgeGate has run: its answer in the prefs file. The file alone is no
// sign of it (other settings may write it first), and a loaded machine gets there slowly.
// A run that ends or never gets there is ended here, so no test leaves it behind.
::testing::AssertionResult AgeAnswerSaved(pid_t pid, const std::string& prefs, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (ReadFile(prefs).find(kAgeAnswer) == std::string::npos) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return ::testing::AssertionFailure() << "the run ended first";
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return ::testing::AssertionFailure() << "no age answer saved within " << seconds << " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(ProgramEdges, QuitSignalsEndAHeadlessRunAsANormalQuit) {
  const std::string script = Script("long.glimbo", std::string(kAnswerAgeGate) + "wait 3000\n");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    fs::remove(P("p.json"));
    fs::remove(P("run.log"));
    // A high frame rate keeps the long wait going in real time until the signal comes.
    pid_t pid = Spawn({GLIMBO_BIN, "--headless", "--fps", "1000", "--script", script, "--prefs", P("p.json"), "--log",
                       P("run.log")},
                      P("err.txt"));
    ASSERT_NE(pid, 0);
    // The age question is answered and saved before the signal comes.
    ASSERT_TRUE(AgeAnswerSaved(pid, P("p.json"), 60)) << ReadFile(P("err.txt"));
    ::kill(pid, sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    auto log = ReadLog(P("run.log"));
    EXPECT_TRUE(Logged(log, std::string("Quit on ") + (sig == SIGTERM ? "SIGTERM" : sig == SIGHUP ? "SIGHUP" : "SIGINT")));
    // The quit's own save keeps what was stored.
    EXPECT_NE(ReadFile(P("p.json")).find(kAgeAnswer), std::string::npos);
  }
}

// True once the process catches `sig` (its handler is in: /proc says so); false if it ended.
bool Catches(pid_t pid, int sig) {
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool seen = false;
    while (std::getline(in, line)) {
      if (line.rfind("SigCgt:", 0) != 0) continue;
      seen = true;
      if ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) return true;
    }
    if (!seen) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A quit signal at any moment, from before main runs to the last line of teardown, is a
// normal quit: exit 0, and a preferences file that is whole (or not yet written). Before
// the handler is in, the program can only be handed the signal blocked (the first case);
// after it, every moment counts the same.
TEST_F(ProgramEdges, AQuitSignalAtAnyMomentIsANormalQuit) {
  const std::string script = Script("short.glimbo", std::string(kAnswerAgeGate) + "quit\n");
  struct Case {
    int delayMs;
    bool blockedAtStart;  // sent before the program runs at all (it starts with it pending)
  };
  std::vector<Case> cases = {{0, true}};
  for (int ms = 0; ms <= 1400; ms += 100) cases.push_back({ms, false});
  for (const Case& c : cases) {
    for (int sig : {c.delayMs % 200 ? SIGINT : SIGTERM}) {
      SCOPED_TRACE(std::to_string(c.delayMs) + " ms, signal " + std::to_string(sig));
      fs::remove(P("p.json"));
      pid_t pid = Spawn({GLIMBO_BIN, "--headless", "--script", script, "--prefs", P("p.json")}, P("err.txt"),
                        c.blockedAtStart);
      ASSERT_NE(pid, 0);
      if (!c.blockedAtStart) {
        Catches(pid, sig);  // or it has ended already: the signal then finds nobody
        std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
      }
      ::kill(pid, sig);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
      EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(P("err.txt"));
      const std::string prefs = ReadFile(P("p.json"));
      if (!prefs.empty()) {
        EXPECT_TRUE(nlohmann::json::accept(prefs)) << prefs;
      }
      for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos);
    }
  }
}

// After three starts in a row that died before their first frame, the fourth starts on
// defaults, says so, and keeps the old settings aside; a start that got through resets it.
TEST_F(ProgramEdges, ACrashLoopEndsWithAStartOnDefaults) {
  const std::string script = Script("quick.glimbo", "frames 3\nquit\n");
  std::ofstream(P("p.json")) << R"({"GDPR": 1, "PLAYER_YEAR_OLD": 30})";
  std::ofstream(P("p.json.starts")) << "3\n";
  RunResult r = Glimbo({"--headless", "--script", script, "--prefs", P("p.json"), "--log", P("run.log")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  bool said = false;
  for (auto& l : ReadLog(P("run.log")))
    said = said || l.text.find("the last 3 starts ended before their first frame; starting on defaults") == 0;
  EXPECT_TRUE(said);
  EXPECT_EQ(ReadFile(P("p.json")).find("PLAYER_YEAR_OLD"), std::string::npos);
  bool kept = false;
  for (auto& e : fs::directory_iterator(dir))
    kept = kept || (e.path().extension() == ".bad" && ReadFile(e.path().string()).find("\"PLAYER_YEAR_OLD\": 30") !=
                                                          std::string::npos);
  EXPECT_TRUE(kept);
  EXPECT_EQ(ReadFile(P("p.json.starts")), "0\n");
}

TEST_F(ProgramEdges, AScriptThatIsNoReadableFileExitsWithTwo) {
  fs::create_directories(P("folder"));
  ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0644), 0);
  for (const std::string& script : {P("folder"), P("missing.glimbo"), P("fifo"), std::string()}) {
    RunResult r = Glimbo({"--headless", "--script", script, "--prefs", P("p.json")});
    EXPECT_EQ(r.exitCode, 2) << script;
    EXPECT_NE(r.err.find("--script"), std::string::npos) << r.err;
  }
}

TEST_F(ProgramEdges, TargetsThatCannotBeWrittenEndTheRunWithOne) {
  std::ofstream(P("a-file")) << "x";
  std::ofstream(P("victim")) << "precious";
  fs::create_symlink(P("victim"), P("link"));
  fs::create_symlink(P("ghost"), P("dangling"));
  const std::string quick = Script("quick.glimbo", "frames 3\n");
  const std::vector<std::vector<std::string>> cases = {
      {"--log", "/dev/full"},
      {"--log", P("a-file/run.log")},
      {"--log", P("link")},
      {"--log", P("dangling")},
      {"--record", P("link")},
      {"--record", P("dangling")},
      {"--record", "/dev/null"},
      {"--screenshots", P("a-file"), "--screenshot-every", "0.01"},
      {"--screenshots", P("a-file/shots")},
  };
  for (auto extra : cases) {
    std::vector<std::string> args = {"--headless", "--script", quick, "--prefs", P("p.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = Glimbo(args);
    EXPECT_EQ(r.exitCode, 1) << extra[0] << " " << extra[1] << ": " << r.err;
    EXPECT_NE(r.err.find("glimbo: "), std::string::npos);
  }
  EXPECT_EQ(ReadFile(P("victim")), "precious");
  EXPECT_FALSE(fs::exists(P("ghost")));
}

TEST_F(ProgramEdges, AScriptsScreenshotNamesStayInTheScreenshotFolder) {
  fs::create_directories(P("shots"));
  std::ofstream(P("outside.png")) << "precious";
  for (const std::string& name : {std::string("../outside.png"), P("outside.png")}) {
    const std::string script = Script("escape.glimbo", "frames 2\nscreenshot " + name + "\n");
    RunResult r = Glimbo({"--headless", "--script", script, "--prefs", P("p.json"), "--screenshots", P("shots")});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.err.find("a screenshot name is a file name"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(P("outside.png")), "precious");
}

TEST_F(ProgramEdges, ADragWorksAtTheLowestFrameRate) {
  const std::string script = Script("drag.glimbo", std::string(kAnswerAgeGate) +
                                                       "click Stage1Button\n"
                                                       "wait 1.5\n"
                                                       "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\n"
                                                       "expect \"Drop Loop 1 to  guy 2\"\n");
  for (const char* fps : {"1", "3"}) {
    RunResult r = Glimbo({"--headless", "--fps", fps, "--script", script, "--prefs", P(std::string(fps) + ".json")});
    EXPECT_EQ(r.exitCode, 0) << "--fps " << fps << ": " << r.err;
  }
}

// A window run ends cleanly: no sanitizer report at exit (the sanitizer builds check leaks
// there), and a hang-up from the terminal is a normal quit that keeps what was chosen.
TEST_F(ProgramEdges, AWindowRunQuitsCleanlyAndOnAHangUp) {
  PrivateDisplay display;
  if (display.Missing()) GTEST_SKIP() << display.why();
  ASSERT_FALSE(display.name().empty()) << display.why();
  ::setenv("DISPLAY", display.name().c_str(), 1);
  const std::string quick = Script("quick.glimbo", "frames 30\nquit\n");
  RunResult r = Glimbo({"--script", quick, "--prefs", P("q.json"), "--size", "640x360"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;

  const std::string script = Script("long.glimbo", std::string(kAnswerAgeGate) + "wait 3000\n");
  pid_t pid = Spawn({GLIMBO_BIN, "--script", script, "--prefs", P("p.json"), "--log", P("run.log"), "--size", "640x360"},
                    P("err.txt"));
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(AgeAnswerSaved(pid, P("p.json"), 90)) << ReadFile(P("err.txt"));
  ::kill(pid, SIGHUP);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::unsetenv("DISPLAY");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(P("err.txt"));
  EXPECT_TRUE(Logged(ReadLog(P("run.log")), "Quit on SIGHUP"));
  EXPECT_NE(ReadFile(P("p.json")).find(kAgeAnswer), std::string::npos);
  EXPECT_TRUE(display.StillOurs()) << "the runs may have drawn on another server";
}
