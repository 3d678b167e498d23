/*
 * Keeps the languages the player can choose and answers text lookups from the catalog of the
 * chosen one. English has no entry in the list: message ids are the English texts, so a lookup
 * that finds nothing returns the id itself. Other languages enter with a catalog through Register,
 * or without one through Offer, in which case SetLanguage asks the loader and waits for Provide or
 * Unavailable. Tr and TrPlural reach the object through the current world's host.
 */
#include "engine/core/Translations.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/CatalogFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

Translations::Language* Translations::Find(std::string_view code) {
  for (Language& l : languages_)
    if (l.code == code) return &l;
  return nullptr;
}

const Translations::Language* Translations::Find(std::string_view code) const {
  return const_cast<Translations*>(this)->Find(code);
}

void Translations::Register(const Catalog& catalog) {
  Offer(catalog.code, catalog.nativeName);
  // Looked up only after Offer, whose push_back may move the entries and leave older pointers
  // dangling.
  Language& l = *Find(catalog.code);
  l.catalog = &catalog;
  l.file.reset();
}

// Offering a known code again only renews its name; a catalog it already has is kept.
void Translations::Offer(std::string_view code, std::string_view nativeName) {
  if (code.empty() || code == kEnglish) return;
  if (Language* l = Find(code)) {
    l->nativeName = std::string(nativeName);
    return;
  }
  languages_.push_back({std::string(code), std::string(nativeName), nullptr, nullptr});
}

void Translations::Provide(std::shared_ptr<const CatalogFile> file) {
  if (!file) return;
  const Catalog& c = file->catalog();
  Offer(c.code, c.nativeName);
  Language& l = *Find(c.code);
  // The entry shares ownership of the file because catalog points into it; both are replaced
  // together so the pointer never outlives its file.
  l.file = std::move(file);
  l.catalog = &l.file->catalog();
  Log("Catalog: " + l.code + " (" + std::to_string(l.catalog->messages.size()) + " texts)");
  // Needed when the answer comes after SetLanguage has returned: texts shown in English until now
  // can be looked up again.
  if (language_ == l.code) onLanguageChanged.Invoke();
}

void Translations::Unavailable(const std::string& code, const std::string& why) {
  Log("Language: the " + code + " catalog could not be read (" + why + ")");
  // Only an entry without a catalog is dropped, so a language that was read earlier stays usable
  // after a failed read.
  languages_.erase(std::remove_if(languages_.begin(), languages_.end(),
                                  [&](const Language& l) { return l.code == code && !l.catalog; }),
                   languages_.end());
  if (language_ == code && !Find(code)) {
    language_ = std::string(kEnglish);
    onLanguageChanged.Invoke();
  }
}

bool Translations::HasCatalog(std::string_view code) const {
  const Language* l = Find(code);
  return l && l->catalog;
}

std::vector<std::string> Translations::Languages() const {
  std::vector<std::string> codes{std::string(kEnglish)};
  for (const Language& l : languages_) codes.push_back(l.code);
  return codes;
}

std::string Translations::NativeName(std::string_view code) const {
  const Language* l = Find(code);
  return l ? l->nativeName : "English";
}

void Translations::SetLanguage(std::string_view code) {
  // Copied, because the loader may change languages_ while it runs. Unknown codes become English
  // here.
  const std::string next = Find(code) ? std::string(code) : std::string(kEnglish);
  if (next == language_) return;
  // A loader that answers at once does so before the change, so texts change only once.
  if (next != kEnglish && !Find(next)->catalog && loader_) loader_(*this, next);
  if (next != kEnglish && !Find(next)) return;  // it could not be read: the language shown stays
  language_ = next;
  onLanguageChanged.Invoke();
}

const Catalog* Translations::Current() const {
  const Language* l = Find(language_);
  return l ? l->catalog : nullptr;
}

std::string Translations::Translate(std::string_view id) const {
  if (const Catalog* c = Current())
    if (const CatalogMessage* m = c->Find(id))
      if (const std::string_view s = c->At(m->one); !s.empty()) return std::string(s);
  return std::string(id);
}

// A nonzero PluralIndex picks the second form. The translated form is chosen by the catalog's own
// rule; if it is missing or empty, the English pair is chosen by the OneOther rule instead.
std::string Translations::TranslatePlural(std::string_view id, std::string_view plural, long long n) const {
  if (const Catalog* c = Current())
    if (const CatalogMessage* m = c->Find(id))
      if (const std::string_view s = c->At(PluralIndex(c->rule, n) ? m->other : m->one); !s.empty())
        return std::string(s);
  return std::string(PluralIndex(PluralRule::OneOther, n) ? plural : id);
}

namespace {
// "pt_BR.UTF-8@euro" and "pt-BR" -> "pt_BR".
std::string Normalise(std::string_view name) {
  std::string s(name.substr(0, name.find_first_of(".@")));
  std::replace(s.begin(), s.end(), '-', '_');
  // Without an underscore cut is npos, so every letter counts as language and is lowered: "DE"
  // becomes "de", while "PT-br" becomes "pt_BR".
  const size_t cut = s.find('_');
  for (size_t i = 0; i < s.size(); ++i) {
    char& ch = s[i];
    if (i < cut) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    else if (i > cut) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  }
  return s;
}
std::string_view LanguageOf(std::string_view code) { return code.substr(0, code.find('_')); }
}  // namespace

// Earlier names win over better matches further on. With only "pt_BR" offered, "pt-PT" becomes
// "pt_PT", misses, misses again as "pt", then takes "pt_BR".
std::string Translations::Resolve(std::span<const std::string> wanted) const {
  for (const std::string& raw : wanted) {
    const std::string want = Normalise(raw);
    if (want.empty()) continue;
    // English in any region ends the search: "en_GB" followed by "de" gives English even when
    // German is offered.
    if (want == kEnglish || LanguageOf(want) == kEnglish) return std::string(kEnglish);
    if (Find(want)) return want;
    // The language alone: its own catalog first, then any of its regions.
    const std::string_view lang = LanguageOf(want);
    if (Find(lang)) return std::string(lang);
    for (const Language& l : languages_)
      if (LanguageOf(l.code) == lang) return l.code;
  }
  return std::string(kEnglish);
}

std::vector<std::string> SystemLanguages() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset and the next one is tried.
    if (!v || !*v) continue;
    const std::string_view s(v);
    // Ends the search instead of moving on, so LC_ALL=C overrides a language named in LANG.
    if (s == "C" || s == "POSIX" || s.starts_with("C.")) return {};
    return {std::string(s)};
  }
  return {};
}

Translations& CurrentTranslations() { return World::Current().host().Get<Translations>(); }

Translations& TranslationsOf(const Component& component) {
  return component.gameObject().world().host().Get<Translations>();
}

std::string Tr(std::string_view id) {
  if (!World::HasCurrent()) return std::string(id);
  return CurrentTranslations().Translate(id);
}

std::string TrPlural(std::string_view id, std::string_view plural, long long n) {
  if (!World::HasCurrent()) return std::string(PluralIndex(PluralRule::OneOther, n) ? plural : id);
  return CurrentTranslations().TranslatePlural(id, plural, n);
}

}  // namespace engine
