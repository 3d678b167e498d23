// The mix stage: a second of a full band (seven looping performers), with and without the
// master limiter at work; and the live pull the device makes on its own thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/LiveMix.h"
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

namespace {

// The device's pull on the audio thread: one 256-frame block of a full band, with a frame's
// worth of gain changes for every voice coming through the queue first (a fade on all).
void LivePull(benchmark::State& state) {
  engine::LiveMix live(44100);
  const engine::AudioClipRef tone = Tone(220, 0.08f);
  for (int v = 1; v <= 14; ++v)
    live.Send({engine::LiveMix::Command::Kind::Start, v, 0, {1, 1, true}, tone.get()});
  std::vector<float> out(256 * 2);
  long long at = 0;
  float gain = 1;
  for (auto _ : state) {
    gain = gain > 0.5f ? gain - 0.01f : 1.f;
    for (int v = 1; v <= 14; ++v) live.Send({engine::LiveMix::Command::Kind::Update, v, at, {gain, 1, true}, nullptr});
    live.Pull(out.data(), 256);
    at += 256;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("14 voices, 256 frames (5.8 ms of sound)");
}
BENCHMARK(LivePull)->Unit(benchmark::kMicrosecond);

}  // namespace
