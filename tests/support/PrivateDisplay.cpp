/*
 * Starts an Xvfb server of its own, proves that the display it names is served by that very
 * process, and ends it again. The constructor repeats StartOnce, which forks the server, reads the
 * display number it writes down a pipe and then asks StillOurs whether the listening sockets
 * belong to the child. The xdisplay helpers answer that from /proc by comparing socket inode
 * numbers. pid_, number_ and name_ are the shared state: name_ is set only after the ownership
 * check has passed, and Stop resets all three.
 */
#include "PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace xdisplay {

// Returns the number sent as one line, or -1 on timeout, error, early close or bad text. The data
// may arrive in pieces, so it is collected until a newline comes. The deadline is fixed once, so
// interrupted or partial reads do not extend the wait.
int ReadDisplayNumber(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  while (got.size() < 16) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    char buf[16];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;  // closed before the newline: the server died telling it
    got.append(buf, static_cast<size_t>(n));
    if (const size_t end = got.find('\n'); end != std::string::npos) {
      // Takes one to five digits, which also keeps the sum far from overflow: "99\n" gives 99,
      // while an empty line or six digits give -1.
      if (end == 0 || end > 5) return -1;
      int number = 0;
      for (size_t i = 0; i < end; ++i) {
        if (got[i] < '0' || got[i] > '9') return -1;
        number = number * 10 + (got[i] - '0');
      }
      return number;
    }
  }
  return -1;
}

namespace {

std::set<unsigned long> ListeningInodes(const std::string& name) {
  std::set<unsigned long> inodes;
  std::ifstream in("/proc/net/unix");
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, refs, protocol, flags, type, state, path;
    unsigned long inode = 0;
    // Sockets without a name have no path column, so the last extraction fails and the line is
    // skipped.
    if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    const bool listening = std::strtoul(flags.c_str(), nullptr, 16) & 0x10000;  // __SO_ACCEPTCON
    if (listening && path == name) inodes.insert(inode);
  }
  return inodes;
}

std::set<unsigned long> SocketsOf(pid_t pid) {
  std::set<unsigned long> inodes;
  std::error_code ec;
  // If the directory cannot be opened, the error code form yields no entries instead of throwing,
  // so the set stays empty and ownership is denied.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    // The link reads like socket:[12345]; the number begins after the 8 characters of the prefix.
    if (!ec && target.rfind("socket:[", 0) == 0) inodes.insert(std::strtoul(target.c_str() + 8, nullptr, 10));
  }
  return inodes;
}

bool AllHeldBy(pid_t pid, const std::set<unsigned long>& listeners) {
  const std::set<unsigned long> held = SocketsOf(pid);
  for (unsigned long inode : listeners)
    if (!held.count(inode)) return false;
  return true;
}

}  // namespace

size_t Listeners(const std::string& name) { return ListeningInodes(name).size(); }

bool OwnsListener(pid_t pid, const std::string& name) {
  const std::set<unsigned long> listeners = ListeningInodes(name);
  // The emptiness test is needed because AllHeldBy is true for an empty set. If several sockets
  // listen under the name, the process must hold each of them.
  return !listeners.empty() && AllHeldBy(pid, listeners);
}

}  // namespace xdisplay

