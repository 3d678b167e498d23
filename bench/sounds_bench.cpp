// Cost of synthesizing the music: one whole stage (20 sounds x 2 loops) on one core, the
// slowest single sounds, and the menu tune with the interface effects.
#include <benchmark/benchmark.h>

#include "content/sounds/Sounds.h"

namespace {

void BM_SynthesizeStage(benchmark::State& state) {
  const int stage = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(sounds::SynthesizeStage(stage));
  // Audio frames made per second of work (2 loops x 20 sounds).
  state.SetItemsProcessed(state.iterations() * 40 * sounds::Stage(stage).loopFrames);
}
BENCHMARK(BM_SynthesizeStage)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

void BM_SynthesizeSound(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(sounds::SynthesizeSound(2, id));
  state.SetLabel(sounds::Sounds(2)[static_cast<size_t>(id - 1)].name);
}
// Stage 2's choir, voice and dark performer are among the heaviest.
BENCHMARK(BM_SynthesizeSound)->Arg(16)->Arg(17)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_MenuAndEffects(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(sounds::MenuMusic());
    for (sounds::EffectKind k : sounds::kAllEffects) benchmark::DoNotOptimize(sounds::Effect(k));
  }
}
BENCHMARK(BM_MenuAndEffects)->Unit(benchmark::kMillisecond);

}  // namespace
