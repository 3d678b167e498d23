#pragma once
// A file layer that fails one chosen call: the Nth open, write, fsync, close or rename of a
// writer, with the error a full disk or a failing drive gives. Installed while alive.
#include <cerrno>

#include "engine/core/FileLayer.h"

struct FailingFiles : engine::FileLayer {
  enum class Call { Open, Write, Fsync, Close, Rename };
  Call call;
  int nth;  // 1: the first such call fails
  int error;
  int seen = 0;
  bool failed = false;

  FailingFiles(Call c, int n, int e) : call(c), nth(n), error(e) { previous_ = engine::FileLayer::Install(this); }
  ~FailingFiles() override { engine::FileLayer::Install(previous_); }
  FailingFiles(const FailingFiles&) = delete;
  FailingFiles& operator=(const FailingFiles&) = delete;

  int Open(const char* p, int f, mode_t m) override { return Fails(Call::Open) ? -1 : FileLayer::Open(p, f, m); }
  ssize_t Write(int fd, const void* d, size_t n) override { return Fails(Call::Write) ? -1 : FileLayer::Write(fd, d, n); }
  ssize_t WriteAt(int fd, const void* d, size_t n, off_t o) override {
    return Fails(Call::Write) ? -1 : FileLayer::WriteAt(fd, d, n, o);
  }
  int Fsync(int fd) override { return Fails(Call::Fsync) ? -1 : FileLayer::Fsync(fd); }
  int Close(int fd) override {
    if (!Fails(Call::Close)) return FileLayer::Close(fd);
    FileLayer::Close(fd);  // as the system does: the descriptor is gone even when close fails
    errno = error;
    return -1;
  }
  int Rename(const char* a, const char* b) override { return Fails(Call::Rename) ? -1 : FileLayer::Rename(a, b); }
  int RenameNoReplace(const char* a, const char* b) override {
    return Fails(Call::Rename) ? -1 : FileLayer::RenameNoReplace(a, b);
  }

 private:
  bool Fails(Call c) {
    if (c != call || ++seen != nth) return false;
    failed = true;
    errno = error;
    return true;
  }
  engine::FileLayer* previous_ = nullptr;
};
