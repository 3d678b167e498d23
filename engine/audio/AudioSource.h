#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

struct AudioMixerGroup;

// Plays clips through the current audio backend. One main voice (clip, loop, Play/Stop)
// plus any number of overlapping one-shots.
class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  AudioMixerGroup* outputAudioMixerGroup = nullptr;

  void Play();   // restarts the main voice from the start
  void Stop();   // stops the main voice and every one-shot
  void Pause();
  void UnPause();
  void PlayOneShot(AudioClipRef clip, float volumeScale = 1);
  bool isPlaying() const;  // the main voice or a one-shot is sounding
  float time() const;      // seconds into the main voice's clip

 protected:
  void Awake() override;
  void Update() override;  // hands volume/pitch changes to the backend
  void OnDisable() override;
  void OnDestroy() override;

 private:
  int voice_ = 0;  // backend voice id of the main voice, 0 when none
};

// The output behind every source. A silent, deterministic backend is current unless the
// platform installs another (OpenAL device or loopback).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  struct VoiceParams {
    float gain = 1;  // volume x mixer group x master, linear
    float pitch = 1;
    bool loop = false;
  };
  // Starts a voice at the current game time; returns its id (never 0).
  virtual int Start(const AudioClipRef& clip, const VoiceParams& params) = 0;
  virtual void Update(int voice, const VoiceParams& params) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual float Position(int voice) const = 0;  // seconds into the clip
  // Advances the output by one frame of game time (scaled seconds).
  virtual void Advance(double seconds) = 0;

  static AudioBackend& Current();
  // Installs a backend (nullptr: back to the silent one). The caller keeps ownership.
  static void Install(AudioBackend* backend);
};

}  // namespace engine
