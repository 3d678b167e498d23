#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {
class CatalogFile;
class Translations;
class World;
}

namespace content {

// The player's own choice of language, kept across runs (a code such as "de"; absent: follow
// the system or the browser).
inline constexpr const char* kLanguageKey = "Language";

// A shipped language's catalog, read from beside the program (null with `error` when it is
// missing or damaged); the loader the desktop's worlds use.
std::shared_ptr<const engine::CatalogFile> ReadShippedCatalog(const std::string& code, std::string& error);
void LoadShippedCatalog(engine::Translations& t, const std::string& code);

// Offers the shipped languages in the world (their catalogs read from files beside the
// program unless the host set another loader, as the page does) and picks the language: `forced` (--lang)
// when it names one, else the stored choice, else the first of `wanted` a catalog answers
// (the system's locale, the browser's languages), else English.
void SetUpLanguage(engine::World& world, const std::string& forced, const std::vector<std::string>& wanted);

// The choice made in the settings: applied at once (every shown text follows) and kept.
void ChooseLanguage(const std::string& code);
// The language after `code` in the settings' order (wrapping round).
std::string NextLanguage(const std::string& code);

}  // namespace content