namespace {

std::string Tail(int fd) {
  char buf[2048];
  // pread reads from offset 0 whatever the current offset, which the child's writes move because
  // it shares the open file.
  const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

void Pause(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  // An interrupted nanosleep writes the remaining time back into t, so the loop sleeps only for
  // the rest.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

}  // namespace

PrivateDisplay::PrivateDisplay(const std::string& screen) {
  // A lost race shows as a server that died or one that is not the one listening: try again.
  for (int attempt = 0; attempt < 6; ++attempt) {
    const Start s = StartOnce(screen);
    if (s == Start::Ok) return;
    // Missing ends the attempts at once. Lost is tried again after a growing pause of 50, 100, up
    // to 300 ms.
    if (s == Start::Missing) {
      missing_ = true;
      return;
    }
    Pause(50 * (attempt + 1));
  }
}

PrivateDisplay::~PrivateDisplay() { Stop(); }

PrivateDisplay::Start PrivateDisplay::StartOnce(const std::string& screen) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why_ = "no pipe";
    return Start::Missing;
  }
  char errPath[] = "/tmp/glimbo-xvfb-XXXXXX";
  const int err = ::mkostemp(errPath, O_CLOEXEC);
  // The name goes at once, but the file lives on until the last descriptor is closed, so nothing
  // is left in /tmp.
  if (err >= 0) ::unlink(errPath);
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // The number the server is told to write to: fixed, above what the child may have open.
  constexpr int kTellFd = 9;
  const std::string tell = std::to_string(kTellFd);
  std::vector<std::string> args = {"Xvfb", "-displayfd", tell, "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the exec. Both
  // are built before the fork, leaving the child only system calls to make.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
    }
    if (err >= 0) ::dup2(err, 2);
    // A dup2 leaves the copy open across exec; onto itself it changes nothing, so clear the flag.
    if (fds[1] == kTellFd) ::fcntl(kTellFd, F_SETFD, 0);
    else ::dup2(fds[1], kTellFd);
    ::execvp("Xvfb", argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has just closed its write end of the pipe as well; otherwise a server that died
  // would never show as end of file, and the read would wait out its 30 s.
  if (devNull >= 0) ::close(devNull);
  const int number = pid_ > 0 ? xdisplay::ReadDisplayNumber(fds[0], 30000) : -1;
  ::close(fds[0]);

  if (pid_ <= 0) {
    why_ = "fork failed";
    if (err >= 0) ::close(err);
    return Start::Missing;
  }
  if (number < 0) {
    int status = 0;
    const bool gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
    // The child has been reaped and its pid may be reused, so forget it before Stop can send a
    // signal to it.
    if (gone) pid_ = -1;
    // 127 is what the child exits with when the exec fails.
    const bool missing = gone && WIFEXITED(status) && WEXITSTATUS(status) == 127;
    // The server's own messages must be read before err is closed, as the file has no name to open
    // it by again.
    why_ = missing ? "no Xvfb to run" : "Xvfb gave no display number: " + (err >= 0 ? Tail(err) : std::string());
    if (err >= 0) ::close(err);
    Stop();
    return missing ? Start::Missing : Start::Lost;
  }
  number_ = number;
  if (!StillOurs()) {
    why_ = "display :" + std::to_string(number) + " answered from another server: " + (err >= 0 ? Tail(err) : "");
    if (err >= 0) ::close(err);
    Stop();
    return Start::Lost;
  }
  if (err >= 0) ::close(err);
  name_ = ":" + std::to_string(number);
  why_.clear();
  return Start::Ok;
}

bool PrivateDisplay::StillOurs() const {
  if (pid_ <= 0 || number_ < 0) return false;
  // Signal 0 delivers nothing and only asks whether the process can be signalled.
  if (::kill(pid_, 0) != 0) return false;
  // A client tries the abstract name first, then the file: both must lead here.
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
  if (!xdisplay::OwnsListener(pid_, "@" + socket)) return false;
  // The socket file may have no listener at all, but if it has one, it must be ours.
  return xdisplay::OwnsListener(pid_, socket) || xdisplay::Listeners(socket) == 0;
}

void PrivateDisplay::Stop() {
  name_.clear();
  number_ = -1;
  // With no child there is nothing to end, so repeated calls do no harm.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // A server that does not end on its own within a few seconds is not left behind.
  for (int i = 0; i < 100; ++i) {
    // Polls 100 times with 50 ms between, about 5 s, before SIGKILL. The waitpid also reaps the
    // child, so no zombie remains.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    Pause(50);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
