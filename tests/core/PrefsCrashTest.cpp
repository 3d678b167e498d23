// Whole files only: a writer killed at any moment, and two copies of the game on one file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "PrefsFolder.h"
#include "engine/core/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Generation `gen` of writer `who`, under keys of its own (copies sharing a file keep each
// other's keys): a payload whose length varies, and a check over both, so a spliced or cut
// file cannot pass for a whole one.
std::string Key(const char* name, int who) { return name + std::to_string(who); }
void Fill(int who, int gen) {
  Preferences::SetInt(Key("gen", who), gen);
  Preferences::SetString(Key("payload", who), std::string(static_cast<size_t>(gen % 37) * 4099, static_cast<char>('a' + who)));
  Preferences::SetInt(Key("check", who), gen * 31 + who * 7 + (gen % 37) * 4099);
}

// "" when `text` is a whole file whose every writer's keys come from one save of it, else
// what is wrong with it.
std::string Whole(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return "not a whole JSON object (" + std::to_string(text.size()) + " bytes)";
  for (int who = 0; who < 3; ++who) {
    if (!j.contains(Key("gen", who))) continue;
    int gen = j.value(Key("gen", who), -1);
    std::string payload = j.value(Key("payload", who), std::string("?"));
    if (j.value(Key("check", who), -1) != gen * 31 + who * 7 + static_cast<int>(payload.size()) ||
        payload.find_first_not_of(static_cast<char>('a' + who)) != std::string::npos)
      return "values of different saves mixed";
  }
  return "";
}

std::string ReadAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Saves generation after generation, going on from the stored one; says on `readyFd` once the
// first is down, so a kill lands while saves are going on.
[[noreturn]] void WriteForever(const std::string& file, int who, int readyFd = -1) {
  LogHub::SetConsoleEnabled(false);
  Preferences::Open(file);
  for (int gen = Preferences::GetInt(Key("gen", who), 0) + 1;; ++gen) {
    Fill(who, gen);
    if (!Preferences::Flush()) ::_exit(3);
    if (readyFd >= 0) {
      [[maybe_unused]] auto n = ::write(readyFd, "r", 1);
      ::close(readyFd);
      readyFd = -1;
    }
  }
}

int EnvCount(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

using PrefsCrash = PrefsFolder;

}  // namespace

TEST_F(PrefsCrash, AWriterKilledAtAnyMomentLeavesAWholeOldOrNewFile) {
  const int kills = EnvCount("GLIMBO_KILLS", 60);
  std::mt19937 rng(1234);
  int lastGen = 0;
  for (int k = 0; k < kills; ++k) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      WriteForever(file, 0, ready[1]);
    }
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the writer failed before its first save";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself at kill " << k;
    std::string problem = Whole(ReadAll(file));
    ASSERT_EQ(problem, "") << "after kill " << k;
    int gen = nlohmann::json::parse(ReadAll(file)).value("gen0", 0);
    ASSERT_GT(gen, lastGen) << "a whole save was lost at kill " << k;
    lastGen = gen;
  }
  // Temporary files of the killed writers do not pile up: the next opening sweeps them.
  Preferences::Open(file);
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "prefs.json") << e.path();
}

TEST_F(PrefsCrash, TwoCopiesOnOneFileNeverShowAReaderASplicedFile) {
  pid_t writers[3];
  for (int w = 0; w < 3; ++w)
    if ((writers[w] = ::fork()) == 0) WriteForever(file, w);
  int reads = 0, seen[3] = {0, 0, 0};
  std::string problem;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  while (std::chrono::steady_clock::now() < end && problem.empty()) {
    if (!fs::exists(file)) continue;
    std::string text = ReadAll(file);
    problem = Whole(text);
    if (problem.empty()) {
      auto j = nlohmann::json::parse(text);
      for (int w = 0; w < 3; ++w) seen[w] += j.contains(Key("gen", w)) ? 1 : 0;
    }
    ++reads;
  }
  bool allWrote = true;
  for (pid_t w : writers) {
    ::kill(w, SIGKILL);
    int status = 0;
    ::waitpid(w, &status, 0);
    allWrote = allWrote && WIFSIGNALED(status);  // a writer whose save failed exits by itself
  }
  EXPECT_TRUE(allWrote);
  EXPECT_EQ(problem, "") << "after " << reads << " reads";
  for (int w = 0; w < 3; ++w) EXPECT_GT(seen[w], 0) << "writer " << w;
}
