/*
 * Makes the sounds job by job and keeps the finished clips for lookup. A wanted stage becomes a
 * slot, with one queued job for each sound it lacks; workers, a frame's slice, Wait or TakeJob pop
 * the jobs, and the clips come back through Store, directly or by way of Deliver. The mode leaves
 * Idle once and decides who runs the jobs; PrepareAll alone shares them out without the queue. One
 * mutex guards queue, slots and counts, while sounds are made outside it. A job holds its slot, so
 * a stage can be let go while one of its sounds is still in the making.
 */
#include "content/SoundBank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "engine/core/Log.h"

namespace content {

SoundBank::SoundBank(std::vector<stages::StageDescription> stages) : stages_(std::move(stages)) {}

SoundBank::~SoundBank() {
  {
    // Set under the lock, so no worker can test the condition, miss the flag and then sleep
    // through the notify. Queued jobs are dropped; a job already running is finished before its
    // thread is joined.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& w : workers_)
    if (w.joinable()) w.join();
}

// ---------------------------------------------------------------- modes

void SoundBank::Start(unsigned threads) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != Mode::Idle) return;
  mode_ = Mode::Threads;
  // The core count may be reported as 0, so it is clamped to 2 to 5 before one is taken off: 0
  // gives 1 worker, 4 gives 3 and 16 gives 4. A count passed in is used as it is.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, kMaxWorkers + 1) - 1;
  QueueInterfaceLocked();
  for (unsigned t = 0; t < threads; ++t) workers_.emplace_back([this] { WorkerLoop(); });
}

void SoundBank::QueueInterfaceLocked() {
  if (interfaceQueued_) return;
  interfaceQueued_ = true;
  // Ahead of any stage asked for before: the menu music first, being the longest.
  for (int i = kEffects - 1; i >= 0; --i) queue_.push_front({nullptr, i});
  queue_.push_front({nullptr, kEffects});
}

void SoundBank::StartSliced() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != Mode::Idle) return;
  mode_ = Mode::Sliced;
}

void SoundBank::StartOutside() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != Mode::Idle) return;
  mode_ = Mode::Outside;
  QueueInterfaceLocked();
}

void SoundBank::PrepareAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ != Mode::Idle) return;
    mode_ = Mode::All;
  }
  std::vector<Job> jobs;
  for (int i = 0; i < kInterfaceJobs; ++i) jobs.push_back({nullptr, i});
  for (int s = 1; s <= static_cast<int>(stages_.size()); ++s) {
    all_.push_back(std::make_shared<Slot>(s));
    for (int id = 1; id <= sounds::kSoundsPerStage; ++id) jobs.push_back({all_.back(), id});
  }
  // Nothing else runs yet: the jobs are shared out by a counter, not the queue.
  std::atomic<size_t> nextJob{0};
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      // Each index goes to one thread, since the increment is atomic; a thread ends when it draws
      // a number past the last job. The joins below must come before the jobs and the counter go
      // out of scope.
      for (size_t j = nextJob++; j < jobs.size(); j = nextJob++) Run(jobs[j]);
    });
  for (auto& t : pool) t.join();
}

// ---------------------------------------------------------------- requests

void SoundBank::QueueMissingLocked(const SlotRef& slot, bool urgent) {
  // The heaviest sounds (voices, the dark one) are last in the table: starting them first
  // shortens the wait for the whole stage.
  std::vector<Job> jobs;
  // A sound being made right now still counts as missing and is queued a second time; Store drops
  // whichever result comes later.
  for (int id = sounds::kSoundsPerStage; id >= 1; --id)
    if (!slot->loops[static_cast<size_t>(id - 1)].loop_1) jobs.push_back({slot, id});
  Cancel(slot);  // queued ones are queued again below, in their new place
  if (urgent) {
    // Behind the interface sounds still waiting, ahead of everything else.
    auto at = std::find_if(queue_.begin(), queue_.end(), [](const Job& j) { return j.slot != nullptr; });
    // Interface jobs only ever enter at the front, so the first job with a slot marks where they
    // end.
    queue_.insert(at, jobs.begin(), jobs.end());
  } else {
    queue_.insert(queue_.end(), jobs.begin(), jobs.end());
  }
}

