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
  // False once a line could not be written (a full disk, /dev/full); said once on stderr.
  bool ok() const { return !failed_; }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int sink_ = 0;
  bool failed_ = false;
};

}  // namespace glimbo
