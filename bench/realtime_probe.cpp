// The real-time figures of the sound, through the real program in a window: a band on the
// Beach Party stage, recorded by the device writer (OpenAL Soft's wave writer or SDL's disk
// driver), while the game thread is starved or every core is busy. A measuring tool, not a
// benchmark (it takes a minute or two a run):
//
//   realtime_probe GLIMBO DIR latency|dropout openal|sdl [--stalls] [--busy] [--unplug]
//
// latency: six performers, then a drop, a mute, a solo and a stop-all, each once the band has
//   played two loops unchanged; a tap's time is when its log line appears on the terminal, the device's
//   position then comes from the writer's file growing in real time, and the changed sample is
//   the first that differs from the band two loops earlier.
// dropout: seven performers for 60 s; silent gaps, and stretches that differ from two loops
//   earlier but match at another offset (a phase jump: frames inserted or dropped).
// --stalls: the game thread (only it) is starved five times for 300 ms, twice across a loop
//   boundary: pinned to core 0, where nice'd `yes` processes take the core.
// --busy: one `yes` per core for the whole run.
// --unplug (sdl): SDL's disk writer writes into a pipe that this tool reads; twice, the tool
//   closes its end for a second, so the writer's next write fails and SDL reports the device
//   gone; the game must reopen it when the pipe is read again and go on on the clock's phase
//   (the second lost shows as frames dropped, never inserted).
#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/sounds/Sounds.h"
#include "engine/audio/Wav.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

