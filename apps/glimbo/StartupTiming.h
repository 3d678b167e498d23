#pragma once
// Where the time to the first menu frame goes: marks taken during start-up, printed once
// as one line when asked for (--timing).
#include <chrono>
#include <cstdio>

namespace glimbo {

class StartupTiming {
 public:
  using Clock = std::chrono::steady_clock;

  // Milliseconds since the timer was made.
  double Now() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

  // A span from `from` (ms) to now is added to `slot`.
  void Add(double& slot, double from) const { slot += Now() - from; }

  double fonts = 0, sounds = 0, scene = 0, firstFrame = 0;
  double soundsReadyAt = 0;  // when the menu's sounds were there, ms since start

  void Print(std::FILE* out) const {
    std::fprintf(out,
                 "startup: fonts %.1f ms, waiting for sounds %.1f ms (ready at %.1f ms), scene %.1f ms, "
                 "first frame %.1f ms; first frame done %.1f ms after main\n",
                 fonts, sounds, soundsReadyAt, scene, firstFrame, Now());
    std::fflush(out);
  }

 private:
  Clock::time_point start_ = Clock::now();
};

}  // namespace glimbo
