#include "content/stages/StageDescription.h"

#include <initializer_list>

#include "engine/core/Translations.h"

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
  s.push_back({engine::Msg("Sunny Street"),
               {"Pop", 120, 16, 60, false, {0, -3, -2, -4}, false, 0.0, 0x5EED0001u, engine::Msg("C major")},
               "Street",
               Sounds({engine::Msg("Boom Kick"), engine::Msg("Snap Snare"), engine::Msg("Tss Hats"),
                       engine::Msg("Mouth Beat"), engine::Msg("Sky Riser"), engine::Msg("Wicka Scratch"),
                       engine::Msg("Clap Clap"), engine::Msg("Zap"), engine::Msg("Sunny Lead"),
                       engine::Msg("Pluck Pop"), engine::Msg("Sparkle Arp"), engine::Msg("Bell Keys"),
                       engine::Msg("Sub Bump"), engine::Msg("Bounce Bass"), engine::Msg("Slap Bass"),
                       engine::Msg("Wobble"), engine::Msg("Ooh Choir"), engine::Msg("Aah Voice"),
                       engine::Msg("Hey Crew"), engine::Msg("Yeah Chop")})});
  // Midnight Lab: A minor, Am | F | Dm | Em, straight and machine-tight; home of the dark
  // performer.
  s.push_back({engine::Msg("Midnight Lab"),
               {"Electro", 100, 16, 57, true, {0, -2, -4, -3}, false, 0.0, 0x5EED0002u, engine::Msg("A minor")},
               "NightLab",
               Sounds({engine::Msg("Lab Kick"), engine::Msg("Static Snare"), engine::Msg("Circuit Hats"),
                       engine::Msg("Robo Beat"), engine::Msg("Vortex"), engine::Msg("Glitch Scratch"),
                       engine::Msg("Spark Claps"), engine::Msg("Laser"), engine::Msg("Neon Lead"),
                       engine::Msg("Acid Pluck"), engine::Msg("Pulse Arp"), engine::Msg("Glass Bells"),
                       engine::Msg("Deep Sub"), engine::Msg("Grind Bass"), engine::Msg("Drip Bass"),
                       engine::Msg("Reese"), engine::Msg("Ghost Ooh"), engine::Msg("Android Aah"),
                       engine::Msg("Hey Unit"), engine::Msg("The Shadow")},
                      true)});
  // Beach Party: F major, Dm | Bb | F | C, four on the floor with a light shuffle.
  s.push_back({engine::Msg("Beach Party"),
               {"Tropical", 124, 16, 65, false, {-2, -4, 0, -3}, false, 0.08, 0x5EED0003u, engine::Msg("F major")},
               "Beach",
               Sounds({engine::Msg("Sand Kick"), engine::Msg("Shell Snare"), engine::Msg("Shaker Hats"),
                       engine::Msg("Coco Beat"), engine::Msg("Wave Rush"), engine::Msg("Surf Scratch"),
                       engine::Msg("Beach Claps"), engine::Msg("Splash Zap"), engine::Msg("Pan Flute"),
                       engine::Msg("Marimba"), engine::Msg("Steel Arp"), engine::Msg("Sunset Pad"),
                       engine::Msg("Tide Sub"), engine::Msg("Hop Bass"), engine::Msg("Bongo Bass"),
                       engine::Msg("Drop Wobble"), engine::Msg("Ooh Breeze"), engine::Msg("Aah Sun"),
                       engine::Msg("Hey Hey"), engine::Msg("Oh-Ee Chop")})});
  // Star Station: D minor, Dm7 | Gm7 | Bbmaj7 | Am7, lazy swung 16ths.
  s.push_back({engine::Msg("Star Station"),
               {"LoFi", 90, 16, 62, true, {0, -4, -2, -3}, true, 0.22, 0x5EED0004u, engine::Msg("D minor")},
               "Space",
               Sounds({engine::Msg("Dusty Kick"), engine::Msg("Lazy Snare"), engine::Msg("Tape Hats"),
                       engine::Msg("Space Beat"), engine::Msg("Hyperdrive"), engine::Msg("Comet Scratch"),
                       engine::Msg("Finger Snaps"), engine::Msg("Pew Pew"), engine::Msg("Moon Lead"),
                       engine::Msg("Star Pluck"), engine::Msg("Orbit Arp"), engine::Msg("Warm Keys"),
                       engine::Msg("Nebula Sub"), engine::Msg("Retro Bass"), engine::Msg("Funk Bass"),
                       engine::Msg("Drift Bass"), engine::Msg("Ooh Cosmos"), engine::Msg("Aah Nova"),
                       engine::Msg("Hey Houston"), engine::Msg("Echo Chop")})});
  return s;
}

}  // namespace

const std::vector<StageDescription>& GameStages() {
  static const std::vector<StageDescription> kStages = Make();  // constant once made
  return kStages;
}

}  // namespace stages
