#include "apps/glimbo/Signals.h"

#include <csignal>

#include <pthread.h>
#include <signal.h>

namespace glimbo {

namespace {
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
volatile std::sig_atomic_t gReceived = 0;

extern "C" void OnQuitSignal(int sig) {
  if (gReceived == 0) gReceived = sig;  // a quit is a quit: later ones change nothing
}
}  // namespace

QuitSignals::QuitSignals() {
  gReceived = 0;
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  struct sigaction old[3];
  for (int i = 0; i < 3; ++i) {
    ::sigaction(kSignals[i], &sa, &old[i]);
    // Ignored by whoever started us (nohup, a background job): it stays ignored.
    if (old[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &old[i], nullptr);
  }
  sigset_t quit;
  sigemptyset(&quit);
  for (int sig : kSignals) sigaddset(&quit, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

// The handlers stay: after main returns the process still runs its exit handlers and flushes,
// and a signal then would end it by the signal.
QuitSignals::~QuitSignals() = default;

int QuitSignals::received() { return gReceived; }

const char* QuitSignals::name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: return "a signal";
  }
}

}  // namespace glimbo
