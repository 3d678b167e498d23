#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CallbackList.h"
#include "engine/core/Catalog.h"

namespace engine {

class CatalogFile;

// The language the player reads, and the texts in it. A host piece: every world has its own,
// English until a catalog is chosen. Texts not in the catalog stay English.
class Translations {
 public:
  static constexpr std::string_view kEnglish = "en";

  // A catalog at hand for the program's whole life (English needs none).
  void Register(const Catalog& catalog);
  // A language that can be chosen before its catalog is read: the loader is asked for it
  // when it is chosen, and answers with Provide or Unavailable, at once or later.
  void Offer(std::string_view code, std::string_view nativeName);
  using Loader = std::function<void(Translations&, const std::string& code)>;
  void SetLoader(Loader loader) { loader_ = std::move(loader); }
  bool HasLoader() const { return static_cast<bool>(loader_); }
  // The catalog of an offered language, read. Texts take it up if it is the chosen one.
  void Provide(std::shared_ptr<const CatalogFile> file);
  // Its catalog could not be read: the language is no longer offered; chosen, English replaces it.
  void Unavailable(const std::string& code, const std::string& why);
  bool HasCatalog(std::string_view code) const;
  // Codes of every language that can be chosen, English first, then as registered.
  std::vector<std::string> Languages() const;
  std::string NativeName(std::string_view code) const;

  // A code that names no offered language falls back to English.
  void SetLanguage(std::string_view code);
  const std::string& language() const { return language_; }

  std::string Translate(std::string_view id) const;
  // The form for `n` of a message with an English singular and plural.
  std::string TranslatePlural(std::string_view id, std::string_view plural, long long n) const;

  // Raised after the language changed: shown texts take it up.
  CallbackList<> onLanguageChanged;

  // The first of `wanted` (locale names such as "pt_PT.UTF-8", "de-DE", "fr") that an offered
  // language answers, exactly or by its language alone ("pt_PT" finds "pt", then any "pt_*"); else English.
  std::string Resolve(std::span<const std::string> wanted) const;

 private:
  struct Language {
    std::string code, nativeName;
    const Catalog* catalog = nullptr;  // null until read
    std::shared_ptr<const CatalogFile> file;
  };
  Language* Find(std::string_view code);
  const Language* Find(std::string_view code) const;
  const Catalog* Current() const;
  std::vector<Language> languages_;
  std::string language_{kEnglish};
  Loader loader_;
};

// Locale names the system asks for: LC_ALL, else LC_MESSAGES, else LANG (the first set);
// "C" and "POSIX" ask for nothing.
std::vector<std::string> SystemLanguages();

// Marks an English text that is looked up later (a table of labels, a name), so the
// translators' template finds it.
constexpr const char* Msg(const char* englishText) { return englishText; }

// The current world's texts (English outside a world).
std::string Tr(std::string_view id);
std::string TrPlural(std::string_view id, std::string_view plural, long long n);
Translations& CurrentTranslations();
// The texts of the world a component lives in.
Translations& TranslationsOf(const Component& component);

}  // namespace engine
