// Musical time end to end: the beat clock, performers and sources of the game, rendered
// through the loopback output for minutes at several frame rates, with performers joining
// at odd moments. The recording must hold every loop exactly where the clock puts it: no
// sample inserted or dropped at any seam, boundary n at n loop lengths, every layer of a
// boundary on one sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "AudioTestUtil.h"
#include "SeamFixture.h"
#include "content/stages/StageDescription.h"
#include "engine/audio/Limiter.h"
#include "engine/audio/OpenAlBackend.h"

using engine::OpenAlBackend;
using seamtest::kRate;

namespace {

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
    auto out = OpenAlBackend::Open(OpenAlBackend::Mode::Loopback);
    out->SetRecording(true);
    audiotest::InstalledBackend installed(out.get());
    seamtest::SeamStage stage(c.stage);
    SCOPED_TRACE(testing::Message() << stage.music.stageName << " at " << c.rate);
    const double loop = stage.loop();
    ASSERT_EQ(std::llround(loop * kRate), stage.music.loopFrames);

    // Joins: the first starts the clock at an odd moment; the others come in mid-loop,
    // just before a boundary and just after one.
    const double joinTimes[] = {0.2137, 0.2137 + 0.37 * loop, 0.2137 + 2.9995 * loop, 0.2137 + 5.0004 * loop};
    Frames frames = c.frames;
    size_t next = 0;
    const double end = 0.2137 + 14.5 * loop;  // about two minutes
    while (stage.w.time() < end) {
      if (next < std::size(joinTimes) && stage.w.time() >= joinTimes[next]) stage.Drop(11 + 2 * static_cast<uint32_t>(next++));
      audiotest::Step(stage.w, frames.Next());
    }
    out->Flush();
    ASSERT_EQ(stage.performers.size(), std::size(joinTimes));

    const long long start = stage.Start();
    EXPECT_GE(start, std::llround(joinTimes[0] * kRate));  // started by the first drop's start step
    EXPECT_LE(start, std::llround((joinTimes[0] + 0.25) * kRate));
    const std::vector<float>& got = out->recorded();
    stage.ExpectExact(out->renderedFrames() - engine::Limiter::kLatency,
                      [&got](long long f) { return got[static_cast<size_t>(f) * 2]; });
    EXPECT_GE(stage.clock->LoopIndex(), 14);
  }
}
