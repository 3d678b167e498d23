#include "game/stage/Conductor.h"

#include <cmath>
#include <limits>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/stage/StopAllLoopButton.h"

void Conductor::Start() { ComputeBeatLength(); }

void Conductor::ComputeBeatLength() {
  // A tempo of 0 would be a division by zero; an endless beat is what it means.
  beatLength = tempo != 0 ? 60.f / tempo : std::numeric_limits<float>::infinity();
}

float Conductor::LoopLength() const {
  const float length = beatsPerLoop * beatLength;
  // Zero, negative, endless or NaN loops have no boundary to wait for. Raising one every
  // frame (length <= 0) would restart every performer each frame, so they get none.
  return std::isfinite(length) && length > 0 ? length : 0.f;
}

void Conductor::Rebase() {
  origin_ = loopStart_;
  sinceOrigin_ = 0;
  // Rounded once to whole samples, then only multiplied: no drift however long it runs.
  loopSeconds_ = engine::AudioSource::SnapToClock(LoopLength());
}

void Conductor::SetUp(float tempo_, float beatsPerLoop_, StopAllLoopButton* button) {
  if (debug) engine::Log("Conductor => SetUp()");
  stopAllLoopButton = button;
  tempo = tempo_;
  beatsPerLoop = beatsPerLoop_;
  ComputeBeatLength();
  if (LoopLength() <= 0)
    engine::LogError(engine::Format(
        "Conductor => SetUp() => no playable loop with tempo {0} and beatsPerLoop {1}", tempo, beatsPerLoop));
  if (isPlaying) Rebase();  // the new length counts from the loop in progress
}

void Conductor::RequestStartRhythym() {
  if (debug) engine::Log("Conductor => RequestStartRhythym()");
  if (isPlaying) return;
  loopTIMER = 0;
  isPlaying = true;
  loopIndex_ = 0;
  loopStart_ = engine::AudioSource::SnapToClock(engine::AudioSource::ClockTime());
  Rebase();
  if (StopAllLoopButton* b = stopAllLoopButton.get()) b->Active();
  onStartPlayLoop.Invoke();
  if (debug) engine::Log("Conductor => RequestStartRhythym() => STARTED ");
}

void Conductor::StopRhythym() {
  isPlaying = false;
  loopTIMER = 0;
  if (StopAllLoopButton* b = stopAllLoopButton.get()) b->Deactive();
  if (debug) engine::Log("Conductor => StopRhythym ");
}

void Conductor::Update() {
  if (!isPlaying) return;
  // The frame's time, read off the clock rather than summed, so nothing accumulates.
  const double sinceLoopStart = std::max(0.0, engine::AudioSource::ClockTime() - loopStart_);
  loopTIMER = static_cast<float>(sinceLoopStart);
  const float length = LoopLength();
  if (StopAllLoopButton* b = stopAllLoopButton.get())
    b->UpdateBeatIndicatorUI(length > 0 ? loopTIMER / length : 0.f);
  if (!(loopSeconds_ > 0) || sinceLoopStart < loopSeconds_) return;
  // The latest boundary reached; the ones a long frame ran over are skipped whole.
  const auto passed = static_cast<long long>(std::floor(sinceLoopStart / loopSeconds_));
  loopIndex_ += passed;
  sinceOrigin_ += passed;
  loopStart_ = origin_ + static_cast<double>(sinceOrigin_) * loopSeconds_;
  loopTIMER = static_cast<float>(std::max(0.0, engine::AudioSource::ClockTime() - loopStart_));
  onStartPlayLoop.Invoke();
}
