// The sound device's state as the player meets it: none at start, lost, back again; and the
// whole output held while the game is minimised.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Log.h"
#include "engine/platform/Notice.h"

using engine::AudioSource;
using engine::OpenAlBackend;
using engine::World;

namespace {

constexpr float kDt = 1.f / 60;

// A device that plays in step with the frames: what was queued a frame ago has been heard.
struct FakeDevice {
  bool present = true, connected = true, paused = false;
  int opens = 0, closes = 0;
  long long queued = 0;
  std::vector<float> heard;
};

class FakeOutput final : public engine::AudioOutput {
 public:
  explicit FakeOutput(FakeDevice& d) : d_(d) {}
  bool Open(int) override {
    ++d_.opens;
    if (!d_.present) return false;
    d_.connected = true;
    return true;
  }
  void Close() override { ++d_.closes; }
  bool Connected() override { return d_.connected; }
  long long Queued() override { return d_.queued; }
  void Play(const float* stereo, int frames) override { d_.heard.insert(d_.heard.end(), stereo, stereo + 2 * frames); }
  void SetPaused(bool paused) override { d_.paused = paused; }

 private:
  FakeDevice& d_;
};

struct Device : ::testing::Test {
  FakeDevice device;
  std::unique_ptr<OpenAlBackend> backend;
  std::unique_ptr<World> world;
  void Open() {
    backend = OpenAlBackend::WithOutput(std::make_unique<FakeOutput>(device));
    backend->SetRecording(true);  // what the mix made, heard or not
    engine::AudioBackend::Install(backend.get());
    world = std::make_unique<World>();
  }
  // The notice lives in the world's host: a fresh world per case starts without one.
  void TearDown() override {
    engine::AudioBackend::Install(nullptr);
    world.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) audiotest::Step(*world, kDt);
  }
};

}  // namespace

TEST_F(Device, NoDeviceAtStartIsToldAndTheGamePlaysOnSilently) {
  device.present = false;
  engine::LogCapture log;
  Open();
  EXPECT_EQ(backend->deviceState(), OpenAlBackend::DeviceState::None);
  auto& s = world->CreateObject("S").AddComponent<AudioSource>();
  s.clip = audiotest::ConstantClip(0.5);
  s.Play();
  Frames(2);
  EXPECT_EQ(engine::Notice::count(), 1);
  EXPECT_NE(engine::Notice::text().find("No sound device"), std::string::npos);
  EXPECT_TRUE(s.isPlaying());  // voices keep their time
  Frames(600);
  EXPECT_EQ(device.opens, 1);  // a machine without sound is not probed again and again
  EXPECT_TRUE(device.heard.empty());
  EXPECT_EQ(engine::Notice::count(), 1);
}

TEST_F(Device, ALostDeviceIsToldReopenedAndHearsTheMixWhereItIsNow) {
  Open();
  ASSERT_EQ(backend->deviceState(), OpenAlBackend::DeviceState::Playing);
  auto& music = world->CreateObject("Music").AddComponent<AudioSource>();
  music.clip = audiotest::MakeClip(1.3, 1, [](int, int f) { return 0.2f * static_cast<float>(f % 997) / 997; });
  music.loop = true;
  music.Play();
  Frames(30);
  ASSERT_FALSE(device.heard.empty());
  EXPECT_EQ(engine::Notice::count(), 0);

  device.connected = false;  // unplugged
  device.present = false;
  Frames(1);
  EXPECT_EQ(backend->deviceState(), OpenAlBackend::DeviceState::Lost);
  EXPECT_EQ(device.closes, 1);
  EXPECT_NE(engine::Notice::text().find("lost"), std::string::npos);
  const size_t heardBeforeLoss = device.heard.size();
  Frames(OpenAlBackend::kRetryFrames * 3 + 5);  // looked for after 120 frames, then 240
  EXPECT_EQ(device.opens, 1 + 2);
  EXPECT_EQ(device.heard.size(), heardBeforeLoss);
  EXPECT_TRUE(music.isPlaying());

  device.present = true;  // plugged in again
  Frames(OpenAlBackend::kRetryFrames * 4);
  EXPECT_EQ(backend->deviceState(), OpenAlBackend::DeviceState::Playing);
  EXPECT_EQ(engine::Notice::text(), "Sound is back");
  EXPECT_EQ(engine::Notice::count(), 2);
  // The mix never stopped: the device hears the very frames the mix is at now, not a
  // resumed past.
  const std::vector<float>& made = backend->recorded();
  const size_t n = device.heard.size() - heardBeforeLoss;
  ASSERT_GT(n, 2u * 1000);
  EXPECT_TRUE(std::equal(device.heard.end() - static_cast<long>(n), device.heard.end(), made.end() - static_cast<long>(n)));
}

TEST_F(Device, AStallIsNotPlayedLateButDroppedToStayInStep) {
  Open();
  auto& s = world->CreateObject("S").AddComponent<AudioSource>();
  s.clip = audiotest::ConstantClip(10, 0.3f);
  s.Play();
  Frames(5);
  const size_t before = device.heard.size();
  device.queued = OpenAlBackend::kMaxQueuedFrames + 1;  // the device is far behind
  audiotest::Step(*world, 2.f);
  Frames(1);
  EXPECT_EQ(device.heard.size(), before);
  device.queued = 0;
  Frames(1);
  EXPECT_GT(device.heard.size(), before);
}

TEST_F(Device, AHeldOutputStopsItsClockAndResumesInPlace) {
  Open();
  auto& s = world->CreateObject("S").AddComponent<AudioSource>();
  s.clip = audiotest::ConstantClip(1.0);
  s.Play();
  Frames(30);
  const double clock = backend->Clock();
  const long long rendered = backend->renderedFrames();
  const float at = s.time();
  backend->SetOutputPaused(true);
  EXPECT_TRUE(device.paused);
  for (int i = 0; i < 100; ++i) backend->Advance(kDt);  // the platform may keep calling
  EXPECT_EQ(backend->Clock(), clock);
  EXPECT_EQ(backend->renderedFrames(), rendered);
  EXPECT_FLOAT_EQ(s.time(), at);
  backend->SetOutputPaused(false);
  EXPECT_FALSE(device.paused);
  Frames(6);
  EXPECT_NEAR(s.time(), at + 6 * kDt, 1e-4);
  EXPECT_TRUE(s.isPlaying());
}
