#pragma once
#include <functional>

namespace engine {

// The handheld's vibration motor. This machine has none: a vibration is logged and counted,
// so scripts and tests can see it and a device binding can replace the body later.
class Handheld {
 public:
  static void Vibrate();  // one short vibration
  // A platform's own motor (the browser's vibration call); nullptr: log and count only.
  static void SetVibrator(std::function<void()> vibrator);
  static int vibrationCount();
  // Whether the device has a motor to offer (a platform's own vibrator is set).
  static bool canVibrate();
  static void ResetForTests();
};

}  // namespace engine
