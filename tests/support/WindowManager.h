#pragma once
#include <sys/types.h>

#include <string>

// A window manager (openbox) on a test's display, started and ready: it has taken over the
// screen before the constructor returns, so the first window a test opens is framed.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool ready() const { return ready_; }
  bool Missing() const { return missing_; }  // no openbox on this machine
  const std::string& why() const { return why_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false, missing_ = false;
  std::string why_;
};
