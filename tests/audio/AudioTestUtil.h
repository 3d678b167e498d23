#pragma once
#include <cmath>
#include <functional>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace audiotest {

// A clip of `seconds` whose every sample of channel c is value(c, frame).
inline engine::AudioClipRef MakeClip(double seconds, int channels, std::function<float(int, int)> value,
                                     int rate = 44100) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->channels = channels;
  clip->frequency = rate;
  const int frames = static_cast<int>(std::lround(seconds * rate));
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(f) * channels + c] = value(c, f);
  clip->SetFloats(samples);
  return clip;
}
inline engine::AudioClipRef ConstantClip(double seconds, float value = 0.5f) {
  return MakeClip(seconds, 1, [value](int, int) { return value; });
}

// One frame as the program runs it: the output catches up with the game time that the
// coming Tick reaches, then the Tick.
inline void Step(engine::World& world, float dt) {
  engine::AudioBackend::Current().Advance(static_cast<double>(dt) * world.timeScale());
  world.Tick(dt);
}

// Installs a backend for one test and puts the silent one back afterwards.
struct InstalledBackend {
  explicit InstalledBackend(engine::AudioBackend* b) { engine::AudioBackend::Install(b); }
  ~InstalledBackend() { engine::AudioBackend::Install(nullptr); }
};

}  // namespace audiotest
