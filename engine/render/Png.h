#pragma once
#include <cstdint>
#include <string>

namespace engine {

// Writes 8-bit RGBA rows (top row first) as a PNG, safely (SafeFile: a regular file there is
// replaced whole, a link or anything else refused); false, with `error`, when it cannot be.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error = nullptr);

}  // namespace engine
