#pragma once
#include <string>

namespace content {

// The game's version, as the build names it.
const char* Version();

// The privacy policy page shipped with the game: installed beside the program
// (PREFIX/share/glimbo/privacy.html for PREFIX/bin/glimbo), else the one in the source tree
// of a build that was never installed. Empty when neither is there.
std::string PrivacyPolicyPath();

}  // namespace content
