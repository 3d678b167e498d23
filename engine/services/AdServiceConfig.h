#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How the simulated service behaves for one format. Times are seconds of unscaled time.
struct AdFormatBehaviour {
  bool fills = true;               // a load fills; otherwise it fails with "No fill"
  double loadDelaySeconds = 1.0;   // from the load request to its result
  // Full-screen formats only:
  bool opens = true;               // a show of a loaded ad opens; otherwise it fails to open
  double rewardAfterSeconds = 5.0; // rewarded kinds: time on screen until the reward is granted
  double closeAfterSeconds = -1;   // closes by itself after this long; negative: only the close button
  double retryDelaySeconds = 10.0; // wait before the service retries a failed load (retry option on)
};

// The whole behaviour. The defaults are those of a build with no ad network: the service
// starts and every load fails with "No fill", so a player sees no ad. With `testAds` the
// simulated test ads appear: every format fills and opens (unless its behaviour says
// otherwise), and a full-screen ad waits for the player's close.
struct AdServiceConfig {
  bool testAds = false;
  bool initSucceeds = true;
  double initDelaySeconds = 0.5;
  std::string initErrorMessage = "Initialization failed (simulated)";
  int userAge = 0;  // the age the service reports; 0: not known
  // Canvas units a finger needs: a full-screen ad's Close is at least this in both directions
  // (0: the pointer's sizes).
  float touchTarget = 0;

  AdFormatBehaviour interstitial;
  AdFormatBehaviour rewarded;
  AdFormatBehaviour rewardedInterstitial;
  AdFormatBehaviour appOpen;
  AdFormatBehaviour banner;
  AdFormatBehaviour native;
};

// A retry sooner than this would fail again every frame of a format with no fill.
constexpr double kMinRetryDelaySeconds = 1.0;
// Each failed load in a row doubles the wait before the service's own retry, up to this.
constexpr double kMaxRetryDelaySeconds = 600.0;
// The wait before the retry after `failures` failed loads in a row (1 for the first).
double RetryDelayAfter(double firstDelaySeconds, int failures);
// Texts from the config end up on screen (the ad debugger, the on-screen log).
constexpr size_t kMaxConfigTextBytes = 200;
// The config file is read only when it is a regular file no larger than this.
constexpr long kMaxConfigFileBytes = 1 << 20;

// Reads a JSON config over the defaults. Returns false (and the defaults) when the text is not
// a JSON object. Keys with a wrong type, a delay that is negative or not finite keep their
// default and add a line to `problems`; unknown keys are reported too. A retry delay under
// kMinRetryDelaySeconds is raised to it, a text over kMaxConfigTextBytes is cut; both say so.
bool ParseAdServiceConfig(std::string_view json, AdServiceConfig& out, std::vector<std::string>& problems);

// Reads the text of a config file without blocking: false with `error` when it is not a
// regular file, is over kMaxConfigFileBytes, or cannot be read.
bool ReadAdServiceConfigFile(const std::string& path, std::string& text, std::string& error);

// At most this many problems are logged one by one; the rest are counted in one line.
constexpr size_t kMaxConfigProblemLines = 10;

}  // namespace engine
