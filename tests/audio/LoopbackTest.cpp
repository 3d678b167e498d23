// The loopback output: the mix rendered into memory, in step with game time.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestUtil.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Log.h"
#include "tests/support/TempFolder.h"

using audiotest::ConstantClip;
using audiotest::MakeClip;
using audiotest::Step;
using engine::AudioSource;
using engine::OpenAlBackend;
using engine::World;

namespace {

constexpr int kRate = 44100;
constexpr float kDt = 1.f / 60;
constexpr long long kLat = engine::Limiter::kLatency;  // every output frame comes this much later

std::unique_ptr<OpenAlBackend> Recording() {
  auto b = OpenAlBackend::Open(OpenAlBackend::Mode::Loopback);
  b->SetRecording(true);
  return b;
}

struct Loopback : ::testing::Test {
  std::unique_ptr<OpenAlBackend> backend = Recording();
  World world;
  engine::GameObject& host = world.CreateObject("Audio");

  void SetUp() override {
    ASSERT_TRUE(backend);
    engine::AudioBackend::Install(backend.get());
  }
  void TearDown() override { engine::AudioBackend::Install(nullptr); }

  AudioSource& NewSource(engine::AudioClipRef clip) {
    auto& s = host.AddComponent<AudioSource>();
    s.clip = std::move(clip);
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Step(world, kDt);
  }
  // Everything up to the game time reached.
  const std::vector<float>& out() {
    backend->Flush();
    return backend->recorded();
  }
  // The output for game-time frame `frame` (the limiter's latency taken off).
  float Sample(long long frame, int channel) { return out()[static_cast<size_t>(frame + kLat) * 2 + channel]; }
  long long FirstSounding(int channel) {
    for (long long f = 0; f + kLat < backend->renderedFrames(); ++f)
      if (std::fabs(Sample(f, channel)) > 1e-6f) return f;
    return -1;
  }
  // Mean absolute level of one channel over the last `frames` rendered.
  float LevelOfLast(long long frames, int channel) {
    out();
    double sum = 0;
    for (long long f = backend->renderedFrames() - frames; f < backend->renderedFrames(); ++f)
      sum += std::fabs(backend->recorded()[static_cast<size_t>(f) * 2 + channel]);
    return static_cast<float>(sum / frames);
  }
};

// A stereo clip sounding on one side only.
engine::AudioClipRef OneSided(int channel, double seconds = 1.0) {
  return MakeClip(seconds, 2, [channel](int c, int) { return c == channel ? 0.5f : 0.f; });
}

}  // namespace

