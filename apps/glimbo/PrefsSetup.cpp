#include "apps/glimbo/PrefsSetup.h"

#include "engine/core/Prefs.h"
#include "engine/platform/Notice.h"
#include "game/foundation/StoredValues.h"

namespace glimbo {

void OpenPreferences(const std::string& path) {
  engine::Preferences::SetRules(StoredValues::Rules());
  engine::Preferences::SetFailureListener([](const std::string& text) { engine::Notice::Show(text, 6); });
  engine::Preferences::Open(path);
}

}  // namespace glimbo
