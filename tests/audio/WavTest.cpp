// WAV files written as the sound is made: under their name only once complete.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"
#include "tests/core/FailingFiles.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Checks that sound streamed to a WAV file appears under its name only after a successful finish,
// and that a failed write keeps what was there before. Tone supplies interleaved stereo input, two
// samples per frame, for the cases that write directly. The last case instead renders a looping
// clip through a loopback output and compares the file with the samples kept in memory.
std::vector<float> Tone(size_t frames) {
  std::vector<float> s(frames * 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * static_cast<float>(std::sin(0.001 * static_cast<double>(i)));
  return s;
}

}  // namespace

TEST(WavStream, NothingIsUnderTheNameUntilTheEndMakesItComplete) {
  const testsupport::TempFolder dir;
  for (engine::WavFormat format : {engine::WavFormat::Pcm16, engine::WavFormat::Float32}) {
    SCOPED_TRACE(format == engine::WavFormat::Pcm16 ? "16-bit" : "float");
    const std::string path = (dir / "mix.wav").string();
    // Plain text is no WAV, so the read before Finish fails as long as this content is in place.
    // On the second pass it also replaces the finished file of the first.
    std::ofstream(path) << "the last take";
    const std::vector<float> tone = Tone(300000);
    auto w = engine::WavStream::Create(path, 2, 44100, format);
    ASSERT_TRUE(w);
    // Offsets count frames but the buffer holds two samples per frame: at = 1000 starts at sample
    // 2000.
    for (size_t at = 0; at < 300000; at += 1000) ASSERT_TRUE(w->Write(tone.data() + at * 2, 1000));
    // As a run that ends here (killed, crashed) leaves it: the earlier file, whole.
    engine::WavData early;
    EXPECT_FALSE(engine::ReadWavFile(path, early));
    ASSERT_TRUE(w->Finish());
    engine::WavData all;
    ASSERT_TRUE(engine::ReadWavFile(path, all));
    ASSERT_EQ(all.frames(), 300000u);
    // The odd stride visits both channels, and the tolerance is one 16-bit step, which leaves room
    // for rounding in the Pcm16 pass.
    for (size_t i = 0; i < tone.size(); i += 997) ASSERT_NEAR(all.samples[i], tone[i], 1.f / 32767) << i;
  }
}

// A full disk or a failing drive at any step: no WAV with a header of 0 bytes under the name,
// and the one before it kept.
TEST(WavStream, AFailedWriteLeavesNoPartialFile) {
  const testsupport::TempFolder dir;
  const std::string path = (dir / "mix.wav").string();
  const std::vector<float> tone = Tone(100000);
  using Call = FailingFiles::Call;
  const struct {
    Call call;
    int nth;
  } faults[] = {{Call::Write, 1}, {Call::Write, 3}, {Call::Write, 20}, {Call::Fsync, 1}, {Call::Close, 1}, {Call::Rename, 1}};
  for (const auto& f : faults) {
    for (int error : {ENOSPC, EIO}) {
      std::ofstream(path) << "the last take";
      {
        // Lives only in this block, so the old take is written before faults are armed and read
        // back after they are gone.
        FailingFiles failing(f.call, f.nth, error);
        engine::LogCapture log;
        std::string why;
        EXPECT_FALSE(engine::WriteWavFile(path, tone.data(), 100000, 2, 44100, engine::WavFormat::Pcm16, 1,
                                          engine::SafeFile::Mode::Replace, nullptr, &why));
        // Proves the fault was reached; a save with too few calls to hit the nth one would
        // otherwise test nothing.
        EXPECT_TRUE(failing.failed);
        EXPECT_EQ(why, std::strerror(error));
      }
      std::ifstream in(path);
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "the last take");
      // One entry means no temporary file stays beside the old take.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
  }
}

TEST(WavStream, AnUnwritablePathIsAnErrorLineNotACrash) {
  engine::LogCapture log;
  EXPECT_FALSE(engine::WavStream::Create("/nonexistent-dir/x.wav", 2, 44100));
  EXPECT_FALSE(fs::exists("/nonexistent-dir"));
  // Zero channels are refused too, and the two refusals together log exactly two lines.
  EXPECT_FALSE(engine::WavStream::Create("/tmp/x.wav", 0, 44100));
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
}

TEST(WavStream, TheRecorderStreamsWhatTheOutputRenders) {
  const testsupport::TempFolder dir;
  const std::string path = (dir / "run.wav").string();
  auto out = engine::OpenAlBackend::Open(engine::OpenAlBackend::Mode::Loopback);
  out->SetRecording(true);
  ASSERT_TRUE(out->RecordTo(path, engine::WavFormat::Float32));
  // Declared after the backend and before the world, so the world goes first and the backend last.
  audiotest::InstalledBackend installed(out.get());
  engine::World w;
  auto& s = w.CreateObject("S").AddComponent<engine::AudioSource>();
  s.clip = audiotest::MakeClip(0.7, 1, [](int, int f) { return 0.3f * static_cast<float>(std::sin(f * 0.01)); });
  s.loop = true;
  s.Play();
  for (int i = 0; i < 200; ++i) audiotest::Step(w, 1.f / 60);
  ASSERT_TRUE(out->FinishRecording());
  EXPECT_FALSE(out->recordingToFile());
  engine::WavData file;
  ASSERT_TRUE(engine::ReadWavFile(path, file));
  EXPECT_EQ(static_cast<long long>(file.frames()), std::llround(200 / 60.0 * 44100));  // up to the last Tick
  // Exact equality works because the file holds floats; 16-bit samples would be rounded.
  EXPECT_TRUE(file.samples == out->recorded());
}
