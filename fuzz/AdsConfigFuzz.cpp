// The ads config reader on any text: no crash, and the behaviour it gives is a safe one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/services/AdServiceConfig.h"

using namespace engine;

namespace {
// Aborting is how a broken rule is reported to libFuzzer; the finite test comes first because NaN
// would pass both comparisons.
void CheckDelay(double d, bool negativeAllowed) {
  if (!std::isfinite(d) || std::fabs(d) > 1e9 || (!negativeAllowed && d < 0)) std::abort();
}
void Check(const AdFormatBehaviour& f, bool fullScreen) {
  CheckDelay(f.loadDelaySeconds, false);
  // Banner and native formats are held to the load delay alone.
  if (!fullScreen) return;
  CheckDelay(f.rewardAfterSeconds, false);
  // The one delay here that may be below zero.
  CheckDelay(f.closeAfterSeconds, true);
  CheckDelay(f.retryDelaySeconds, false);
  if (f.retryDelaySeconds < kMinRetryDelaySeconds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AdServiceConfig c;
  std::vector<std::string> problems;
  // The checks below run whether or not the text was well formed, so the config must be within its
  // ranges even after problems.
  ParseAdServiceConfig(std::string_view(reinterpret_cast<const char*>(data), size), c, problems);
  CheckDelay(c.initDelaySeconds, false);
  if (c.initErrorMessage.size() > kMaxConfigTextBytes) std::abort();
  if (c.userAge < -1000000 || c.userAge > 1000000) std::abort();
  for (auto* f : {&c.interstitial, &c.rewarded, &c.rewardedInterstitial, &c.appOpen}) Check(*f, true);
  for (auto* f : {&c.banner, &c.native}) Check(*f, false);
  return 0;
}