SoundBank::SlotRef SoundBank::WantLocked(int stage, bool urgent) {
  SlotRef slot;
  // Takes over the guess with the sounds it already has: if 12 of 20 are done, only the missing 8
  // are queued. The move empties next_, so Use does not then drop this slot as a guess not taken.
  if (next_ && next_->stage == stage) slot = std::move(next_);
  if (!slot) slot = std::make_shared<Slot>(stage);
  QueueMissingLocked(slot, urgent);
  return slot;
}

void SoundBank::Cancel(const SlotRef& slot) {
  // Reaches queued jobs only. One already popped runs on and stores into its slot, which its own
  // reference keeps alive.
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.slot == slot; }),
               queue_.end());
}

void SoundBank::Use(int stage) {
  if (!Known(stage)) return;
  SlotRef freed[2];  // let go after the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every stage is held already, so this only marks which one is in play.
    if (mode_ == Mode::All) {
      for (const SlotRef& s : all_)
        if (s->stage == stage) inUse_ = s;
      return;
    }
    if (inUse_ && inUse_->stage == stage) return;
    // The stage it replaces is gone from the scene (its performers keep what they play).
    if (inUse_) {
      Cancel(inUse_);
      freed[0] = std::move(inUse_);
    }
    inUse_ = WantLocked(stage, true);
    // A guess that was not taken is dropped.
    if (next_) {
      Cancel(next_);
      freed[1] = std::move(next_);
    }
  }
  wake_.notify_all();
}

void SoundBank::Leave(int stage) {
  SlotRef freed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stage number guards against a late call: if Use(3) came before the old stage's Leave(2),
    // stage 3 stays in use.
    if (mode_ == Mode::All || !inUse_ || inUse_->stage != stage) return;
    // Back at the menu the stage left is the likeliest next, unless a card was pointed at.
    if (next_) {
      Cancel(inUse_);
      freed = std::move(inUse_);
    } else {
      // Its remaining jobs stay in the queue, so the stage goes on being completed as the guess.
      next_ = std::move(inUse_);
    }
    inUse_.reset();
  }
}

void SoundBank::Prefetch(int stage) {
  if (!Known(stage)) return;
  SlotRef freed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ == Mode::All) return;
    // Pointing at the same card again changes nothing, and a guess under way keeps its place in
    // the queue.
    if ((inUse_ && inUse_->stage == stage) || (next_ && next_->stage == stage)) return;
    if (next_) {
      Cancel(next_);
      freed = std::move(next_);
    }
    next_ = WantLocked(stage, false);
  }
  wake_.notify_all();
}

// ---------------------------------------------------------------- state

bool SoundBank::ReadyLocked() const {
  // With no stage in use the interface sounds are enough. A later Use of an unfinished stage makes
  // this false again.
  return interfaceDone_ == kInterfaceJobs && (!inUse_ || inUse_->complete());
}

bool SoundBank::ready() const {
  // Workers leave their notes in the cache; this call and Wait bring them to the log from the
  // caller's thread.
  ReportCacheNotes();
  std::lock_guard<std::mutex> lock(mutex_);
  return ReadyLocked();
}

void SoundBank::ReportCacheNotes() const {
  if (!cache_) return;
  for (const std::string& note : cache_->TakeNotes()) engine::LogWarning(note);
}

bool SoundBank::InterfaceReady() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interfaceDone_ == kInterfaceJobs;
}

float SoundBank::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ReadyLocked()) return 1;
  // The interface sounds count as a quarter of a stage: the menu music is long.
  float done = static_cast<float>(interfaceDone_) / kInterfaceJobs * 0.25f, total = 0.25f;
  if (inUse_) {
    done += static_cast<float>(inUse_->done) / sounds::kSoundsPerStage;
    total += 1;
  }
  return std::min(done / total, 0.999f);
}

