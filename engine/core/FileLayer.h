#pragma once
#include <cstddef>

#include <sys/types.h>

namespace engine {

// The system calls every file the program writes goes through. Tests install a layer that
// fails one of them (a full disk, an I/O error) to see that nothing partial is left behind.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  // Replaces `to` (never following a link there).
  virtual int Rename(const char* from, const char* to);
  // Fails with EEXIST when anything, even a dangling link, is at `to`.
  virtual int RenameNoReplace(const char* from, const char* to);

  // The layer in use; the plain system calls unless a test installed another.
  static FileLayer& Current();
  // Installs `layer` (null: the plain calls) and returns the one it replaces.
  static FileLayer* Install(FileLayer* layer);
};

}  // namespace engine
