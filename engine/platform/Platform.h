#pragma once

namespace engine {

// Where the program runs, set once by the app at start-up. Device services that reach outside
// the process (opening an address, the share sheet) only do so on the desktop; headless runs
// and unit tests keep to log lines and records that scripts can read.
enum class PlatformMode { Headless, Desktop };

struct Platform {
  static void SetMode(PlatformMode mode);
  static PlatformMode mode();  // Headless until the app says otherwise
  static bool desktop() { return mode() == PlatformMode::Desktop; }
};

}  // namespace engine
