#include "engine/platform/Device.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
int g_vibrations = 0;
}  // namespace

void Handheld::Vibrate() {
  ++g_vibrations;
  Log("[Device] Vibrate");
}

int Handheld::vibrationCount() { return g_vibrations; }

void Handheld::ResetForTests() { g_vibrations = 0; }

}  // namespace engine
