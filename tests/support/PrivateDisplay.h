#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>

// An X server of the test's own (Xvfb) for runs in a real window. Xvfb picks a free display
// number itself; before the number is handed out the server is checked to be the one a
// client reaches there, and a start that lost a race is tried again.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(const std::string& screen = "1280x720x24");
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when no server could be had (then why() says what went wrong).
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }
  // This machine has no Xvfb: the only reason a window test may skip.
  bool Missing() const { return missing_; }
  pid_t pid() const { return pid_; }
  // The server is alive and still the one listening on its number.
  bool StillOurs() const;

 private:
  enum class Start { Ok, Lost, Missing };
  Start StartOnce(const std::string& screen);
  void Stop();

  pid_t pid_ = -1;
  int number_ = -1;
  bool missing_ = false;
  std::string name_, why_;
};

namespace xdisplay {
// Reads what -displayfd writes ("N\n") from fd within timeoutMs; -1 for anything else. The
// newline matters: Xvfb writes the number and the newline apart and dies when the second
// write finds the pipe closed.
int ReadDisplayNumber(int fd, int timeoutMs);
// Process pid holds every listening Unix socket named name ("@..." for the abstract
// namespace), and there is at least one.
bool OwnsListener(pid_t pid, const std::string& name);
// How many listening Unix sockets are named name.
size_t Listeners(const std::string& name);
}  // namespace xdisplay
