#pragma once
#include <span>
#include <string>
#include <string_view>

namespace content {

// A language the game ships a catalog for (the table is made at build time from
// content/locale/*.po; the catalogs themselves are files beside the program or the page).
struct ShippedLanguage {
  const char* code;        // "de", "pt_BR"
  const char* nativeName;  // "Deutsch"
};
std::span<const ShippedLanguage> ShippedLanguages();

// A language's catalog file, "de.catalog"; empty for a code that is not a language's
// ("de", "pt_BR": two or three small letters, then an underscore and two capitals).
std::string CatalogFileName(std::string_view code);

}  // namespace content
