#pragma once
#include <mutex>
#include <string>

#include "engine/core/SafeFile.h"

namespace glimbo {

// Writes every host log line as "<game time, 3 decimals>\t<level>\t<text>". The lines go to
// a temporary file beside the one named, which takes its name when the run ends (Close), so
// a file there is only ever replaced by a whole log.
class LogFile {
 public:
  LogFile() = default;
  ~LogFile();
  // False, with `error`, when the file cannot be written (a link or a device there, say).
  bool Open(const std::string& path, std::string& error);
  // Puts the log in place; false (said on stderr) when it could not be.
  bool Close();
  // False once a line could not be written (a full disk); said once on stderr.
  bool ok() const { return !failed_; }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

 private:
  void Failed(const std::string& why);

  std::mutex mutex_;  // lines may come from any thread
  engine::SafeFile file_;
  std::string path_, line_;
  int sink_ = 0;
  bool failed_ = false;
};

}  // namespace glimbo
