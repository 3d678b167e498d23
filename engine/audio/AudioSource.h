#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

struct AudioMixerGroup;
class AudioBackend;
class BlockTap;

// Plays clips through the current audio backend. One main voice (clip, loop, Play/Stop)
// plus any number of overlapping one-shots.
//
// The gain sent to the backend is volume (limited to 0..1) x the output group's gain chain;
// mute gives 0. Changes of volume, pitch, loop, mute and the mixer reach the backend in the
// source's Update (only when something changed) and at once on Play and PlayOneShot.
// Assigning another clip to a playing source stops its main voice, as it does on devices.
class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1;
  float pitch = 1;  // below 0 holds the voice still
  bool loop = false;
  bool playOnAwake = false;  // plays when the source becomes active and enabled
  bool mute = false;
  AudioMixerGroup* outputAudioMixerGroup = nullptr;

  void Play();   // restarts the main voice from the start
  // Restarts the main voice so that its first sample sounds at `time` on the output clock
  // (ClockTime()): on the exact sample, even when the frame asking came later. A time already
  // played starts that far into the clip, so what follows keeps its place.
  void PlayScheduled(double time);
  // Seconds of game time the sound output has reached: the clock musical time is kept in.
  static double ClockTime();
  // `seconds` rounded to whole samples of the output, so that times built from it by adding
  // fall on exact samples and n loops last exactly n times one loop.
  static double SnapToClock(double seconds);
  // Where the device pulls the mix on its own (a window), queues the main clip to start at
  // `time`, a later boundary, at `volume` in place of the source's own (mute and the mixer
  // group still apply), so it begins on its sample even if this thread is stalled then.
  // PlayScheduled of the same time and clip takes the queued voice over instead of starting
  // another; Stop, a new queue, or a play of anything else cancels it. Elsewhere (headless,
  // in step with game time) nothing is queued: the play on the boundary frame is exact.
  void QueueScheduled(double time, float volume);
  void SetQueuedVolume(float volume);  // a mute or solo before the boundary
  void CancelQueued();
  bool hasQueued() const { return queued_ != 0 && Bound(); }
  void Stop();   // stops the main voice, the queued one and every one-shot
  void Pause();
  void UnPause();
  void PlayOneShot(AudioClipRef clip, float volumeScale = 1);
  bool isPlaying() const;  // the main voice or a one-shot is sounding (false while paused)
  float time() const;      // seconds into the main voice's clip

 protected:
  void OnEnable() override;  // play on awake
  void Update() override;    // hands volume/pitch changes to the backend
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct OneShot {
    int voice;
    float volumeScale;
  };
  struct Sent {
    float gain = -1, pitch = 0;
    bool loop = false;
  };
  // Voices of a backend that is no longer installed are forgotten, never called.
  AudioBackend* Bound() const;
  void Forget();
  // The backend a play starts its voice on; null, with a warning, for a disabled source.
  AudioBackend* BackendToPlayOn();
  float MainGain() const;
  void Sync(AudioBackend& backend);  // sends changed parameters to every voice
  void PlayAt(AudioBackend& backend, double at);
  void Prune(AudioBackend& backend);  // releases voices that ended

  float QueuedGain() const;
  void CancelQueued(AudioBackend& backend);

  int queued_ = 0;  // a start the device begins by itself at queuedAt_
  double queuedAt_ = 0;
  AudioClipRef queuedClip_;
  float queuedVolume_ = 1, queuedSent_ = -1;
  int voice_ = 0;  // backend voice id of the main voice, 0 when none
  AudioClipRef voiceClip_;  // what the main voice plays
  std::vector<OneShot> oneShots_;
  unsigned generation_ = 0;  // backend installation the voices belong to
  bool paused_ = false;
  Sent sent_;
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
  // Starts a voice whose first sample sounds at `at` on this output's clock (Clock(); Clock()
  // itself for "now"); a time already past starts that far into the clip. Returns its id
  // (never 0). A voice that cannot sound (no clip, no samples) gets an id that reads as not
  // playing.
  virtual int Start(const AudioClipRef& clip, const VoiceParams& params, double at) = 0;
  virtual void Update(int voice, const VoiceParams& params) = 0;
  // Ends the voice and frees what it holds; unknown ids are ignored.
  virtual void Stop(int voice) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual bool IsPlaying(int voice) const = 0;  // false while paused
  virtual float Position(int voice) const = 0;  // seconds into the clip
  // Advances the output by one frame of game time (scaled seconds). The platform calls it
  // once a frame just before World::Tick(dt), with dt x timeScale: the output then reaches
  // the game time that Tick reaches, and a voice started at game time t begins at t.
  virtual void Advance(double seconds) = 0;
  // Seconds of game time the output has been advanced to, as the current Tick sees it.
  virtual double Clock() const = 0;
  // Holds the whole output (a minimised game): the clock stops, the device goes quiet, and
  // everything resumes where it was. Advance while held is ignored.
  virtual void SetOutputPaused(bool) {}
  // Samples per second of the clock (what scheduled times are rounded to).
  virtual int ClockRate() const { return 44100; }
  // The device pulls the mix on a thread of its own, so a start sent ahead of its time is
  // begun on its sample even when the game thread is late.
  virtual bool PulledByDevice() const { return false; }
  // A tap on every block of what the output plays (BlockTap), where the output has blocks
  // (CanTap); nullptr removes it, and on return the old one is no longer called.
  virtual void SetBlockTap(BlockTap*) {}
  virtual bool CanTap() const { return false; }
  // Whether the tap is called on the game's thread (a device that sends its blocks back to
  // the page) rather than on the device's own.
  virtual bool TapsOnGameThread() const { return !PulledByDevice(); }

  static AudioBackend& Current();
  // Installs a backend (nullptr: back to the silent one). The caller keeps ownership and
  // installs nullptr (or another) before destroying it.
  static void Install(AudioBackend* backend);
  // Changes on every Install; voices of an earlier installation are dead.
  static unsigned Generation();
};

}  // namespace engine
