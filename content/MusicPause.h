#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioMixer;
class AudioSource;
}  // namespace engine

namespace content {

// Holds the menu music while something else plays over the menu (a saved mix on the shelf):
// it fades out, pauses where it is, and on release goes on from there, fading back in. The
// fade rides on a mixer parameter of the music's own group, so the manager's fades (a start,
// a stop, a change of tune) go on underneath undisturbed; a pause never cuts a sounding wave.
class MusicPause : public engine::Component {
 public:
  static constexpr const char* kParameter = "MenuMusicHold";  // dB, on the menu music's group
  static constexpr float kFadeOutSeconds = 0.25f;
  static constexpr float kFadeInSeconds = 0.75f;

  engine::AudioMixer* mixer = nullptr;
  engine::Ref<engine::AudioSource> music;

  void Hold();
  void Release();
  bool held() const { return held_; }
  bool paused() const { return paused_; }  // the music stands still
  float gain() const { return gain_; }      // 1 without a hold

 protected:
  void Update() override;

 private:
  void Apply();
  bool held_ = false, paused_ = false;
  float gain_ = 1;
  bool silentLastFrame_ = false;  // the glide to silence has reached the output
};

}  // namespace content
