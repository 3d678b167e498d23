#include "content/stages/StageDescription.h"

#include <initializer_list>

namespace stages {

const char* KindName(SoundKind kind) {
  switch (kind) {
    case SoundKind::Beat: return "Beat";
    case SoundKind::Effect: return "Effect";
    case SoundKind::Melody: return "Melody";
    case SoundKind::Bass: return "Bass";
    case SoundKind::Voice: return "Voice";
  }
  return "";
}

int StageDescription::DarkSoundId() const {
  for (size_t i = 0; i < sounds.size(); ++i)
    if (sounds[i].dark) return static_cast<int>(i) + 1;
  return 0;
}

int HorrorStage(const std::vector<StageDescription>& stageList) {
  for (size_t i = 0; i < stageList.size(); ++i)
    if (stageList[i].DarkSoundId() > 0) return static_cast<int>(i) + 1;
  return 0;
}

namespace {

// Four sounds of each kind, in tray order; `dark` marks the last one as the dark performer.
std::array<Sound, kSoundsPerStage> Sounds(std::initializer_list<const char*> names, bool dark = false) {
  std::array<Sound, kSoundsPerStage> out;
  int i = 0;
  for (const char* name : names) {
    out[static_cast<size_t>(i)] = {name, static_cast<SoundKind>(i / 4), false};
    ++i;
  }
  out.back().dark = dark;
  return out;
}

// Chord roots are picked so that neighbouring bars stay close (voice leading), e.g. the G of
// stage 1 is the G below the tonic.
std::vector<StageDescription> Make() {
  std::vector<StageDescription> s;
  // Sunny Street: C major, C | G | Am | F, straight bouncy 16ths.
  s.push_back({"Sunny Street",
               {Genre::Pop, 120, 16, 60, false, {0, -3, -2, -4}, false, 0.0, 0x5EED0001u, "C major"},
               Look::Street,
               Sounds({"Boom Kick", "Snap Snare", "Tss Hats", "Mouth Beat", "Sky Riser", "Wicka Scratch", "Clap Clap",
                       "Zap", "Sunny Lead", "Pluck Pop", "Sparkle Arp", "Bell Keys", "Sub Bump", "Bounce Bass",
                       "Slap Bass", "Wobble", "Ooh Choir", "Aah Voice", "Hey Crew", "Yeah Chop"})});
  // Midnight Lab: A minor, Am | F | Dm | Em, straight and machine-tight; home of the dark
  // performer.
  s.push_back({"Midnight Lab",
               {Genre::Electro, 100, 16, 57, true, {0, -2, -4, -3}, false, 0.0, 0x5EED0002u, "A minor"},
               Look::NightLab,
               Sounds({"Lab Kick", "Static Snare", "Circuit Hats", "Robo Beat", "Vortex", "Glitch Scratch",
                       "Spark Claps", "Laser", "Neon Lead", "Acid Pluck", "Pulse Arp", "Glass Bells", "Deep Sub",
                       "Grind Bass", "Drip Bass", "Reese", "Ghost Ooh", "Android Aah", "Hey Unit", "The Shadow"},
                      true)});
  // Beach Party: F major, Dm | Bb | F | C, four on the floor with a light shuffle.
  s.push_back({"Beach Party",
               {Genre::Tropical, 124, 16, 65, false, {-2, -4, 0, -3}, false, 0.08, 0x5EED0003u, "F major"},
               Look::Beach,
               Sounds({"Sand Kick", "Shell Snare", "Shaker Hats", "Coco Beat", "Wave Rush", "Surf Scratch",
                       "Beach Claps", "Splash Zap", "Pan Flute", "Marimba", "Steel Arp", "Sunset Pad", "Tide Sub",
                       "Hop Bass", "Bongo Bass", "Drop Wobble", "Ooh Breeze", "Aah Sun", "Hey Hey", "Oh-Ee Chop"})});
  // Star Station: D minor, Dm7 | Gm7 | Bbmaj7 | Am7, lazy swung 16ths.
  s.push_back({"Star Station",
               {Genre::LoFi, 90, 16, 62, true, {0, -4, -2, -3}, true, 0.22, 0x5EED0004u, "D minor"},
               Look::Space,
               Sounds({"Dusty Kick", "Lazy Snare", "Tape Hats", "Space Beat", "Hyperdrive", "Comet Scratch",
                       "Finger Snaps", "Pew Pew", "Moon Lead", "Star Pluck", "Orbit Arp", "Warm Keys", "Nebula Sub",
                       "Retro Bass", "Funk Bass", "Drift Bass", "Ooh Cosmos", "Aah Nova", "Hey Houston", "Echo Chop"})});
  return s;
}

}  // namespace

const std::vector<StageDescription>& GameStages() {
  static const std::vector<StageDescription> kStages = Make();  // constant once made
  return kStages;
}

}  // namespace stages
