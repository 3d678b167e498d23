#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Writes 8-bit RGBA rows (top row first) as a PNG, safely (SafeFile: a regular file there is
// replaced whole, a link or anything else refused); false, with `error`, when it cannot be.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error = nullptr);
// The same with the rows asked for one at a time (`row(y, out)` fills width * 4 bytes), so a
// picture held in another layout needs no copy of its own.
bool WritePngRows(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row,
                  std::string* error = nullptr);

}  // namespace engine
