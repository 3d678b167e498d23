#include "engine/platform/Platform.h"

namespace engine {

namespace {
PlatformMode& Mode() {
  static PlatformMode mode = PlatformMode::Headless;
  return mode;
}
}  // namespace

void Platform::SetMode(PlatformMode mode) { Mode() = mode; }
PlatformMode Platform::mode() { return Mode(); }

}  // namespace engine
