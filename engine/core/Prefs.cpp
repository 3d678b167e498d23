#include "engine/core/Prefs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FlatJson.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/SafeFile.h"
#include "engine/core/Translations.h"
#include "engine/core/Utf8.h"

namespace engine {

namespace {
constexpr double kNever = -1e300;

struct Store {
  std::map<std::string, Preferences::Value> values;
  // What the file held when this store last read, wrote or took it up: a key counts as
  // changed here only when its value differs from this.
  std::map<std::string, Preferences::Value> base;
  std::string path;    // as given; empty: in memory only
  std::string target;  // the file written: `path` with symlinks resolved
  std::vector<Preferences::Rule> rules;
  bool readOnly = false;
  bool dirty = false;
  double due = kNever;  // when a pending write may happen
  double lastWrite = kNever;
  bool failing = false;  // the last write failed; said once, retried at `due`
  int writes = 0;
  Preferences::FailureListener onFailure;
  std::function<void()> onTakeUp;
  std::function<double()> clock;
};
Store& store() {
  static Store s;
  return s;
}

double Now() {
  Store& s = store();
  if (s.clock) return s.clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MarkDirty() {
  Store& s = store();
  if (s.path.empty() || s.readOnly) return;
  if (!s.dirty) s.due = std::max(Now(), s.lastWrite + Preferences::kMinSecondsBetweenWrites);
  s.dirty = true;
}

std::string Errno() { return std::strerror(errno); }

// A rule refuses what is out of its range or of the wrong kind; true when the value may stay.
bool Allowed(const Preferences::Rule& rule, const Preferences::Value& v, std::string& why) {
  double n = 0;
  if (auto* i = std::get_if<int>(&v)) {
    n = *i;
  } else if (auto* f = std::get_if<float>(&v)) {
    if (rule.type == Preferences::Rule::Type::Int) {
      why = "must be a whole number";
      return false;
    }
    n = *f;
  } else {
    why = rule.type == Preferences::Rule::Type::Int ? "must be a whole number" : "must be a number";
    return false;
  }
  if (!(n >= rule.min && n <= rule.max)) {
    why = "is out of range (" + ToText(rule.min) + " to " + ToText(rule.max) + ")";
    return false;
  }
  return true;
}

void ApplyRules(const std::vector<Preferences::Rule>& rules, std::map<std::string, Preferences::Value>& values,
                std::vector<std::string>& problems) {
  for (const auto& rule : rules) {
    auto it = values.find(rule.key);
    if (it == values.end()) continue;
    std::string why;
    if (Allowed(rule, it->second, why)) continue;
    problems.push_back("\"" + rule.key + "\" " + why + "; using the default");
    values.erase(it);
  }
}

// Reads at most limit + 1 bytes; false (errno set) on a read error.
bool ReadUpTo(int fd, size_t limit, std::string& out) {
  char buf[65536];
  while (out.size() <= limit) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// One line per refused value, up to a point: a file of a million bad keys is one problem.
void WarnAbout(const std::string& path, const std::vector<std::string>& problems) {
  constexpr size_t kMaxLines = 10;
  for (size_t i = 0; i < problems.size() && i < kMaxLines; ++i)
    LogWarning("Preferences file '" + path + "': " + problems[i]);
  if (problems.size() > kMaxLines)
    LogWarning("Preferences file '" + path + "': " + std::to_string(problems.size() - kMaxLines) +
               " more values left out like these");
}

// Puts a bad file out of the way so that saving cannot destroy it; says what happened. The
// name itself is moved: a symlink there goes aside as the link, never its target.
void SetAside(Store& s, const std::string& reason) {
  std::string error;
  const std::string aside = SafeFile::MoveAside(s.path, error);
  if (!aside.empty()) {
    LogWarning("Preferences file '" + s.path + "' " + reason + "; using defaults (moved aside as '" + aside + "')");
    s.target = s.path;
    return;
  }
  LogWarning("Preferences file '" + s.path + "' " + reason + "; using defaults. It could not be moved aside (" +
             error + "), so it is left untouched and not written this session");
  s.readOnly = true;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD, so text the game stored that is not
// UTF-8 does not stop the save.
void AppendJsonText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    const uint32_t cp = NextCodepoint(text, i);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20) {
      const char* named = cp == '\n' ? "\\n" : cp == '\t' ? "\\t" : cp == '\r' ? "\\r" : cp == '\b' ? "\\b" : cp == '\f' ? "\\f" : nullptr;
      if (named) {
        out += named;
      } else {
        out += "\\u00";
        out += kHex[cp >> 4];
        out += kHex[cp & 15];
      }
    } else if (cp == 0xFFFD) {
      out += "\xEF\xBF\xBD";  // the sign itself, or what stood for it
    } else {
      out.append(text.substr(at, i - at));
    }
  }
  out += '"';
}

bool WriteFile(Store& s, std::string& error) {
  // Compact, so that what is written always reads back under the reader's size limit. Keys in
  // order; a float in its shortest form, with a point so that it reads back as one.
  std::string text = "{";
  for (auto& [key, v] : s.values) {
    if (text.size() > 1) text += ',';
    AppendJsonText(text, key);
    text += ':';
    if (auto* i = std::get_if<int>(&v)) {
      text += ToText(*i);
    } else if (auto* f = std::get_if<float>(&v)) {
      const std::string number = std::isfinite(*f) ? ToText(*f) : "0";
      text += number;
      if (number.find_first_of(".eE") == std::string::npos) text += ".0";
    } else {
      AppendJsonText(text, std::get<std::string>(v));
    }
  }
  text += "}\n";
  if (text.size() > static_cast<size_t>(Preferences::kMaxFileBytes)) {
    error = "the settings would be larger than " + ToText(static_cast<int>(Preferences::kMaxFileBytes)) + " bytes";
    return false;
  }
  const std::string folder = ParentPath(s.target);
  std::string ignored;  // the write itself says what went wrong
  if (!folder.empty()) MakeFolders(folder, ignored);
  return SafeFile::WriteWhole(s.path, text, SafeFile::Mode::ThroughLink, error);
}

// What the file holds now, read quietly: false when it is missing or not a store's file.
bool ReadStored(const Store& s, std::map<std::string, Preferences::Value>& out) {
  if (s.target.empty()) return false;
  int fd = ::open(s.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  std::string text;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= Preferences::kMaxFileBytes &&
                  ReadUpTo(fd, Preferences::kMaxFileBytes, text) &&
                  text.size() <= static_cast<size_t>(Preferences::kMaxFileBytes);
  ::close(fd);
  std::vector<std::string> problems;
  return ok && Preferences::Parse(text, s.rules, out, problems);
}

// A number is the same whether it was read as an integer or set as a float ("1" in a file
// and SetFloat(1)): only a real change of value counts as one.
bool SameValue(const Preferences::Value& a, const Preferences::Value& b) {
  auto number = [](const Preferences::Value& v, double& out) {
    if (const int* i = std::get_if<int>(&v)) return out = *i, true;
    if (const float* f = std::get_if<float>(&v)) return out = *f, true;
    return false;
  };
  double x = 0, y = 0;
  if (number(a, x) && number(b, y)) return x == y;
  return a == b;
}

bool SameValues(const std::map<std::string, Preferences::Value>& a, const std::map<std::string, Preferences::Value>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && SameValue(x.second, y.second);
         });
}

// Another copy of the game (a second window or tab) may have stored keys since this store
// last read: those this store has not changed take the stored values; those it changed (or
// deleted) keep its own. True when a value here changed.
bool TakeUp(Store& s, const std::map<std::string, Preferences::Value>& stored) {
  std::map<std::string, Preferences::Value> merged = stored;
  for (auto& [key, value] : s.values) {
    auto was = s.base.find(key);
    if (was == s.base.end() || !SameValue(was->second, value)) merged[key] = value;
  }
  for (auto& [key, value] : s.base)
    if (!s.values.count(key)) merged.erase(key);
  const bool changed = !SameValues(merged, s.values);
  s.values = std::move(merged);
  s.base = stored;
  return changed;
}

bool WriteNow(Store& s) {
  std::string error;
  const double now = Now();
  s.lastWrite = now;
  std::map<std::string, Preferences::Value> stored;
  const bool tookUp = ReadStored(s, stored) && TakeUp(s, stored);
  const bool written = WriteFile(s, error);
  if (written) s.base = s.values;
  if (tookUp && s.onTakeUp) s.onTakeUp();
  if (written) {
    ++s.writes;
    s.dirty = false;
    s.due = kNever;
    if (s.failing) Log("Preferences saved to '" + s.path + "' again");
    s.failing = false;
    return true;
  }
  s.due = now + Preferences::kRetrySeconds;
  if (!s.failing) {
    s.failing = true;
    LogError("Preferences could not be written to '" + s.path + "' (" + error + "); retrying every " +
             ToText(Preferences::kRetrySeconds) + " s");
    // The store stands apart from any world and its language: the listener translates.
    if (s.onFailure) s.onFailure(Msg("Settings could not be saved ({0})"), error);
  }
  return false;
}
}  // namespace

