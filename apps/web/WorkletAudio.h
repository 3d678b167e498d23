#pragma once
#include <memory>
#include <map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/BlockTap.h"
#include "engine/audio/MixStage.h"

namespace webpage {

// The browser's sound output: the mix runs in an AudioWorklet on the audio thread (its own
// small instance of the mix stage and limiter, apps/web/mix.worklet.js), so a busy page
// never starves the speaker. This side keeps the game's view of every voice (a mix stage
// that only skips) and posts each frame's commands, stamped with the context frame they
// take effect at; a clip's samples go over once, the first time a voice plays it, and are
// let go when the game drops the clip.
//
// Time: while the context runs, the clock follows its frames, a fixed lead ahead of what
// the worklet renders, so the music's time is the speaker's. Before the first tap (or with no
// running context for a while) it follows game time; the worklet's frames are then tied to
// the game's again when the context runs, without a jump.
class WorkletAudio final : public engine::AudioBackend {
 public:
  static constexpr int kSampleRate = 44100;
  // Frames between what the worklet renders and what the game stamps (about 23 ms).
  static constexpr int kLeadFrames = 1024;
  // A context held this long stops holding the game's clock.
  static constexpr double kHoldSeconds = 0.25;
  // Milliseconds into a frame after which each change is posted as it is made.
  static constexpr double kPostAfterMs = 8;

  // Null where the page has no audio worklets.
  static std::unique_ptr<WorkletAudio> Open();
  ~WorkletAudio() override;
  // Makes the audio context and its worklet (a long task: after the first frame).
  void BeginOutput();

  int Start(const engine::AudioClipRef& clip, const VoiceParams& params, double at) override;
  void Update(int voice, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Position(int voice) const override;
  void Advance(double seconds) override;
  double Clock() const override { return static_cast<double>(now_) / rate_; }
  int ClockRate() const override { return rate_; }
  void SetOutputPaused(bool paused) override;
  // The worklet renders on the audio thread: loops queued a boundary ahead begin on their
  // sample however late the page's frames are.
  bool PulledByDevice() const override { return true; }
  // Posts what the frame did; the platform calls it after the world's tick, and after input
  // handled between frames.
  void Flush();

  // A take: the worklet copies each block it renders into buffers this side lends it and
  // sends them back full over its port; each reaches the tap here, on the page's thread.
  void SetBlockTap(engine::BlockTap* tap) override;
  bool CanTap() const override { return true; }
  bool TapsOnGameThread() const override { return true; }  // the page has no threads
  static constexpr int kTapFrames = 4096;  // frames a lent buffer holds
  float* TapBuffer() { return tapBuffer_.data(); }
  // `frames` in TapBuffer(), rendered from context frame `contextFrame` on.
  void DeliverBlock(int frames, double contextFrame);

 private:
  explicit WorkletAudio(int rate);
  enum Kind { kStart, kUpdate, kStop, kPause, kResume };
  void Post(Kind kind, int voice, long long frame, int clip, const VoiceParams& p);
  int ClipId(const engine::AudioClipRef& clip);
  void ReleaseDroppedClips();

  struct SentClip {
    std::weak_ptr<const engine::AudioClip> clip;
    int id;
  };

  int rate_;
  engine::MixStage view_;  // voices as the game sees them; never renders
  long long now_ = 0;      // the clock, in frames
  double advancedAtMs_ = 0;  // page time of the frame's start
  bool anchored_ = false;  // the worklet's frames are tied to the game's
  long long shift_ = 0;    // game frame - context frame, while anchored
  double heldFor_ = 0;     // seconds the context has not run since it was anchored
  bool paused_ = false;
  std::vector<double> pending_;  // commands not yet posted, 7 numbers each
  std::map<const engine::AudioClip*, SentClip> clips_;  // an ordered map: no hash table code in the download
  int nextClip_ = 1;
  engine::BlockTap* tap_ = nullptr;
  long long tapNext_ = -1;  // the context frame the next block should start at
  std::vector<float> tapBuffer_;
};

}  // namespace webpage
