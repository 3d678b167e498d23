#include "engine/core/ReadDecimal.h"

#include <cstdlib>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

// The browser reads numbers as exactly as strtod does; the C library's strtod would bring
// its long-double arithmetic into the download.
EM_JS(double, glimbo_read_decimal, (const char* text), { return Number(UTF8ToString(text)); });
#endif

namespace engine {

double ReadDecimal(const char* text) {
#if defined(__EMSCRIPTEN__)
  return glimbo_read_decimal(text);
#else
  return std::strtod(text, nullptr);
#endif
}

}  // namespace engine
