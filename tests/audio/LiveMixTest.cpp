// The live output: the command queue between the game and the device's thread, what the
// device hears and when, clips kept alive while the device may read them, a device lost and
// found, and the recording of what it played.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "AudioTestUtil.h"
#include "SimulatedDevice.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/LiveAudioBackend.h"
#include "engine/audio/SpscRing.h"
#include "engine/audio/Wav.h"
#include "engine/core/World.h"
#include "tests/support/TempFolder.h"

using engine::AudioBackend;
using engine::LiveAudioBackend;

namespace {

constexpr float kMono = 0.70710678f;
constexpr int kLatency = engine::Limiter::kLatency;

// A device that pulls as fast as it can on its own thread until closed: the most races.
class RacingDevice final : public engine::AudioDevice {
 public:
  ~RacingDevice() override { Close(); }
  bool Open(engine::LiveMix& mix, int blockFrames) override {
    quit_ = false;
    thread_ = std::thread([this, &mix, blockFrames] {
      std::vector<float> block(static_cast<size_t>(blockFrames) * 2);
      while (!quit_.load()) {
        mix.Pull(block.data(), blockFrames);
        for (float v : block)
          if (std::isnan(v)) nan_ = true;
        std::this_thread::yield();
      }
    });
    return true;
  }
  void Close() override {
    quit_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Connected() override { return true; }
  void SetPaused(bool) override {}
  std::atomic<bool> nan_{false};

 private:
  std::thread thread_;
  std::atomic<bool> quit_{false};
};

// A sine whose phase anywhere tells its frame.
engine::AudioClipRef Tone(double seconds, float freq = 441) {
  return audiotest::MakeClip(seconds, 1, [freq](int, int f) { return 0.4f * std::sin(6.2831853f * freq * f / 44100); });
}

struct Live {
  audiotest::SimulatedDevice::State device;
  audiotest::SimulatedDevice* sim = nullptr;
  std::unique_ptr<LiveAudioBackend> out;
  Live() {
    auto d = std::make_unique<audiotest::SimulatedDevice>(device);
    sim = d.get();
    out = LiveAudioBackend::Open(std::move(d));
    AudioBackend::Install(out.get());
  }
  ~Live() { AudioBackend::Install(nullptr); }
  // One frame: the device pulls `frames`, then the game's Advance.
  void Frame(long long frames, double seconds = 1.0 / 60) {
    sim->Pump(frames);
    out->Advance(seconds);
  }
  float Heard(long long frame) const {
    const auto i = static_cast<size_t>(frame + kLatency);
    return i < device.pulled.size() ? device.heard[i * 2] : NAN;
  }
};

}  // namespace

TEST(SpscRing, EveryItemArrivesOnceAndInOrderUnderRaces) {
  struct Case {
    size_t capacity, pushBatch, popBatch;
  };
  const Case cases[] = {{2, 1, 1}, {2, 3, 2}, {64, 7, 5}, {1024, 300, 1}, {8, 1, 64}};
  constexpr long long kItems = 200000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", batches " << c.pushBatch << "/" << c.popBatch);
    engine::SpscRing<long long> ring(c.capacity);
    // A side that cannot go on sleeps until the other has moved: a yield on a busy machine gives
    // the core away for a whole time slice, per item. Relaxed counts add no ordering of their own.
    std::atomic<long long> pushed{0}, popped{0};
    std::thread producer([&] {
      std::vector<long long> batch(c.pushBatch);
      for (long long next = 0; next < kItems;) {
        const size_t n = std::min<long long>(static_cast<long long>(c.pushBatch), kItems - next);
        for (size_t i = 0; i < n; ++i) batch[i] = next + static_cast<long long>(i);
        size_t done = 0;
        while (done < n) {
          const long long seen = popped.load(std::memory_order_relaxed);
          const size_t k = ring.PushSome(batch.data() + done, n - done);
          done += k;
          if (k > 0) {
            pushed.fetch_add(static_cast<long long>(k), std::memory_order_relaxed);
            pushed.notify_one();
          } else {
            popped.wait(seen, std::memory_order_relaxed);
          }
        }
        next += static_cast<long long>(n);
      }
    });
    std::vector<long long> got(c.popBatch);
    long long expected = 0, wrong = 0;
    while (expected < kItems) {
      const long long seen = pushed.load(std::memory_order_relaxed);
      const size_t n = ring.PopSome(got.data(), got.size());
      for (size_t i = 0; i < n; ++i) wrong += got[i] != expected++ ? 1 : 0;
      if (n > 0) {
        popped.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
        popped.notify_one();
      } else {
        pushed.wait(seen, std::memory_order_relaxed);
      }
    }
    producer.join();
    EXPECT_EQ(wrong, 0);
    long long extra = 0;
    EXPECT_FALSE(ring.Pop(extra));
  }
}

TEST(LiveOutput, ClipsOutliveTheDevicesUseAndGoOnlyOnTheGameThread) {
  // Bursts that overrun the queue (kept back and sent later), more voices than the mix holds
  // (refused ones never sound), starts stopped in the same frame, changes on every voice.
  struct Case {
    const char* name;
    int startsPerFrame, frames;
    bool stopAtOnce;
  };
  const Case cases[] = {{"a burst larger than the queue", 5000, 3, false},
                        {"more voices than the mix holds", 40, 12, false},
                        {"started and stopped in one frame", 64, 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = std::make_unique<RacingDevice>();
    RacingDevice* racing = device.get();
    auto out = LiveAudioBackend::Open(std::move(device));
    const auto clip = Tone(0.05);
    std::vector<int> voices;
    for (int f = 0; f < c.frames; ++f) {
      for (int k = 0; k < c.startsPerFrame; ++k) {
        const int v = out->Start(clip, {0.01f, 1, k % 3 == 0}, out->Clock() + 0.001 * (k % 5));
        if (c.stopAtOnce) {
          out->Stop(v);
        } else {
          voices.push_back(v);
        }
      }
      for (int v : voices) out->Update(v, {0.005f, 1.5f, false});
      out->Advance(1.0 / 60);
      std::this_thread::yield();
    }
    for (int v : voices) out->Stop(v);
    // The device goes on pulling; every clip comes back in time.
    for (int i = 0; i < 20000 && out->clipsHeld() > 0; ++i) {
      out->Advance(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(out->clipsHeld(), 0u);
    EXPECT_EQ(clip.use_count(), 1);
    EXPECT_FALSE(racing->nan_);
  }
}

TEST(LiveOutput, ATapIsHeardFromTheFrameItWasStampedOn) {
  Live live;
  const auto clip = audiotest::ConstantClip(2.0, 0.4f);
  live.Frame(0);
  const int v = live.out->Start(clip, {1, 1, true}, live.out->Clock());
  for (int f = 0; f < 10; ++f) live.Frame(735);
  // The frame's changes carry the frame it reads, a lead after what the device has pulled.
  const long long stamped = live.out->now();
  EXPECT_EQ(stamped, 10 * 735 + LiveAudioBackend::kLeadFrames);
  live.out->Update(v, {0, 1, true});
  live.Frame(735);
  live.Frame(735);
  const auto want = [](long long) { return 0.4f * kMono; };
  EXPECT_NEAR(live.Heard(stamped - 1), want(stamped - 1), 1e-4f);
  EXPECT_NEAR(live.Heard(stamped + 600), 0.f, 1e-6f);
  long long firstChanged = -1;
  for (long long f = stamped - 300; f < stamped + 10 && firstChanged < 0; ++f)
    if (std::fabs(live.Heard(f) - want(f)) > 1e-4f) firstChanged = f;
  EXPECT_EQ(firstChanged, stamped);
}

TEST(LiveOutput, PausingAndResumingFadeInsteadOfCutting) {
  // A loud constant: a cut would step by all of it from one sample to the next.
  const float level = 0.4f * kMono;
  const float bound = 1.5f * level / engine::MixStage::kDeclickFrames;
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "the output" : "a voice");
    Live live;
    live.Frame(0);
    const int v = live.out->Start(audiotest::ConstantClip(2.0, 0.4f), {1, 1, true}, live.out->Clock());
    for (int f = 0; f < 10; ++f) live.Frame(735);
    const size_t renderedAtPause = live.device.pulled.size();
    if (output) live.out->SetOutputPaused(true);
    else live.out->SetPaused(v, true);
    for (int f = 0; f < 10; ++f) live.Frame(735);
    if (output) {
      // The device is paused only once the mix has faded out, and the clock waits.
      EXPECT_TRUE(live.sim->paused());
      EXPECT_LE(live.device.pulled.size() - renderedAtPause, 2u * 256);
      live.out->SetOutputPaused(false);
      EXPECT_FALSE(live.sim->paused());
    } else {
      live.out->SetPaused(v, false);
    }
    for (int f = 0; f < 10; ++f) live.Frame(735);
    const std::vector<float>& played = live.device.speaker;
    size_t silent = 0, sounding = 0;  // from the first frame at full level: the start itself is on time, not faded
    while (sounding < played.size() && std::fabs(played[sounding] - level) > 1e-4f) ++sounding;
    ASSERT_LT(sounding, played.size());
    float worst = 0;
    for (size_t i = sounding + 1; i < played.size(); ++i) {
      worst = std::max(worst, std::fabs(played[i] - played[i - 1]));
      silent += played[i] == 0 ? 1 : 0;
    }
    EXPECT_LE(worst, bound);
    EXPECT_GT(silent, 3000u) << "it never went quiet";
    EXPECT_NEAR(played.back(), level, 1e-4f) << "it never came back";
  }
}

TEST(LiveOutput, AQueuedStartBeginsOnItsSampleUnlessCancelledOrMutedFirst) {
  // What happens between queueing a loop (one boundary ahead) and its boundary sample.
  enum class Before { Nothing, Mute, Cancel, PlayAfterTheBoundary, PlayAnotherTime };
  struct Case {
    const char* name;
    Before before;
    bool sounds;
    size_t voices;  // the backend's, at the end
  };
  const Case cases[] = {
      {"left alone: begins on the boundary", Before::Nothing, true, 1},
      {"muted first: begins silent", Before::Mute, false, 1},
      {"stopped first: never begins", Before::Cancel, false, 0},
      {"played by the late boundary frame: the same voice, no restart", Before::PlayAfterTheBoundary, true, 1},
      {"played for another time: the queued one is dropped", Before::PlayAnotherTime, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live live;
    engine::World w;
    auto& source = w.CreateObject("s").AddComponent<engine::AudioSource>();
    source.clip = Tone(1.0);
    live.Frame(0);
    const long long boundary = 20000;
    source.QueueScheduled(boundary / 44100.0, 1);
    ASSERT_TRUE(source.hasQueued());
    if (c.before == Before::Mute) source.SetQueuedVolume(0);
    if (c.before == Before::Cancel) source.CancelQueued();
    live.Frame(735);
    while (live.out->now() < boundary + 5000) live.Frame(735);  // the game thread is late
    if (c.before == Before::PlayAfterTheBoundary) source.PlayScheduled(boundary / 44100.0);
    if (c.before == Before::PlayAnotherTime) source.PlayScheduled(boundary / 44100.0 + 1);
    for (int f = 0; f < 4; ++f) live.Frame(735);
    EXPECT_EQ(live.Heard(boundary - 1), 0.f);
    const float want = 0.4f * std::sin(6.2831853f * 441 * 4000 / 44100) * kMono;
    EXPECT_NEAR(live.Heard(boundary + 4000), c.sounds ? want : 0.f, 1e-4f);
    EXPECT_EQ(live.out->voiceCount(), c.voices);
  }
}

TEST(LiveOutput, NothingIsQueuedWhereTheMixKeepsStepWithGameTime) {
  engine::World w;
  auto& source = w.CreateObject("s").AddComponent<engine::AudioSource>();
  source.clip = Tone(1.0);
  source.QueueScheduled(1.0, 1);
  EXPECT_FALSE(source.hasQueued());
}

TEST(LiveOutput, ALostDeviceIsFoundAgainOnTheClocksPhase) {
  Live live;
  engine::World w;
  const auto clip = Tone(3.0);
  live.Frame(0);
  const int v = live.out->Start(clip, {1, 1, true}, live.out->Clock());
  const long long started = live.out->now();
  for (int f = 0; f < 30; ++f) live.Frame(735);
  live.device.connected = false;
  live.Frame(735);
  EXPECT_EQ(live.out->deviceState(), LiveAudioBackend::DeviceState::Lost);
  // Gone for a while: the game goes on, and so does the clock.
  live.device.connected = true;
  int frames = 0;
  while (live.out->deviceState() != LiveAudioBackend::DeviceState::Playing && frames < 1000) {
    live.out->Advance(1.0 / 60);
    ++frames;
  }
  ASSERT_EQ(live.out->deviceState(), LiveAudioBackend::DeviceState::Playing);
  EXPECT_EQ(live.device.opens, 2);
  const long long pulledBefore = 31 * 735;
  const long long resumedAt = live.out->mix().clock();
  EXPECT_NEAR(static_cast<double>(resumedAt - pulledBefore), frames / 60.0 * 44100, 2.0);
  for (int f = 0; f < 4; ++f) live.Frame(735);
  // What the found device hears is the voice where the clock has it now.
  long long wrong = 0;
  for (long long f = resumedAt - kLatency; f < resumedAt + 2000; ++f)
    wrong += std::fabs(live.Heard(f) - 0.4f * std::sin(6.2831853f * 441 * (f - started) / 44100) * kMono) > 1e-4f;
  EXPECT_EQ(wrong, 0);
  live.out->Stop(v);

  // Another default device appears: the mix moves to it, on phase too.
  live.device.name = "Headphones";
  const long long before = live.out->mix().clock();
  live.out->DevicesChanged();
  EXPECT_EQ(live.device.opens, 3);
  EXPECT_EQ(live.out->mix().clock(), before);
  live.out->DevicesChanged();  // the same default: stays
  EXPECT_EQ(live.device.opens, 3);
}

TEST(LiveOutput, TheRecordingIsWhatTheDevicePlayed) {
  const testsupport::TempFolder folder;
  const auto path = folder / "live.wav";
  {
    Live live;
    ASSERT_TRUE(live.out->RecordTo(path.string(), engine::WavFormat::Float32));
    live.Frame(0);
    live.out->Start(Tone(0.5), {1, 1, false}, live.out->Clock());
    for (int f = 0; f < 60; ++f) live.Frame(f % 7 == 0 ? 4410 : 700);
    ASSERT_TRUE(live.out->FinishRecording());
    engine::WavData wav;
    ASSERT_TRUE(engine::ReadWavFile(path.string(), wav));
    ASSERT_EQ(wav.frames(), live.device.pulled.size());
    EXPECT_EQ(wav.samples, live.device.heard);
  }
}
