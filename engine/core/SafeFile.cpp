#include "engine/core/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FileLayer.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine {

namespace {

std::string Errno() { return std::strerror(errno); }

std::string FolderOf(const std::string& p) {
  std::string folder = ParentPath(p);
  return folder.empty() ? "." : folder;
}

std::string TempPrefix(const std::string& target) { return "." + FileNameOf(target) + ".tmp-"; }

// A name no other writer uses: two copies of the game never write into one temporary file.
std::string TempName(const std::string& target) {
  // One generator per thread: writers on several threads at once never share its state.
  thread_local std::mt19937_64 rng(std::random_device{}() ^ static_cast<unsigned long>(::getpid()) ^
                                   std::hash<std::thread::id>{}(std::this_thread::get_id()));
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%ld-%016llx", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(rng()));
  return JoinPath(FolderOf(target), TempPrefix(target) + suffix);
}

// "NAME (n).EXT" for the n-th try at a name the game picked.
std::string Numbered(const std::string& target, int n) {
  if (n <= 1) return target;
  // The extension from the last dot, unless the name is all extension (".config", "..").
  const std::string name = FileNameOf(target);
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0 && name != "..";
  const std::string stem = hasExtension ? name.substr(0, dot) : name, ext = hasExtension ? name.substr(dot) : "";
  return JoinPath(FolderOf(target), stem + " (" + std::to_string(n) + ")" + ext);
}

// What is at `path` may be replaced: nothing, or a regular file we may write.
bool Replaceable(const std::string& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = Errno();
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    error = "a symbolic link is in its place (never written through)";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "it is not a regular file";
    return false;
  }
  // A file made read-only is the player's wish to keep it; rename would not ask. The mode
  // bits count even for a user the system lets write anything.
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
    error = "it is read-only";
    return false;
  }
  return true;
}

constexpr int kMaxNumberedNames = 10000;

// "BASE" + "YYYYMMDD-HHMMSS-N.bad": a copy MoveAside made.
bool IsAsideName(const std::string& name, const std::string& base) {
  if (name.size() < base.size() + 21 || name.compare(0, base.size(), base) != 0) return false;
  if (name.compare(name.size() - 4, 4, ".bad") != 0) return false;
  const std::string mid = name.substr(base.size(), name.size() - base.size() - 4);
  for (size_t i = 0; i < mid.size(); ++i) {
    const bool dash = i == 8 || i == 15;
    if (dash ? mid[i] != '-' : !std::isdigit(static_cast<unsigned char>(mid[i]))) return false;
  }
  return true;
}

}  // namespace

std::string SafeFile::ResolveLinks(const std::string& path) {
  std::string p = path;
  struct stat st {};
  for (int hops = 0; hops < 40 && ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    char next[4096];
    const ssize_t n = ::readlink(p.c_str(), next, sizeof next);
    if (n < 0 || n >= static_cast<ssize_t>(sizeof next)) break;
    const std::string to(next, static_cast<size_t>(n));
    p = !to.empty() && to[0] == '/' ? to : JoinPath(FolderOf(p), to);
  }
  return NormalPath(p);
}

