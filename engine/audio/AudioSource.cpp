/*
 * Turns a source's fields and play calls into voices on the installed backend. Voice ids mean
 * something only within one backend installation, so the source remembers the generation it last
 * worked with, and Bound() gives null once that differs. Plays go through BackendToPlayOn, which
 * drops stale ids before new ones are stored. After that, Update releases ended voices and then
 * sends changed parameters, with sent_ remembering what went out last.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// ---------------------------------------------------------------- backend installation

namespace {
AudioBackend* g_installed = nullptr;
// Starts above the 0 a new source holds, so a source is unbound until its first play or Update.
unsigned g_generation = 1;
}  // namespace

AudioBackend& AudioBackend::Current() { return g_installed ? *g_installed : SilentAudioBackend::Default(); }

void AudioBackend::Install(AudioBackend* backend) {
  if (backend == &SilentAudioBackend::Default()) backend = nullptr;
  // Installing the same backend again must not change the generation, or sources would forget
  // voices that are still playing.
  if (backend == g_installed) return;
  // Voices of the silent backend would never be released once sources forget them.
  if (!g_installed) SilentAudioBackend::Default().Clear();
  g_installed = backend;
  ++g_generation;
}

unsigned AudioBackend::Generation() { return g_generation; }

// ---------------------------------------------------------------- source

AudioBackend* AudioSource::Bound() const {
  return generation_ == AudioBackend::Generation() ? &AudioBackend::Current() : nullptr;
}

// Drops the ids without calling the backend, so a caller that wants the voices ended must stop
// them first, as Stop does. It also takes on the current generation, which makes the source bound
// again.
void AudioSource::Forget() {
  queued_ = 0;
  queuedClip_.reset();
  queuedSent_ = -1;
  voice_ = 0;
  voiceClip_.reset();
  oneShots_.clear();
  paused_ = false;
  generation_ = AudioBackend::Generation();
  // The default gain of -1 can't equal a real gain, so the next Sync is sure to send.
  sent_ = Sent{};
}

float AudioSource::MainGain() const {
  if (mute) return 0;
  float v = std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f);
  if (outputAudioMixerGroup) v *= outputAudioMixerGroup->Gain();
  return v;
}

float AudioSource::QueuedGain() const {
  if (mute) return 0;
  float v = std::isnan(queuedVolume_) ? 0.f : std::clamp(queuedVolume_, 0.f, 1.f);
  if (outputAudioMixerGroup) v *= outputAudioMixerGroup->Gain();
  return v;
}

// The queued voice has its own volume and so its own last sent gain. The other voices share sent_,
// which is updated even when none is running, because PlayAt and PlayOneShot read their start
// values from it. A one-shot gets the main gain times its scale: 0.5 x 0.5 gives 0.25.
void AudioSource::Sync(AudioBackend& backend) {
  if (queued_) {
    const float g = QueuedGain();
    if (g != queuedSent_) {
      queuedSent_ = g;
      backend.Update(queued_, {g, pitch, loop});
    }
  }
  Sent now{MainGain(), pitch, loop};
  if (now.gain == sent_.gain && now.pitch == sent_.pitch && now.loop == sent_.loop) return;
  sent_ = now;
  if (voice_) backend.Update(voice_, {now.gain, now.pitch, now.loop});
  for (const OneShot& s : oneShots_) backend.Update(s.voice, {now.gain * s.volumeScale, now.pitch, false});
}

void AudioSource::Prune(AudioBackend& backend) {
  // Paused voices read as not playing, so without this check they would be released and could not
  // resume.
  if (paused_) return;
  if (voice_ && (clip != voiceClip_ || !backend.IsPlaying(voice_))) {
    backend.Stop(voice_);
    voice_ = 0;
    voiceClip_.reset();
  }
  // The predicate also stops each ended voice, so the backend frees it as its entry goes.
  std::erase_if(oneShots_, [&backend](const OneShot& s) {
    if (backend.IsPlaying(s.voice)) return false;
    backend.Stop(s.voice);
    return true;
  });
}

AudioBackend* AudioSource::BackendToPlayOn() {
  if (!isActiveAndEnabled()) {
    LogWarning("Can not play a disabled audio source");
    return nullptr;
  }
  if (AudioBackend* backend = Bound()) return backend;
  Forget();
  return &AudioBackend::Current();
}

double AudioSource::ClockTime() { return AudioBackend::Current().Clock(); }

double AudioSource::SnapToClock(double seconds) {
  // The lower limit of 1 keeps the division defined. At 44100, 0.50001 s is 22050.44 samples,
  // which rounds to 22050 and gives 0.5 s.
  const double rate = std::max(1, AudioBackend::Current().ClockRate());
  return std::isfinite(seconds) ? std::round(seconds * rate) / rate : seconds;
}

void AudioSource::Play() {
  AudioBackend* backend = BackendToPlayOn();
  if (backend) PlayAt(*backend, backend->Clock());
}

void AudioSource::PlayScheduled(double time) {
  AudioBackend* backend = BackendToPlayOn();
  if (!backend) return;
  // A time that is infinite or NaN means now.
  PlayAt(*backend, std::isfinite(time) ? time : backend->Clock());
}

void AudioSource::QueueScheduled(double time, float volume) {
  AudioBackend* backend = BackendToPlayOn();
  if (!backend) return;
  // Comes before the checks below, so an earlier queued start is dropped even when nothing new can
  // be queued.
  CancelQueued(*backend);
  if (!backend->PulledByDevice() || !clip || !std::isfinite(time)) return;
  queuedVolume_ = volume;
  queuedSent_ = QueuedGain();
  queuedAt_ = time;
  queuedClip_ = clip;
  queued_ = backend->Start(clip, {queuedSent_, pitch, loop}, time);
  // A start queued while the source is paused is held with the other voices until UnPause or a
  // play lifts the pause.
  if (paused_) backend->SetPaused(queued_, true);
}

void AudioSource::SetQueuedVolume(float volume) {
  queuedVolume_ = volume;
  // Sends the new gain at once, since the boundary may come before the next Update.
  if (AudioBackend* backend = Bound()) Sync(*backend);
}

void AudioSource::CancelQueued() {
  if (AudioBackend* backend = Bound()) CancelQueued(*backend);
}

void AudioSource::CancelQueued(AudioBackend& backend) {
  if (queued_) backend.Stop(queued_);
  queued_ = 0;
  queuedClip_.reset();
  queuedSent_ = -1;
}

void AudioSource::PlayAt(AudioBackend& b, double at) {
  AudioBackend* backend = &b;
  if (voice_) backend->Stop(voice_);
  voice_ = 0;
  voiceClip_.reset();
  // A play lifts the pause for the whole source, so held one-shots and the queued voice must
  // resume too.
  if (paused_) {
    paused_ = false;
    if (queued_) backend->SetPaused(queued_, false);
    for (const OneShot& s : oneShots_) backend->SetPaused(s.voice, false);
  }
  if (queued_) {
    const double rate = std::max(1, backend->ClockRate());
    // Times are compared as whole samples, so small rounding differences still match: at 44100,
    // 1.0 and 1.000001 are both sample 44100.
    if (queuedClip_ == clip && std::llround(queuedAt_ * rate) == std::llround(at * rate)) {
      // Already begun (or about to, on its sample): this play is that voice.
      voice_ = queued_;
      voiceClip_ = std::move(queuedClip_);
      queued_ = 0;
      queuedSent_ = -1;
      // Without the reset, Sync could find nothing changed and leave the adopted voice at its
      // queued volume.
      sent_ = Sent{};  // the source's own volume from here
      Sync(*backend);
      return;
    }
    CancelQueued(*backend);
  }
  // Must run before Start, which takes its parameters from sent_.
  Sync(*backend);
  if (!clip) return;
  voiceClip_ = clip;
  voice_ = backend->Start(clip, {sent_.gain, sent_.pitch, sent_.loop}, at);
}

void AudioSource::Stop() {
  // When the backend has been replaced, the old ids are not passed to the new one, where they
  // could name other voices.
  if (AudioBackend* backend = Bound()) {
    if (queued_) backend->Stop(queued_);
    if (voice_) backend->Stop(voice_);
    for (const OneShot& s : oneShots_) backend->Stop(s.voice);
  }
  Forget();
}

void AudioSource::Pause() {
  AudioBackend* backend = Bound();
  if (!backend || paused_) return;
  paused_ = true;
  if (queued_) backend->SetPaused(queued_, true);
  if (voice_) backend->SetPaused(voice_, true);
  for (const OneShot& s : oneShots_) backend->SetPaused(s.voice, true);
}

void AudioSource::UnPause() {
  AudioBackend* backend = Bound();
  if (!backend || !paused_) return;
  paused_ = false;
  if (queued_) backend->SetPaused(queued_, false);
  if (voice_) backend->SetPaused(voice_, false);
  for (const OneShot& s : oneShots_) backend->SetPaused(s.voice, false);
}

void AudioSource::PlayOneShot(AudioClipRef oneShotClip, float volumeScale) {
  if (!oneShotClip) {
    LogWarning("PlayOneShot was called with a null AudioClip.");
    return;
  }
  AudioBackend* backend = BackendToPlayOn();
  if (!backend) return;
  Sync(*backend);
  // Unlike volume, the scale has no upper limit: 2 with a volume of 0.5 plays at a gain of 1.
  float scale = std::isnan(volumeScale) ? 0.f : std::max(0.f, volumeScale);
  int id = backend->Start(oneShotClip, {sent_.gain * scale, sent_.pitch, false}, backend->Clock());
  oneShots_.push_back({id, scale});
  // Unlike Play, a one-shot does not lift the pause, so it waits with the rest.
  if (paused_) backend->SetPaused(id, true);
}

bool AudioSource::isPlaying() const {
  AudioBackend* backend = Bound();
  if (!backend || paused_) return false;
  // Once another clip is assigned, the main voice no longer counts, even before Prune stops it. A
  // queued voice is not counted either.
  if (voice_ && clip == voiceClip_ && backend->IsPlaying(voice_)) return true;
  for (const OneShot& s : oneShots_)
    if (backend->IsPlaying(s.voice)) return true;
  return false;
}

float AudioSource::time() const {
  AudioBackend* backend = Bound();
  return backend && voice_ && clip == voiceClip_ ? backend->Position(voice_) : 0.f;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Update() {
  AudioBackend* backend = Bound();
  if (!backend) {
    Forget();
    return;
  }
  // With no voices there is nothing to send, and a later play calls Sync itself.
  if (!voice_ && !queued_ && oneShots_.empty()) return;
  Prune(*backend);
  Sync(*backend);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
