#include "game/foundation/StoredValues.h"

std::vector<engine::Preferences::Rule> StoredValues::Rules() {
  using T = engine::Preferences::Rule::Type;
  // Only the volumes: a negative one has no decibel value, and one above 1 plays louder than
  // any slider can set. The whole numbers ("REVIEW", "GDPR", "PLAYER_YEAR_OLD",
  // "MixMusicCount", "EnableVibration") mean something at any value and are read as stored.
  return {
      {"MasterVolume", T::Float, 0, 1},
      {"SfxVolume", T::Float, 0, 1},
      {"MusicVolume", T::Float, 0, 1},
  };
}
