#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLoudness.h"
#include "engine/audio/Limiter.h"

namespace engine {

// Our own software mix: every voice reads its clip where it lies (no copy), starts on the
// exact output frame it is scheduled for, and is summed with its gain, pitch and loop; the
// master then goes through the look-ahead limiter. Every change carries the output frame it
// takes effect at, so a change made during a game frame lands on that frame's sample
// wherever the rendering happens to be. Frames count from 0 at construction; the clock is
// the next frame Render writes.
//
// A voice scheduled before the clock (a late request) starts that far into its clip, so
// what follows sounds where it would have.
//
// Clips that carry block powers play as a band: sounds levelled one by one do not add up to
// one loudness (a sparse one, levelled over the time it sounds, counts for less once others
// fill its silences), so whenever the band changes (a start, a gain, a stop, a pause) the mix works out
// how loud it will be from the clips' powers, phase by phase, and gives all its voices the
// one gain that brings it to the loudness its sounds have on their own, summed.
class MixStage {
 public:
  static constexpr int kChannels = 2;
  struct Params {
    float gain = 1;
    float pitch = 1;  // 0 (or below) holds the voice still
    bool loop = false;
  };
  // An end this close (in clip frames) counts as reached, as the silent backend's does.
  static constexpr double kEndEpsilon = 0.45;
  // Gain within 0..16 (NaN: silent), pitch at most 16 (NaN: 1): as every voice is mixed.
  static Params Safe(Params p);

  explicit MixStage(int sampleRate);
  // Room for this many voices and pending changes: a mix that must never allocate while it
  // renders (the device's, on its own thread) reserves it first and stays within it.
  void Reserve(size_t voices, size_t changes);
  bool VoicesFull() const { return voices_.size() >= voices_.capacity(); }
  bool ChangesFull() const { return commands_.size() >= commands_.capacity(); }
  // Still in the voice table: a stopped voice stays until rendering has passed its end.
  bool Holds(int voice) const;

  // A live mix (the one the device pulls): a stop, a pause, a resume, and a start that comes
  // late and begins inside its clip, fade over kDeclickFrames instead of cutting (a paused
  // voice goes on from where it was paused, as the game sees it); a gain change glides over
  // the time since that voice's previous change (kept between the short ramp and
  // maxGlideFrames), so a fade sent in frame-sized steps keeps its shape when frames come
  // late. Off by default: recordings render as they always have.
  struct LiveShaping {
    bool declick = false;
    int maxGlideFrames = 0;
  };
  static constexpr int kDeclickFrames = 128;  // about 3 ms
  LiveShaping shaping;
  int sampleRate() const { return rate_; }
  long long clock() const { return clock_; }

  // Returns the voice id (never 0); a voice without samples never sounds.
  int Start(const AudioClipRef& clip, const Params& params, long long startFrame);
  void Update(int voice, const Params& params, long long atFrame);
  void Stop(int voice, long long atFrame);
  void SetPaused(int voice, bool paused, long long atFrame);
  // What the game sees at frame `at` (which may lie ahead of the clock).
  bool IsPlaying(int voice, long long at) const;
  double Position(int voice, long long at) const;  // seconds into the clip
  size_t voiceCount() const;  // voices not yet stopped

  // Renders the next `frames` stereo frames (interleaved floats) and moves the clock on.
  void Render(float* out, int frames);
  // Moves the clock on as Render does, without mixing: the game's view of a mix that is
  // rendered elsewhere (another instance on the audio thread).
  void Skip(long long frames);
  Limiter& limiter() { return limiter_; }
  bool limiterEnabled = true;
  // The band's gain at the clock, and what it is moving to.
  float bandGain() const { return BandAt(clock_); }
  static constexpr float kMinBandGain = 0.5f, kMaxBandGain = 2.f;
  static constexpr int kBandRamp = 1024;  // frames a change of the band's gain takes

 private:
  struct Voice {
    int id = 0;
    AudioClipRef clip;
    long long start = 0;  // output frame of the clip's first frame
    Params params;
    bool paused = false;
    // The game's view: clip frames played up to `since`, advancing at `rate` per frame.
    double played = 0;
    long long since = 0;
    double length = 0;  // clip frames
    // The renderer's view.
    bool begun = false, ended = false, stopped = false;
    double pos = 0;  // clip frames
    float gain = 1, target = 1;
    int ramp = 0;  // frames left in a gain change
    Params live;
    bool livePaused = false;
    long long lastChange = -1;  // output frame of the last gain change applied
    float env = 1, envStep = 0;  // declick envelope
    bool pausing = false;  // fading out to a pause, to go on from pausePos
    double pausePos = 0;
    double ownPower = 0;  // gated power of the clip alone; 0: not in the band
  };
  struct Command {
    long long at;
    int voice;
    enum Kind { Update, Stop, Pause, Resume } kind;
    Params params;
  };

  double Step(const Params& p, const Voice& v) const;  // clip frames per output frame
  double PlayedAt(const Voice& v, long long at) const;
  void Fold(Voice& v, long long at) const;
  Voice* Find(int voice);
  const Voice* Find(int voice) const;
  void Queue(Command c);
  void Apply(const Command& c);
  void MixVoice(Voice& v, float* out, long long from, long long to);
  bool InBand(const Voice& v, long long at) const;
  void Reband(long long at);
  float BandAt(long long frame) const {
    if (frame >= bandRampAt_ + kBandRamp) return bandTo_;
    return bandFrom_ + (bandTo_ - bandFrom_) * static_cast<float>(frame - bandRampAt_) / kBandRamp;
  }

  int rate_;
  long long clock_ = 0;
  int nextId_ = 1;
  std::vector<Voice> voices_;     // ordered by id; removed once stopped and rendered past
  std::vector<Command> commands_;  // ordered by frame, then by arrival
  Limiter limiter_;
  float bandFrom_ = 1, bandTo_ = 1;
  long long bandRampAt_ = 0;
  std::array<float, loudness::kMaxBlocks> bandBlocks_{};  // room for Reband: no allocation
};

}  // namespace engine
