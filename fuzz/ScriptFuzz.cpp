// The script reader on any text: no crash, and every number it hands on is in its range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "apps/glimbo/Script.h"

using glimbo::ScriptCommand;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size), error;
  auto script = glimbo::ParseScript(text, "fuzz.glimbo", error);
  if (!script) {
    if (error.rfind("fuzz.glimbo:", 0) != 0) std::abort();  // every error names file and line
    return 0;
  }
  for (const auto& c : script->commands) {
    if (!std::isfinite(c.number) || !std::isfinite(c.number2)) std::abort();
    if (std::fabs(c.number) > 1e9 || std::fabs(c.number2) > 1e9) std::abort();
    if (c.kind == ScriptCommand::Kind::Frames && (c.number < 0 || c.number != std::floor(c.number))) std::abort();
    if ((c.kind == ScriptCommand::Kind::Wait || c.kind == ScriptCommand::Kind::Drag) && c.number < 0) std::abort();
    // What a runner does with them must be well defined.
    volatile long frames = static_cast<long>(c.number);
    volatile float x = static_cast<float>(c.number), y = static_cast<float>(c.number2);
    (void)frames, (void)x, (void)y;
  }
  return 0;
}
