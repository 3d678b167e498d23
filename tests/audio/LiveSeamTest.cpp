// The beat clock and performers of the game on the live output: a device on a simulated
// clock pulls the mix on its own thread, and the game thread is held (it does not tick)
// while the device plays on, across loop boundaries too. What the device pulled must hold
// every loop on its boundary sample, with no gap, exactly as the clock puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AudioTestUtil.h"
#include "SeamFixture.h"
#include "SimulatedDevice.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/LiveAudioBackend.h"

using engine::LiveAudioBackend;
using seamtest::kRate;

namespace {

// Where, in loops after the first drop, the game thread is held for 300 ms.
struct Case {
  const char* name;
  std::vector<double> stalls;
};

}  // namespace

TEST(LiveSeams, LoopsJoinOnTheirSamplesWhileTheGameThreadIsHeld) {
  const Case cases[] = {
      {"no stall", {}},
      {"inside loops", {0.5, 1.4, 2.6}},
      {"across boundaries", {0.99, 2.0 - 150.0 / 7740, 3.0 - 1.0 / 7740, 4.0 - 299.0 / 7740}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audiotest::SimulatedDevice::State device;
    auto owned = std::make_unique<audiotest::SimulatedDevice>(device);
    audiotest::SimulatedDevice* sim = owned.get();
    auto out = LiveAudioBackend::Open(std::move(owned));
    audiotest::InstalledBackend installed(out.get());
    seamtest::SeamStage stage(3);
    const double loop = stage.loop();

    const double first = 0.3;
    const double joinTimes[] = {first, first + 0.37 * loop, first + 1.9997 * loop};
    size_t nextJoin = 0, nextStall = 0;
    const double end = first + 5.5 * loop;
    const float dt = 1.f / 60;
    double deviceTime = 0;  // the device's simulated clock, in step with game time
    while (stage.w.time() < end) {
      if (nextJoin < std::size(joinTimes) && stage.w.time() >= joinTimes[nextJoin])
        stage.Drop(31 + 2 * static_cast<uint32_t>(nextJoin++));
      float step = dt;
      if (nextStall < c.stalls.size() && stage.w.time() >= first + c.stalls[nextStall] * loop) {
        step = 0.3f;  // held: the device plays 300 ms on before this thread moves again
        ++nextStall;
      }
      const long long before = std::llround(deviceTime * kRate);
      deviceTime += step;
      sim->Pump(std::llround(deviceTime * kRate) - before);
      audiotest::Step(stage.w, step);
    }
    ASSERT_EQ(nextStall, c.stalls.size());
    out.reset();  // joins the device's thread: what it pulled can be read

    const auto pulled = static_cast<long long>(device.pulled.size());
    long long gaps = 0;
    for (long long f = 0; f < pulled; ++f) gaps += device.pulled[static_cast<size_t>(f)] ? 0 : 1;
    EXPECT_EQ(gaps, 0);
    stage.ExpectExact(pulled - engine::Limiter::kLatency,
                      [&device](long long f) { return device.heard[static_cast<size_t>(f) * 2]; });
    EXPECT_GE(stage.clock->LoopIndex(), 5);
    EXPECT_EQ(out, nullptr);
  }
}
