#include "engine/core/Prefs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct Store {
  std::map<std::string, Preferences::Value> values;
  std::string path;  // empty: in memory only
};
Store& store() {
  static Store s;
  return s;
}

void KeepBadCopy(const std::string& path) {
  std::error_code ec;
  fs::copy_file(path, path + ".bad", fs::copy_options::overwrite_existing, ec);
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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
  store().values.clear();
  store().path.clear();
}

void Preferences::Open(const std::string& path) {
  Store& s = store();
  s.values.clear();
  s.path = path;
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  if (!in.good() && !in.eof()) {
    LogWarning("Preferences file '" + path + "' could not be read; using defaults");
    KeepBadCopy(path);
    return;
  }
  nlohmann::json j = nlohmann::json::parse(buf.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    LogWarning("Preferences file '" + path + "' is malformed; using defaults (copy kept as '" +
               path + ".bad')");
    KeepBadCopy(path);
    return;
  }
  for (auto& [key, v] : j.items()) {
    if (v.is_number_integer())
      s.values[key] = v.get<int>();
    else if (v.is_number_float())
      s.values[key] = v.get<float>();
    else if (v.is_string())
      s.values[key] = v.get<std::string>();
  }
}

const std::string& Preferences::path() { return store().path; }
const std::map<std::string, Preferences::Value>& Preferences::values() { return store().values; }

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
void Preferences::SetInt(const std::string& key, int value) { store().values[key] = value; }
void Preferences::SetFloat(const std::string& key, float value) { store().values[key] = value; }
void Preferences::SetString(const std::string& key, const std::string& value) { store().values[key] = value; }
bool Preferences::HasKey(const std::string& key) { return store().values.count(key) > 0; }
void Preferences::DeleteKey(const std::string& key) { store().values.erase(key); }
void Preferences::DeleteAll() { store().values.clear(); }

bool Preferences::Save() {
  Store& s = store();
  if (s.path.empty()) return true;
  nlohmann::json j = nlohmann::json::object();
  for (auto& [key, v] : s.values) {
    if (auto* i = std::get_if<int>(&v))
      j[key] = *i;
    else if (auto* f = std::get_if<float>(&v))
      j[key] = std::stod(ToText(*f));  // shortest float form; JSON keeps the decimal point
    else
      j[key] = std::get<std::string>(v);
  }
  std::string text = j.dump(2) + "\n";
  std::error_code ec;
  fs::path target(s.path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmp = s.path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    LogError("Preferences could not be written to '" + s.path + "'");
    return false;
  }
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), s.path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    LogError("Preferences could not be written to '" + s.path + "'");
    return false;
  }
  return true;
}

}  // namespace engine