// The pointer is good only while the lock is held, as the slot may be let go afterwards.
const SoundBank::Slot* SoundBank::FindLocked(int stage) const {
  for (const SlotRef* s : {&inUse_, &next_})
    if (*s && (*s)->stage == stage) return s->get();
  for (const SlotRef& s : all_)
    if (s->stage == stage) return s.get();
  return nullptr;
}

bool SoundBank::StageReady(int stage) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = FindLocked(stage);
  return s && s->complete();
}

int SoundBank::stageInUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inUse_ ? inUse_->stage : 0;
}

std::vector<int> SoundBank::StagesHeld() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int> out;
  auto add = [&](const SlotRef& s) {
    // After PrepareAll the stage in use is also in all_, so repeats are left out.
    if (s && s->done > 0 && std::find(out.begin(), out.end(), s->stage) == out.end()) out.push_back(s->stage);
  };
  add(inUse_);
  add(next_);
  for (const SlotRef& s : all_) add(s);
  return out;
}

// ---------------------------------------------------------------- running jobs

bool SoundBank::PopLocked(Job& job) {
  QueueInterfaceLocked();  // sliced or on demand: the interface sounds go first here too
  if (queue_.empty()) return false;
  job = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

engine::AudioClipRef SoundBank::MakeInterfaceSound(int index) const {
  const bool music = index == kEffects;
  const std::string entry =
      music ? std::string("menu-music") : std::string("effect-") + sounds::EffectName(sounds::kAllEffects[static_cast<size_t>(index)]);
  std::vector<engine::AudioClipRef> kept;
  // A kept entry with any other number of clips counts as a miss: the sound is made again and
  // stored under the same name.
  if (cache_ && cache_->Load(entry, kept) && kept.size() == 1) return kept[0];
  engine::AudioClipRef clip = music ? sounds::MenuMusic() : sounds::Effect(sounds::kAllEffects[static_cast<size_t>(index)]);
  if (cache_ && clip) cache_->Store(entry, std::span<const engine::AudioClipRef>(&clip, 1));
  return clip;
}

sounds::SoundLoops SoundBank::MakeStageSound(int stage, int id) const {
  // The name is built from the numbers alone, not from the stage's description: stage 3, sound 7
  // is "stage3-7".
  const std::string entry = "stage" + std::to_string(stage) + "-" + std::to_string(id);
  std::vector<engine::AudioClipRef> kept;
  if (cache_ && cache_->Load(entry, kept) && kept.size() == 2) return {kept[0], kept[1]};
  sounds::SoundLoops loops = sounds::SynthesizeSound(stages_[static_cast<size_t>(stage - 1)], stage, id);
  if (cache_ && loops.loop_1 && loops.loop_2) {
    const engine::AudioClipRef both[2] = {loops.loop_1, loops.loop_2};
    cache_->Store(entry, both);
  }
  return loops;
}

void SoundBank::Run(Job job) {
  sounds::SoundLoops loops;
  if (!job.slot)
    loops.loop_1 = MakeInterfaceSound(job.index);
  else
    loops = MakeStageSound(job.slot->stage, job.index);
  // The job is passed by reference, so its slot reference stays in this function until Store has
  // released the lock.
  Store(job, std::move(loops));
  // A slot let go while its sound was made goes here, outside the lock.
}

void SoundBank::Store(const Job& job, sounds::SoundLoops loops) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!job.slot) {
      auto& into = job.index == kEffects ? menuMusic_ : effects_[static_cast<size_t>(job.index)];
      into = std::move(loops.loop_1);
      // Interface jobs are queued once per bank, so a plain count is enough here.
      ++interfaceDone_;
    } else {
      sounds::SoundLoops& into = job.slot->loops[static_cast<size_t>(job.index - 1)];
      if (!into.loop_1) {  // a stage asked for again may have had this sound queued twice
        into = std::move(loops);
        // Counted only for the first result: complete() tests for equality, and a sound counted
        // twice would make it wrong.
        ++job.slot->done;
      }
    }
  }
  done_.notify_all();
}

