#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioMixer;

// A bus of the mixer. Its gain is the product of its own volume parameter and its parent's.
struct AudioMixerGroup {
  std::string name;
  AudioMixer* mixer = nullptr;
  AudioMixerGroup* parent = nullptr;
  std::string volumeParameter;  // exposed parameter (dB) driving this group, may be empty
  float Gain() const;           // linear, including parents
};

// A mixer with groups and exposed float parameters in decibels.
class AudioMixer {
 public:
  AudioMixer();
  AudioMixerGroup& master() { return *groups_.front(); }
  AudioMixerGroup& AddGroup(const std::string& name, AudioMixerGroup* parent, const std::string& volumeParameter);
  AudioMixerGroup* FindGroup(const std::string& name) const;
  // False when the parameter is not exposed (nothing changes).
  bool SetFloat(const std::string& name, float value);
  bool GetFloat(const std::string& name, float& value) const;
  void ExposeParameter(const std::string& name, float initial = 0);
  static float DbToLinear(float db);

 private:
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, float> parameters_;
};

}  // namespace engine
