/*
 * Turns volume parameters, stored in decibels by name, into linear gains for groups that chain up
 * to a master. Groups hold only a parameter's name, so a gain is worked out afresh at each call
 * and a changed parameter shows in the next one. The version counter tells callers when a gain
 * they cached may be stale.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

namespace engine {

namespace {
// Deeper chains than this are a set-up mistake (most likely a cycle); stop walking there.
constexpr int kMaxGroupDepth = 32;
}  // namespace

// Multiplies linear gains from this group up to the root: a group at -20 dB (0.1) under a master
// at -20 dB gives 0.01. A group without a mixer or a parameter counts as 1.
float AudioMixerGroup::Gain() const {
  float gain = 1;
  int depth = 0;
  for (const AudioMixerGroup* g = this; g && depth < kMaxGroupDepth; g = g->parent, ++depth)
    if (g->mixer && !g->volumeParameter.empty()) gain *= g->mixer->ParameterGain(g->volumeParameter);
  return gain;
}

AudioMixer::AudioMixer() {
  auto master = std::make_unique<AudioMixerGroup>();
  master->name = "Master";
  master->mixer = this;
  groups_.push_back(std::move(master));
}

AudioMixer::AudioMixer(const std::string& masterVolumeParameter) : AudioMixer() {
  groups_.front()->volumeParameter = masterVolumeParameter;
  if (!masterVolumeParameter.empty()) ExposeParameter(masterVolumeParameter);
}

AudioMixerGroup& AudioMixer::AddGroup(const std::string& name, AudioMixerGroup* parent,
                                      const std::string& volumeParameter) {
  auto g = std::make_unique<AudioMixerGroup>();
  g->name = name;
  g->mixer = this;
  g->parent = (parent && parent->mixer == this) ? parent : groups_.front().get();
  g->volumeParameter = volumeParameter;
  // Exposing a parameter again would reset a level already set to 0 dB, so groups can share one.
  if (!volumeParameter.empty() && !parameters_.count(volumeParameter)) ExposeParameter(volumeParameter);
  // Groups are held by pointer, so references handed out earlier stay valid when the vector grows.
  groups_.push_back(std::move(g));
  ++version_;
  return *groups_.back();
}

AudioMixerGroup* AudioMixer::FindGroup(const std::string& name) const {
  for (auto& g : groups_)
    if (g->name == name) return g.get();
  return nullptr;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end() || std::isnan(value)) return false;
  it->second = value;
  ++version_;
  return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& value) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) return false;
  value = it->second;
  return true;
}

void AudioMixer::ExposeParameter(const std::string& name, float initial) {
  parameters_[name] = std::isnan(initial) ? 0.f : initial;
  ++version_;
}

float AudioMixer::DbToLinear(float db) {
  if (!(db > kMinDb)) return 0;  // also NaN
  if (db > kMaxDb) db = kMaxDb;
  return std::pow(10.f, db / 20.f);
}

float AudioMixer::ParameterGain(const std::string& name) const {
  auto it = parameters_.find(name);
  // An unknown parameter leaves the level unchanged rather than silencing the group.
  return it == parameters_.end() ? 1.f : DbToLinear(it->second);
}

}  // namespace engine
