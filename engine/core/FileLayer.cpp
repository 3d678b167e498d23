#include "engine/core/FileLayer.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine {

namespace {
FileLayer gPlain;
FileLayer* gCurrent = &gPlain;
}  // namespace

int FileLayer::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileLayer::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
ssize_t FileLayer::WriteAt(int fd, const void* data, size_t size, off_t offset) {
  return ::pwrite(fd, data, size, offset);
}
int FileLayer::Fsync(int fd) { return ::fsync(fd); }
int FileLayer::Close(int fd) { return ::close(fd); }
int FileLayer::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileLayer::RenameNoReplace(const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
  // The browser's file system has no hard links, and it belongs to this one page's single
  // thread: nothing can take the name between the look and the rename.
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
#else
#ifdef SYS_renameat2
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kNoReplace) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // A file system without it: a hard link is just as unwilling to replace anything.
  if (::link(from, to) != 0) return -1;
  ::unlink(from);
  return 0;
#endif
}

FileLayer& FileLayer::Current() { return *gCurrent; }

FileLayer* FileLayer::Install(FileLayer* layer) {
  FileLayer* old = gCurrent == &gPlain ? nullptr : gCurrent;
  gCurrent = layer ? layer : &gPlain;
  return old;
}

}  // namespace engine
