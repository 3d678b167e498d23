#include "engine/platform/Device.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
struct Vibrations {
  int count = 0;
};
int& Count() { return World::CurrentHost().Get<Vibrations>().count; }
}  // namespace

void Handheld::Vibrate() {
  ++Count();
  Log("[Device] Vibrate");
}

int Handheld::vibrationCount() { return Count(); }

void Handheld::ResetForTests() { Count() = 0; }

}  // namespace engine
