#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// PCM sound data: interleaved float samples in [-1, 1].
struct AudioClip {
  std::string name;
  int channels = 1;
  int frequency = 44100;  // sample frames per second
  std::vector<float> samples;

  int frameCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
  float length() const { return frequency > 0 ? static_cast<float>(frameCount()) / frequency : 0.f; }
};
using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace engine
