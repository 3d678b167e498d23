#pragma once
// A stage, described once: the menu card, the stage template, the sound bank's work and the
// art are all made from this. Adding a stage is adding one description to the list the game
// is built with (GameStages(), or a list of one's own handed to the scene).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stages {

// The five kinds of sound: the tray groups its icons by kind, the art gives each a colour,
// a shape and a costume, the recipes a role in the band.
enum class SoundKind { Beat, Effect, Melody, Bass, Voice };
const char* KindName(SoundKind kind);  // "Beat", "Effect", "Melody", "Bass", "Voice"

inline constexpr int kSoundsPerStage = 20;

// The musical frame every sound of the stage shares, so any mix of them agrees.
struct Music {
  // The family of recipes the sounds are played from (patterns, voices, effects), by the name
  // of its record in the sounds (content/sounds/genres/<Name>.cpp): "Pop", "Electro", ...
  std::string genre = "Pop";
  double tempo = 120;  // beats per minute
  int beats = 16;      // per loop
  int keyMidi = 60;    // tonic, around middle C
  bool minor = false;
  std::array<int, 4> chords{};  // chord roots per bar, in scale degrees from the tonic
  bool sevenths = false;
  double swing = 0;  // delay of every second 16th, in 16ths
  uint32_t seed = 0;
  std::string key;  // as shown to the player, e.g. "C major"
};

struct Sound {
  std::string name;  // short display name, e.g. "Boom Kick"
  SoundKind kind = SoundKind::Beat;
  // The horror variant's dark performer: this stage is where the horror switch leads, and
  // the tray's icon for this sound stands for the dark performer.
  bool dark = false;
};

struct StageDescription {
  std::string name;
  Music music;
  // The scenery the art draws behind the row and on the menu card, by the name of its record
  // in the art (content/art/Art.cpp): "Street", "NightLab", "Beach", "Space".
  std::string look = "Street";
  // Index id - 1. The recipe of a sound is its slot's (1 kick, 2 snare, ... 20 chop) played
  // in the stage's genre; a dark sound plays the dark recipe.
  std::array<Sound, kSoundsPerStage> sounds;

  // Sound id (1..20) of the dark performer, or 0 when this stage has none.
  int DarkSoundId() const;
};

// The stage the horror switch leads to (1-based): the first whose sounds hold a dark one;
// 0 when none does.
int HorrorStage(const std::vector<StageDescription>& stageList);

// The game's four stages, in menu order (stage number = index + 1).
const std::vector<StageDescription>& GameStages();

}  // namespace stages
