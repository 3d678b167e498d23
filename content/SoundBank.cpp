#include "content/SoundBank.h"

#include <algorithm>
#include <chrono>

namespace content {

SoundBank::~SoundBank() { Wait(); }

void SoundBank::Start() {
  if (started_) return;
  started_ = true;
  // One worker per stage plus one for the short interface sounds; the synthesis functions
  // are pure, so they run side by side without sharing anything.
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  unsigned threads = std::min<unsigned>(cores, kJobs);
  auto job = [this](int j) {
    if (j < sounds::kStageCount)
      RunStage(j + 1);
    else
      RunInterface();
  };
  for (unsigned t = 0; t < threads; ++t) {
    workers_.emplace_back([t, threads, job] {
      for (int j = static_cast<int>(t); j < kJobs; j += static_cast<int>(threads)) job(j);
    });
  }
}

void SoundBank::PrepareNow() {
  if (started_) {
    Wait();
    return;
  }
  started_ = true;
  for (int s = 1; s <= sounds::kStageCount; ++s) RunStage(s);
  RunInterface();
}

void SoundBank::StartSliced() {
  if (started_) return;
  started_ = true;
  sliced_ = true;
}

void SoundBank::PrepareSlice(double budgetSeconds) {
  if (!sliced_) return;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  while (sliceJob_ < kJobs) {
    if (sliceJob_ == kJobs - 1) {
      RunInterface();
      ++sliceJob_;
    } else {
      const int stage = sliceJob_ + 1;
      sounds::StageSounds& s = stages_[static_cast<size_t>(sliceJob_)];
      if (sliceId_ == 1) {
        s.stageNumber = stage;
        s.loops.reserve(sounds::kSoundsPerStage);
      }
      s.loops.push_back(sounds::SynthesizeSound(stage, sliceId_));
      progress_[static_cast<size_t>(sliceJob_)].store(static_cast<float>(sliceId_) / sounds::kSoundsPerStage,
                                                      std::memory_order_relaxed);
      if (++sliceId_ > sounds::kSoundsPerStage) {
        sliceId_ = 1;
        ++sliceJob_;
        Finished();
      }
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() >= budgetSeconds) break;
  }
}

void SoundBank::RunStage(int stage) {
  stages_[static_cast<size_t>(stage - 1)] =
      sounds::SynthesizeStage(stage, &progress_[static_cast<size_t>(stage - 1)]);
  progress_[static_cast<size_t>(stage - 1)].store(1, std::memory_order_relaxed);
  Finished();
}

void SoundBank::RunInterface() {
  for (size_t i = 0; i < effects_.size(); ++i) effects_[i] = sounds::Effect(sounds::kAllEffects[i]);
  menuMusic_ = sounds::MenuMusic();
  progress_[kJobs - 1].store(1, std::memory_order_relaxed);
  Finished();
}

void SoundBank::Finished() {
  // The last job to finish publishes everything the others wrote.
  if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == kJobs)
    ready_.store(true, std::memory_order_release);
}

float SoundBank::progress() const {
  if (ready()) return 1;
  // The interface sounds are short: they count as little.
  float sum = 0, weight = 0;
  for (int j = 0; j < kJobs; ++j) {
    float w = j < sounds::kStageCount ? 1.f : 0.1f;
    sum += w * std::clamp(progress_[static_cast<size_t>(j)].load(std::memory_order_relaxed), 0.f, 1.f);
    weight += w;
  }
  return std::min(sum / weight, 0.999f);
}

void SoundBank::Wait() {
  std::lock_guard<std::mutex> lock(join_);
  if (sliced_) PrepareSlice(1e9);
  for (auto& w : workers_)
    if (w.joinable()) w.join();
  workers_.clear();
}

sounds::SoundLoops SoundBank::Loops(int stage, int id) const {
  if (!ready() || !sounds::IsStage(stage) || id < 1 || id > sounds::kSoundsPerStage) return {};
  const sounds::StageSounds& s = stages_[static_cast<size_t>(stage - 1)];
  if (static_cast<size_t>(id) > s.loops.size()) return {};
  return s.ForId(id);
}

engine::AudioClipRef SoundBank::Effect(sounds::EffectKind kind) const {
  if (!ready()) return nullptr;
  for (size_t i = 0; i < effects_.size(); ++i)
    if (sounds::kAllEffects[i] == kind) return effects_[i];
  return nullptr;
}

engine::AudioClipRef SoundBank::MenuMusic() const { return ready() ? menuMusic_ : nullptr; }

}  // namespace content
