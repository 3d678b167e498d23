// The program as a player starts it: time from process start to the first menu frame, with
// the split the program prints (--timing), and the peak memory of whole runs (a one-frame run
// and the demo tour). Each iteration is one fresh process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/SoundBank.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok = false;
  double firstLineMs = 0;  // from spawn to the start-up line on standard error
  double peakRssMiB = 0;
  std::map<std::string, double> split;  // the program's own figures, ms
};

fs::path Scratch() {
  fs::path dir = fs::temp_directory_path() / ("glimbo-startup-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// "startup: first-frame-at 98.0 ms | fonts 44.5 scene 0.1 ..." -> name/value pairs.
std::map<std::string, double> ParseSplit(const std::string& line) {
  std::map<std::string, double> out;
  std::istringstream in(line.substr(line.find(':') + 1));
  std::string key, value;
  while (in >> key) {
    if (key == "|" || key == "ms") continue;
    if (!(in >> value)) break;
    if (value == "ms" && !(in >> value)) break;
    out[key] = std::atof(value.c_str());
  }
  return out;
}

Run Spawn(std::vector<std::string> args) {
  using Clock = std::chrono::steady_clock;
  Run run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return run;
  }
  // Standard error line by line; the start-up line is timed as it arrives.
  std::string pending;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) {
    pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      if (line.rfind("startup:", 0) == 0) {
        run.firstLineMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        run.split = ParseSplit(line);
      }
    }
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  return run;
}

std::vector<std::string> Headless(const fs::path& dir, const std::string& script) {
  fs::remove(dir / "prefs.json");  // a first run, as a new player has
  return {GLIMBO_BINARY, "--headless", "--debug", "--script", script, "--prefs", (dir / "prefs.json").string(),
          "--log", (dir / "run.log").string()};
}

std::string OneFrameScript(const fs::path& dir) {
  const fs::path p = dir / "one-frame.glimbo";
  if (std::FILE* f = std::fopen(p.c_str(), "w")) {
    std::fputs("frames 1\nquit\n", f);
    std::fclose(f);
  }
  return p.string();
}

// The line comes once the first frame is also drawn in software: the frame itself (its
// tick and draw list) was done `raster` earlier.
double SpawnToFirstFrameMs(const Run& run) {
  auto raster = run.split.find("raster");
  return run.firstLineMs - (raster != run.split.end() ? raster->second : 0);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians over the runs: one slow start on a busy machine does not make the figure.
void Report(benchmark::State& state, const std::vector<Run>& runs) {
  std::map<std::string, std::vector<double>> values;
  for (const Run& run : runs) {
    for (const auto& [key, value] : run.split) values[key + "_ms"].push_back(value);
    values["spawn_to_first_frame_ms"].push_back(SpawnToFirstFrameMs(run));
    values["spawn_to_drawn_ms"].push_back(run.firstLineMs);
    values["peak_rss_MiB"].push_back(run.peakRssMiB);
  }
  for (auto& [key, v] : values) state.counters[key] = Median(v);
}

// Spawn to the first menu frame: its tick and draw list (the time reported), and with its
// drawing in software (spawn_to_drawn). Arg 0: cold, every sound made (--no-cache); arg 1:
// warm, the sounds read from a cache an earlier run of this build filled.
void BM_StartupToFirstMenuFrame(benchmark::State& state) {
  const fs::path dir = Scratch();
  const std::string script = OneFrameScript(dir);
  const bool warm = state.range(0) == 1;
  setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  if (warm) Spawn(Headless(dir, script));  // fills the cache
  std::vector<Run> runs;
  for (auto _ : state) {
    auto args = Headless(dir, script);
    args.push_back("--timing");
    if (!warm) args.push_back("--no-cache");
    Run run = Spawn(args);
    if (!run.ok || run.split.empty()) {
      state.SkipWithError("the program failed or printed no start-up line");
      break;
    }
    state.SetIterationTime(SpawnToFirstFrameMs(run) / 1000.0);
    runs.push_back(std::move(run));
  }
  state.SetLabel(warm ? "warm" : "cold");
  Report(state, runs);
  unsetenv("XDG_CACHE_HOME");
  fs::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstMenuFrame)->Arg(0)->Arg(1)->ArgNames({"warm"})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Peak memory of whole runs: arg 0 shows one frame and quits, arg 1 plays the demo tour.
void BM_PeakRss(benchmark::State& state) {
  const fs::path dir = Scratch();
  const std::string script = state.range(0) == 0 ? OneFrameScript(dir) : GLIMBO_TOUR;
  Run run;
  for (auto _ : state) {
    run = Spawn(Headless(dir, script));
    if (!run.ok) {
      state.SkipWithError("the program failed");
      break;
    }
  }
  state.SetLabel(state.range(0) == 0 ? "one frame" : "demo tour");
  state.counters["peak_rss_MiB"] = run.peakRssMiB;
  fs::remove_all(dir);
}
BENCHMARK(BM_PeakRss)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stage chosen from the menu until its sounds are all there, by number of workers
// (the menu's sounds already made, as when a player chooses).
void BM_StageReady(benchmark::State& state) {
  const int stage = static_cast<int>(state.range(0));
  const auto threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto bank = std::make_unique<content::SoundBank>();
    bank->Start(threads);
    bank->Wait();
    state.ResumeTiming();
    bank->Use(stage);
    bank->Wait();
    state.PauseTiming();
    bank.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StageReady)
    ->ArgsProduct({{2, 4}, {1, 2, 4, 8, 14}})
    ->ArgNames({"stage", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
