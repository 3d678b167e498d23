// The preferences reader on any text: no crash, and what it keeps is what the store can hold.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/foundation/StoredValues.h"

using engine::Preferences;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto rules = [] {
    engine::LogHub::SetConsoleEnabled(false);
    return StoredValues::Rules();
  }();
  std::map<std::string, Preferences::Value> values;
  std::vector<std::string> problems;
  if (!Preferences::Parse(std::string_view(reinterpret_cast<const char*>(data), size), rules, values, problems))
    return 0;
  for (const auto& [key, v] : values)
    if (auto* f = std::get_if<float>(&v); f && !std::isfinite(*f)) std::abort();
  for (const auto& rule : rules) {
    auto it = values.find(rule.key);
    if (it == values.end()) continue;
    double n = std::holds_alternative<int>(it->second) ? std::get<int>(it->second)
               : std::holds_alternative<float>(it->second) && rule.type == Preferences::Rule::Type::Float
                   ? std::get<float>(it->second)
                   : (std::abort(), 0.0);
    if (n < rule.min || n > rule.max) std::abort();
  }
  // What was read goes back out through the store and reads the same.
  Preferences::OpenInMemory();
  for (const auto& [key, v] : values) {
    if (auto* i = std::get_if<int>(&v)) Preferences::SetInt(key, *i);
    else if (auto* f = std::get_if<float>(&v)) Preferences::SetFloat(key, *f);
    else Preferences::SetString(key, std::get<std::string>(v));
  }
  if (Preferences::values() != values) std::abort();
  return 0;
}
