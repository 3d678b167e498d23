#include "engine/platform/Device.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
int g_vibrations = 0;
std::function<void()> g_vibrator;
}  // namespace

void Handheld::Vibrate() {
  ++g_vibrations;
  Log("[Device] Vibrate");
  if (g_vibrator) g_vibrator();
}

void Handheld::SetVibrator(std::function<void()> vibrator) { g_vibrator = std::move(vibrator); }

int Handheld::vibrationCount() { return g_vibrations; }

void Handheld::ResetForTests() {
  g_vibrations = 0;
  g_vibrator = nullptr;
}

}  // namespace engine
