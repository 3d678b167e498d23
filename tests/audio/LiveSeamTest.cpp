// The beat clock and performers of the game on the live output: a device on a simulated
// clock pulls the mix on its own thread, and the game thread is held (it does not tick)
// while the device plays on, across loop boundaries too. What the device pulled must hold
// every loop on its boundary sample, with no gap, exactly as the clock puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioTestUtil.h"
#include "SimulatedDevice.h"
#include "content/sounds/Sounds.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/LiveAudioBackend.h"
#include "engine/core/World.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"

using engine::AudioClipRef;
using engine::LiveAudioBackend;
using engine::World;

namespace {

constexpr int kRate = 44100;
constexpr float kMono = 0.70710678f;

AudioClipRef NoiseLoop(int frames, uint32_t seed) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (float& v : s) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.07f * static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return engine::AudioClip::FromFloats("loop", 1, kRate, s);
}

struct Performer {
  Beatboxer* b = nullptr;
  AudioClipRef loop1, loop2;
  long long joinedAt = -1;
};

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
  const sounds::StageMusic& music = sounds::Stage(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    audiotest::SimulatedDevice::State device;
    auto owned = std::make_unique<audiotest::SimulatedDevice>(device);
    audiotest::SimulatedDevice* sim = owned.get();
    auto out = LiveAudioBackend::Open(std::move(owned));
    audiotest::InstalledBackend installed(out.get());
    World w;
    auto& clock = w.CreateObject("Stage").AddComponent<Conductor>();
    w.Tick(0);
    clock.SetUp(music.tempo, music.beatsPerLoop, nullptr);
    const double loop = clock.LoopLength();

    const double first = 0.3;
    const double joinTimes[] = {first, first + 0.37 * loop, first + 1.9997 * loop};
    std::vector<std::unique_ptr<Performer>> performers;
    size_t nextJoin = 0, nextStall = 0;
    const double end = first + 5.5 * loop;
    const float dt = 1.f / 60;
    double deviceTime = 0;  // the device's simulated clock, in step with game time
    while (w.time() < end) {
      if (nextJoin < std::size(joinTimes) && w.time() >= joinTimes[nextJoin]) {
        auto p = std::make_unique<Performer>();
        p->loop1 = NoiseLoop(music.loopFrames, 31 + 2 * static_cast<uint32_t>(nextJoin));
        p->loop2 = NoiseLoop(music.loopFrames, 32 + 2 * static_cast<uint32_t>(nextJoin));
        auto& g = w.CreateObject("Performer " + std::to_string(nextJoin));
        g.SetActive(false);
        auto& s1 = g.AddComponent<engine::AudioSource>();
        auto& s2 = g.AddComponent<engine::AudioSource>();
        p->b = &g.AddComponent<Beatboxer>();
        p->b->audioSource_1 = &s1;
        p->b->audioSource_2 = &s2;
        p->b->loop_1 = p->loop1;
        p->b->loop_2 = p->loop2;
        g.SetActive(true);
        p->b->SetUp(&clock, nullptr, nullptr);
        Performer* raw = p.get();
        clock.onStartPlayLoop.AddListener([raw, &clock] {
          if (raw->joinedAt < 0 && raw->b->active) raw->joinedAt = clock.LoopIndex();
        });
        p->b->onReadyToPerform.AddListener([&clock] { clock.RequestStartRhythym(); });
        performers.push_back(std::move(p));
        ++nextJoin;
      }
      float step = dt;
      if (nextStall < c.stalls.size() && w.time() >= first + c.stalls[nextStall] * loop) {
        step = 0.3f;  // held: the device plays 300 ms on before this thread moves again
        ++nextStall;
      }
      const long long before = std::llround(deviceTime * kRate);
      deviceTime += step;
      sim->Pump(std::llround(deviceTime * kRate) - before);
      audiotest::Step(w, step);
    }
    ASSERT_EQ(nextStall, c.stalls.size());
    out.reset();  // joins the device's thread: what it pulled can be read

    const long long start = std::llround(clock.LoopStartTime() * kRate) - clock.LoopIndex() * music.loopFrames;
    const auto pulled = static_cast<long long>(device.pulled.size());
    const long long rendered = pulled - engine::Limiter::kLatency;
    std::vector<float> want(static_cast<size_t>(rendered), 0.f);
    for (const auto& p : performers) {
      ASSERT_GE(p->joinedAt, 0);
      for (long long k = p->joinedAt; start + k * music.loopFrames < rendered; ++k) {
        const AudioClipRef& clip = (k - p->joinedAt) % 2 == 0 ? p->loop1 : p->loop2;
        const long long from = start + k * music.loopFrames;
        for (long long i = 0; i < music.loopFrames && from + i < rendered; ++i)
          want[static_cast<size_t>(from + i)] += clip->at(static_cast<size_t>(i)) * kMono;
      }
    }
    long long mismatches = 0, firstBad = -1, gaps = 0;
    for (long long f = 0; f < pulled; ++f) gaps += device.pulled[static_cast<size_t>(f)] ? 0 : 1;
    for (long long f = 0; f < rendered; ++f) {
      const float l = device.heard[static_cast<size_t>(f + engine::Limiter::kLatency) * 2];
      if (std::fabs(l - want[static_cast<size_t>(f)]) > 2e-6f) {
        if (firstBad < 0) firstBad = f;
        ++mismatches;
      }
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(mismatches, 0) << "first at frame " << firstBad << " (loop " << (firstBad - start) / music.loopFrames
                             << ", " << (firstBad - start) % music.loopFrames << " frames in)";
    EXPECT_GE(clock.LoopIndex(), 5);
    EXPECT_EQ(out, nullptr);
  }
}
