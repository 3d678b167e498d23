#include "game/stage/Conductor.h"

#include <cmath>
#include <limits>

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

void Conductor::SetUp(float tempo_, float beatsPerLoop_, StopAllLoopButton* button) {
  if (debug) engine::Log("Conductor => SetUp()");
  stopAllLoopButton = button;
  tempo = tempo_;
  beatsPerLoop = beatsPerLoop_;
  ComputeBeatLength();
  if (LoopLength() <= 0)
    engine::LogError(engine::Format(
        "Conductor => SetUp() => no playable loop with tempo {0} and beatsPerLoop {1}", tempo, beatsPerLoop));
}

void Conductor::RequestStartRhythym() {
  if (debug) engine::Log("Conductor => RequestStartRhythym()");
  if (isPlaying) return;
  loopTIMER = 0;
  isPlaying = true;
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
  loopTIMER += engine::Time::deltaTime();
  const float length = LoopLength();
  if (StopAllLoopButton* b = stopAllLoopButton.get())
    b->UpdateBeatIndicatorUI(length > 0 ? loopTIMER / length : 0.f);
  // >= and a reset to exactly 0: the overshoot of the crossing frame is dropped, and at
  // most one boundary is raised per frame however long it was.
  if (length > 0 && loopTIMER >= length) {
    onStartPlayLoop.Invoke();
    loopTIMER = 0;
  }
}
