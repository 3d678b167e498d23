#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Format.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };
const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

// A sink receives every line exactly as written.
using LogSink = std::function<void(LogLevel, const std::string&)>;

class LogHub {
 public:
  static int AddSink(LogSink sink);
  static void RemoveSink(int handle);
  // Console sink on by default: info to stdout, warnings and errors to stderr.
  static void SetConsoleEnabled(bool on);
  // The least level the console shows (sinks get every line); Info by default.
  static void SetConsoleLevel(LogLevel least);
  static void Write(LogLevel level, const std::string& text);
};

inline void Log(const std::string& text) { LogHub::Write(LogLevel::Info, text); }
inline void LogWarning(const std::string& text) { LogHub::Write(LogLevel::Warning, text); }
inline void LogError(const std::string& text) { LogHub::Write(LogLevel::Error, text); }

// Collects lines for tests while it lives.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool silenceConsole = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(std::string_view text) const;
  std::vector<std::string> Texts() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int handle_;
  bool silenced_;
};

}  // namespace engine