std::string Preferences::DefaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/glimbo/prefs.json";
}

void Preferences::OpenInMemory() {
  Store& s = store();
  s.values.clear();
  s.base.clear();
  s.path.clear();
  s.target.clear();
  s.readOnly = false;
  s.dirty = false;
  s.failing = false;
  s.due = s.lastWrite = kNever;
  s.writes = 0;
}

bool Preferences::Parse(std::string_view text, const std::vector<Rule>& rules, std::map<std::string, Value>& out,
                        std::vector<std::string>& problems) {
  out.clear();
  std::vector<FlatJson::Entry> entries;
  std::string error;
  if (!FlatJson::Parse(text, entries, error)) return false;
  using K = FlatJson::Value::Kind;
  for (auto& [key, v] : entries) {
    const std::string named = "\"" + key + "\" = " + v.shown;
    // A repeated key: the last one counts, also when it is the bad one.
    out.erase(key);
    switch (v.kind) {
      case K::Integer:
        if (v.integer >= INT_MIN && v.integer <= INT_MAX)
          out[key] = static_cast<int>(v.integer);
        else
          problems.push_back(named + " is too large for a whole number; left out");
        break;
      case K::BigInteger: problems.push_back(named + " is too large for a whole number; left out"); break;
      case K::Number:
        if (std::fabs(v.number) <= std::numeric_limits<float>::max())
          out[key] = static_cast<float>(v.number);
        else
          problems.push_back(named + " is not a finite number; left out");
        break;
      case K::Text: out[key] = std::move(v.text); break;
      case K::Bad: problems.push_back(named + " " + v.why + "; left out"); break;
      default: problems.push_back(named + " is not a number or a text; left out"); break;
    }
  }
  ApplyRules(rules, out, problems);
  return true;
}

