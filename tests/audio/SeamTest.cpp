// Musical time end to end: the beat clock, performers and sources of the game, rendered
// through the loopback output for minutes at several frame rates, with performers joining
// at odd moments. The recording must hold every loop exactly where the clock puts it: no
// sample inserted or dropped at any seam, boundary n at n loop lengths, every layer of a
// boundary on one sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioTestUtil.h"
#include "content/sounds/Sounds.h"
#include "content/stages/StageDescription.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/World.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"

using engine::AudioClipRef;
using engine::OpenAlBackend;
using engine::World;

namespace {

constexpr int kRate = 44100;
constexpr float kMono = 0.70710678f;

// A loop whose every frame differs from its neighbours (noise): a shift by one sample
// anywhere shows. Quiet enough that the limiter has nothing to do.
AudioClipRef NoiseLoop(int frames, uint32_t seed) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (float& v : s) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.07f * static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return engine::AudioClip::FromFloats("loop", 1, kRate, s);
}

// Frame times: a fixed rate, or jittered from a seeded generator with an occasional stall.
struct Frames {
  float fixed = 0;
  uint32_t seed = 0;
  float Next() {
    if (fixed > 0) return fixed;
    seed = seed * 1664525u + 1013904223u;
    const float u = static_cast<float>(seed >> 8) / 16777216.f;
    return (seed & 0x3Fu) == 0 ? 0.12f + u * 0.1f : 0.004f + u * 0.03f;
  }
};

struct Performer {
  Beatboxer* b = nullptr;
  AudioClipRef loop1, loop2;
  long long joinedAt = -1;  // the clock's loop index of its first loop
};

struct Case {
  int stage;
  const char* rate;
  Frames frames;
};

}  // namespace

TEST(Seams, EveryLoopOfEveryLayerJoinsOnItsBoundarySample) {
  // Every described stage at two of the frame rates, each rate on several stages.
  const Case rates[] = {{0, "30 fps", {1.f / 30}}, {0, "60 fps", {1.f / 60}}, {0, "144 fps", {1.f / 144}},
                        {0, "jittered", {0, 7}},    {0, "jittered", {0, 99}}, {0, "144 fps", {1.f / 144}},
                        {0, "30 fps", {1.f / 30}},  {0, "60 fps", {1.f / 60}}};
  std::vector<Case> cases;
  const int described = static_cast<int>(stages::GameStages().size());
  for (int round = 0; round < 2; ++round)
    for (int stage = 1; stage <= described; ++stage) {
      Case c = rates[static_cast<size_t>(round * 4 + (stage - 1)) % std::size(rates)];
      c.stage = stage;
      cases.push_back(c);
    }
  for (const Case& c : cases) {
    const sounds::StageMusic& music = sounds::Stage(c.stage);
    SCOPED_TRACE(testing::Message() << music.stageName << " at " << c.rate);
    auto out = OpenAlBackend::Open(OpenAlBackend::Mode::Loopback);
    out->SetRecording(true);
    audiotest::InstalledBackend installed(out.get());
    World w;
    auto& clock = w.CreateObject("Stage").AddComponent<Conductor>();
    w.Tick(0);
    clock.SetUp(music.tempo, music.beatsPerLoop, nullptr);
    const double loop = clock.LoopLength();
    ASSERT_EQ(std::llround(loop * kRate), music.loopFrames);

    // Joins: the first starts the clock at an odd moment; the others come in mid-loop,
    // just before a boundary and just after one.
    const double joinTimes[] = {0.2137, 0.2137 + 0.37 * loop, 0.2137 + 2.9995 * loop, 0.2137 + 5.0004 * loop};
    std::vector<std::unique_ptr<Performer>> performers;
    Frames frames = c.frames;
    size_t next = 0;
    const double end = 0.2137 + 14.5 * loop;  // about two minutes
    while (w.time() < end) {
      if (next < std::size(joinTimes) && w.time() >= joinTimes[next]) {
        auto p = std::make_unique<Performer>();
        p->loop1 = NoiseLoop(music.loopFrames, 11 + 2 * static_cast<uint32_t>(next));
        p->loop2 = NoiseLoop(music.loopFrames, 12 + 2 * static_cast<uint32_t>(next));
        auto& g = w.CreateObject("Performer " + std::to_string(next));
        g.SetActive(false);  // created once its parts are in place, as a template copy is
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
        ++next;
      }
      audiotest::Step(w, frames.Next());
    }
    out->Flush();
    ASSERT_EQ(performers.size(), std::size(joinTimes));

    // The recording as the clock says it must be: loop k of every layer at exactly
    // start + k loop lengths (in whole samples), first and second loop alternating.
    const long long start = std::llround(clock.LoopStartTime() * kRate) - clock.LoopIndex() * music.loopFrames;
    EXPECT_GE(start, std::llround(joinTimes[0] * kRate));  // started by the first drop's start step
    EXPECT_LE(start, std::llround((joinTimes[0] + 0.25) * kRate));
    const std::vector<float>& got = out->recorded();
    const long long rendered = out->renderedFrames() - engine::Limiter::kLatency;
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
    long long mismatches = 0, first = -1;
    for (long long f = 0; f < rendered; ++f) {
      const float l = got[static_cast<size_t>(f + engine::Limiter::kLatency) * 2];
      if (std::fabs(l - want[static_cast<size_t>(f)]) > 2e-6f) {
        if (first < 0) first = f;
        ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << "first at frame " << first << " (loop " << (first - start) / music.loopFrames
                             << ", " << (first - start) % music.loopFrames << " frames in)";
    EXPECT_GE(clock.LoopIndex(), 14);
  }
}
