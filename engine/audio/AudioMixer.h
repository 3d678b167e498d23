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

// A mixer with groups and exposed float parameters in decibels. The mixer is an asset: the
// scene set-up owns it and keeps it alive as long as sources route into its groups.
class AudioMixer {
 public:
  AudioMixer();
  // A mixer whose master group is driven by `masterVolumeParameter` (exposed at 0 dB).
  explicit AudioMixer(const std::string& masterVolumeParameter);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  AudioMixerGroup& master() { return *groups_.front(); }
  // A group under `parent` (nullptr or a group of another mixer: under master). A non-empty
  // `volumeParameter` is exposed at 0 dB unless it already is.
  AudioMixerGroup& AddGroup(const std::string& name, AudioMixerGroup* parent, const std::string& volumeParameter);
  AudioMixerGroup* FindGroup(const std::string& name) const;
  // False when the parameter is not exposed or the value is NaN (nothing changes).
  bool SetFloat(const std::string& name, float value);
  bool GetFloat(const std::string& name, float& value) const;
  void ExposeParameter(const std::string& name, float initial = 0);
  // Bumped on every change of a parameter or group, so callers can cache gains.
  unsigned version() const { return version_; }
  // 10^(dB/20) with dB limited to -80..+20; -80 dB and below (and NaN) are silence.
  static float DbToLinear(float db);

  static constexpr float kMinDb = -80;
  static constexpr float kMaxDb = 20;

 private:
  friend struct AudioMixerGroup;
  float ParameterGain(const std::string& name) const;

  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, float, std::less<>> parameters_;
  unsigned version_ = 0;
};

}  // namespace engine
