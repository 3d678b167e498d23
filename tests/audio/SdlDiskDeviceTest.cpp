// The live output on SDL's own device path, through its disk driver (which writes what the
// callback produced, as a device would play it): a writer that fails is reported gone by
// SDL, the mix keeps its clock meanwhile, and the device opened again plays on from the
// frame the clock reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "AudioTestUtil.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/LiveAudioBackend.h"
#include "engine/audio/SdlAudioDevice.h"
#include "tests/support/TempFolder.h"

using engine::LiveAudioBackend;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kLoop = 4096;
constexpr float kMono = 0.70710678f;

// Waits (a generous bound, never a measure) for SDL's thread to do what is asked of it.
template <class F>
bool Eventually(F&& done) {
  for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

long long Size(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : static_cast<long long>(n);
}

}  // namespace

TEST(SdlDiskDevice, AFailingWriterIsLostAndTheDeviceOpenedAgainPlaysOnTheClocksPhase) {
  const testsupport::TempFolder folder;
  const fs::path file = folder / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // a block a millisecond: no need to wait real time
  setenv("SDL_DISKAUDIOFILE", "/dev/full", 1);  // every write fails: the device is gone
  auto out = LiveAudioBackend::Open(std::make_unique<engine::SdlAudioDevice>());
  audiotest::InstalledBackend installed(out.get());
  ASSERT_EQ(out->deviceState(), LiveAudioBackend::DeviceState::Playing) << "SDL's disk driver did not open";

  // A loop whose every frame tells its place: index i plays (i + 1) / 8192.
  const auto ramp = audiotest::MakeClip(kLoop / double(kRate), 1, [](int, int f) { return float(f + 1) / 8192; });
  ASSERT_EQ(ramp->frameCount(), kLoop);
  out->Advance(0);
  const long long start = std::llround(out->Clock() * kRate);
  out->Start(ramp, {1, 1, true}, out->Clock());
  ASSERT_TRUE(Eventually([&] {
    out->Advance(1.0 / 60);
    return out->deviceState() == LiveAudioBackend::DeviceState::Lost;
  })) << "SDL never reported the failing writer";

  // Lost: the game thread keeps the mix in step with game time.
  const double lostAt = out->Clock();
  for (int i = 0; i < 30; ++i) out->Advance(1.0 / 60);
  EXPECT_NEAR(out->Clock() - lostAt, 0.5, 0.01);

  // The writer works again: opened on the frame the clock reached, the loop goes on there.
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const long long resumeAt = std::llround(out->Clock() * kRate) - LiveAudioBackend::kLeadFrames;
  ASSERT_TRUE(out->TryDevice());
  ASSERT_TRUE(Eventually([&] { return Size(file) >= 8 * 4096; }));
  out.reset();
  std::vector<float> written(static_cast<size_t>(Size(file)) / sizeof(float));
  std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(written.data()), static_cast<long>(written.size() * 4));
  for (long long k = 0; k < 2048; ++k) {
    // The limiter delays the mix by kLatency frames.
    const long long f = resumeAt + k - engine::Limiter::kLatency;
    const float want = ramp->at(static_cast<size_t>(((f - start) % kLoop + kLoop) % kLoop)) * kMono;
    ASSERT_NEAR(written[static_cast<size_t>(k) * 2], want, 1e-6f) << "frame " << k << " after the device came back";
  }
}
