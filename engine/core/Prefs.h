#pragma once
#include <map>
#include <string>
#include <variant>

namespace engine {

// The persistent preferences store: integers, floats and strings under string keys.
// Writes stay in memory until Save(); Save() replaces the file atomically.
class Preferences {
 public:
  using Value = std::variant<int, float, std::string>;

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the store to its file; false (and an error line) when it cannot.
  static bool Save();

  // Where the store lives: $XDG_DATA_HOME/glimbo/prefs.json or ~/.local/share/glimbo/.
  static std::string DefaultPath();
  // Points the store at a file and loads it. A bad file gives defaults, a warning naming
  // it, and a copy of it kept beside it (FILE.bad).
  static void Open(const std::string& path);
  // An in-memory store with no file (unit tests).
  static void OpenInMemory();
  static const std::string& path();
  static const std::map<std::string, Value>& values();
};

}  // namespace engine
