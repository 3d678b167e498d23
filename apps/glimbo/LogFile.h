#pragma once
#include <cstdio>
#include <string>

namespace glimbo {

// Writes every host log line as "<game time, 3 decimals>\t<level>\t<text>".
class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  bool Open(const std::string& path);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

 private:
  std::FILE* file_ = nullptr;
  int sink_ = 0;
};

}  // namespace glimbo