namespace {

// "PID-HEX" as TempName makes it, of a writer that is gone, on a regular file (a link or
// anything else with such a name is not ours).
bool StaleTemporary(const std::string& path, const std::string& suffix) {
  char* end = nullptr;
  const long pid = std::strtol(suffix.c_str(), &end, 10);
  if (pid <= 0 || *end != '-' || std::strlen(end + 1) != 16 ||
      std::strspn(end + 1, "0123456789abcdef") != 16)
    return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void SafeFile::RemoveStaleTemporariesIn(const std::string& folder) {
  std::vector<std::string> names;
  FolderNames(folder, names);
  for (const std::string& name : names) {
    const size_t at = name.rfind(".tmp-");
    if (name.empty() || name[0] != '.' || at == std::string::npos || at == 0) continue;
    const std::string file = JoinPath(folder, name);
    if (StaleTemporary(file, name.substr(at + 5))) std::remove(file.c_str());
  }
}

void SafeFile::RemoveStaleTemporaries(const std::string& path) {
  const std::string prefix = TempPrefix(path), folder = FolderOf(path);
  std::vector<std::string> names;
  FolderNames(folder, names);
  for (const std::string& name : names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::remove(JoinPath(folder, name).c_str());
  }
}

std::string SafeFile::MoveAside(const std::string& path, std::string& error) {
  const std::string folder = FolderOf(path);
  const std::string base = FileNameOf(path) + ".";
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  // The copies there already, in the order they were moved: by time, then by number.
  std::vector<std::pair<std::string, long>> copies;
  std::vector<std::string> names;
  FolderNames(folder, names);
  for (const std::string& name : names) {
    if (!IsAsideName(name, base)) continue;
    copies.emplace_back(name.substr(base.size(), 15), std::strtol(name.c_str() + base.size() + 16, nullptr, 10));
  }
  long n = 1;
  for (auto& [when, number] : copies)
    if (when == stamp && number >= n) n = number + 1;
  std::string aside;
  for (;; ++n) {
    aside = JoinPath(folder, base + stamp + "-" + std::to_string(n) + ".bad");
    if (FileLayer::Current().RenameNoReplace(path.c_str(), aside.c_str()) == 0) break;
    if (errno != EEXIST || n > 1000) {
      error = Errno();
      return "";
    }
  }
  copies.emplace_back(stamp, n);
  std::sort(copies.begin(), copies.end());
  for (size_t i = 0; i + kKeptAside < copies.size(); ++i) {
    const auto& [when, number] = copies[i];
    std::remove(JoinPath(folder, base + when + "-" + std::to_string(number) + ".bad").c_str());
  }
  return aside;
}

bool SafeFile::CheckTarget(const std::string& path, Mode mode, std::string& error) {
  if (path.empty() || FileNameOf(path).empty()) {
    error = "not a file name";
    return false;
  }
  switch (mode) {
    case Mode::NextFree: return true;
    case Mode::Replace: return Replaceable(path, error);
    case Mode::ThroughLink: return Replaceable(ResolveLinks(path), error);
  }
  return true;
}

SafeFile::~SafeFile() { Abandon(); }

bool SafeFile::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool SafeFile::Begin(const std::string& path, Mode mode) {
  Abandon();
  error_.clear();
  final_.clear();
  size_ = 0;
  mode_ = mode;
  std::string why;
  if (!CheckTarget(path, mode, why)) return Fail(why);
  target_ = mode == Mode::ThroughLink ? ResolveLinks(path) : path;
  temp_ = TempName(target_);
  // O_EXCL and O_NOFOLLOW: a link or file planted at the temporary name is never written.
  fd_ = FileLayer::Current().Open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    temp_.clear();
    return Fail(Errno());
  }
  // A replaced file keeps its permissions.
  struct stat old {};
  if (mode != Mode::NextFree && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd_, old.st_mode & 07777);
  return true;
}

bool SafeFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || !error_.empty()) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = FileLayer::Current().Write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Errno());
    if (n == 0) return Fail(std::strerror(ENOSPC));
    done += static_cast<size_t>(n);
  }
  size_ += size;
  return true;
}

bool SafeFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || !error_.empty()) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = FileLayer::Current().WriteAt(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Errno());
    if (n == 0) return Fail(std::strerror(ENOSPC));
    done += static_cast<size_t>(n);
  }
  if (offset + size > size_) size_ = offset + size;
  return true;
}

bool SafeFile::Publish() {
  FileLayer& files = FileLayer::Current();
  if (mode_ != Mode::NextFree) {
    if (files.Rename(temp_.c_str(), target_.c_str()) != 0) return Fail(Errno());
    final_ = target_;
    return true;
  }
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string name = Numbered(target_, n);
    if (files.RenameNoReplace(temp_.c_str(), name.c_str()) == 0) {
      final_ = name;
      return true;
    }
    if (errno != EEXIST) return Fail(Errno());
  }
  return Fail("no free name left");
}

bool SafeFile::Commit() {
  if (fd_ < 0) return Fail("nothing to commit");
  FileLayer& files = FileLayer::Current();
  if (error_.empty() && files.Fsync(fd_) != 0) Fail(Errno());
  const int fd = fd_;
  fd_ = -1;
  if (files.Close(fd) != 0) Fail(Errno());
  if (!error_.empty() || !Publish()) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename itself must survive a power cut. The file is whole under its name already,
  // so a folder that cannot be synced is said, not counted as a failed write.
  const std::string folder = FolderOf(final_);
  const int dfd = files.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dfd < 0 || files.Fsync(dfd) != 0)
    LogWarning("the folder of '" + final_ + "' could not be synced (" + Errno() + ")");
  if (dfd >= 0) files.Close(dfd);
  return true;
}

void SafeFile::Abandon() {
  if (fd_ >= 0) {
    FileLayer::Current().Close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool SafeFile::WriteWhole(const std::string& path, std::string_view data, Mode mode, std::string& error,
                          std::string* finalPath) {
  SafeFile f;
  if (!f.Begin(path, mode) || !f.Write(data) || !f.Commit()) {
    error = f.error();
    return false;
  }
  if (finalPath) *finalPath = f.finalPath();
  return true;
}

}  // namespace engine