TEST_F(Loopback, SourcesStartedInTheSameFrameBeginOnTheSameSample) {
  struct Case {
    const char* what;
    int framesBetween;
  } cases[] = {{"same frame", 0}, {"next frame", 1}, {"three frames later", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recording and game clock for each case.
    backend = nullptr;
    backend = Recording();
    ASSERT_TRUE(backend);
    engine::AudioBackend::Install(backend.get());
    World w;
    auto& g = w.CreateObject("G");
    auto& left = g.AddComponent<AudioSource>();
    auto& right = g.AddComponent<AudioSource>();
    left.clip = OneSided(0);
    right.clip = OneSided(1);
    for (int i = 0; i < 5; ++i) Step(w, kDt);
    const long long leftStart = std::llround(w.time() * kRate);
    left.Play();
    for (int i = 0; i < c.framesBetween; ++i) Step(w, kDt);
    const long long rightStart = std::llround(w.time() * kRate);
    right.Play();
    for (int i = 0; i < 4; ++i) Step(w, kDt);
    // Each begins exactly at the sample of the game time it was started at.
    EXPECT_EQ(FirstSounding(0), leftStart);
    EXPECT_EQ(FirstSounding(1), rightStart);
    if (c.framesBetween == 0) {
      EXPECT_EQ(FirstSounding(0), FirstSounding(1));
    }
    EXPECT_EQ(rightStart - leftStart, std::llround(c.framesBetween * static_cast<double>(kDt) * kRate));
    EXPECT_FLOAT_EQ(Sample(leftStart, 0), 0.5f);  // at full level from the first sample
  }
}

TEST_F(Loopback, ALoopingSourceKeepsPlayingAndAOneShotEndsOnItsLastSample) {
  auto& looping = NewSource(OneSided(0, 0.1));
  auto& once = NewSource(OneSided(1, 0.1));
  looping.loop = true;
  Frames(1);
  const long long start = std::llround(world.time() * kRate);
  looping.Play();
  once.Play();
  Frames(60);
  EXPECT_TRUE(looping.isPlaying());
  EXPECT_FALSE(once.isPlaying());
  EXPECT_FLOAT_EQ(LevelOfLast(4410, 0), 0.5f);  // every sample of the last 0.1 s
  EXPECT_EQ(LevelOfLast(4410, 1), 0.f);
  EXPECT_EQ(Sample(start + 4409, 1), 0.5f);
  EXPECT_EQ(Sample(start + 4410, 1), 0.f);
  looping.Stop();
  Frames(2);
  EXPECT_EQ(LevelOfLast(600, 0), 0.f);
}

TEST_F(Loopback, GainFollowsTheMixersDbParameters) {
  engine::AudioMixer mixer("MasterVolume");
  auto& sfx = mixer.AddGroup("Sfx", nullptr, "SfxVolume");
  auto& source = NewSource(OneSided(0));
  source.loop = true;
  source.outputAudioMixerGroup = &sfx;
  source.Play();
  Frames(3);
  EXPECT_FLOAT_EQ(LevelOfLast(500, 0), 0.5f);
  struct Case {
    float masterDb, sfxDb, level;
  } cases[] = {
      {0, -6.0206f, 0.25f}, {-20, 0, 0.05f}, {-20, -6.0206f, 0.025f}, {0, -80, 0}, {2, 0, 0.62946f}, {0, 0, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.masterDb << " dB / " << c.sfxDb << " dB");
    mixer.SetFloat("MasterVolume", c.masterDb);
    mixer.SetFloat("SfxVolume", c.sfxDb);
    Frames(3);
    EXPECT_NEAR(LevelOfLast(500, 0), c.level, c.level * 1e-3f + 1e-7f);
  }
}

TEST_F(Loopback, MonoClipsSitInTheMiddle) {
  auto& source = NewSource(ConstantClip(1.0, 0.5f));
  source.Play();
  Frames(3);
  EXPECT_GT(LevelOfLast(500, 0), 0.2f);
  EXPECT_FLOAT_EQ(LevelOfLast(500, 0), LevelOfLast(500, 1));
}

TEST_F(Loopback, OneShotsOverlapOnOneSource) {
  auto& source = NewSource(nullptr);
  auto clip = OneSided(0, 0.5);
  source.PlayOneShot(clip);
  source.PlayOneShot(clip, 0.25f);
  Frames(3);
  EXPECT_FLOAT_EQ(LevelOfLast(500, 0), 0.625f);
  EXPECT_TRUE(source.isPlaying());
  Frames(30);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(backend->voiceCount(), 0u);  // released once over
}

TEST_F(Loopback, IsPlayingAgreesWithTheSilentBackend) {
  // A voice renders from its start time, so the device says it has ended in the same
  // frame as the silent backend's arithmetic does.
  struct Case {
    double seconds;
    float pitch;
  } cases[] = {{0.41, 1}, {0.41, 2}, {0.3, 0.5f}, {0.123, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s at pitch " << c.pitch);
    auto endFrame = [&](bool loopback) {
      World w;
      if (!loopback) engine::AudioBackend::Install(nullptr);
      auto& s = w.CreateObject("S").AddComponent<AudioSource>();
      s.clip = ConstantClip(c.seconds);
      s.pitch = c.pitch;
      for (int i = 0; i < 3; ++i) Step(w, kDt);
      s.Play();
      for (int frame = 1; frame < 600; ++frame) {
        Step(w, kDt);
        if (!s.isPlaying()) {
          engine::AudioBackend::Install(backend.get());
          return frame;
        }
      }
      engine::AudioBackend::Install(backend.get());
      return -1;
    };
    int silent = endFrame(false);
    EXPECT_GT(silent, 0);
    EXPECT_EQ(endFrame(true), silent);
  }
}

TEST_F(Loopback, RenderedLengthEqualsGameTime) {
  auto& source = NewSource(ConstantClip(0.2));
  source.loop = true;
  source.Play();
  const float steps[] = {kDt, 1.f / 30, 0.0123f, 0.1f, 1.f / 144, 0.25f, kDt};
  for (int round = 0; round < 50; ++round) {
    if (round == 20) world.setTimeScale(0.5f);
    if (round == 30) world.setTimeScale(0);  // paused: no game time, no samples
    if (round == 35) world.setTimeScale(1.7f);
    for (float dt : steps) {
      const long long before = std::llround(world.time() * kRate);
      Step(world, dt);
      // Each frame renders what the frame before reached; a flush catches up with the Tick.
      ASSERT_EQ(backend->renderedFrames(), before) << "round " << round;
      if (round % 7 == 0) {
        backend->Flush();
        ASSERT_EQ(backend->renderedFrames(), std::llround(world.time() * kRate)) << "round " << round;
      }
    }
  }
  EXPECT_EQ(static_cast<long long>(out().size()), 2 * backend->renderedFrames());
  EXPECT_EQ(backend->renderedFrames(), std::llround(world.time() * kRate));

  // Without recording the count still follows game time; nothing more is kept.
  backend->SetRecording(false);
  const size_t kept = out().size();
  for (int i = 0; i < 100; ++i) Step(world, kDt);
  backend->Flush();
  EXPECT_EQ(backend->renderedFrames(), std::llround(world.time() * kRate));
  EXPECT_EQ(backend->recorded().size(), kept);
}

TEST_F(Loopback, TheSameRunGivesTheSameSamples) {
  auto run = [] {
    auto b = Recording();
    engine::AudioBackend::Install(b.get());
    World w;
    auto& g = w.CreateObject("G");
    auto& a = g.AddComponent<AudioSource>();
    auto& c = g.AddComponent<AudioSource>();
    a.clip = MakeClip(0.7, 1, [](int, int f) { return 0.4f * std::sin(f * 0.031f); });
    a.loop = true;
    a.pitch = 1.3f;
    for (int i = 0; i < 120; ++i) {
      Step(w, kDt);
      if (i == 2) a.Play();
      if (i % 17 == 0) c.PlayOneShot(MakeClip(0.2, 1, [](int, int f) { return (f % 50) / 50.f - 0.5f; }));
      a.volume = 0.5f + 0.5f * std::sin(i * 0.1f);
    }
    b->Flush();
    std::vector<float> samples = b->recorded();
    engine::AudioBackend::Install(nullptr);
    return samples;
  };
  std::vector<float> first = run();
  std::vector<float> second = run();
  ASSERT_EQ(first.size(), 2u * std::llround(120 * static_cast<double>(kDt) * kRate));
  EXPECT_TRUE(first == second);
  engine::AudioBackend::Install(backend.get());
}

TEST_F(Loopback, WritesTheMixAsWavAtTheLevelItPlays) {
  engine::AudioMixer mixer("MasterVolume");
  auto& source = NewSource(OneSided(0));
  source.outputAudioMixerGroup = &mixer.master();
  source.loop = true;
  source.Play();
  Frames(30);
  mixer.SetFloat("MasterVolume", 20);  // 0.5 x 10: far beyond full scale
  Frames(30);
  source.Stop();
  Frames(5);

  const testsupport::TempFolder folder;
  const auto& dir = folder.path();
  const std::string pcmPath = (dir / "mix16.wav").string();
  const std::string floatPath = (dir / "mixf.wav").string();
  out();
  ASSERT_TRUE(backend->WriteWav(pcmPath));
  ASSERT_TRUE(backend->WriteWav(floatPath, engine::WavFormat::Float32));

  engine::WavData pcm, flt;
  ASSERT_TRUE(engine::ReadWavFile(pcmPath, pcm));
  ASSERT_TRUE(engine::ReadWavFile(floatPath, flt));
  for (const engine::WavData* w : {&pcm, &flt}) {
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->sampleRate, 44100);
    EXPECT_EQ(static_cast<long long>(w->frames()), backend->renderedFrames());
  }
  EXPECT_EQ(flt.format, engine::WavFormat::Float32);
  EXPECT_TRUE(flt.samples == out());  // float keeps every sample as rendered

  // 16-bit holds the same samples at the same level: no headroom taken off, and the
  // limiter keeps the boost under its ceiling, so nothing is clipped.
  const float ceiling = backend->mix().limiter().ceiling();
  float peak = 0;
  for (size_t i = 0; i < out().size(); ++i) {
    ASSERT_NEAR(pcm.samples[i], out()[i], 1.f / 32767) << i;
    peak = std::max(peak, pcm.samples[i]);
  }
  EXPECT_LE(peak, ceiling + 1.f / 32767);
  EXPECT_GT(peak, ceiling * 0.99f);
  EXPECT_NEAR(Sample(10 * 735, 0), 0.5f, 1e-6f);  // before the boost, as it was
}

TEST(OpenAlDevice, NoDeviceIsNotAnError) {
  // Either the machine has a device (or ALSOFT_DRIVERS=null) and it plays, or the backend
  // runs silently with one warning and none of ALSA's complaints.
  engine::LogCapture log;
  testing::internal::CaptureStderr();
  auto device = OpenAlBackend::Open(OpenAlBackend::Mode::Device);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  ASSERT_TRUE(device);
  if (device->deviceState() == OpenAlBackend::DeviceState::None) {
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Warning);
  } else {
    EXPECT_TRUE(log.lines().empty());
  }
  audiotest::InstalledBackend installed(device.get());
  World w;
  auto& s = w.CreateObject("S").AddComponent<AudioSource>();
  s.clip = ConstantClip(0.5, 0.01f);
  s.Play();
  Step(w, kDt);
  Step(w, kDt);
  EXPECT_TRUE(s.isPlaying());
}