void Preferences::Open(const std::string& path) {
  OpenInMemory();
  Store& s = store();
  s.path = path;
  s.target = SafeFile::ResolveLinks(path);
  SafeFile::RemoveStaleTemporaries(s.target);
  // Non-blocking, so a FIFO in the file's place cannot hold up start-up.
  int fd = ::open(s.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;  // a first run
    LogWarning("Preferences file '" + path + "' cannot be opened (" + Errno() +
               "); using defaults and leaving it untouched");
    s.readOnly = true;
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetAside(s, "is not a regular file");
    return;
  }
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    SetAside(s, "is larger than " + ToText(static_cast<int>(kMaxFileBytes)) + " bytes");
    return;
  }
  std::string text;
  bool read = ReadUpTo(fd, kMaxFileBytes, text);
  std::string readError = read ? "" : Errno();
  ::close(fd);
  if (!read) {
    LogWarning("Preferences file '" + path + "' could not be read (" + readError +
               "); using defaults and leaving it untouched");
    s.readOnly = true;
    return;
  }
  if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
    SetAside(s, "is larger than " + ToText(static_cast<int>(kMaxFileBytes)) + " bytes");
    return;
  }
  std::vector<std::string> problems;
  if (!Parse(text, s.rules, s.values, problems)) {
    s.values.clear();
    SetAside(s, "is malformed");
    return;
  }
  s.base = s.values;
  WarnAbout(path, problems);
  // A file made read-only is kept as it is: read, never replaced.
  if ((st.st_mode & 0222) == 0 || ::access(s.target.c_str(), W_OK) != 0) {
    LogWarning("Preferences file '" + path + "' is read-only; its settings are used and it is not written");
    s.readOnly = true;
  }
}

