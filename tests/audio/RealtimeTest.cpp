// The real-time path: the program in a window, its sound pulled by a device in real time
// (SDL's disk driver writes what the device plays: raw float stereo). Every loop of a performer must
// follow the one before on its seam sample, as in the loopback recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PrivateDisplay.h"
#include "SeamFinder.h"
#include "content/sounds/Sounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Wav.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A display for the window: a private Xvfb, or where there is none the one the session has.
struct Display {
  PrivateDisplay own{};
  std::string name = own.name();
  Display() {
    const char* session = std::getenv("DISPLAY");
    if (own.Missing() && session && *session) name = session;
  }
  std::string why() const { return own.Missing() ? "no display can be made" : own.why(); }
};

}  // namespace

TEST(RealTime, TheDevicePlaysEveryLoopOnItsSeam) {
  Display display;
  if (display.name.empty() && display.own.Missing()) GTEST_SKIP() << display.why();
  ASSERT_FALSE(display.name.empty()) << display.why();
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  const fs::path raw = dir / "device.raw", script = dir / "session.glimbo";
  // Beach Party has the shortest loops (7.74 s): a drop, then two seams.
  std::ofstream(script) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nframes 2\nclick Stage3Button\n"
                           "wait 1.5\ndrag \"LoopIcon 11\" \"IdleGuy 4\" 0.3\nwait 17\nquit\n";
  const std::string cmd = "DISPLAY=" + display.name + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() +
                          " " + GLIMBO_BIN + " --script " + script.string() + " --prefs " + (dir / "prefs.json").string() +
                          " >" + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty()) << "no recording of the device";
  std::vector<float> left(bytes.size() / 8);
  for (size_t f = 0; f < left.size(); ++f) std::memcpy(&left[f], bytes.data() + f * 8, sizeof(float));
  constexpr int kRate = 44100;
  const sounds::StageMusic& music = sounds::Stage(3);
  const sounds::SoundLoops loops = sounds::SynthesizeSound(3, 11);
  const std::vector<float> clips[2] = {loops.loop_1->ToFloats(), loops.loop_2->ToFloats()};
  // The drop comes about two seconds into the game, but the device opens at start-up, which a
  // busy machine or the sanitizers stretch by seconds: the first loop is looked for anywhere
  // that leaves the recording room for the two seams after it.
  const long long lateBy = kRate / 10;
  const long long latest = static_cast<long long>(left.size()) - 2 * music.loopFrames - lateBy - kRate / 4;
  ASSERT_GT(latest, kRate) << "the recording is too short for two seams: " << left.size() << " frames";
  const std::vector<long long> starts =
      seams::FindLoops(left, clips, music.loopFrames, kRate, latest, lateBy);
  // A first loop alone is most often a gap after the drop: a frame came later than the lead.
  ASSERT_GE(starts.size(), 2u) << "the performer's loops were not found; first at frame "
                               << (starts.empty() ? -1 : starts[0]) << " of " << left.size();
  for (size_t k = 1; k < starts.size(); ++k)
    EXPECT_EQ(starts[k] - starts[k - 1], music.loopFrames) << "seam " << k << " at frame " << starts[k];
}

