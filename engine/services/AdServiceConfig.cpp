/*
 * Turns the text of a JSON settings file into an AdServiceConfig, reads that text from disk under
 * a size limit, and works out retry waits. Parsing starts from the defaults, indexes one JSON
 * level at a time by key, and lets type-checked readers overwrite single fields, so a bad setting
 * normally costs only itself and adds a line to the problem list. Nested sections are parsed again
 * from their written text. An index points into the entry list it was built from, which must
 * therefore outlive it.
 */
#include "engine/services/AdServiceConfig.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "engine/core/FlatJson.h"

namespace engine {

namespace {
using Value = FlatJson::Value;
using Kind = Value::Kind;
// An object's members: each key with its place among the entries, sorted, so keys come in key
// order and of a repeated key the last one counts (no map: the download already has this sort).
struct Members {
  const std::vector<FlatJson::Entry>* entries = nullptr;
  std::vector<std::pair<std::string, long>> keys;
};

// Pairs sort by key and then by place, so equal keys stand side by side with the latest entry
// last: entries b, a, b become (a,1), (b,0), (b,2). The result keeps the address of the entries,
// not a copy.
Members ByKey(const std::vector<FlatJson::Entry>& entries) {
  Members m;
  m.entries = &entries;
  m.keys.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) m.keys.emplace_back(std::string(entries[i].key), static_cast<long>(i));
  std::sort(m.keys.begin(), m.keys.end());
  return m;
}

// Only type-checked reads: a wrong type keeps the default and is reported.
struct Reader {
  std::vector<std::string>& problems;

  // The scan goes on after a match, so the last of several equal keys wins. Null means the key is
  // absent, and the readers then keep the default without a report.
  static const Value* Find(const Members& obj, const char* key) {
    const Value* found = nullptr;
    for (const auto& [name, at] : obj.keys)
      if (name == key) found = &(*obj.entries)[static_cast<size_t>(at)].value;
    return found;
  }
  void Bool(const Members& obj, const std::string& where, const char* key, bool& out) {
    const Value* v = Find(obj, key);
    if (!v) return;
    if (v->kind == Kind::Bool) out = v->boolean;
    else problems.push_back(where + "." + key + " must be true or false");
  }
  void Delay(const Members& obj, const std::string& where, const char* key, double& out, bool negativeAllowed) {
    const Value* v = Find(obj, key);
    if (!v) return;
    if (v->kind != Kind::Integer && v->kind != Kind::BigInteger && v->kind != Kind::Number) {
      problems.push_back(where + "." + key + " must be a number");
      return;
    }
    const double d = v->kind == Kind::Integer ? static_cast<double>(v->integer) : v->number;
    // Tested before the sign, so -2e9 is reported as out of range even where negatives are
    // allowed. NaN needs the finite test, because it compares false with everything and would pass
    // the other checks.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) {
      problems.push_back(where + "." + key + " must be a number of seconds up to 1e9");
      return;
    }
    if (d < 0 && !negativeAllowed) {
      problems.push_back(where + "." + key + " must not be negative");
      return;
    }
    out = d;
  }
  void Int(const Members& obj, const std::string& where, const char* key, int& out) {
    const Value* v = Find(obj, key);
    if (!v) return;
    // The range fits a 32-bit int, so the cast keeps the value. A whole number outside it gets the
    // same message as a wrong type.
    if (v->kind == Kind::Integer && v->integer >= -1000000 && v->integer <= 1000000)
      out = static_cast<int>(v->integer);
    else
      problems.push_back(where + "." + key + " must be a whole number");
  }
  void String(const Members& obj, const std::string& where, const char* key, std::string& out) {
    const Value* v = Find(obj, key);
    if (!v) return;
    if (v->kind != Kind::Text) {
      problems.push_back(where + "." + key + " must be a text");
      return;
    }
    out = v->text;
    if (out.size() > kMaxConfigTextBytes) {
      // If a three-byte character starts at byte 199, byte 200 is a continuation byte, so the cut
      // moves back to 199 and the whole character is dropped.
      size_t cut = kMaxConfigTextBytes;
      while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
      out.resize(cut);
      problems.push_back(where + "." + key + " is cut to " + std::to_string(cut) + " bytes");
    }
  }
  void Unknown(const Members& obj, const std::string& where, std::initializer_list<const char*> known) {
    for (size_t i = 0; i < obj.keys.size(); ++i) {
      const std::string& name = obj.keys[i].first;
      // Equal keys are neighbours after sorting, so only the last of a run gets past this line.
      if (i + 1 < obj.keys.size() && obj.keys[i + 1].first == name) continue;  // one line a key
      bool ok = false;
      for (const char* k : known) ok = ok || name == k;
      if (!ok) problems.push_back(where + "." + name + " is not a known setting");
    }
  }
  // The members of the object under `key`; false when there is none or it is no object.
  bool Object(const Members& root, const char* key, std::vector<FlatJson::Entry>& entries, Members& out) {
    const Value* v = Find(root, key);
    if (!v) return false;
    std::string error;
    // An array is no object either, so the first character must be a brace before the section's
    // text is parsed into its own entries.
    if (v->kind != Kind::Nested || v->written.empty() || v->written.front() != '{' ||
        !FlatJson::Parse(v->written, entries, error)) {
      problems.push_back(std::string(key) + " must be an object");
      return false;
    }
    // From here on the index refers to the caller's entries, so the caller declares both and keeps
    // them together while reading.
    out = ByKey(entries);
    return true;
  }

