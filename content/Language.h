#pragma once
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace content {

// The player's own choice of language, kept across runs (a code such as "de"; absent: follow
// the system or the browser).
inline constexpr const char* kLanguageKey = "Language";

// Registers the shipped catalogs with the world and picks the language: `forced` (--lang)
// when it names one, else the stored choice, else the first of `wanted` a catalog answers
// (the system's locale, the browser's languages), else English.
void SetUpLanguage(engine::World& world, const std::string& forced, const std::vector<std::string>& wanted);

// The choice made in the settings: applied at once (every shown text follows) and kept.
void ChooseLanguage(const std::string& code);
// The language after `code` in the settings' order (wrapping round).
std::string NextLanguage(const std::string& code);

}  // namespace content
