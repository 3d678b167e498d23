#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// PCM sound data (header-only: content code makes clips without linking the audio library):
// interleaved 16-bit samples, one step 1/32768, so 0.5 or 0.25 are held exactly. The only copy of a sound:
// the mix stage reads it where it lies, so a clip costs two bytes a sample and no more.
struct AudioClip {
  static constexpr float kFullScale = 32768.f;

  std::string name;
  int channels = 1;
  int frequency = 44100;  // sample frames per second
  std::vector<int16_t> samples;
  // K-weighted power per 100 ms (engine::loudness::BlockPowers) of a clip that plays in a band:
  // the mix levels the band as a whole from these. Empty: the clip plays at its own gain.
  std::vector<float> blockPowers;

  int frameCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
  float length() const { return frequency > 0 ? static_cast<float>(frameCount()) / frequency : 0.f; }

  // Sample i as a float in [-1, 1].
  float at(size_t i) const { return static_cast<float>(samples[i]) * (1.f / kFullScale); }
  std::vector<float> ToFloats() const {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = at(i);
    return out;
  }
  // Replaces the samples with floats in [-1, 1] (clipped, rounded to the nearest step; NaN is 0).
  void SetFloats(const float* data, size_t count) {
    samples.resize(count);
    for (size_t i = 0; i < count; ++i) samples[i] = ToSample(data[i]);
  }
  void SetFloats(const std::vector<float>& data) { SetFloats(data.data(), data.size()); }

  static int16_t ToSample(float v) {
    if (std::isnan(v)) return 0;
    const long q = std::lrint(std::clamp(v, -1.f, 1.f) * kFullScale);
    return static_cast<int16_t>(std::clamp(q, -32768L, 32767L));
  }
  static std::shared_ptr<AudioClip> FromFloats(std::string name, int channels, int frequency,
                                               const std::vector<float>& samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->channels = channels;
    clip->frequency = frequency;
    clip->SetFloats(samples);
    return clip;
  }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace engine
