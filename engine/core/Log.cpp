/*
 * Prints each line to the console, if its level and the mute count allow, then passes it to every
 * registered sink, through one hub shared by the whole process. LogCapture is a sink tied to a
 * scope: its constructor registers it, and its destructor removes it and undoes the console mute
 * it made.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {

namespace {
struct Hub {
  std::map<int, LogSink> sinks;
  int next = 1;
  int consoleOff = 0;
  LogLevel consoleLeast = LogLevel::Info;
};
Hub& hub() {
  static Hub h;
  return h;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

int LogHub::AddSink(LogSink sink) {
  int h = hub().next++;
  hub().sinks.emplace(h, std::move(sink));
  return h;
}
void LogHub::RemoveSink(int handle) { hub().sinks.erase(handle); }
// A count, not a flag: two nested captures take it through 0, 1, 2, 1, 0, and the console stays
// quiet until both are gone.
void LogHub::SetConsoleEnabled(bool on) { hub().consoleOff += on ? -1 : 1; }
void LogHub::SetConsoleLevel(LogLevel least) { hub().consoleLeast = least; }

void LogHub::Write(LogLevel level, const std::string& text) {
  if (hub().consoleOff <= 0 && level >= hub().consoleLeast) {
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    std::fprintf(out, "%s\n", text.c_str());
  }
  // Copy: a sink may add or remove sinks.
  auto sinks = hub().sinks;
  // Handles only grow, so sinks run in the order they were added; one removed during this loop
  // still gets this line.
  for (auto& [_, sink] : sinks) sink(level, text);
}

LogCapture::LogCapture(bool silenceConsole) : silenced_(silenceConsole) {
  // The sink holds this object's address, so the destructor has to remove it.
  handle_ = LogHub::AddSink([this](LogLevel l, const std::string& t) { lines_.push_back({l, t}); });
  if (silenced_) LogHub::SetConsoleEnabled(false);
}
LogCapture::~LogCapture() {
  LogHub::RemoveSink(handle_);
  if (silenced_) LogHub::SetConsoleEnabled(true);
}
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (auto& l : lines_)
    if (l.level == level && l.text == text) return true;
  return false;
}
int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (auto& l : lines_)
    if (l.text == text) ++n;
  return n;
}
std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& l : lines_) out.push_back(l.text);
  return out;
}

}  // namespace engine
