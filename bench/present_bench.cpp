// What a shown frame costs in a real window: the program runs under its own X server (Xvfb,
// Mesa's software GL, vsync off) on the idle menu, a stage with nobody performing and a busy
// stage with seven performers, with damage-only drawing on and off. The program prints a
// line a second (GLIMBO_FRAME_STATS); after the scene has settled, five seconds of them give
// the frames shown a second, the CPU time per shown frame and the share of a core.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrivateDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kScenes[] = {
    // idle menu
    "frames 2\nslider AgeSlider 30\nclick AcceptButton\nwait 60\nquit\n",
    // a stage with nobody performing
    "frames 2\nslider AgeSlider 30\nclick AcceptButton\nwait 0.5\nclick Stage1Button\nwait 60\nquit\n",
    // a busy stage: seven performers
    "frames 2\nslider AgeSlider 30\nclick AcceptButton\nwait 0.5\nclick Stage1Button\nwait 2\n"
    "drag \"LoopIcon 1\" \"IdleGuy 1\" 0.2\ndrag \"LoopIcon 5\" \"IdleGuy 2\" 0.2\n"
    "drag \"LoopIcon 9\" \"IdleGuy 3\" 0.2\ndrag \"LoopIcon 13\" \"IdleGuy 4\" 0.2\n"
    "drag \"LoopIcon 17\" \"IdleGuy 5\" 0.2\ndrag \"LoopIcon 10\" \"IdleGuy 6\" 0.2\n"
    "drag \"LoopIcon 14\" \"IdleGuy 7\" 0.2\nwait 60\nquit\n",
};
const char* const kSceneNames[] = {"idle menu", "empty stage", "busy stage"};
constexpr int kSettleSeconds = 6;
constexpr int kMeasureSeconds = 5;

pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& env, int errFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  else posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& e : env) envStrings.push_back(e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// One X server of the bench's own for the whole run: it picks a free number itself.
PrivateDisplay& Display() {
  static PrivateDisplay server("2560x1440x24");
  return server;
}

struct Figures {
  bool ok = false;
  double presents = 0, wallMs = 0, cpuMs = 0;
};

Figures Measure(int scene, bool damageOnly, const char* size) {
  Figures f;
  PrivateDisplay& x = Display();
  if (x.name().empty()) {
    std::fprintf(stderr, "present_bench: no X server: %s\n", x.why().c_str());
    return f;
  }
  // A new folder each run (no kept window.json or prefs), removed on every way out.
  struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("glimbo-present-bench-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } scratch;
  const fs::path& dir = scratch.dir;
  std::ofstream(dir / "scene.glimbo") << kScenes[scene];
  int fds[2];
  if (pipe(fds) != 0) return f;
  std::vector<std::string> env = {"DISPLAY=" + x.name(), "GLIMBO_FRAME_STATS=1", "GLIMBO_VSYNC=0",
                                  "ALSOFT_DRIVERS=null", "XDG_MUSIC_DIR=" + (dir / "music").string()};
  if (!damageOnly) env.push_back("GLIMBO_FULL_REDRAW=1");
  const pid_t pid = SpawnWith({GLIMBO_BINARY, "--script", (dir / "scene.glimbo").string(), "--size", size, "--prefs",
                               (dir / "prefs.json").string()},
                              env, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return f;
  }
  std::string pending;
  int lines = 0;
  char buf[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kSettleSeconds + kMeasureSeconds + 20);
  while (lines < kSettleSeconds + kMeasureSeconds && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      unsigned long long presents = 0, pixels = 0;
      double wall = 0, cpu = 0;
      if (std::sscanf(line.c_str(), "frames: presents %llu wall-ms %lf cpu-ms %lf pixels %llu", &presents, &wall, &cpu,
                      &pixels) != 4)
        continue;
      if (++lines <= kSettleSeconds) continue;
      f.presents += static_cast<double>(presents);
      f.wallMs += wall;
      f.cpuMs += cpu;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(fds[0]);
  f.ok = lines >= kSettleSeconds + kMeasureSeconds;
  return f;
}

// Args: scene (0 menu, 1 empty stage, 2 busy stage), damage-only (1) or whole frames (0),
// output height (720 or 1440).
void BM_WindowPresents(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));
  const bool damageOnly = state.range(1) != 0;
  const char* size = state.range(2) == 1440 ? "2560x1440" : "1280x720";
  Figures f;
  for (auto _ : state) {
    f = Measure(scene, damageOnly, size);
    if (!f.ok) {
      state.SkipWithError("no window (Xvfb missing?) or the program printed no frame figures");
      return;
    }
    state.SetIterationTime(f.wallMs / 1000);
  }
  state.SetLabel(std::string(kSceneNames[scene]) + (damageOnly ? ", damage only " : ", whole frames ") + size);
  state.counters["presents_per_s"] = f.presents * 1000 / f.wallMs;
  state.counters["cpu_ms_per_present"] = f.presents > 0 ? f.cpuMs / f.presents : 0;
  state.counters["core"] = f.cpuMs / f.wallMs;
}
BENCHMARK(BM_WindowPresents)
    ->ArgsProduct({{0, 1, 2}, {1, 0}, {720}})
    ->Args({2, 1, 1440})
    ->Args({2, 0, 1440})
    ->ArgNames({"scene", "damage", "height"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
