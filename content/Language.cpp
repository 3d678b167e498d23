#include "content/Language.h"

#include <algorithm>

#include "content/locale/Catalogs.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Translations.h"
#include "engine/core/World.h"

namespace content {

void SetUpLanguage(engine::World& world, const std::string& forced, const std::vector<std::string>& wanted) {
  engine::Translations& t = world.host().Get<engine::Translations>();
  for (const engine::Catalog& c : ShippedCatalogs()) t.Register(c);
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
  engine::Preferences::SetString(kLanguageKey, t.language());
  engine::Log(engine::Format("Language: {0}", t.language()));
}

std::string NextLanguage(const std::string& code) {
  const std::vector<std::string> all = engine::CurrentTranslations().Languages();
  auto it = std::find(all.begin(), all.end(), code);
  if (it == all.end() || ++it == all.end()) return all.front();
  return *it;
}

}  // namespace content