bool SoundBank::TakeJob(Ticket& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (mode_ != Mode::Outside) return false;
  Job job;
  if (!PopLocked(job)) return false;
  ticket = {job.slot ? job.slot->stage : 0, job.index};
  // The ticket carries only numbers; the job itself, with its slot, waits here until Deliver
  // matches it.
  outside_.push_back(std::move(job));
  return true;
}

void SoundBank::Deliver(const Ticket& ticket, sounds::SoundLoops loops) {
  if (!loops.loop_1 || (ticket.stage != 0 && !loops.loop_2)) return;
  Job job;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(outside_.begin(), outside_.end(), [&](const Job& j) {
      return j.index == ticket.index && (j.slot ? j.slot->stage : 0) == ticket.stage;
    });
    if (it == outside_.end()) return;
    job = std::move(*it);
    outside_.erase(it);
  }
  // Store takes the mutex itself, so it must be called after the block above has released it.
  Store(job, std::move(loops));
}

// Uses neither the bank's state nor its cache. An interface index out of range gives empty loops,
// which Deliver turns away.
sounds::SoundLoops SoundBank::Make(const Ticket& ticket) {
  sounds::SoundLoops loops;
  if (ticket.stage != 0) return sounds::SynthesizeSound(ticket.stage, ticket.index);
  if (ticket.index == kEffects)
    loops.loop_1 = sounds::MenuMusic();
  else if (ticket.index >= 0 && ticket.index < kEffects)
    loops.loop_1 = sounds::Effect(sounds::kAllEffects[static_cast<size_t>(ticket.index)]);
  return loops;
}

size_t SoundBank::jobsOutside() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outside_.size();
}

void SoundBank::WorkerLoop() {
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The condition is tested before sleeping, so jobs queued before this worker arrived are not
      // missed. It also ensures that the pop below finds a job.
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      PopLocked(job);
    }
    Run(std::move(job));
  }
}

void SoundBank::PrepareSlice(double budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ != Mode::Sliced) return;
  }
  const auto start = Clock::now();
  while (true) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!PopLocked(job)) return;
    }
    Run(std::move(job));
    // Checked after each job, so the last one may overrun: with a budget of 4 ms and jobs of 3 ms,
    // two run and take 6 ms.
    if (std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) return;
  }
}

void SoundBank::Wait() {
  struct Report {
    const SoundBank& bank;
    // Declared before the lock and so destroyed after it: the notes are logged on every way out,
    // with the mutex free.
    ~Report() { bank.ReportCacheNotes(); }
  } report{*this};
  std::unique_lock<std::mutex> lock(mutex_);
  if (mode_ == Mode::Threads) {
    done_.wait(lock, [&] { return ReadyLocked(); });
    return;
  }
  // No workers: the jobs needed run here, in queue order (the stage in use is ahead of a guess).
  while (!ReadyLocked()) {
    Job job;
    // The queue can be empty before all is ready, for instance while jobs are out through TakeJob;
    // the wait then ends instead of spinning.
    if (!PopLocked(job)) return;
    // Run ends in Store, which locks the same mutex; holding it here would deadlock.
    lock.unlock();
    Run(std::move(job));
    lock.lock();
  }
}

// ---------------------------------------------------------------- lookups

sounds::SoundLoops SoundBank::Loops(int stage, int id) const {
  if (!Known(stage) || id < 1 || id > sounds::kSoundsPerStage) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot* s = FindLocked(stage);
  // The clip references are copied under the lock, so the caller keeps the sounds even if the
  // stage is let go next.
  return s ? s->loops[static_cast<size_t>(id - 1)] : sounds::SoundLoops{};
}

engine::AudioClipRef SoundBank::Effect(sounds::EffectKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // effects_ is filled by position in kAllEffects, so the same index serves both.
  for (size_t i = 0; i < effects_.size(); ++i)
    if (sounds::kAllEffects[i] == kind) return effects_[i];
  return nullptr;
}

engine::AudioClipRef SoundBank::MenuMusic() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return menuMusic_;
}

}  // namespace content
