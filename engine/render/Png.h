#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Writes 8-bit RGBA rows (top row first) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);
// The same with the rows asked for one at a time (`row(y, out)` fills width * 4 bytes), so a
// picture held in another layout needs no copy of its own.
bool WritePngRows(const std::string& path, int width, int height, const std::function<void(int, uint8_t*)>& row);

}  // namespace engine
