// The program's preferences: a save that starts failing is told to the player in their language.
#include "apps/glimbo/PrefsSetup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"
#include "engine/platform/Notice.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

TEST(PrefsSetup, AFailingSaveIsToldInThePlayersLanguageWithItsReason) {
  const testsupport::TempFolder folder;
  const fs::path& dir = folder.path();
  // A plain file takes the name of the folder, so no file can be created beneath it and the save
  // is bound to fail.
  std::ofstream(dir / "sub") << "a file where the folder should be";

  // Both strings sit in one buffer, each closed by a zero byte. The byte is added by hand because
  // a std::string built from a literal drops the literal's own.
  const std::string text = std::string("Settings could not be saved ({0})") + '\0' +
                           "Die Einstellungen konnten nicht gespeichert werden ({0})" + '\0';
  // The 34 is where the German text begins: 33 characters of English and its zero byte. It must
  // change along with the English wording.
  const std::vector<engine::CatalogMessage> messages{{0, engine::CatalogMessage::kNone, 34, engine::CatalogMessage::kNone}};
  const engine::Catalog german{"de", "Deutsch", engine::PluralRule::OneOther, text, messages};
  engine::World world;
  engine::World::Scope scope(world);
  auto& t = world.host().Get<engine::Translations>();
  t.Register(german);
  t.SetLanguage("de");

  glimbo::OpenPreferences((dir / "sub" / "prefs.json").string());
  engine::Preferences::SetInt("REVIEW", 1);
  EXPECT_FALSE(engine::Preferences::Save());
  // Searching backwards from position 0 only tests the beginning; the reason that follows depends
  // on the system.
  EXPECT_EQ(engine::Notice::text().rfind("Die Einstellungen konnten nicht gespeichert werden (", 0), 0u)
      << engine::Notice::text();
  // Preferences are static and outlive this test, so the listener and the file path are put back
  // for the tests after it.
  engine::Preferences::SetFailureListener({});
  engine::Preferences::OpenInMemory();
}
