#pragma once
#include <vector>

#include "engine/core/Prefs.h"

// What each stored value the game keeps may hold; a file holding anything else is refused on
// reading, key by key, so a hand-edited volume of 50 cannot play at +34 dB.
struct StoredValues {
  static std::vector<engine::Preferences::Rule> Rules();
};
