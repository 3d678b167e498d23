#pragma once
// The set-up of the seam tests, recorded and live: the game's beat clock, performers of
// noise loops that join at given moments, and what the output must hold once they have:
// loop k of every layer at exactly start + k loop lengths, first and second loop alternating.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestUtil.h"
#include "content/sounds/Sounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Limiter.h"
#include "engine/core/World.h"
#include "game/stage/Beatboxer.h"
#include "game/stage/Conductor.h"

namespace seamtest {

inline constexpr int kRate = 44100;
inline constexpr float kMono = 0.70710678f;

// A loop whose every frame differs from its neighbours (noise): a shift by one sample
// anywhere shows. Quiet enough that the limiter has nothing to do.
inline engine::AudioClipRef NoiseLoop(int frames, uint32_t seed) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (float& v : s) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.07f * static_cast<float>(static_cast<int32_t>(seed) / 2147483648.0);
  }
  return engine::AudioClip::FromFloats("loop", 1, kRate, s);
}

struct Performer {
  Beatboxer* b = nullptr;
  engine::AudioClipRef loop1, loop2;
  long long joinedAt = -1;  // the clock's loop index of its first loop
};

// One stage's clock and the performers dropped on it (the output must be installed first).
struct SeamStage {
  const sounds::StageMusic& music;
  engine::World w;
  Conductor* clock = nullptr;
  std::vector<std::unique_ptr<Performer>> performers;

  explicit SeamStage(int stage) : music(sounds::Stage(stage)) {
    clock = &w.CreateObject("Stage").AddComponent<Conductor>();
    w.Tick(0);
    clock->SetUp(music.tempo, music.beatsPerLoop, nullptr);
  }
  double loop() const { return clock->LoopLength(); }

  // A performer of two noise loops (seeded by `seed` and `seed + 1`), dropped now.
  void Drop(uint32_t seed) {
    auto p = std::make_unique<Performer>();
    p->loop1 = NoiseLoop(music.loopFrames, seed);
    p->loop2 = NoiseLoop(music.loopFrames, seed + 1);
    auto& g = w.CreateObject("Performer " + std::to_string(performers.size()));
    g.SetActive(false);  // created once its parts are in place, as a template copy is
    auto& s1 = g.AddComponent<engine::AudioSource>();
    auto& s2 = g.AddComponent<engine::AudioSource>();
    p->b = &g.AddComponent<Beatboxer>();
    p->b->audioSource_1 = &s1;
    p->b->audioSource_2 = &s2;
    p->b->loop_1 = p->loop1;
    p->b->loop_2 = p->loop2;
    g.SetActive(true);
    p->b->SetUp(clock, nullptr, nullptr);
    Performer* raw = p.get();
    Conductor* c = clock;
    clock->onStartPlayLoop.AddListener([raw, c] {
      if (raw->joinedAt < 0 && raw->b->active) raw->joinedAt = c->LoopIndex();
    });
    p->b->onReadyToPerform.AddListener([c] { c->RequestStartRhythym(); });
    performers.push_back(std::move(p));
  }

  // The output frame of the clock's boundary 0.
  long long Start() const { return std::llround(clock->LoopStartTime() * kRate) - clock->LoopIndex() * music.loopFrames; }

  // Left-channel frames 0..rendered of `left(frame)` (the output past the limiter's delay)
  // against what the clock says; the mismatches and the first, placed in its loop.
  void ExpectExact(long long rendered, const std::function<float(long long)>& left) const {
    const long long start = Start();
    std::vector<float> want(static_cast<size_t>(std::max(0LL, rendered)), 0.f);
    for (const auto& p : performers) {
      ASSERT_GE(p->joinedAt, 0);
      for (long long k = p->joinedAt; start + k * music.loopFrames < rendered; ++k) {
        const engine::AudioClipRef& clip = (k - p->joinedAt) % 2 == 0 ? p->loop1 : p->loop2;
        const long long from = start + k * music.loopFrames;
        for (long long i = 0; i < music.loopFrames && from + i < rendered; ++i)
          want[static_cast<size_t>(from + i)] += clip->at(static_cast<size_t>(i)) * kMono;
      }
    }
    long long mismatches = 0, first = -1;
    for (long long f = 0; f < rendered; ++f)
      if (std::fabs(left(f + engine::Limiter::kLatency) - want[static_cast<size_t>(f)]) > 2e-6f) {
        if (first < 0) first = f;
        ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "first at frame " << first << " (loop " << (first - start) / music.loopFrames << ", "
                             << (first - start) % music.loopFrames << " frames in)";
  }
};

}  // namespace seamtest
