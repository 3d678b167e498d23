#include "engine/services/AdServiceConfig.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
using json = nlohmann::json;

// Only type-checked reads: a wrong type must never throw.
struct Reader {
  std::vector<std::string>& problems;

  void Bool(const json& obj, const std::string& where, const char* key, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (it->is_boolean()) out = it->get<bool>();
    else problems.push_back(where + "." + key + " must be true or false");
  }
  void Delay(const json& obj, const std::string& where, const char* key, double& out, bool negativeAllowed) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number()) {
      problems.push_back(where + "." + key + " must be a number");
      return;
    }
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 1e9) {
      problems.push_back(where + "." + key + " must be a number of seconds up to 1e9");
      return;
    }
    if (v < 0 && !negativeAllowed) {
      problems.push_back(where + "." + key + " must not be negative");
      return;
    }
    out = v;
  }
  void Int(const json& obj, const std::string& where, const char* key, int& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    bool inRange = it->is_number_unsigned()  ? it->get<unsigned long long>() <= 1000000
                   : it->is_number_integer() ? it->get<long long>() >= -1000000 && it->get<long long>() <= 1000000
                                             : false;
    if (inRange)
      out = static_cast<int>(it->get<long long>());
    else
      problems.push_back(where + "." + key + " must be a whole number");
  }
  void String(const json& obj, const std::string& where, const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_string()) {
      problems.push_back(where + "." + key + " must be a text");
      return;
    }
    out = it->get<std::string>();
    if (out.size() > kMaxConfigTextBytes) {
      size_t cut = kMaxConfigTextBytes;
      while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
      out.resize(cut);
      problems.push_back(where + "." + key + " is cut to " + std::to_string(cut) + " bytes");
    }
  }
  void Unknown(const json& obj, const std::string& where, std::initializer_list<const char*> known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) problems.push_back(where + "." + it.key() + " is not a known setting");
    }
  }
  bool Object(const json& root, const char* key, const json*& out) {
    auto it = root.find(key);
    if (it == root.end()) return false;
    if (!it->is_object()) {
      problems.push_back(std::string(key) + " must be an object");
      return false;
    }
    out = &*it;
    return true;
  }

  void Format(const json& root, const char* key, AdFormatBehaviour& f, bool fullScreen, bool rewarded) {
    const json* obj = nullptr;
    if (!Object(root, key, obj)) return;
    Bool(*obj, key, "fills", f.fills);
    Delay(*obj, key, "loadDelaySeconds", f.loadDelaySeconds, false);
    if (fullScreen) {
      Bool(*obj, key, "opens", f.opens);
      Delay(*obj, key, "closeAfterSeconds", f.closeAfterSeconds, true);
      Delay(*obj, key, "retryDelaySeconds", f.retryDelaySeconds, false);
      if (f.retryDelaySeconds < kMinRetryDelaySeconds) {
        f.retryDelaySeconds = kMinRetryDelaySeconds;
        problems.push_back(std::string(key) + ".retryDelaySeconds is raised to " +
                           std::to_string(static_cast<int>(kMinRetryDelaySeconds)) + " s");
      }
      if (rewarded) Delay(*obj, key, "rewardAfterSeconds", f.rewardAfterSeconds, false);
    }
    if (!fullScreen)
      Unknown(*obj, key, {"fills", "loadDelaySeconds"});
    else if (!rewarded)
      Unknown(*obj, key, {"fills", "loadDelaySeconds", "opens", "closeAfterSeconds", "retryDelaySeconds"});
    else
      Unknown(*obj, key,
              {"fills", "loadDelaySeconds", "opens", "closeAfterSeconds", "retryDelaySeconds", "rewardAfterSeconds"});
  }
};
}  // namespace

bool ParseAdServiceConfig(std::string_view text, AdServiceConfig& out, std::vector<std::string>& problems) {
  out = AdServiceConfig{};
  json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) {
    problems.push_back(root.is_discarded() ? "not valid JSON" : "the top level must be an object");
    return false;
  }
  Reader r{problems};
  r.Bool(root, "config", "testAds", out.testAds);
  if (const json* init = nullptr; r.Object(root, "initialization", init)) {
    r.Bool(*init, "initialization", "succeeds", out.initSucceeds);
    r.Delay(*init, "initialization", "delaySeconds", out.initDelaySeconds, false);
    r.String(*init, "initialization", "errorMessage", out.initErrorMessage);
    r.Int(*init, "initialization", "userAge", out.userAge);
    r.Unknown(*init, "initialization", {"succeeds", "delaySeconds", "errorMessage", "userAge"});
  }
  r.Format(root, "interstitial", out.interstitial, true, false);
  r.Format(root, "rewarded", out.rewarded, true, true);
  r.Format(root, "rewardedInterstitial", out.rewardedInterstitial, true, true);
  r.Format(root, "appOpen", out.appOpen, true, false);
  r.Format(root, "banner", out.banner, false, false);
  r.Format(root, "native", out.native, false, false);
  r.Unknown(root, "config",
            {"testAds", "initialization", "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "banner", "native"});
  return true;
}

double RetryDelayAfter(double firstDelaySeconds, int failures) {
  double delay = firstDelaySeconds < kMinRetryDelaySeconds ? kMinRetryDelaySeconds : firstDelaySeconds;
  for (int i = 1; i < failures && delay < kMaxRetryDelaySeconds; ++i) delay *= 2;
  return delay < kMaxRetryDelaySeconds ? delay : kMaxRetryDelaySeconds;
}

bool ReadAdServiceConfigFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  // Non-blocking, so a FIFO named as the config cannot hold up start-up.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = true;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ok = false;
  } else if (st.st_size > kMaxConfigFileBytes) {
    error = "larger than " + std::to_string(kMaxConfigFileBytes) + " bytes";
    ok = false;
  }
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxConfigFileBytes)) {
      error = "larger than " + std::to_string(kMaxConfigFileBytes) + " bytes";  // it grew while read
      ok = false;
    } else {
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (!ok) text.clear();
  return ok;
}

}  // namespace engine
