#include "engine/audio/LiveMix.h"

#include <algorithm>

#include <thread>

namespace engine {

namespace {
constexpr size_t kQueued = 4096;     // changes in flight from the game
constexpr size_t kPending = 8192;    // changes stamped ahead of the clock, inside the mix
constexpr size_t kIdSlots = 1024;    // live sender ids (a power of two)
constexpr size_t kReleased = 1024;
}  // namespace

LiveMix::LiveMix(int sampleRate)
    : mix_(sampleRate), commands_(kQueued), released_(kReleased), ids_(kIdSlots) {
  mix_.Reserve(kMaxVoices, kPending);
  // Glides up to 50 ms: the step of a frame that came late.
  mix_.shaping = {true, mix_.sampleRate() / 20};
  stopping_.reserve(2 * kMaxVoices);
  deferred_.reserve(2 * kMaxVoices);
  unreleased_.reserve(kReleased);
}

void LiveMix::SetTap(int slot, BlockTap* tap) {
  if (slot < 0 || slot >= kTapSlots) return;
  taps_[static_cast<size_t>(slot)].store(tap);
  // A pull that took the old tap before the store is still in it: wait that block out.
  while (tapping_.load()) std::this_thread::yield();
}

int LiveMix::MixIdOf(int sender) const {
  const Mapping& m = ids_[static_cast<size_t>(sender) & (kIdSlots - 1)];
  return m.sender == sender ? m.mix : 0;
}

void LiveMix::Release(int sender) {
  if (released_.Push(sender)) return;
  if (unreleased_.size() < unreleased_.capacity()) unreleased_.push_back(sender);
}

void LiveMix::Late(std::atomic<long long>& count, long long by) {
  count.fetch_add(1, std::memory_order_relaxed);
  if (by > latestBy_.load(std::memory_order_relaxed)) latestBy_.store(by, std::memory_order_relaxed);
}

void LiveMix::Apply(const Command& c) {
  Mapping& slot = ids_[static_cast<size_t>(c.voice) & (kIdSlots - 1)];
  if (c.kind == Command::Kind::Start) {
    // No room (or nothing to play): the voice never sounds, and its clip can go at once.
    if (!c.clip || mix_.VoicesFull()) {
      Release(c.voice);
      return;
    }
    if (c.at < mix_.clock()) Late(lateStarts_, mix_.clock() - c.at);
    slot = {c.voice, mix_.Start(AudioClipRef(AudioClipRef(), c.clip), c.params, c.at)};
    return;
  }
  const int id = MixIdOf(c.voice);
  if (!id) {
    if (c.kind == Command::Kind::Stop) Release(c.voice);
    return;
  }
  if (c.at < mix_.clock()) Late(lateChanges_, mix_.clock() - c.at);
  if (mix_.ChangesFull()) {
    // No room for another pending change: a stop waits for the next block (it must
    // happen); anything else is dropped.
    if (c.kind == Command::Kind::Stop && deferred_.size() < deferred_.capacity()) deferred_.push_back(c);
    return;
  }
  switch (c.kind) {
    case Command::Kind::Update: mix_.Update(id, c.params, c.at); break;
    case Command::Kind::Pause: mix_.SetPaused(id, true, c.at); break;
    case Command::Kind::Resume: mix_.SetPaused(id, false, c.at); break;
    case Command::Kind::Stop:
      mix_.Stop(id, c.at);
      slot = {};
      stopping_.push_back({c.voice, id});
      break;
    case Command::Kind::Start: break;
  }
}

void LiveMix::Pull(float* stereo, int frames) {
  if (frames <= 0) return;
  const bool hold = hold_.load(std::memory_order_acquire);
  if (hold && master_ <= 0) {
    std::fill(stereo, stereo + static_cast<size_t>(frames) * kChannels, 0.f);
    return;
  }
  // Stops that found the mix full last time go first.
  for (size_t i = 0, n = deferred_.size(); i < n; ++i) {
    const Command d = deferred_.front();
    deferred_.erase(deferred_.begin());
    Apply(d);
  }
  Command c;
  // At most a queue's worth: a sender that never stops cannot hold the device here.
  for (size_t n = 0; n < kQueued && commands_.Pop(c); ++n) Apply(c);
  const long long first = mix_.clock();
  mix_.Render(stereo, frames);
  if (hold || master_ < 1) {
    const float step = (hold ? -1.f : 1.f) / MixStage::kDeclickFrames;
    for (int i = 0; i < frames; ++i) {
      master_ = std::clamp(master_ + step, 0.f, 1.f);
      stereo[2 * i] *= master_;
      stereo[2 * i + 1] *= master_;
    }
  }
  held_.store(hold && master_ <= 0, std::memory_order_release);
  // Voices rendered out go back to the sender, which then lets their clips go.
  for (size_t i = 0; i < stopping_.size();) {
    if (mix_.Holds(stopping_[i].mix)) {
      ++i;
      continue;
    }
    Release(stopping_[i].sender);
    stopping_[i] = stopping_.back();
    stopping_.pop_back();
  }
  while (!unreleased_.empty() && released_.Push(unreleased_.back())) unreleased_.pop_back();
  tapping_.store(true);
  for (auto& slot : taps_)
    if (BlockTap* tap = slot.load()) tap->OnBlock(stereo, frames, first);
  tapping_.store(false);
  clock_.store(mix_.clock(), std::memory_order_release);
}

}  // namespace engine
