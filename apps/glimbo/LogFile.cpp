#include "apps/glimbo/LogFile.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace glimbo {

bool LogFile::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  path_ = path;
  sink_ = engine::LogHub::AddSink([this](engine::LogLevel level, const std::string& text) {
    if (failed_) return;
    double t = engine::World::HasCurrent() ? engine::World::Current().time() : 0.0;
    if (std::fprintf(file_, "%.3f\t%s\t%s\n", t, engine::LogLevelName(level), text.c_str()) < 0 ||
        std::fflush(file_) != 0) {
      failed_ = true;
      std::fprintf(stderr, "glimbo: cannot write the log file %s: %s\n", path_.c_str(), std::strerror(errno));
    }
  });
  return true;
}

LogFile::~LogFile() {
  if (sink_) engine::LogHub::RemoveSink(sink_);
  if (file_) std::fclose(file_);
}

}  // namespace glimbo
