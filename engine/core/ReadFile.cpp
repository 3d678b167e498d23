/*
 * Reads a file into a string in 16 KiB pieces, checking type and size on the open descriptor first
 * and the size again as bytes arrive.
 */
#include "engine/core/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

// A failure inside the read loop leaves the part already read in `bytes`.
bool ReadWholeFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* error) {
  bytes.clear();
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(std::strerror(errno));
  // Asks the descriptor, not the path, so the answer concerns the very file being read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail("larger than expected");
  }
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept because close may change errno.
      const int e = errno;
      ::close(fd);
      return fail(std::strerror(e));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {  // it grew while read
      ::close(fd);
      return fail("larger than expected");
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace engine
