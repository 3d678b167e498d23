/*
 * Decodes UTF-8 strictly, one code point per call, for loops that run while the index is inside
 * the string.
 */
#include "engine/core/Utf8.h"

namespace engine {

uint32_t NextCodepoint(std::string_view s, size_t& i) {
  constexpr uint32_t kBad = 0xFFFD;
  // Needs i < s.size(); one byte is always consumed, so a loop makes progress on bad input too.
  const auto c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return kBad;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks a sequence is left for the next call: E2 41 gives U+FFFD, then "A".
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return kBad;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past Unicode's end: C0 80 decodes to 0, below
  // the two-byte minimum 0x80.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBad;
  return cp;
}

}  // namespace engine
