#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

// Decodes one UTF-8 code point at `i` and moves past it; bad bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine
