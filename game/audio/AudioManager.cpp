/*
 * Plays music and sound effects by clip name and keeps three volumes and a vibration switch in the
 * preferences. Awake gathers the effect sources, then Start loads the settings and pushes them to
 * the mixer; each volume setter updates its field, the mixer and the preferences in that order.
 * Music runs on one source and changes track through coroutine fades, the old track fading out
 * before the new one fades in. Effects borrow an idle source from a pool that grows when all are
 * busy. Both look clips up in one list, which other code extends and trims.
 */
#include "game/audio/AudioManager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Device.h"

using engine::AudioClipRef;
using engine::AudioSource;
using engine::Preferences;

// ---------------------------------------------------------------- moments

void AudioManager::Awake() {
  Instance = this;
  // Starting from an empty list keeps a source from being entered twice.
  sfxAudioSourcesList.clear();
  // Effects may use every non-looping source; the music source loops and stays out.
  for (const auto& c : gameObject().components())
    if (auto* source = dynamic_cast<AudioSource*>(c.get()); source && !source->loop)
      sfxAudioSourcesList.emplace_back(source);
}

void AudioManager::Start() {
  LoadAudioSetting();
  // Must follow the load, or the mixer would get the volumes from before the preferences were
  // read.
  ApplySettingToMixer();
}

void AudioManager::OnDisable() { SaveAudioSetting(); }

// ---------------------------------------------------------------- settings

void AudioManager::SetMasterVolume(float masterVol) {
  // The linear value is stored as given; limiting happens only in VolumeToDecibel, on the way to
  // the mixer.
  masterVolume_ = masterVol;
  ApplySettingToMixer();
  SaveAudioSetting();
}

void AudioManager::SetMusicVolume(float musicVol) {
  musicVolume_ = musicVol;
  ApplySettingToMixer();
  SaveAudioSetting();
}

void AudioManager::SetSfxVolume(float soundVol) {
  sfxVolume_ = soundVol;
  ApplySettingToMixer();
  SaveAudioSetting();
}

void AudioManager::ToggleEnableVibration() {
  enableVibration_ = !enableVibration_;
  // Written without Preferences::Save, unlike the volumes; the next SaveAudioSetting, at the
  // latest in OnDisable, saves it.
  Preferences::SetInt(ENABLE_VIBRATION_KEY, enableVibration_ ? 1 : 0);
  // A short buzz confirms switching on; switching off stays still.
  if (enableVibration_) engine::Handheld::Vibrate();
}

void AudioManager::ReloadAudioSetting() {
  LoadAudioSetting();
  ApplySettingToMixer();
}

// A key that was never stored gives full volume, or vibration on. For vibration, a stored value
// other than 1 counts as off.
void AudioManager::LoadAudioSetting() {
  masterVolume_ = Preferences::GetFloat(MASTER_VOLUME_KEY, 1);
  sfxVolume_ = Preferences::GetFloat(SFX_VOLUME_KEY, 1);
  musicVolume_ = Preferences::GetFloat(MUSIC_VOLUME_KEY, 1);
  enableVibration_ = Preferences::GetInt(ENABLE_VIBRATION_KEY, 1) == 1;
  engine::Log(engine::Format("SaveSetting  masterVolume = {0}  sfxVolume = {1}", masterVolume_, sfxVolume_));
}

void AudioManager::SaveAudioSetting() {
  engine::Log("SaveSetting");
  Preferences::SetFloat(MASTER_VOLUME_KEY, masterVolume_);
  Preferences::SetFloat(SFX_VOLUME_KEY, sfxVolume_);
  Preferences::SetFloat(MUSIC_VOLUME_KEY, musicVolume_);
  Preferences::SetInt(ENABLE_VIBRATION_KEY, enableVibration_ ? 1 : 0);
  Preferences::Save();
}

float AudioManager::VolumeToDecibel(float volume) {
  // log10 of 0 is -inf and of a negative volume NaN: both are silence here, so nothing
  // but a number in range ever reaches the mixer.
  if (!(volume > 0)) return engine::AudioMixer::kMinDb;
  // A volume of 1 gives 0 dB, 0.5 about -6 dB and 0.1 gives -20 dB, before the clamp to the
  // mixer's range. The test above also catches NaN, since no comparison with it is true.
  return std::clamp(20.f * std::log10(volume), engine::AudioMixer::kMinDb, engine::AudioMixer::kMaxDb);
}

