// The mix stage: a second of a full band (seven looping performers), with and without the
// master limiter at work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/MixStage.h"

namespace {

engine::AudioClipRef Tone(double hz, float level) {
  std::vector<float> s(352800);
  for (size_t i = 0; i < s.size(); ++i) s[i] = level * static_cast<float>(std::sin(6.283185307 * hz * i / 44100));
  return engine::AudioClip::FromFloats("tone", 1, 44100, s);
}

void MixBand(benchmark::State& state) {
  const float level = state.range(0) ? 0.4f : 0.08f;  // loud: the limiter acts all the time
  engine::MixStage mix(44100);
  for (int v = 0; v < 7; ++v) mix.Start(Tone(110.0 * (v + 1), level), {1, 1, true}, 0);
  std::vector<float> out(735 * 2);
  for (auto _ : state) {
    for (int frame = 0; frame < 60; ++frame) mix.Render(out.data(), 735);  // one second at 60 fps
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(state.range(0) ? "limiting" : "under the ceiling");
}
BENCHMARK(MixBand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
