#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The persistent preferences store: integers, floats and strings under string keys.
// A change reaches the file within a second: the frame step calls Pump(), which writes what
// changed, at most once per kMinSecondsBetweenWrites, so a slider drag is a handful of writes.
// Flush() writes at once (quit, pause, signals). Every write replaces the file whole.
class Preferences {
 public:
  using Value = std::variant<int, float, std::string>;

  // What a known key may hold; a stored value outside it is refused on reading, with a warning.
  struct Rule {
    enum class Type { Int, Float };
    std::string key;
    Type type = Type::Int;
    double min = 0, max = 0;
  };

  static constexpr double kMinSecondsBetweenWrites = 0.5;
  static constexpr double kRetrySeconds = 5;
  static constexpr long kMaxFileBytes = 1 << 20;

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Asks for the store to reach its file: written now when the last write is old enough,
  // otherwise by Pump() soon after. False when the write failed (said once; retried later).
  static bool Save();
  // Writes now if anything changed since the last write; false when it could not.
  static bool Flush();
  // Called once per frame: writes pending changes and retries a failed write when due.
  static void Pump();

  // Another copy of the game (a second tab or window) shares the file. A key counts as
  // changed here only when its value differs from what this store last read, wrote or took
  // up, and a write stores only the changed keys over what the file holds then. Reload takes
  // up the file as it is now (a tab told that another one saved): keys not changed here take
  // its values. The listener hears of every value taken up, on a write or a reload.
  static void Reload();
  static void SetTakeUpListener(std::function<void()> listener);

  // Where the store lives: $XDG_DATA_HOME/glimbo/prefs.json or ~/.local/share/glimbo/.
  static std::string DefaultPath();
  // Points the store at a file and loads it. Only a regular file of at most kMaxFileBytes is
  // read (a symlink is followed; saves write through to its target). A bad file gives
  // defaults and a warning, and is moved aside (FILE.bad); if that fails, or the file cannot
  // be read at all, it is left untouched and the store does not write this session.
  static void Open(const std::string& path);
  // An in-memory store with no file (unit tests).
  static void OpenInMemory();
  static const std::string& path();
  static const std::map<std::string, Value>& values();
  // True when the file is kept untouched this session (unreadable, or bad and not moved aside).
  static bool readOnly();
  // Writes done since Open (each one a whole file).
  static int writeCount();

  // The ranges of known keys; checked against the loaded values now and on every Open.
  static void SetRules(std::vector<Rule> rules);
  // Told once when saving starts failing: a line for the player (an English message id with
  // {0} for the reason, to be shown in the player's language) and the reason.
  using FailureListener = std::function<void(const std::string& message, const std::string& reason)>;
  static void SetFailureListener(FailureListener listener);
  // Seconds of real time; tests drive it by hand. Empty: the steady clock.
  static void SetClockForTests(std::function<double()> clock);

  // Reads the text of a preferences file: false when it is not a JSON object. Values of a
  // type the store cannot hold, or numbers an int or a float cannot hold, are left out with
  // a line in `problems` naming the key; so are values outside a rule.
  static bool Parse(std::string_view text, const std::vector<Rule>& rules, std::map<std::string, Value>& out,
                    std::vector<std::string>& problems);
};

}  // namespace engine
