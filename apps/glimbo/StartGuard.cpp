/*
 * Keeps the number of starts in a row that did not get through. The constructor reads the count
 * left behind and at once writes it back one higher, so a start that dies later is already
 * counted; Started writes 0. Trouble with the count file does not stop the start: an unreadable
 * count is 0 and a failed write is a warning.
 */
#include "apps/glimbo/StartGuard.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/SafeFile.h"

namespace glimbo {

namespace fs = std::filesystem;

namespace {

// The count in the file; 0 for anything but a small regular file holding a number.
int ReadCount(const std::string& path) {
  // O_NONBLOCK keeps a FIFO from hanging the start; O_NOFOLLOW refuses a link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st {};
  char buf[32] = {};
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(sizeof buf)) {
    do n = ::read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
  }
  ::close(fd);
  if (n <= 0) return 0;
  const long v = std::strtol(buf, nullptr, 10);
  // Text without a number gives 0, and an overflowing one falls outside the range.
  return v > 0 && v < 1000000 ? static_cast<int>(v) : 0;
}

}  // namespace

StartGuard::StartGuard(const std::string& prefsFile) : path_(PathBeside(prefsFile)) {
  failedBefore_ = ReadCount(path_);
  std::error_code ec;
  // The error is not looked at: if the folder is missing, Write warns.
  if (fs::path(path_).has_parent_path()) fs::create_directories(fs::path(path_).parent_path(), ec);
  Write(failedBefore_ + 1);
}

bool StartGuard::Write(int count) const {
  std::string error;
  if (engine::SafeFile::WriteWhole(path_, std::to_string(count) + "\n", engine::SafeFile::Mode::Replace, error))
    return true;
  engine::LogWarning("the start count could not be kept in '" + path_ + "' (" + error + ")");
  return false;
}

std::vector<std::string> StartGuard::MoveAside(const std::vector<std::string>& files) const {
  std::vector<std::string> moved;
  for (const std::string& f : files) {
    std::error_code ec;
    // Asks about the link itself, so a dangling link counts as existing.
    if (!fs::exists(fs::symlink_status(f, ec))) continue;
    std::string error;
    const std::string aside = engine::SafeFile::MoveAside(f, error);
    if (aside.empty())
      engine::LogWarning("'" + f + "' could not be moved aside (" + error + ")");
    else
      moved.push_back(aside);
  }
  return moved;
}

void StartGuard::Started() {
  if (started_) return;
  started_ = true;
  Write(0);
}

}  // namespace glimbo
