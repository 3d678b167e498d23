#pragma once
// The game's sounds in memory: the interface sounds (effects, menu music) and the stage in
// play, with at most one more stage being made ahead of time (the one the player is likely
// to choose next). A stage is synthesized when it is asked for, one job per sound, on worker
// threads (or a slice at a time on the main thread where there are none); the stage it
// replaces is let go as soon as the new one is in place. Sounds already handed out stay
// alive as long as whoever holds them (a performer falling away), then go.
//
// All calls are for the main thread; the workers only run jobs.
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "content/sounds/Sounds.h"
#include "content/stages/StageDescription.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipCodec.h"

namespace content {

class SoundBank {
 public:
  // The bank of a game built with these stages (stage number = index + 1).
  explicit SoundBank(std::vector<stages::StageDescription> stages = stages::GameStages());
  ~SoundBank();
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

  // Sounds are looked up here before they are made, and kept here once made (for the game's
  // own stages; set before the jobs start).
  void SetCache(std::shared_ptr<engine::ClipStore> cache) { cache_ = std::move(cache); }

  // ---- how the jobs run (choose one, once; later calls do nothing)
  // Worker threads (0: one fewer than the cores, at least one, at most kMaxWorkers), the
  // interface sounds first.
  void Start(unsigned threads = 0);
  // A stage takes about as long as its longest sound with four workers; more only add
  // sounds in the making to the peak memory (measured in the start-up benchmark).
  static constexpr unsigned kMaxWorkers = 4;
  // No threads: nothing runs until PrepareSlice, once a frame, or Wait.
  void StartSliced();
  // Every sound of every stage, made now (on threads) and kept: tests and tools.
  void PrepareAll();
  // Made elsewhere (the browser's worker, or a cache): the bank only hands out its jobs in
  // order, through TakeJob, and takes what comes back through Deliver.
  void StartOutside();

  // ---- jobs made elsewhere
  // A job: a stage's sound (stage 1.., id 1..20), or an interface sound (stage 0, and
  // InterfaceIndex's number).
  struct Ticket {
    int stage = 0;
    int index = 0;
  };
  static constexpr int kInterfaceSounds = static_cast<int>(std::size(sounds::kAllEffects)) + 1;
  // The next job wanted, most urgent first. False when none is waiting.
  bool TakeJob(Ticket& ticket);
  // What a taken job made: an interface sound's clip is loop_1. Unknown or never-taken jobs,
  // and empty loops, are ignored (the job stays taken).
  void Deliver(const Ticket& ticket, sounds::SoundLoops loops);
  // Makes a sound here and now, as a worker would (the fallback where none can run).
  static sounds::SoundLoops Make(const Ticket& ticket);
  // Jobs taken and not delivered yet.
  size_t jobsOutside() const;

  // ---- what is wanted
  // The stage in play from now on; it is made first. The stage it replaces is let go.
  void Use(int stage);
  // The stage in play is gone from the scene: it is kept as the guess for the next stage,
  // unless there is one already.
  void Leave(int stage);
  // A stage the player is likely to choose next: made behind the stage in use, in place of
  // any earlier guess.
  void Prefetch(int stage);

  // The interface sounds and the stage in use (if any) are there.
  bool ready() const;
  // 0 to 1 over what ready() waits for (1 when ready).
  float progress() const;
  bool InterfaceReady() const;
  bool StageReady(int stage) const;
  int stageInUse() const;
  // Stages that hold sounds now, in play first (for tests and memory figures).
  std::vector<int> StagesHeld() const;

  // Sliced: runs jobs for about `budgetSeconds` (at least one job when there is one).
  void PrepareSlice(double budgetSeconds);
  // Blocks until ready(); sliced or not started, runs the jobs on this thread.
  void Wait();

  // Lookups: empty until that sound is made, and for an unknown stage, id or effect.
  sounds::SoundLoops Loops(int stage, int id) const;
  engine::AudioClipRef Effect(sounds::EffectKind kind) const;
  engine::AudioClipRef MenuMusic() const;

 private:
  static constexpr int kEffects = static_cast<int>(std::size(sounds::kAllEffects));
  static constexpr int kInterfaceJobs = kEffects + 1;  // the effects and the menu music

  struct Slot {
    explicit Slot(int s) : stage(s) {}
    const int stage;
    std::array<sounds::SoundLoops, sounds::kSoundsPerStage> loops;
    int done = 0;
    bool complete() const { return done == sounds::kSoundsPerStage; }
  };
  using SlotRef = std::shared_ptr<Slot>;
  // A stage sound (slot set, id 1..20) or an interface sound (no slot: an effect's index,
  // or kEffects for the menu music).
  struct Job {
    SlotRef slot;
    int index = 0;
  };

  enum class Mode { Idle, Threads, Sliced, All, Outside };

  // Under the lock.
  void QueueInterfaceLocked();
  SlotRef WantLocked(int stage, bool urgent);
  void QueueMissingLocked(const SlotRef& slot, bool urgent);
  void Cancel(const SlotRef& slot);
  bool ReadyLocked() const;
  const Slot* FindLocked(int stage) const;
  bool PopLocked(Job& job);
  // Makes the job's sound and stores it; what it lets go is freed after the lock.
  void Run(Job job);
  // The job's clips from the cache, or made (and then kept in the cache).
  engine::AudioClipRef MakeInterfaceSound(int index) const;
  sounds::SoundLoops MakeStageSound(int stage, int id) const;
  void Store(const Job& job, sounds::SoundLoops loops);
  // The cache's notes into the log (the log is the main thread's).
  void ReportCacheNotes() const;
  void WorkerLoop();

  bool Known(int stage) const { return stage >= 1 && stage <= static_cast<int>(stages_.size()); }

  const std::vector<stages::StageDescription> stages_;  // read by the workers, never changed
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // workers: a job or the end
  std::condition_variable done_;  // Wait: a job finished
  Mode mode_ = Mode::Idle;
  bool stopping_ = false;
  std::deque<Job> queue_;
  std::array<engine::AudioClipRef, kEffects> effects_;
  engine::AudioClipRef menuMusic_;
  int interfaceDone_ = 0;
  bool interfaceQueued_ = false;
  SlotRef inUse_, next_;
  std::vector<SlotRef> all_;  // PrepareAll: every stage
  std::vector<Job> outside_;  // taken by TakeJob, not yet delivered
  std::vector<std::thread> workers_;
  std::shared_ptr<engine::ClipStore> cache_;  // read by the workers, never changed once started
};

}  // namespace content