TEST(RealTime, RecordingInAWindowKeepsWhatTheDevicePlayed) {
  Display display;
  if (display.name.empty() && display.own.Missing()) GTEST_SKIP() << display.why();
  ASSERT_FALSE(display.name.empty()) << display.why();
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  const fs::path raw = dir / "device.raw", wav = dir / "take.wav", script = dir / "session.glimbo";
  std::ofstream(script) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nframes 2\nclick Stage3Button\n"
                           "wait 1\ndrag \"LoopIcon 11\" \"IdleGuy 4\" 0.3\nwait 2\nquit\n";
  const std::string cmd = "DISPLAY=" + display.name + " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() +
                          " " + GLIMBO_BIN + " --script " + script.string() + " --prefs " +
                          (dir / "prefs.json").string() + " --record " + wav.string() + " >" +
                          (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  engine::WavData take;
  ASSERT_TRUE(engine::ReadWavFile(wav.string(), take));
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> device(bytes.size() / sizeof(float));
  std::memcpy(device.data(), bytes.data(), device.size() * sizeof(float));
  // The take is the device's output, block for block, from the block the recording began on
  // (the device may have pulled a few silent ones before) to where it ended.
  ASSERT_EQ(take.channels, 2);
  ASSERT_GT(take.frames(), 44100u * 3);
  ASSERT_LE(take.samples.size(), device.size());
  // How many blocks the device pulled before the take began depends on how busy the machine
  // is: the take is looked for in what the device played, from its first sounding sample on,
  // then compared whole. 16-bit in the file: within one step of the device's float.
  const float step = 1.01f / engine::AudioClip::kFullScale;
  auto same = [&](size_t offset, size_t i) { return std::fabs(take.samples[i] - std::clamp(device[offset + i], -1.f, 1.f)) <= step; };
  size_t inTake = 0;
  while (inTake < take.samples.size() && take.samples[inTake] == 0) ++inTake;
  ASSERT_LT(inTake + 4096, take.samples.size()) << "the take is silent";
  size_t offset = SIZE_MAX;
  for (size_t f = 0; f + take.samples.size() <= device.size() && offset == SIZE_MAX; f += 2) {
    size_t k = inTake;
    while (k < inTake + 4096 && same(f, k)) ++k;
    if (k == inTake + 4096) offset = f;
  }
  ASSERT_NE(offset, SIZE_MAX) << "the take's first sound is not in what the device played";
  long long differ = 0, sounding = 0;
  size_t firstDiffer = SIZE_MAX;
  for (size_t i = 0; i < take.samples.size(); ++i) {
    if (!same(offset, i) && differ++ == 0) firstDiffer = i;
    sounding += device[offset + i] != 0;
  }
  EXPECT_EQ(differ, 0) << "first at sample " << firstDiffer << " of " << take.samples.size() << ", the take found at "
                       << offset / 2 << " frames into the device's output";
  EXPECT_GT(sounding, 44100);  // the drop and its loop are in it
}

// A live take in a window: the audio thread's blocks go through the ring and the writer thread
// into the file, which must hold exactly what the device played from the boundary it began on
// to the one it ended on, a mute in the middle included, and then be on the shelf.
TEST(RealTime, ATakeInAWindowIsWhatTheDevicePlayedAndGoesOnTheShelf) {
  Display display;
  if (display.name.empty()) GTEST_SKIP() << "no display can be made";
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  const fs::path raw = dir / "device.raw", script = dir / "session.glimbo", logFile = dir / "session.log";
  // Beach Party (7.74 s loops): the first drop starts the clock, the second joins on the first
  // boundary, where the take begins; the beat is muted during the take, which R ends on the next.
  std::ofstream(script) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nframes 2\nclick Stage3Button\n"
                           "wait 1\ndrag \"LoopIcon 11\" \"IdleGuy 4\" 0.3\ndrag \"LoopIcon 1\" \"IdleGuy 2\" 0.3\n"
                           "key R\nwait 9.5\nclick \"Beatboxer 1(Clone)\"\nwait 0.3\nclick MuteButton\nwait 0.5\n"
                           "key R\nwait 8\nclick ExitButton\nwait 1\nclick MyMixesButton\nwait 0.5\nquit\n";
  const std::string cmd = "DISPLAY=" + display.name + " XDG_MUSIC_DIR=" + (dir / "music").string() +
                          " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " " + GLIMBO_BIN + " --script " +
                          script.string() + " --prefs " + (dir / "prefs.json").string() + " --log " +
                          logFile.string() + " >" + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  std::ifstream logIn(logFile);
  std::vector<std::string> log;
  for (std::string line; std::getline(logIn, line);) log.push_back(line.substr(line.find("\tinfo\t") + 6));
  auto after = [&](const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) return i;
    return log.size();
  };
  const size_t started = after("TakeRecorder => take starts at output frame ");
  const size_t ended = after("TakeRecorder => take ends at output frame ");
  ASSERT_LT(started, log.size());
  ASSERT_LT(ended, log.size());
  EXPECT_NE(log[ended].find("(the record button)"), std::string::npos) << log[ended];
  const long long start = std::stoll(log[started].substr(44)), end = std::stoll(log[ended].substr(42));
  const size_t saved = after("TakeRecorder => ", ended + 1);
  ASSERT_LT(saved, log.size());
  const std::string file = log[saved].substr(log[saved].find(" s to ") + 6);

  // From a boundary to the next: one whole loop.
  const long long loop = sounds::Stage(3).loopFrames;
  EXPECT_EQ(end - start, loop);
  engine::WavData take;
  ASSERT_TRUE(engine::ReadWavFile(file, take)) << file;
  ASSERT_EQ(take.channels, 2);
  ASSERT_EQ(static_cast<long long>(take.frames()), end - start);

  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> device(bytes.size() / sizeof(float));
  std::memcpy(device.data(), bytes.data(), device.size() * sizeof(float));
  // The device's stream counts output frames, apart from the silent blocks it may pull before
  // the mix is there (as many as the machine's load makes): the take is looked for near its
  // logged frame, sample for sample, within one 16-bit step of the device's float.
  const float step = 1.01f / engine::AudioClip::kFullScale;
  auto sameAt = [&](long long frame, size_t samples) {
    for (size_t i = 0; i < samples; ++i)
      if (std::fabs(take.samples[i] - std::clamp(device[static_cast<size_t>(frame) * 2 + i], -1.f, 1.f)) > step)
        return false;
    return true;
  };
  const long long total = static_cast<long long>(device.size() / 2), slack = 2 * 44100;
  long long at = -1;
  for (long long f = std::max(0LL, start - slack); f <= std::min(start + slack, total - (end - start)) && at < 0; ++f)
    if (sameAt(f, 512) && sameAt(f, take.samples.size())) at = f;
  ASSERT_GE(at, 0) << "the take is not in what the device played (logged at output frame " << start << ")";
  // No gap and no change of its own: the whole loop as played, the mute included (the second
  // half quieter than the first), and the band went on after it on the device.
  auto rms = [&](size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += double{take.samples[i]} * take.samples[i];
    return std::sqrt(s / static_cast<double>(to - from));
  };
  const size_t n = take.samples.size();
  EXPECT_LT(rms(n * 3 / 4, n), 0.8 * rms(0, n / 4)) << "the mute is not in the take";
  ASSERT_LT(static_cast<size_t>(at + end - start) * 2 + 44100, device.size());
  float afterTake = 0;
  for (size_t i = 0; i < 44100; ++i) afterTake = std::max(afterTake, std::fabs(device[static_cast<size_t>(at + end - start) * 2 + i]));
  EXPECT_GT(afterTake, 0.01f);

  // On the shelf, with its stage, length and the code of the band it began with.
  const size_t listed = after("MyMixes => 1 on the shelf in ", saved);
  ASSERT_LT(listed + 1, log.size());
  const std::string name = fs::path(file).stem().string();
  EXPECT_EQ(log[listed + 1].rfind("MyMixes => " + name + " | Beach Party   0:08   code ", 0), 0u) << log[listed + 1];
}