pid_t Spawn(const std::vector<std::string>& args, const std::string& out, int nice = 0, int core = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (core >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
  }
  if (nice) setpriority(PRIO_PROCESS, 0, nice);
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Kill(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

struct Tap {
  std::string kind, line;
  double at = -1;  // seconds since launch the log line appeared
};

std::string Script(bool latency) {
  std::ostringstream s;
  s << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nframes 2\nclick Stage3Button\nwait 1.5\n";
  const int icons[] = {1, 5, 9, 13, 17, 3, 11};
  const int band = latency ? 6 : 7;
  for (int k = 0; k < band; ++k)
    s << "drag \"LoopIcon " << icons[k] << "\" \"IdleGuy " << k + 1 << "\" 0.3\nwait 0.1\n";
  // Game time from the first drop, in loops (7.74 s); each tap waits for two unchanged loops.
  const double L = sounds::Stage(3).loopFrames / double(kRate);
  const double band0 = 1.5 + 0.4 * band;  // roughly where the drags ended
  if (!latency) {
    s << "wait " << L + 63 - (band0 - 1.5) << "\nquit\n";
    return s.str();
  }
  double t = band0 - 1.5;
  auto waitTo = [&](double at) {
    if (at > t) s << "wait " << at - t << "\n";
    t = std::max(t, at);
  };
  waitTo(3 * L + 1);
  s << "drag \"LoopIcon 11\" \"IdleGuy 7\" 0.3\n";
  t += 0.3;
  waitTo(6 * L + 1);
  s << "click \"Beatboxer 9(Clone)\"\nwait 0.3\nclick MuteButton\n";
  t += 0.3;
  waitTo(6 * L + 3);
  s << "click \"Beatboxer 9(Clone)\"\nwait 0.3\nclick MuteButton\n";
  t += 0.3;
  waitTo(8 * L + 5);
  s << "click \"Beatboxer 1(Clone)\"\nwait 0.3\nclick SoloButton\n";
  t += 0.3;
  waitTo(8 * L + 7);
  s << "click \"Beatboxer 1(Clone)\"\nwait 0.3\nclick SoloButton\n";
  t += 0.3;
  waitTo(10 * L + 9);
  s << "click StopAllLoopButton\nwait 2\nquit\n";
  return s.str();
}

// Stereo frames of the device's recording, left channel.
bool ReadRecording(const std::string& path, bool raw, std::vector<float>& left, long long& headerBytes) {
  if (!raw) {
    engine::WavData wav;
    if (!engine::ReadWavFile(path, wav) || wav.channels < 1) return false;
    left.resize(wav.frames());
    for (size_t f = 0; f < left.size(); ++f) left[f] = wav.samples[f * static_cast<size_t>(wav.channels)];
    headerBytes = FileSize(path) - static_cast<long long>(wav.frames()) * wav.channels * 4;
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t frames = bytes.size() / 8;
  left.resize(frames);
  for (size_t f = 0; f < frames; ++f) std::memcpy(&left[f], bytes.data() + f * 8, 4);
  headerBytes = 0;
  return true;
}

constexpr float kTol = 1e-4f;

bool SameAt(const std::vector<float>& x, long long n, long long ref, int len) {
  for (int i = 0; i < len; ++i)
    if (std::fabs(x[static_cast<size_t>(n + i)] - x[static_cast<size_t>(ref + i)]) > kTol) return false;
  return true;
}

bool Silent(const std::vector<float>& x, long long n, int len) {
  for (int i = 0; i < len; ++i)
    if (std::fabs(x[static_cast<size_t>(n + i)]) > 1e-6f) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: realtime_probe GLIMBO DIR latency|dropout openal|sdl [--stalls] [--busy]\n");
    return 2;
  }
  const std::string bin = argv[1], dir = argv[2];
  const bool latency = std::string(argv[3]) == "latency";
  const bool sdl = std::string(argv[4]) == "sdl";
  bool stalls = false, busy = false, unplug = false;
  for (int i = 5; i < argc; ++i) {
    stalls |= std::string(argv[i]) == "--stalls";
    busy |= std::string(argv[i]) == "--busy";
    unplug |= std::string(argv[i]) == "--unplug";
  }
  unplug = unplug && sdl && !latency;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::string rec = dir + (sdl ? "/device.raw" : "/device.wav"), log = dir + "/out.txt",
                    script = dir + "/session.glimbo", conf = dir + "/alsoft.conf";
  std::ofstream(script) << Script(latency);
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << rec << "\n";
  std::remove(rec.c_str());
  std::remove(log.c_str());
  std::remove((dir + "/prefs.json").c_str());
  std::remove((dir + "/window.json").c_str());
  if (sdl) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", rec.c_str(), 1);
  } else {
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
  }
  // The unplugged device: the writer's pipe, copied into the recording while it is read.
  std::atomic<int> unplugs{0};
  std::atomic<double> unpluggedFor{0};
  const std::string fifo = dir + "/device.fifo";
  if (unplug) {
    std::remove(fifo.c_str());
    mkfifo(fifo.c_str(), 0644);
    setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    signal(SIGPIPE, SIG_IGN);  // inherited: a write to a closed pipe fails instead of killing the game
    std::thread([fifo, rec, &unplugs, &unpluggedFor] {
      const int out = open(rec.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      std::vector<char> buf(1 << 14);
      int done = 0;
      for (;;) {
        const int in = open(fifo.c_str(), O_RDONLY);
        if (in < 0) return;
        for (;;) {
          if (unplugs.load() > done) break;
          const ssize_t n = read(in, buf.data(), buf.size());
          if (n <= 0) break;
          if (write(out, buf.data(), static_cast<size_t>(n)) != n) return;
        }
        close(in);
        if (unplugs.load() > done) {
          ++done;
          const auto t = Clock::now();
          std::this_thread::sleep_for(std::chrono::seconds(1));
          unpluggedFor.store(unpluggedFor.load() + Since(t));
        }
      }
    }).detach();
  }
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<pid_t> load;
  if (busy)
    for (int c = 0; c < cores; ++c) load.push_back(Spawn({"yes"}, "/dev/null"));

  const auto t0 = Clock::now();
  // The log lines as they are written: the terminal's, a line at a time (a --log file is only
  // put in place at the end).
  const pid_t game = Spawn({"stdbuf", "-oL", "-eL", bin, "--script", script, "--prefs", dir + "/prefs.json",
                            "--verbose", "--size", "1280x720"},
                           log);
  std::vector<Tap> taps;
  if (latency)
    taps = {{"drop", "Drop Loop 11 to  guy 7"},
            {"mute", "Beatboxer 9(Clone) => Mute()"},
            {"solo", "=> Mute()"},  // the first performer the solo mutes
            {"stop-all", "GameManager => StopAllLoops("}};
  size_t nextTap = 0;
  std::vector<double> awayFrom, backAt;
  size_t deviceSearch = 0;
  double firstDrop = -1;
  std::vector<std::pair<double, long long>> growth;  // (seconds, bytes) at each change
  std::string logText;
  long long logRead = 0;
  // Stalls, in loops after the first drop: three inside loops, two across a boundary.
  const double L = sounds::Stage(3).loopFrames / double(kRate);
  std::vector<double> stallAt = {1.5, 3 - 0.15 / L, 4.4, 5 - 0.1 / L, 6.5};  // in loops
  size_t nextStall = 0;
  bool pinned = false;
  double dropFrame = -1;
  const long long headerGuess = sdl ? 0 : 44;  // the wave writer's header, near enough
  int status = 0;
  for (;;) {
    if (waitpid(game, &status, WNOHANG) == game) break;
    const double now = Since(t0);
    const long long size = FileSize(rec);
    if (size >= 0 && (growth.empty() || growth.back().second != size)) growth.push_back({now, size});
    const long long logSize = FileSize(log);
    if (logSize > logRead) {
      std::ifstream in(log);
      in.seekg(logRead);
      std::string chunk((std::istreambuf_iterator<char>(in)), {});
      logRead += static_cast<long long>(chunk.size());
      logText += chunk;
      if (firstDrop < 0 && logText.find("Drop Loop") != std::string::npos) firstDrop = now;
      // When the game saw the device go and come back (to within a poll).
      while (unplug) {
        const char* line = awayFrom.size() == backAt.size() ? "The sound device was lost" : "The sound device is back";
        const size_t p = logText.find(line, deviceSearch);
        if (p == std::string::npos) break;
        (awayFrom.size() == backAt.size() ? awayFrom : backAt).push_back(now);
        deviceSearch = p + 1;
      }
      // The mute tap's own line comes before the solo's: each is looked for after the last.
      static size_t searchFrom = 0;
      while (nextTap < taps.size()) {
        const size_t p = logText.find(taps[nextTap].line, searchFrom);
        if (p == std::string::npos) break;
        taps[nextTap].at = now;
        searchFrom = logText.find('\n', p);
        if (searchFrom == std::string::npos) searchFrom = logText.size();
        ++nextTap;
      }
    }
    if (stalls && firstDrop > 0 && !pinned) {
      // The game's own thread only; its other threads keep every core.
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(0, &set);
      sched_setaffinity(game, sizeof set, &set);
      pinned = true;
    }
    // Stalls go by the device's own clock (its file), which need not keep wall time exactly.
    const double deviceFrames = size > 0 ? double(size - headerGuess) / 8 : 0;
    if (firstDrop > 0 && dropFrame < 0) dropFrame = deviceFrames;
    if (stalls && dropFrame >= 0 && nextStall < stallAt.size() &&
        deviceFrames >= dropFrame + stallAt[nextStall] * sounds::Stage(3).loopFrames) {
      std::vector<pid_t> hogs;
      for (int k = 0; k < 3; ++k) hogs.push_back(Spawn({"yes"}, "/dev/null", -20, 0));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (pid_t h : hogs) Kill(h);
      std::printf("stall %zu at %.2f s (%.3f loops of the device after the first drop)\n", nextStall + 1, now,
                  (deviceFrames - dropFrame) / sounds::Stage(3).loopFrames);
      ++nextStall;
    }
    static const double kUnplugAt[] = {2.5, 5.5};  // in loops of the device after the first drop
    if (unplug && dropFrame >= 0 && unplugs.load() < 2 &&
        deviceFrames >= dropFrame + kUnplugAt[unplugs.load()] * sounds::Stage(3).loopFrames) {
      std::printf("unplug %d at %.2f s\n", unplugs.load() + 1, now);
      unplugs.fetch_add(1);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  for (pid_t p : load) Kill(p);
  if (unplug) {
    size_t lost = 0, back = 0;
    for (size_t p = 0; (p = logText.find("The sound device was lost", p)) != std::string::npos; ++p) ++lost;
    for (size_t p = 0; (p = logText.find("The sound device is back", p)) != std::string::npos; ++p) ++back;
    std::printf("unplugged %d times, %.2f s in all; the game logged the device lost %zu times and back %zu times\n",
                unplugs.load(), unpluggedFor.load(), lost, back);
    double away = 0;
    for (size_t k = 0; k < std::min(awayFrom.size(), backAt.size()); ++k) away += backAt[k] - awayFrom[k];
    std::printf("the device was away %.2f s in all (%.0f frames), by the log lines' arrival\n", away, away * kRate);
  }
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("program exit %d, %.1f s\n", exitCode, Since(t0));
  if (exitCode != 0) {
    std::fprintf(stderr, "realtime_probe: the program failed (see %s/out.txt)\n", dir.c_str());
    return 1;
  }

  std::vector<float> x;
  long long header = 0;
  if (!ReadRecording(rec, sdl, x, header)) {
    std::fprintf(stderr, "realtime_probe: no recording in %s\n", rec.c_str());
    return 1;
  }
  const long long P = 2LL * sounds::Stage(3).loopFrames, N = static_cast<long long>(x.size());
  std::printf("recording: %.2f s\n", double(N) / kRate);
  // Device position at wall time t: the writer keeps real time, so frames = rate * (t - t0);
  // t0 is the median over the growth near t (a chunk either way).
  auto frameAt = [&](double t) {
    std::vector<double> offs;
    for (const auto& [s, bytes] : growth)
      if (std::fabs(s - t) < 2 && bytes > header) offs.push_back(s - double(bytes - header) / 8 / kRate);
    if (offs.empty()) return -1.0;
    std::nth_element(offs.begin(), offs.begin() + offs.size() / 2, offs.end());
    return (t - offs[offs.size() / 2]) * kRate;
  };

  if (latency) {
    std::vector<double> ms;
    for (const Tap& tap : taps) {
      const double f = frameAt(tap.at);
      if (tap.at < 0 || f < P) {
        std::printf("%-8s not measured (tap at %.2f s, device frame %.0f)\n", tap.kind.c_str(), tap.at, f);
        continue;
      }
      long long n = std::max(P, static_cast<long long>(f) - kRate / 10);
      while (n + 64 < N && SameAt(x, n, n - P, 64)) n += 64;
      while (n < N && std::fabs(x[static_cast<size_t>(n)] - x[static_cast<size_t>(n - P)]) <= kTol) ++n;
      const double lat = 1000.0 * (double(n) - f) / kRate;
      ms.push_back(lat);
      std::printf("%-8s tap at %.3f s, device at frame %.0f, changed at %lld: %.1f ms\n", tap.kind.c_str(), tap.at,
                  f, n, lat);
    }
    if (!ms.empty()) {
      std::sort(ms.begin(), ms.end());
      std::printf("latency: median %.1f ms, worst %.1f ms over %zu taps\n", ms[ms.size() / 2], ms.back(), ms.size());
    }
    return 0;
  }
  // Dropout: the band from the first boundary after the drops to the end, less a second.
  const double firstDropFrame = frameAt(firstDrop);
  const long long bandFrom = static_cast<long long>(firstDropFrame) + sounds::Stage(3).loopFrames + kRate / 2;
  const long long end = N - kRate;
  if (firstDrop < 0 || end - bandFrom < 2 * P) {
    std::fprintf(stderr, "realtime_probe: the recording holds no band to measure\n");
    return 1;
  }
  int gaps = 0;
  long long gapFrames = 0, longest = 0;
  constexpr int kGapMin = 64;  // 1.5 ms of digital silence
  for (long long n = bandFrom; n + kGapMin < end;) {
    if (!Silent(x, n, kGapMin)) {
      n += kGapMin;
      continue;
    }
    long long m = n;
    while (m < end && std::fabs(x[static_cast<size_t>(m)]) <= 1e-6f) ++m;
    ++gaps;
    gapFrames += m - n;
    longest = std::max(longest, m - n);
    n = m;
  }
  // Phase: every block against two loops earlier; a block that differs is looked for nearby.
  constexpr int kBlock = 1024;
  const long long search = unplug ? 3 * kRate : kRate / 2;  // an unplugged second is dropped whole
  int jumps = 0;
  long long inserted = 0, dropped = 0, lastOffset = 0, unmatched = 0;
  for (long long n = bandFrom + P; n + kBlock < end; n += kBlock) {
    if (Silent(x, n, kBlock)) continue;
    long long offset = 0;
    if (!SameAt(x, n, n - P, kBlock)) {
      offset = LLONG_MIN;
      for (long long d = 1; d <= search && offset == LLONG_MIN; ++d) {
        if (n - P - d >= 0 && SameAt(x, n, n - P - d, kBlock)) offset = -d;
        else if (n - P + d + kBlock < N && SameAt(x, n, n - P + d, kBlock)) offset = d;
      }
      if (offset == LLONG_MIN) {
        ++unmatched;
        continue;
      }
    }
    if (offset != lastOffset) {
      // Entering a shifted stretch: a jump; leaving it is the same jump seen two loops on.
      if (offset != 0) {
        ++jumps;
        if (offset < 0) inserted += -offset; else dropped += offset;
      }
      lastOffset = offset;
    }
  }
  std::printf("band %.1f s: %d silent gaps (%.1f ms, longest %.1f ms), %d phase jumps (%lld frames inserted, %lld "
              "dropped), %lld blocks of %d matching no offset within %.1f s\n",
              double(end - bandFrom) / kRate, gaps, 1000.0 * gapFrames / kRate, 1000.0 * longest / kRate, jumps,
              inserted, dropped, unmatched, kBlock, double(search) / kRate);
  return 0;
}
