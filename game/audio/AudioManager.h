#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/HostValue.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/audio/SoundClip.h"

namespace engine {
class AudioMixer;
struct AudioMixerGroup;
class AudioSource;
}  // namespace engine

// The game's sound front: stored volumes applied to the mixer in decibels, a vibration
// switch, background music with one-second fades, and effects on a pool of sources that
// grows while every source is busy.
//
// Scene set-up: the sources go on the manager's object before the manager is created (the
// pool is gathered then), the music source set to loop so that it stays out of the pool.
class AudioManager : public engine::Component {
 public:
  // Set on creation, never cleared; reads empty once the manager is destroyed.
  static inline engine::HostRef<AudioManager> Instance;

  engine::AudioMixer* mixer = nullptr;  // with "MasterVolume", "SfxVolume", "MusicVolume" in dB
  engine::AudioMixerGroup* musicMixerGroup = nullptr;
  engine::AudioMixerGroup* sfxMixerGroup = nullptr;
  engine::Ref<engine::AudioSource> sfxAudioSource;
  engine::Ref<engine::AudioSource> musicAudioSource;
  std::vector<engine::Ref<engine::AudioSource>> sfxAudioSourcesList;
  std::vector<SoundClip> clips;

  static constexpr const char* MASTER_VOLUME_KEY = "MasterVolume";
  static constexpr const char* SFX_VOLUME_KEY = "SfxVolume";
  static constexpr const char* MUSIC_VOLUME_KEY = "MusicVolume";
  static constexpr const char* ENABLE_VIBRATION_KEY = "EnableVibration";

  // Linear volumes (1 = full) and the vibration switch; only the manager writes them.
  float masterVolume() const { return masterVolume_; }
  float sfxVolume() const { return sfxVolume_; }
  float musicVolume() const { return musicVolume_; }
  bool enableVibration() const { return enableVibration_; }

  engine::AudioMixer* Mixer() const { return mixer; }
  engine::AudioMixerGroup* MusicMixerGroup() const { return musicMixerGroup; }
  engine::AudioMixerGroup* SfxMixerGroup() const { return sfxMixerGroup; }

  // ---- settings
  // Stored as given (unclamped), applied to the mixer and saved at once.
  void SetMasterVolume(float masterVol);
  void SetMusicVolume(float musicVol);
  void SetSfxVolume(float soundVol);
  void ToggleEnableVibration();
  // Another copy of the game stored new volumes (a second tab): they are read and applied
  // again, as on start.
  void ReloadAudioSetting();

  // 20 log10(volume) limited to -80..20 dB; zero, negative and NaN volumes are silence.
  static float VolumeToDecibel(float volume);

  // ---- music and effects
  void AddSoundClips(const std::vector<SoundClip>& soundClips);
  void RemoveSoundClips(const std::vector<SoundClip>& soundClips);
  void PlayMusic(const std::string& name);
  void PlayMusic(const std::string& name, float volume);
  void StopMusic(std::function<void()> onCompleted);
  bool IsPlayingMusic() const;
  void PlaySound(const std::string& clip, float pitch, float volume);
  void PlaySound(const std::string& clip);
  void PlaySound(const std::string& clip, float _pitch);
  void PlaySound(const std::string& clip, float minPitch, float maxPitch, float _volume);
  void RemoveUnnecessarySfxAudioSources();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;

 private:
  void LoadAudioSetting();
  void SaveAudioSetting();
  void ApplySettingToMixer();

  engine::AudioClipRef GetAudioClip(const std::string& clipName);
  engine::AudioClipRef GetAudioClip(const std::string& clipName, float& length);
  engine::AudioSource* GetFreeAudioSource();
  engine::AudioSource* AddAudioSource();
  void StartNewMusic(const std::string& name, float volume);
  engine::Routine VolumeFadeOut(engine::Ref<engine::AudioSource> source, std::function<void()> onCompleted);
  engine::Routine VolumeFadeIn(engine::Ref<engine::AudioSource> audioSource, float targetVolume,
                               std::function<void()> onCompleted);

  float masterVolume_ = 1;
  float sfxVolume_ = 1;
  float musicVolume_ = 1;
  bool enableVibration_ = true;
};
