#pragma once
#include <string>

namespace glimbo {

// Opens the preferences store with the game's value ranges, and tells the player once when
// saving starts failing.
void OpenPreferences(const std::string& path);

}  // namespace glimbo
