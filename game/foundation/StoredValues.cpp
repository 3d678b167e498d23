#include "game/foundation/StoredValues.h"

#include <climits>

std::vector<engine::Preferences::Rule> StoredValues::Rules() {
  using T = engine::Preferences::Rule::Type;
  return {
      {"MasterVolume", T::Float, 0, 1},
      {"SfxVolume", T::Float, 0, 1},
      {"MusicVolume", T::Float, 0, 1},
      {"EnableVibration", T::Int, 0, 1},
      {"GDPR", T::Int, 0, 1},
      {"PLAYER_YEAR_OLD", T::Int, 0, 150},
      {"MixMusicCount", T::Int, 0, INT_MAX},
      {"REVIEW", T::Int, 0, 1},
  };
}
