#pragma once
#include <functional>

namespace engine {

// Whether the program has a sound device, as its audio output sees it, and a way to try it
// again. The program hands both in; without them there is always sound (headless runs and
// tests, which render into memory).
class SoundDevice {
 public:
  using Probe = std::function<bool()>;
  static void Set(Probe missing, Probe retry);
  static bool missing();
  static bool Retry();  // true when sound plays afterwards
};

}  // namespace engine
