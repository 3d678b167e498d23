#pragma once

namespace glimbo {

// From its making on, SIGTERM, SIGHUP and SIGINT ask the run to end as a normal quit (the frame
// loops poll received()), so what the player did is saved and the exit code is 0. Made first
// thing in main and never undone: a signal at any moment of start-up or teardown, or while the
// process exits after main has returned, is the same normal quit, and more signals while
// quitting change nothing. The signals are unblocked
// once the handler is in place (a starter may hand them over blocked). A signal the starter
// set to be ignored (nohup, a background job) stays ignored.
class QuitSignals {
 public:
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // The signal number received, 0 when none.
  static int received();
  static const char* name(int signal);
};

}  // namespace glimbo
