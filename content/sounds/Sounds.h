#pragma once
// The game's synthesized music: four stages of 20 sounds (two loops each), the interface
// effects and the menu music. Every function here is pure: it reads only constant tables and
// builds new clips, so it may run on any thread, several at once. The same call gives the
// same samples on every run and machine.
//
// Clips are mono, 44100 Hz. Levels are set by loudness (see Levels.h): every stage sound
// reads -24.5 LUFS (plus its stage's trim), with peaks held at kLoopPeak (-10 dBFS), so a
// band of seven measures about -16 LUFS; the interface sounds and the menu music sit just
// under it. The master's limiter catches the rare band whose peaks add up past -1 dBTP.
//
// Memory: a stage is 40 clips of one loop each, 54 MB (stage 3) to 75 MB (stage 4) of
// floats; keep only the stage being played.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "content/stages/StageDescription.h"
#include "engine/audio/AudioClip.h"

namespace sounds {

inline constexpr int kSampleRate = 44100;
inline constexpr float kLoopPeak = 0.316f;
inline constexpr int kSoundsPerStage = stages::kSoundsPerStage;

// The beat clock of a stage, shared by the scene set-up (Conductor.SetUp) and the loops.
struct StageMusic {
  int stageNumber;
  std::string stageName;
  float tempo;         // beats per minute
  float beatsPerLoop;  // float, as the clock takes it
  std::string key;     // e.g. "C major"
  double loopSeconds;  // beatsPerLoop * 60 / tempo
  // Length of every loop of the stage: loopSeconds * 44100 rounded to the nearest frame
  // (only 124 BPM is fractional: 341419.35 frames -> 341419, 8 microseconds short).
  int loopFrames;
};

using Kind = stages::SoundKind;
using stages::KindName;  // "Beat", "Effect", "Melody", "Bass", "Voice"

struct SoundInfo {
  int id;  // 1..20
  std::string name;  // short display name, e.g. "Boom Kick"
  Kind kind;
  bool dark = false;  // the dark performer of the horror variant
};

// A described stage as the clock and the tray see it; `stageNumber` is its place in the menu.
StageMusic MusicOf(const stages::StageDescription& stage, int stageNumber);
std::vector<SoundInfo> SoundsOf(const stages::StageDescription& stage);  // index id - 1

// The game's own stages (stages::GameStages()): stageNumber 1..4; anything else gives
// stage 1 (check IsStage first when it matters).
bool IsStage(int stageNumber);
const StageMusic& Stage(int stageNumber);
const std::vector<SoundInfo>& Sounds(int stageNumber);  // 20 entries, index id - 1

struct SoundLoops {
  engine::AudioClipRef loop_1;  // first loop ("call")
  engine::AudioClipRef loop_2;  // second loop ("answer")
};

// One sound's two loops, each exactly the stage's loopFrames long. Clip names are
// "<stage>_<id>_loop_1" and "<stage>_<id>_loop_2". Empty loops for an unknown id. The game's
// stages are levelled from the measured table; any other stage from a plain estimate made
// as it is synthesized (until its figures are added to the table).
SoundLoops SynthesizeSound(const stages::StageDescription& stage, int stageNumber, int id);
// The game's stage `stageNumber` (empty loops for an unknown stage).
SoundLoops SynthesizeSound(int stageNumber, int id);
// The same before its level is set: what the level table is measured on.
SoundLoops SynthesizeSoundUnlevelled(int stageNumber, int id);

struct StageSounds {
  int stageNumber = 0;
  std::vector<SoundLoops> loops;  // index id - 1
  const SoundLoops& ForId(int id) const { return loops.at(static_cast<size_t>(id - 1)); }
};

// All 20 sounds of a stage. `progress`, when given, is raised from 0 to 1 as sounds are done
// (readable from another thread while this runs on a worker). Empty for an unknown stage.
StageSounds SynthesizeStage(int stageNumber, std::atomic<float>* progress = nullptr);

// Interface sounds for the audio manager's named clips.
enum class EffectKind { Click, Drop, Whoosh, Stop, Success };
inline constexpr EffectKind kAllEffects[] = {EffectKind::Click, EffectKind::Drop, EffectKind::Whoosh,
                                             EffectKind::Stop, EffectKind::Success};
const char* EffectName(EffectKind kind);  // "click", "drop", "whoosh", "stop", "success"
engine::AudioClipRef Effect(EffectKind kind);
engine::AudioClipRef EffectUnlevelled(EffectKind kind);

// Calm menu tune, 16 s (C major, 120 BPM, 8 bars), seamless when looped on itself.
inline constexpr const char* kMenuMusicName = "menu";
engine::AudioClipRef MenuMusic();
engine::AudioClipRef MenuMusicUnlevelled();

}  // namespace sounds
