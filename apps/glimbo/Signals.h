#pragma once

namespace glimbo {

// While alive, SIGTERM, SIGHUP and SIGINT ask the run to end as a normal quit (the frame loops
// poll received()), so what the player did is saved. A second such signal ends the program at
// once, for a run that cannot get back to its loop. A signal the starter set to be ignored
// (nohup, a background job) stays ignored.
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
