#pragma once
#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class StopAllLoopButton;

// The stage's beat clock: every performer starts its next loop on onStartPlayLoop, so all
// sounds stay in time. Nothing else in the game keeps musical time.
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

 protected:
  void Start() override;
  void Update() override;

 private:
  void ComputeBeatLength();
};
