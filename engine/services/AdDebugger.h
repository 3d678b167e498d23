#pragma once
#include <functional>

#include "engine/core/HostValue.h"

namespace engine {

// Entry point to the advertising service's own debugger view. The service installs
// `open` when it starts; until then opening does nothing.
struct AdDebugger {
  static inline HostValue<std::function<void()>> open;
  static void Open() {
    if (open) open();
  }
};

}  // namespace engine
