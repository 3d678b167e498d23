/*
 * Feeds log lines into a SafeFile: Open registers a sink with the log hub, the sink formats and
 * writes each line under the mutex, and Close removes the sink before it commits the file. The
 * first failed write sets failed_, after which further lines are dropped and Close abandons the
 * file.
 */
#include "apps/glimbo/LogFile.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace glimbo {

bool LogFile::Open(const std::string& path, std::string& error) {
  if (!file_.Begin(path, engine::SafeFile::Mode::Replace)) {
    error = file_.error();
    return false;
  }
  path_ = path;
  sink_ = engine::LogHub::AddSink([this](engine::LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    // Lines logged while there is no world are stamped 0.000.
    double t = engine::World::HasCurrent() ? engine::World::Current().time() : 0.0;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%.3f\t", t);
    line_.assign(stamp).append(engine::LogLevelName(level)).append("\t").append(text).append("\n");
    if (!file_.Write(line_)) Failed(file_.error());
  });
  return true;
}

void LogFile::Failed(const std::string& why) {
  failed_ = true;
  // Straight to stderr: a log call here could come back into the sink while mutex_ is held.
  std::fprintf(stderr, "glimbo: cannot write the log file %s: %s\n", path_.c_str(), why.c_str());
}

bool LogFile::Close() {
  if (sink_) engine::LogHub::RemoveSink(sink_);
  sink_ = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_.open()) return !failed_;
  if (failed_) {
    file_.Abandon();
    return false;
  }
  if (!file_.Commit()) Failed(file_.error());
  return !failed_;
}

LogFile::~LogFile() { Close(); }

}  // namespace glimbo
