#include "apps/glimbo/LogFile.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace glimbo {

bool LogFile::Open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) return false;
  sink_ = engine::LogHub::AddSink([this](engine::LogLevel level, const std::string& text) {
    double t = engine::World::HasCurrent() ? engine::World::Current().time() : 0.0;
    std::fprintf(file_, "%.3f\t%s\t%s\n", t, engine::LogLevelName(level), text.c_str());
    std::fflush(file_);
  });
  return true;
}

LogFile::~LogFile() {
  if (sink_) engine::LogHub::RemoveSink(sink_);
  if (file_) std::fclose(file_);
}

}  // namespace glimbo