void AudioManager::ApplySettingToMixer() {
  if (!mixer) {
    engine::LogError("AudioManager has no mixer: volumes are not applied");
    return;
  }
  // The preference keys double as the mixer's parameter names, so renaming one means changing the
  // mixer too and loses the stored value.
  mixer->SetFloat(MASTER_VOLUME_KEY, VolumeToDecibel(masterVolume_));
  mixer->SetFloat(SFX_VOLUME_KEY, VolumeToDecibel(sfxVolume_));
  mixer->SetFloat(MUSIC_VOLUME_KEY, VolumeToDecibel(musicVolume_));
}

// ---------------------------------------------------------------- clips

void AudioManager::AddSoundClips(const std::vector<SoundClip>& soundClips) {
  // Duplicates are kept. Lookups take the first match, so an entry added earlier wins over a later
  // one of the same name.
  clips.insert(clips.end(), soundClips.begin(), soundClips.end());
}

void AudioManager::RemoveSoundClips(const std::vector<SoundClip>& soundClips) {
  for (const SoundClip& entry : soundClips) {
    // Takes out one equal entry for each one listed, undoing one AddSoundClips. A clip added by
    // two owners stays available until both have removed it.
    auto it = std::find(clips.begin(), clips.end(), entry);
    if (it != clips.end()) clips.erase(it);
  }
}

AudioClipRef AudioManager::GetAudioClip(const std::string& clipName) {
  for (const SoundClip& c : clips)
    if (c.name == clipName) return c.audioClip;
  engine::LogError("Clip " + clipName + " not found!");
  return nullptr;
}

// Leaves a missing name unreported, since PlaySound gives its own warning; length is then 0, as it
// is for an entry without a clip.
AudioClipRef AudioManager::GetAudioClip(const std::string& clipName, float& length) {
  for (const SoundClip& c : clips)
    if (c.name == clipName) {
      length = c.audioClip ? c.audioClip->length() : 0.f;
      return c.audioClip;
    }
  length = 0;
  return nullptr;
}

// ---------------------------------------------------------------- music

void AudioManager::PlayMusic(const std::string& name) { PlayMusic(name, 1); }

// Starts at once when nothing is playing, and otherwise fades the current track out first. Asking
// for the track already playing changes nothing, not even its volume.
void AudioManager::PlayMusic(const std::string& name, float volume) {
  engine::Log("AudioMaster => PlayMusic(" + name + ")");
  AudioSource* source = musicAudioSource.get();
  if (!source) return;
  if (source->isPlaying()) {
    AudioClipRef wanted = GetAudioClip(name);
    // An unknown name leaves the playing music alone (the lookup has said why).
    if (!wanted || source->clip == wanted) return;
    // Name and volume are captured by value because the callback runs after the fade, when the
    // caller's string may be gone.
    StopMusic([this, name, volume] { StartNewMusic(name, volume); });
    return;
  }
  StartNewMusic(name, volume);
}

void AudioManager::StartNewMusic(const std::string& name, float volume) {
  AudioSource* source = musicAudioSource.get();
  if (!source) return;
  // Begins silent so the fade-in has no burst at the previous track's volume.
  source->volume = 0;
  source->clip = GetAudioClip(name);
  source->loop = true;
  source->Play();
  StartCoroutine(VolumeFadeIn(musicAudioSource, volume, nullptr));
}

// Fades the music out, then calls onCompleted. Without a music source it returns without calling
// it.
void AudioManager::StopMusic(std::function<void()> onCompleted) {
  if (!musicAudioSource) return;
  engine::Ref<AudioSource> source = musicAudioSource;
  StartCoroutine(VolumeFadeOut(source, [source, onCompleted = std::move(onCompleted)] {
    // The clip is cleared before the callback, which may already set the next track's clip; the
    // other way round would wipe it.
    if (AudioSource* s = source.get()) s->clip = nullptr;
    if (onCompleted) onCompleted();
  }));
}

