/*
 * Picks the game's language and loads catalogs for it. SetUpLanguage offers the shipped languages,
 * sets a loader if there is none and resolves a list of wishes; the loader passes the translations
 * either a catalog or the reason there is none. Later changes go through ChooseLanguage, which
 * also stores the choice that SetUpLanguage reads back at the next start.
 */
#include "content/Language.h"

#include <algorithm>

#include "content/Pages.h"
#include "content/locale/Catalogs.h"
#include "engine/core/CatalogFile.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/ReadFile.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"

namespace content {

namespace {
#ifndef GLIMBO_BUILT_CATALOGS_DIR
#define GLIMBO_BUILT_CATALOGS_DIR nullptr
#endif

}  // namespace

std::shared_ptr<const engine::CatalogFile> ReadShippedCatalog(const std::string& code, std::string& error) {
  const std::string name = CatalogFileName(code);
  if (name.empty()) {
    error = "not a language's code";
    return nullptr;
  }
  const std::string path = ShippedFilePath("locale/" + name, GLIMBO_BUILT_CATALOGS_DIR);
  if (path.empty()) {
    error = "no " + name + " beside the program";
    return nullptr;
  }
  std::string bytes;
  if (!engine::ReadWholeFile(path, bytes, engine::CatalogFile::kMaxBytes, &error)) {
    error = path + ": " + error;
    return nullptr;
  }
  auto file = engine::CatalogFile::Read(bytes, error);
  // The catalog must name the code that was asked for. A French catalog saved under the German
  // file name is refused here, not shown as German.
  if (file && file->catalog().code != code) {
    error = path + " is the " + std::string(file->catalog().code) + " catalog";
    return nullptr;
  }
  if (!file) error = path + ": " + error;
  return file;
}

void LoadShippedCatalog(engine::Translations& t, const std::string& code) {
  std::string error;
  if (auto file = ReadShippedCatalog(code, error)) t.Provide(std::move(file));
  else t.Unavailable(code, error);
}

void SetUpLanguage(engine::World& world, const std::string& forced, const std::vector<std::string>& wanted) {
  engine::Translations& t = world.host().Get<engine::Translations>();
  for (const ShippedLanguage& l : ShippedLanguages()) t.Offer(l.code, l.nativeName);
  // A loader the host has already set stays in place.
  if (!t.HasLoader()) t.SetLoader(LoadShippedCatalog);
  // Earlier entries win: forced "de", stored "fr" and wanted "es" give de, fr, es. An empty forced
  // or stored code adds no entry.
  std::vector<std::string> order;
  if (!forced.empty()) order.push_back(forced);
  const std::string stored = engine::Preferences::GetString(kLanguageKey);
  if (!stored.empty()) order.push_back(stored);
  order.insert(order.end(), wanted.begin(), wanted.end());
  t.SetLanguage(t.Resolve(order));
  engine::Log(engine::Format("Language: {0}", t.language()));
}

void ChooseLanguage(const std::string& code) {
  engine::Translations& t = engine::CurrentTranslations();
  t.SetLanguage(code);
  // Stores what the translations report after the switch, not the code passed in, so the kept
  // choice matches the language in use.
  engine::Preferences::SetString(kLanguageKey, t.language());
  engine::Log(engine::Format("Language: {0}", t.language()));
}

std::string NextLanguage(const std::string& code) {
  const std::vector<std::string> all = engine::CurrentTranslations().Languages();
  auto it = std::find(all.begin(), all.end(), code);
  // With en, de, fr: "de" gives fr, "fr" wraps to en, and an unknown code starts at en. The
  // unknown case is tested first because the end iterator must not be advanced.
  if (it == all.end() || ++it == all.end()) return all.front();
  return *it;
}

}  // namespace content
