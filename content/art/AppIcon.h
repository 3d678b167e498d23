#pragma once
#include <cstdint>
#include <vector>

// The game's icon (window, launcher, web app), drawn by the same art code as the game.
namespace art {

// `size` x `size` pixels, 8-bit RGBA rows, top row first; empty for a size below 1 or above 4096.
std::vector<uint8_t> AppIconPixels(int size);

}  // namespace art
