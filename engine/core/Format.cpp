/*
 * Turns numbers, vectors and colors into text and fills numbered places in a pattern.
 * Floating-point values get the shortest text that reads back to the same value, by one of two
 * versions of Shortest chosen at build time, while vectors and colors print with fixed decimals.
 * FormatIndexed works on arguments that are already text.
 */
#include "engine/core/Format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/core/ReadDecimal.h"

namespace engine {

namespace {
#if defined(__EMSCRIPTEN__)
// The browser build's standard library has no floating-point to_chars: the same shortest
// round-trip text, from the fewest %e digits that read back to the same value.
template <class F>
std::string Shortest(F f) {
  if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  if (f == 0) return std::signbit(f) ? "-0" : "0";
  char buf[64];
  constexpr int kMax = std::numeric_limits<F>::max_digits10;
  // p counts the digits after the point, so the last try has max_digits10 digits in all, 9 for a
  // float and 17 for a double, which is enough to tell any two values apart.
  for (int p = 0; p < kMax; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p, static_cast<double>(f));
    if (static_cast<F>(ReadDecimal(buf)) == f) break;
  }
  // buf: [-]d[.ddd]e(+|-)xx
  std::string text(buf);
  const bool negative = text[0] == '-';
  const size_t ePos = text.find('e');
  std::string digits;
  for (size_t k = negative ? 1 : 0; k < ePos; ++k)
    if (text[k] != '.') digits += text[k];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int e = std::atoi(text.c_str() + ePos + 1);
  const int n = static_cast<int>(digits.size());
  std::string fixed;
  // e is the power of ten of the first digit and n the number of digits, so the point falls behind
  // the last digit, inside the digits, or in front of them. 12.5 has digits 125 and e = 1, giving
  // "12" and "5"; 0.05 has e = -2, giving one zero after "0.".
  if (e >= n - 1) {
    // A whole number prints exactly, as to_chars does.
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(f)));
    fixed = whole;
  } else if (e >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(e + 1)) + "." + digits.substr(static_cast<size_t>(e + 1));
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-e - 1), '0') + digits;
  }
  char expText[16];
  std::snprintf(expText, sizeof expText, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  std::string sci = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + expText;
  // Plain form wins a tie: 10000 stays as it is against 1e+04, while 100000 becomes 1e+05. The
  // sign is left out of both lengths.
  const std::string& best = sci.size() < fixed.size() ? sci : fixed;
  return negative ? "-" + best : best;
}
#else
template <class F>
std::string Shortest(F f) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  // to_chars writes no terminating zero, so the end comes from r.ptr.
  return std::string(buf, r.ptr);
}
#endif
std::string Fixed2(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f));
  return buf;
}
}  // namespace

std::string ToText(float f) { return Shortest(f); }
std::string ToText(double d) { return Shortest(d); }
std::string ToText(Vec2 v) { return "(" + Fixed2(v.x) + ", " + Fixed2(v.y) + ")"; }
std::string ToText(Vec3 v) {
  return "(" + Fixed2(v.x) + ", " + Fixed2(v.y) + ", " + Fixed2(v.z) + ")";
}
std::string ToText(Color c) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
  return buf;
}

// A place that can't be filled stays as written: {}, {name}, or {2} with only two arguments.
// Inserted text is not searched again, so braces in an argument are harmless to the result. There
// is no escape for braces: {{0}} gives the argument between single braces.
std::string FormatIndexed(std::string_view pattern, const std::string* args, size_t count) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{') {
      size_t close = pattern.find('}', i);
      if (close != std::string_view::npos && close > i + 1) {
        size_t index = 0;
        bool digits = true;
        for (size_t k = i + 1; k < close; ++k) {
          if (pattern[k] < '0' || pattern[k] > '9') {
            digits = false;
            break;
          }
          index = index * 10 + static_cast<size_t>(pattern[k] - '0');
        }
        if (digits && index < count) {
          out += args[index];
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

std::string FormatN0(long long value) {
  bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the smallest long long exact, where -value would
  // overflow.
  unsigned long long mag = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(mag);
  std::string out;
  int lead = static_cast<int>(digits.size() % 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // lead is the size of the short first group. 12345 has lead 2, so the comma comes before index
    // 2; 123456 has lead 0, and the test on i keeps a comma from the front.
    if (i != 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace engine
