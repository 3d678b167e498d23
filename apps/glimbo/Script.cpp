/*
 * Turns script text into a list of checked commands. LoadScript reads the file and ParseScript
 * goes through it line by line: a line is split into words, the first word is looked up in a table
 * for its kind and argument count, and numbers and screenshot names are checked before the command
 * is added. The first error ends the parse, so a script with a mistake in its last line yields no
 * commands at all.
 */
#include "apps/glimbo/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "engine/core/ReadFile.h"

namespace glimbo {

// A quote groups only at the start of a word; within a bare word it is an ordinary character, so
// a"b stays as it is. A closing quote ends the word even with no blank after it: "a"b gives a and
// b. The pair "" gives an empty word. On false, words holds those completed before the open quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // Before any other character the backslash is kept as text, so \n in quotes stays two
        // characters.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return false;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

bool IsFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // Unsigned, because the bytes of UTF-8 letters are 0x80 and up: as negative chars they would
  // count as below 0x20 and be refused.
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20) return false;
  return true;
}

namespace {
// Takes the whole text or nothing, and refuses the "inf" and "nan" that from_chars accepts.
bool ParseNumber(const std::string& s, double& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// Bounds that keep every later conversion (to frames, to canvas floats) well defined.
constexpr double kMaxSeconds = 1e6;
// ScriptRunner casts the count to long, which this fits even where a long has 32 bits.
constexpr double kMaxFrames = 1e8;
constexpr double kMaxCoordinate = 1e6;
constexpr double kMaxSliderValue = 1e9;

// The argument limits include both ends and do not count the command word itself.
struct Shape {
  ScriptCommand::Kind kind;
  size_t minArgs, maxArgs;
};
const std::map<std::string, Shape>& Shapes() {
  using K = ScriptCommand::Kind;
  static const std::map<std::string, Shape> shapes = {
      {"wait", {K::Wait, 1, 1}},       {"frames", {K::Frames, 1, 1}}, {"click", {K::Click, 1, 1}},
      {"drag", {K::Drag, 2, 3}},       {"press", {K::Press, 2, 2}},   {"move", {K::Move, 2, 2}},
      {"release", {K::Release, 0, 0}}, {"slider", {K::Slider, 2, 2}}, {"key", {K::Key, 1, 1}},
      {"type", {K::Type, 1, 1}},
      {"screenshot", {K::Screenshot, 1, 1}}, {"expect", {K::Expect, 1, 1}}, {"quit", {K::Quit, 0, 0}},
  };
  return shapes;
}
}  // namespace

std::optional<Script> ParseScript(const std::string& text, const std::string& fileName, std::string& error) {
  using K = ScriptCommand::Kind;
  Script script{fileName, {}};
  std::string raw;
  int lineNo = 0;
  std::vector<std::string> words;
  // Returns nullopt so that the parse can end with "return fail(...)"; lineNo is captured by
  // reference and so names the line being parsed.
  auto fail = [&](const std::string& what) {
    error = fileName + ":" + std::to_string(lineNo) + ": " + what;
    return std::nullopt;
  };
  // Line by line, as getline splits them (a last line without its newline counts too).
  for (size_t at = 0; at < text.size();) {
    // Without a final newline find gives npos, which min turns into the text's end; at then lands
    // past the end and stops the loop. For "a\nb" at goes 0, 2, 4.
    const size_t end = std::min(text.find('\n', at), text.size());
    raw.assign(text, at, end - at);
    at = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    size_t first = raw.find_first_not_of(" \t");
    // Skipped only after lineNo has counted it, so errors name the line as an editor shows it.
    if (first == std::string::npos || raw[first] == '#') continue;
    if (!SplitWords(raw, words)) return fail("unterminated quote");
    // words[0] exists, since the line has a character that is not blank.
    auto it = Shapes().find(words[0]);
    if (it == Shapes().end()) return fail("unknown command '" + words[0] + "'");
    const Shape& shape = it->second;
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (args.size() < shape.minArgs || args.size() > shape.maxArgs)
      return fail("'" + words[0] + "' takes " + std::to_string(shape.minArgs) +
                  (shape.maxArgs != shape.minArgs ? " to " + std::to_string(shape.maxArgs) : "") +
                  " argument(s), got " + std::to_string(args.size()));
    ScriptCommand cmd{shape.kind, lineNo, args, 0, 0};
    auto number = [&](size_t index, double& out, const char* what, double lo, double hi) {
      if (!ParseNumber(args[index], out)) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + what + " must be a number, got '" +
                args[index] + "'";
        return false;
      }
      if (out < lo || out > hi) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + what + " must be from " + std::to_string(static_cast<long long>(lo)) +
                " to " + std::to_string(static_cast<long long>(hi)) + ", got '" + args[index] + "'";
        return false;
      }
      return true;
    };
    switch (shape.kind) {
      case K::Wait:
        if (!number(0, cmd.number, "seconds", 0, kMaxSeconds)) return std::nullopt;
        break;
      case K::Frames:
        if (!number(0, cmd.number, "frame count", 0, kMaxFrames)) return std::nullopt;
        // The range check lets 1.5 through, so it is caught here; "1e3" is fine and means 1000.
        if (cmd.number != std::floor(cmd.number)) return fail("frame count must be a whole number >= 0");
        break;
      case K::Drag:
        // The time of a drag when its third argument is left out.
        cmd.number = 0.5;
        if (args.size() == 3 && !number(2, cmd.number, "seconds", 0, kMaxSeconds)) return std::nullopt;
        break;
      case K::Press:
      case K::Move:
        if (!number(0, cmd.number, "x", -kMaxCoordinate, kMaxCoordinate) ||
            !number(1, cmd.number2, "y", -kMaxCoordinate, kMaxCoordinate))
          return std::nullopt;
        break;
      case K::Slider:
        if (!number(1, cmd.number, "value", -kMaxSliderValue, kMaxSliderValue)) return std::nullopt;
        break;
      case K::Screenshot:
        if (!IsFileName(args[0]))
          return fail("a screenshot name is a file name (no '/', not '.' or '..'), got '" + args[0] + "'");
        break;
      // Object names, keys and texts are not checked here: whether an object is shown can only be
      // told when the command runs.
      default: break;
    }
    script.commands.push_back(std::move(cmd));
  }
  return script;
}

std::optional<Script> LoadScript(const std::string& path, std::string& error) {
  std::string text;
  if (!engine::ReadWholeFile(path, text, 16u << 20)) {
    error = path + ": cannot read the script";
    return std::nullopt;
  }
  return ParseScript(text, path, error);
}

}  // namespace glimbo
