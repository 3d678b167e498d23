#pragma once
// Every sound of the game, synthesized once per run on worker threads while the program
// shows its progress. The scene reads the bank only on the main thread and only once
// `ready()` is true; until then every lookup gives nothing.
#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "content/sounds/Sounds.h"
#include "engine/audio/AudioClip.h"

namespace content {

class SoundBank {
 public:
  SoundBank() = default;
  ~SoundBank();
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

  // Starts the workers; a second call does nothing.
  void Start();
  // Synthesizes everything on the calling thread (tests, platforms without threads).
  void PrepareNow();
  // Without threads: nothing runs until PrepareSlice is called, once a frame, each call
  // synthesizing sounds for about `budgetSeconds` (at least one). Wait finishes the rest.
  void StartSliced();
  void PrepareSlice(double budgetSeconds);
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  float progress() const;
  // Blocks until the workers are done, then joins them. Main thread only.
  void Wait();

  // Lookups: empty before `ready()`, or for an unknown stage, id or effect.
  sounds::SoundLoops Loops(int stage, int id) const;
  engine::AudioClipRef Effect(sounds::EffectKind kind) const;
  engine::AudioClipRef MenuMusic() const;

 private:
  void RunStage(int stage);
  void RunInterface();
  void Finished();

  static constexpr int kJobs = sounds::kStageCount + 1;  // four stages and the interface sounds
  std::array<sounds::StageSounds, sounds::kStageCount> stages_;
  std::array<engine::AudioClipRef, std::size(sounds::kAllEffects)> effects_;
  engine::AudioClipRef menuMusic_;
  std::array<std::atomic<float>, kJobs> progress_{};
  std::atomic<int> done_{0};
  std::atomic<bool> ready_{false};
  std::vector<std::thread> workers_;
  std::mutex join_;
  bool started_ = false;
  // Sliced preparation: the next job and, within a stage, the next sound id.
  bool sliced_ = false;
  int sliceJob_ = 0;
  int sliceId_ = 1;
};

}  // namespace content