bool AudioManager::IsPlayingMusic() const {
  AudioSource* source = musicAudioSource.get();
  return source && source->isPlaying();
}

// Lowers the volume to zero over one second. From 0.8 with frames of 0.25 s it goes 0.6, 0.4, 0.2,
// 0, and the callback follows a frame later. The parameters are taken by value because the
// coroutine outlives the call that started it.
engine::Routine AudioManager::VolumeFadeOut(engine::Ref<AudioSource> source, std::function<void()> onCompleted) {
  if (!source) co_return;
  const float startVolume = source->volume;
  const float duration = 1;
  float progress = 0;
  do {
    progress += engine::Time::deltaTime() / duration;
    source->volume = startVolume * (1 - std::clamp(progress, 0.f, 1.f));
    co_await engine::NextFrame{};
    if (!source) co_return;  // the source went with its object
  } while (progress < 1);
  source->volume = 0;
  if (onCompleted) onCompleted();
}

engine::Routine AudioManager::VolumeFadeIn(engine::Ref<AudioSource> audioSource, float targetVolume,
                                           std::function<void()> onCompleted) {
  if (!audioSource) co_return;
  const float duration = 1;
  float progress = 0;
  do {
    progress += engine::Time::deltaTime() / duration;
    // The clamp stops a long frame from overshooting: a progress of 1.3 still gives exactly
    // targetVolume.
    audioSource->volume = targetVolume * std::clamp(progress, 0.f, 1.f);
    co_await engine::NextFrame{};
    if (!audioSource) co_return;
  } while (progress < 1);
  if (onCompleted) onCompleted();
}

// ---------------------------------------------------------------- effects

void AudioManager::PlaySound(const std::string& clip, float pitch, float volume) {
  float length = 0;
  AudioClipRef audioClip = GetAudioClip(clip, length);
  if (!audioClip) {
    engine::LogWarning("Trying to play a null clip");
    return;
  }
  AudioSource* source = GetFreeAudioSource();
  // Routing, pitch and volume are set on every play, because a pooled source keeps those of its
  // last sound and a new one has no effects group yet.
  source->outputAudioMixerGroup = sfxAudioSource ? sfxAudioSource->outputAudioMixerGroup : nullptr;
  source->pitch = pitch;
  source->volume = sfxVolume_ * volume;
  source->PlayOneShot(audioClip);
}

void AudioManager::PlaySound(const std::string& clip) { PlaySound(clip, 1, sfxVolume_); }

void AudioManager::PlaySound(const std::string& clip, float _pitch) { PlaySound(clip, _pitch, sfxVolume_); }

// Picks a random pitch so repeated sounds vary. The fourth argument matters: with three, the last
// two numbers are read as pitch and volume.
void AudioManager::PlaySound(const std::string& clip, float minPitch, float maxPitch, float _volume) {
  PlaySound(clip, engine::Random::Range(minPitch, maxPitch), _volume);
}

// Returns the first idle source and adds one if there is none, so the result is never null.
// Sources marked for destruction are passed over because they will soon be gone.
AudioSource* AudioManager::GetFreeAudioSource() {
  for (const auto& ref : sfxAudioSourcesList)
    if (AudioSource* source = ref.get(); source && !source->markedForDestroy() && !source->isPlaying()) return source;
  return AddAudioSource();
}

AudioSource* AudioManager::AddAudioSource() {
  AudioSource& source = gameObject().AddComponent<AudioSource>();
  source.playOnAwake = false;
  sfxAudioSourcesList.emplace_back(&source);
  return &source;
}

void AudioManager::RemoveUnnecessarySfxAudioSources() {
  // Runs backwards so that an erase does not shift entries still to be visited.
  for (size_t i = sfxAudioSourcesList.size(); i-- > 0;) {
    AudioSource* source = sfxAudioSourcesList[i].get();
    // This source stays because PlaySound takes the mixer group from it. Entries whose source is
    // already gone are dropped below without a Destroy.
    if (source && source == sfxAudioSource.get()) continue;
    if (source) gameObject().world().Destroy(source);
    sfxAudioSourcesList.erase(sfxAudioSourcesList.begin() + static_cast<long>(i));
  }
}
