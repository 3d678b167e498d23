#pragma once
#include <vector>

#include "engine/core/Prefs.h"

// The ranges of the stored volumes; a file holding anything else there is refused on
// reading, key by key, so a hand-edited volume of 50 cannot play at +34 dB.
struct StoredValues {
  static std::vector<engine::Preferences::Rule> Rules();
};
