#pragma once
#include <optional>
#include <string>
#include <vector>

namespace glimbo {

// One line of a session script.
struct ScriptCommand {
  enum class Kind { Wait, Frames, Click, Drag, Press, Move, Release, Slider, Key, Type, Screenshot, Expect, Quit };
  Kind kind;
  int line = 0;
  std::vector<std::string> args;  // names and texts as written (quotes removed)
  double number = 0;              // seconds, frames, value or x
  double number2 = 0;             // y
};

struct Script {
  std::string file;
  std::vector<ScriptCommand> commands;
};

// Parses a script; on failure returns nothing and sets `error` to "FILE:LINE: what".
std::optional<Script> ParseScript(const std::string& text, const std::string& fileName, std::string& error);
std::optional<Script> LoadScript(const std::string& path, std::string& error);

// A name that stays in its folder: not empty, no '/' or '\\', not "." or "..".
bool IsFileName(const std::string& name);

// Splits a line into words; double quotes group blanks (\" and \\ escape inside them).
// False on an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words);

}  // namespace glimbo
