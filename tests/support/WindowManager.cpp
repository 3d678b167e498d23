/*
 * Starts openbox as a child process on the given display and polls until it has announced itself
 * on the root window, has ended, or 30 s are over. The constructor's own X connection serves only
 * for that polling and is closed before it returns. The destructor ends and reaps the child.
 */
#include "WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// An interrupted nanosleep writes the time still left into t, so the loop sleeps just the rest.
// 1500 ms becomes 1 s and 500000000 ns.
void Pause(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// A manager that follows the usual hints names itself on the root window once it runs.
bool Managed(Display* x) {
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // An absent property also returns Success, with type None and no items, so type and count must
  // be checked as well.
  const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                        &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

}  // namespace

WindowManager::WindowManager(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) {
    why_ = "cannot open display " + display;
    return;
  }
  // Built before the fork and kept in a local: putenv stores the pointer itself, so the string
  // must last until the exec.
  const std::string env = "DISPLAY=" + display;
  pid_ = ::fork();
  if (pid_ == 0) {
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 1);
      ::dup2(devNull, 2);
    }
    ::putenv(const_cast<char*>(env.c_str()));
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Waits on the manager itself: ready once it names itself, lost if it ends first.
  for (int i = 0; pid_ > 0 && i < 600; ++i) {
    if (Managed(x)) {
      ready_ = true;
      break;
    }
    int status = 0;
    // This call has reaped the child, so pid_ goes back to -1: the destructor must not signal a
    // number the system may give to another process. Status 127 is what the child exits with when
    // execlp fails.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
      why_ = missing_ ? "no openbox to run" : "openbox ended before it took the screen";
      pid_ = -1;
      break;
    }
    Pause(50);
  }
  if (!ready_ && why_.empty()) why_ = "openbox did not take the screen within 30 s";
  XCloseDisplay(x);
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // 100 rounds of 50 ms give it 5 s to end by itself before it is killed.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    Pause(50);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}
