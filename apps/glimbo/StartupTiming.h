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

  // Spans on the main thread, ms. The sounds are made on workers from the start: `sounds`
  // is only the part the main thread had to wait for.
  double fonts = 0, scene = 0, sounds = 0, firstFrame = 0, raster = 0;
  double soundsReadyAt = 0;  // when the menu's sounds were there, ms since the start
  double firstFrameAt = 0;   // the first frame's tick and draw list done

  // One line, read by people and by the start-up benchmark (keys and values in pairs).
  void Print(std::FILE* out) {
    firstFrameAt = Now() - raster;
    std::fprintf(out,
                 "startup: first-frame-at %.1f ms | fonts %.1f scene %.1f sounds-wait %.1f sounds-ready-at %.1f "
                 "first-frame %.1f raster %.1f\n",
                 firstFrameAt, fonts, scene, sounds, soundsReadyAt, firstFrame, raster);
    std::fflush(out);
  }

 private:
  Clock::time_point start_ = Clock::now();
};

}  // namespace glimbo