  // Reads one format's section over the defaults already in f; a missing section changes nothing.
  // The two flags choose both the keys that are read and the keys that count as known, so
  // rewardAfterSeconds under interstitial is reported as unknown and not applied.
  void Format(const Members& root, const char* key, AdFormatBehaviour& f, bool fullScreen, bool rewarded) {
    std::vector<FlatJson::Entry> entries;
    Members obj;
    if (!Object(root, key, entries, obj)) return;
    Bool(obj, key, "fills", f.fills);
    Delay(obj, key, "loadDelaySeconds", f.loadDelaySeconds, false);
    if (fullScreen) {
      Bool(obj, key, "opens", f.opens);
      Delay(obj, key, "closeAfterSeconds", f.closeAfterSeconds, true);
      Delay(obj, key, "retryDelaySeconds", f.retryDelaySeconds, false);
      // Checks the field as Delay left it: a setting of 0.2 was accepted and is raised to 1 here,
      // while -5 was refused earlier and leaves the default of 10.
      if (f.retryDelaySeconds < kMinRetryDelaySeconds) {
        f.retryDelaySeconds = kMinRetryDelaySeconds;
        problems.push_back(std::string(key) + ".retryDelaySeconds is raised to " +
                           std::to_string(static_cast<int>(kMinRetryDelaySeconds)) + " s");
      }
      if (rewarded) Delay(obj, key, "rewardAfterSeconds", f.rewardAfterSeconds, false);
    }
    if (!fullScreen)
      Unknown(obj, key, {"fills", "loadDelaySeconds"});
    else if (!rewarded)
      Unknown(obj, key, {"fills", "loadDelaySeconds", "opens", "closeAfterSeconds", "retryDelaySeconds"});
    else
      Unknown(obj, key,
              {"fills", "loadDelaySeconds", "opens", "closeAfterSeconds", "retryDelaySeconds", "rewardAfterSeconds"});
  }
};
}  // namespace

bool ParseAdServiceConfig(std::string_view text, AdServiceConfig& out, std::vector<std::string>& problems) {
  // Reset first, so a failed parse hands back plain defaults and nothing from an earlier config
  // survives.
  out = AdServiceConfig{};
  // Editors may begin the file with a byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<FlatJson::Entry> entries;
  std::string error;
  // The whole text must be valid JSON, however deep, before any of it is taken.
  const bool valid = FlatJson::IsValid(text);
  // Which of the two checks failed picks the message: valid JSON that Parse refuses is reported as
  // a wrong top level.
  if (!valid || !FlatJson::Parse(text, entries, error)) {
    problems.push_back(valid ? "the top level must be an object" : "not valid JSON");
    return false;
  }
  const Members root = ByKey(entries);
  Reader r{problems};
  r.Bool(root, "config", "testAds", out.testAds);
  std::vector<FlatJson::Entry> initEntries;
  if (Members init; r.Object(root, "initialization", initEntries, init)) {
    r.Bool(init, "initialization", "succeeds", out.initSucceeds);
    r.Delay(init, "initialization", "delaySeconds", out.initDelaySeconds, false);
    r.String(init, "initialization", "errorMessage", out.initErrorMessage);
    r.Int(init, "initialization", "userAge", out.userAge);
    r.Unknown(init, "initialization", {"succeeds", "delaySeconds", "errorMessage", "userAge"});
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

// Doubles once for each failure after the first and stops at the cap, so a large count neither
// loops long nor overflows. From 10 seconds, three failures give 40, six give 320, and seven reach
// 640, returned as 600. A count of zero gives the first wait.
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
  // Asked of the open descriptor, so the answer is about the very file being read, even if the
  // path is replaced meanwhile.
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
    // A signal interrupted the read before any data arrived, so it is tried again.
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
  // A failure midway can leave part of the text behind; clearing it means the caller gets the
  // complete text or none.
  if (!ok) text.clear();
  return ok;
}

}  // namespace engine
