#pragma once
#include <array>
#include <atomic>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/BlockTap.h"
#include "engine/audio/MixStage.h"
#include "engine/audio/SpscRing.h"

namespace engine {

// The mix as the device pulls it: one thread (the game's) sends frame-stamped changes, the
// thread that pulls (the device's) applies them, renders the mix stage and limiter, and hands
// each block to the tap. Pull never locks, allocates or touches a file: the voice table and
// both queues are sized at construction, and clips are referenced, never copied or owned
// here (the sender keeps each clip alive until the voice comes back through TakeReleased).
class LiveMix {
 public:
  static constexpr int kChannels = MixStage::kChannels;
  static constexpr int kMaxVoices = 256;

  struct Command {
    enum class Kind : unsigned char { Start, Update, Stop, Pause, Resume } kind = Kind::Update;
    int voice = 0;       // the sender's id
    long long at = 0;    // output frame it takes effect on (a start: its first sample)
    MixStage::Params params;
    const AudioClip* clip = nullptr;  // Start only
  };

  explicit LiveMix(int sampleRate);
  LiveMix(const LiveMix&) = delete;
  LiveMix& operator=(const LiveMix&) = delete;
  int sampleRate() const { return mix_.sampleRate(); }

  // ---- the sending thread
  // False when the queue is full (the sender keeps the command and tries again later).
  bool Send(const Command& c) { return commands_.Push(c); }
  // A voice the mix no longer holds: its clip may go.
  bool TakeReleased(int& voice) { return released_.Pop(voice); }
  // Frames rendered so far: the next frame a pull writes.
  long long clock() const { return clock_.load(std::memory_order_acquire); }
  // Starts that arrived after their first sample had been rendered (they began inside the
  // clip, on their phase); changes that arrived after their frame.
  long long lateStarts() const { return lateStarts_.load(std::memory_order_relaxed); }
  long long lateChanges() const { return lateChanges_.load(std::memory_order_relaxed); }
  long long latestBy() const { return latestBy_.load(std::memory_order_relaxed); }  // frames, the worst
  // Puts a tap on the blocks in one of kTapSlots slots (nullptr: none there). On return the
  // slot's previous tap is no longer called.
  static constexpr int kTapSlots = 2;
  void SetTap(int slot, BlockTap* tap);

  // Holding: the mix fades out over MixStage::kDeclickFrames and then stands still (pulls
  // give silence and the clock waits) until let go, when it fades back in from where it
  // stopped. held() says the fade is done: the device can be paused without a click.
  void SetHold(bool hold) { hold_.store(hold, std::memory_order_release); }
  bool held() const { return held_.load(std::memory_order_acquire); }

  // ---- the pulling thread (one at a time; the role moves only across a join)
  void Pull(float* stereo, int frames);

 private:
  struct Mapping {
    int sender = 0, mix = 0;
  };
  void Apply(const Command& c);
  int MixIdOf(int sender) const;
  void Release(int sender);
  void Late(std::atomic<long long>& count, long long by);

  MixStage mix_;
  SpscRing<Command> commands_;
  SpscRing<int> released_;
  std::vector<Mapping> ids_;      // by sender id modulo its size
  std::vector<Mapping> stopping_;  // stopped, not yet rendered out
  std::vector<int> unreleased_;   // released, waiting for room in the queue back
  std::vector<Command> deferred_;  // stops that found no room in the mix
  std::atomic<long long> clock_{0};
  std::atomic<long long> lateStarts_{0}, lateChanges_{0}, latestBy_{0};
  std::array<std::atomic<BlockTap*>, kTapSlots> taps_{};
  std::atomic<bool> tapping_{false};
  std::atomic<bool> hold_{false}, held_{false};
  float master_ = 1;  // the pulling thread's: the fade of a hold
};

}  // namespace engine
