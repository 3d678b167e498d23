#pragma once
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Math.h"

namespace engine {

// The host's default text form of a value.
inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(bool b) { return b ? "True" : "False"; }
std::string ToText(float f);   // shortest round-trip
std::string ToText(double d);  // shortest round-trip
std::string ToText(Vec2 v);    // "(x.xx, y.yy)"
std::string ToText(Vec3 v);    // "(x.xx, y.yy, z.zz)"
std::string ToText(Color c);   // "RGBA(r, g, b, a)" with three decimals
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::string ToText(T v) {
  return std::to_string(v);
}
template <class T>
  requires std::is_enum_v<T>
std::string ToText(T v) {
  return std::to_string(static_cast<std::underlying_type_t<T>>(v));
}

// Replaces {0}, {1}, ... with the text forms of the arguments.
std::string FormatIndexed(std::string_view pattern, const std::string* args, size_t count);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  const std::string texts[] = {std::string(), ToText(args)...};
  return FormatIndexed(pattern, texts + 1, sizeof...(Args));
}

// Integer with English group separators ("N0"): 12345 -> "12,345".
std::string FormatN0(long long value);

}  // namespace engine
