#pragma once
#include <string>

namespace content {

// The game's version, as the build names it.
const char* Version();

// The privacy policy page shipped with the game, in `language` where it has that page (else
// English): installed beside the program (PREFIX/share/glimbo/privacy.html for
// PREFIX/bin/glimbo), else the one of a build that was never installed. Empty when none is there.
std::string PrivacyPolicyPath(const std::string& language = "en");
// The page's file name in a language: "privacy.html", "privacy.de.html".
std::string PrivacyPolicyFile(const std::string& language);

// A shipped file (`name` relative to PREFIX/share/glimbo, such as "locale/de.catalog"):
// beside an installed program, else where the build made it (`builtDir`, without the
// "locale/" of the name). Empty when none is there; always empty in the browser.
std::string ShippedFilePath(const std::string& name, const char* builtDir = nullptr);

}  // namespace content
