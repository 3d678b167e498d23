/*
 * Counts and logs vibration requests and passes them on to a vibrator if one is installed.
 */
#include "engine/platform/Device.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct Vibrations {
  int count = 0;
  std::function<void()> vibrator;
};
Vibrations& V() { return World::CurrentHost().Get<Vibrations>(); }
}  // namespace

void Handheld::Vibrate() {
  Vibrations& v = V();
  ++v.count;
  Log("[Device] Vibrate");
  if (v.vibrator) v.vibrator();
}

void Handheld::SetVibrator(std::function<void()> vibrator) { V().vibrator = std::move(vibrator); }

int Handheld::vibrationCount() { return V().count; }
bool Handheld::canVibrate() { return static_cast<bool>(V().vibrator); }

// Replacing the whole state clears the count and also removes the vibrator, so canVibrate() turns
// false.
void Handheld::ResetForTests() { V() = Vibrations{}; }

}  // namespace engine
