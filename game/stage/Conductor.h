#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class StopAllLoopButton;

// The stage's beat clock: every performer starts its next loop on onStartPlayLoop, so all
// sounds stay in time. Nothing else in the game keeps musical time.
//
// Musical time is the sound output's clock, counted in whole samples: boundary n falls at
// exactly n loop lengths after the start, whatever the frame rate. A frame that runs past a
// boundary carries its overshoot into the next loop; the boundary is still raised in the
// frame that reaches it (at most one per frame: a frame longer than a loop skips whole loops,
// never the phase), and LoopStartTime() tells the performers the sample it fell on.
class Conductor : public engine::Component {
 public:
  engine::CallbackList<> onStartPlayLoop;
  bool debug = false;
  bool isPlaying = false;
  float tempo = 200;        // beats per minute
  float beatsPerLoop = 16;  // a float on purpose: the stage template gives any value
  float beatLength = 0;     // seconds per beat, 60 / tempo
  float loopTIMER = 0;      // seconds since the current loop began
  engine::Ref<StopAllLoopButton> stopAllLoopButton;

  void SetUp(float tempo, float beatsPerLoop, StopAllLoopButton* stopAllLoopButton);
  void RequestStartRhythym();
  void StopRhythym();

  // Length of one loop in seconds; 0 when tempo or loop length make no playable loop.
  float LoopLength() const;
  // Output-clock time (engine::AudioSource::ClockTime) the current loop began at: where the
  // loops started by onStartPlayLoop belong.
  double LoopStartTime() const { return loopStart_; }
  // Where the next boundary falls (LoopIndex() + 1), if the length does not change first.
  double NextLoopStartTime() const { return origin_ + static_cast<double>(sinceOrigin_ + 1) * loopSeconds_; }
  // Loops begun since the rhythm started (the start is loop 0), skipped ones included.
  long long LoopIndex() const { return loopIndex_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void ComputeBeatLength();
  void Rebase();  // counts boundaries from the current loop's start with the current length

  double origin_ = 0;      // clock time of loop 0 (since the last change of length)
  double loopSeconds_ = 0;  // one loop in whole samples of the clock; 0: no boundaries
  long long loopIndex_ = 0, sinceOrigin_ = 0;
  double loopStart_ = 0;
};
