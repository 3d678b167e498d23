// The real-time path: the program in a window, its sound going to a device in real time
// (OpenAL Soft's wave writer records what the device plays). Every loop of a performer must
// follow the one before on its seam sample, as in the loopback recording.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "SeamFinder.h"
#include "content/sounds/Sounds.h"
#include "engine/audio/Wav.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A display for the window: the one there is, or a private Xvfb; none: the test is skipped.
struct Display {
  std::string name;
  pid_t xvfb = 0;
  Display() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      name = d;
      return;
    }
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    // Xvfb picks a free number itself and says it on a pipe: a guessed one may be taken.
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                          nullptr};
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&xvfb, argv[0], &io, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&io);
    close(fds[1]);
    if (rc != 0) xvfb = 0;
    char buf[32] = {};
    pollfd p{fds[0], POLLIN, 0};
    if (xvfb > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0)
      name = ":" + std::to_string(std::atoi(buf));
    close(fds[0]);
  }
  ~Display() {
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
  }
};

}  // namespace

TEST(RealTime, TheDevicePlaysEveryLoopOnItsSeam) {
  Display display;
  if (display.name.empty()) GTEST_SKIP() << "no display can be made";
  const fs::path dir = fs::temp_directory_path() / ("glimbo_realtime_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "device.wav", conf = dir / "alsoft.conf", script = dir / "session.glimbo";
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
  // Beach Party has the shortest loops (7.74 s): a drop, then two seams.
  std::ofstream(script) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nframes 2\nclick Stage3Button\n"
                           "wait 1.5\ndrag \"LoopIcon 11\" \"IdleGuy 4\" 0.3\nwait 17\nquit\n";
  const std::string cmd = "DISPLAY=" + display.name + " ALSOFT_CONF=" + conf.string() + " ALSOFT_DRIVERS=wave " +
                          GLIMBO_BIN + " --script " + script.string() + " --prefs " + (dir / "prefs.json").string() +
                          " >" + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  engine::WavData rec;
  ASSERT_TRUE(engine::ReadWavFile(wav.string(), rec)) << "no recording of the device";
  ASSERT_EQ(rec.sampleRate, 44100);
  std::vector<float> left(rec.frames());
  for (size_t f = 0; f < left.size(); ++f) left[f] = rec.samples[f * static_cast<size_t>(rec.channels)];
  const sounds::StageMusic& music = sounds::Stage(3);
  const sounds::SoundLoops loops = sounds::SynthesizeSound(3, 11);
  const std::vector<float> clips[2] = {loops.loop_1->ToFloats(), loops.loop_2->ToFloats()};
  // The drop comes about two seconds into the game, but the device opens at start-up, which a
  // busy machine or the sanitizers stretch by seconds: the first loop is looked for anywhere
  // that leaves the recording room for the two seams after it.
  const long long lateBy = rec.sampleRate / 10;
  const long long latest = static_cast<long long>(left.size()) - 2 * music.loopFrames - lateBy - rec.sampleRate / 4;
  ASSERT_GT(latest, rec.sampleRate) << "the recording is too short for two seams: " << left.size() << " frames";
  const std::vector<long long> starts =
      seams::FindLoops(left, clips, music.loopFrames, rec.sampleRate, latest, lateBy);
  ASSERT_GE(starts.size(), 2u) << "the performer's loops were not found";
  for (size_t k = 1; k < starts.size(); ++k)
    EXPECT_EQ(starts[k] - starts[k - 1], music.loopFrames) << "seam " << k << " at frame " << starts[k];
  fs::remove_all(dir);
}
