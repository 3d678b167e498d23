#pragma once
#include "apps/glimbo/Options.h"

namespace glimbo {

// Runs the game until the window closes, the script ends or fails; returns the exit code.
int RunGame(const Options& options);

}  // namespace glimbo