void Preferences::Reload() {
  Store& s = store();
  std::map<std::string, Value> stored;
  if (s.readOnly || !ReadStored(s, stored)) return;
  const bool changed = TakeUp(s, stored);
  if (!SameValues(s.values, s.base)) MarkDirty();
  if (changed && s.onTakeUp) s.onTakeUp();
}

void Preferences::SetTakeUpListener(std::function<void()> listener) { store().onTakeUp = std::move(listener); }

void Preferences::SetRules(std::vector<Rule> rules) {
  Store& s = store();
  s.rules = std::move(rules);
  std::vector<std::string> problems;
  ApplyRules(s.rules, s.values, problems);
  WarnAbout(s.path, problems);
}

void Preferences::SetFailureListener(FailureListener listener) {
  store().onFailure = std::move(listener);
}
void Preferences::SetClockForTests(std::function<double()> clock) { store().clock = std::move(clock); }

const std::string& Preferences::path() { return store().path; }
const std::map<std::string, Preferences::Value>& Preferences::values() { return store().values; }
bool Preferences::readOnly() { return store().readOnly; }
int Preferences::writeCount() { return store().writes; }

int Preferences::GetInt(const std::string& key, int defaultValue) {
  auto it = store().values.find(key);
  if (it == store().values.end()) return defaultValue;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return defaultValue;
}
float Preferences::GetFloat(const std::string& key, float defaultValue) {
  auto it = store().values.find(key);
  if (it == store().values.end()) return defaultValue;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  // A hand-written file may hold "MasterVolume": 0; a whole number is still a number.
  if (auto* v = std::get_if<int>(&it->second)) return static_cast<float>(*v);
  return defaultValue;
}
std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  auto it = store().values.find(key);
  if (it == store().values.end()) return defaultValue;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return defaultValue;
}

namespace {
void Put(const std::string& key, Preferences::Value value) {
  auto& values = store().values;
  auto it = values.find(key);
  if (it != values.end() && it->second == value) return;  // nothing to write
  values[key] = std::move(value);
  MarkDirty();
}
}  // namespace

void Preferences::SetInt(const std::string& key, int value) { Put(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, value); }
bool Preferences::HasKey(const std::string& key) { return store().values.count(key) > 0; }
void Preferences::DeleteKey(const std::string& key) {
  if (store().values.erase(key) > 0) MarkDirty();
}
void Preferences::DeleteAll() {
  if (store().values.empty()) return;
  store().values.clear();
  MarkDirty();
}

bool Preferences::Save() {
  Store& s = store();
  if (s.path.empty()) return true;
  if (s.readOnly) return false;
  if (!s.dirty) return !s.failing;
  if (s.failing || Now() < s.due) return !s.failing;  // Pump() writes it soon
  return WriteNow(s);
}

bool Preferences::Flush() {
  Store& s = store();
  if (s.path.empty()) return true;
  if (s.readOnly) return false;
  if (!s.dirty) return !s.failing;
  return WriteNow(s);
}

void Preferences::Pump() {
  Store& s = store();
  if (!s.dirty || s.path.empty() || s.readOnly) return;
  if (Now() >= s.due) WriteNow(s);
}

}  // namespace engine
