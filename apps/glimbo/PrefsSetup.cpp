/*
 * Sets the value rules and the failure listener before it opens the preferences store, so both are
 * in place for whatever Open does; failures become translated notices.
 */
#include "apps/glimbo/PrefsSetup.h"

#include "engine/core/Format.h"
#include "engine/core/Prefs.h"
#include "engine/core/Translations.h"
#include "engine/platform/Notice.h"
#include "game/foundation/StoredValues.h"

namespace glimbo {

void OpenPreferences(const std::string& path) {
  engine::Preferences::SetRules(StoredValues::Rules());
  engine::Preferences::SetFailureListener([](const std::string& message, const std::string& reason) {
    engine::Notice::Show(engine::Format(engine::Tr(message), reason), 6);
  });
  engine::Preferences::Open(path);
}

}  // namespace glimbo
