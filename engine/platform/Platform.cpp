/*
 * Holds the run mode in the current host's state; setter and getter go through the same reference.
 */
#include "engine/platform/Platform.h"

#include "engine/core/World.h"

namespace engine {

namespace {
struct ModeSetting {
  PlatformMode mode = PlatformMode::Headless;
};
PlatformMode& Mode() { return World::CurrentHost().Get<ModeSetting>().mode; }
}  // namespace

void Platform::SetMode(PlatformMode mode) { Mode() = mode; }
PlatformMode Platform::mode() { return Mode(); }

}  // namespace engine
