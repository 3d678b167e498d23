// The script reader on any text: no crash, and every number it hands on is in its range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
    // A screenshot name never leaves its folder.
    if (c.kind == ScriptCommand::Kind::Screenshot &&
        (c.args[0].find('/') != std::string::npos || c.args[0] == ".." || !glimbo::IsFileName(c.args[0])))
      std::abort();
    // What a runner does with them must be well defined.
    volatile long frames = static_cast<long>(c.number);
    volatile float x = static_cast<float>(c.number), y = static_cast<float>(c.number2);
    (void)frames, (void)x, (void)y;
  }
  return 0;
}

// Mutations that know the script's shape: most inputs stay lines of real commands with
// arguments of the right kind, so they reach the checks behind the reader instead of
// stopping at "unknown command".
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

std::string Word(std::mt19937& rng) {
  static const char* words[] = {"AgeSlider", "AcceptButton", "Stage1Button", "\"LoopIcon 1\"", "\"IdleGuy 2\"",
                                "row.png", "\"a b.png\"", "../x.png", "/tmp/x", "..", "\"\"", "\"q\\\"uote\""};
  return words[rng() % (sizeof words / sizeof *words)];
}

std::string Number(std::mt19937& rng) {
  static const char* numbers[] = {"0", "1", "0.5", "-1", "1e6", "1e300", "1e400", "nan", "inf", "2.5", "-0", "100000000"};
  return numbers[rng() % (sizeof numbers / sizeof *numbers)];
}

std::string Line(std::mt19937& rng) {
  switch (rng() % 12) {
    case 0: return "wait " + Number(rng);
    case 1: return "frames " + Number(rng);
    case 2: return "click " + Word(rng);
    case 3: return "drag " + Word(rng) + " " + Word(rng) + (rng() % 2 ? " " + Number(rng) : "");
    case 4: return "press " + Number(rng) + " " + Number(rng);
    case 5: return "move " + Number(rng) + " " + Number(rng);
    case 6: return "release";
    case 7: return "slider " + Word(rng) + " " + Number(rng);
    case 8: return "key " + Word(rng);
    case 9: return "screenshot " + Word(rng);
    case 10: return "expect " + Word(rng);
    default: return rng() % 2 ? "quit" : "# a comment";
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::mt19937 rng(seed);
  if (rng() % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);  // bytes as they come
  // Line by line: replace, insert or drop one, or let the byte mutator change one.
  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data), size), line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  const size_t at = lines.empty() ? 0 : rng() % lines.size();
  switch (rng() % 4) {
    case 0:
      if (!lines.empty()) lines[at] = Line(rng);
      break;
    case 1: lines.insert(lines.begin() + static_cast<long>(at), Line(rng)); break;
    case 2:
      if (!lines.empty()) lines.erase(lines.begin() + static_cast<long>(at));
      break;
    default:
      if (!lines.empty()) {
        std::string& l = lines[at];
        l.resize(l.size() + 16);
        l.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(l.data()), l.size() - 16, l.size()));
      }
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  if (out.size() > maxSize) out.resize(maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
