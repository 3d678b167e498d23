#pragma once
#include <string>
#include <vector>

namespace glimbo {

// Breaks a crash loop: each start is counted in a small file beside the preferences file
// ("prefs.json.starts"), and the count goes back to 0 once a frame is shown or the run ends
// normally (a quit by signal, a closed window, a script's end). So only starts that died
// before their first frame (a crash, SIGKILL) add up; after kFailedStarts in a row the game
// starts on defaults, with the files it reads moved aside.
class StartGuard {
 public:
  static constexpr int kFailedStarts = 3;

  // Counts this start.
  explicit StartGuard(const std::string& prefsFile);
  // The starts before this one that died before their first frame.
  int failedBefore() const { return failedBefore_; }
  bool tooManyFailed() const { return failedBefore_ >= kFailedStarts; }
  // Moves the files aside (those that exist) and returns their new names.
  std::vector<std::string> MoveAside(const std::vector<std::string>& files) const;
  // This start got through: the count goes back to 0 (once; later calls do nothing).
  void Started();

  static std::string PathBeside(const std::string& prefsFile) { return prefsFile + ".starts"; }

 private:
  bool Write(int count) const;

  std::string path_;
  int failedBefore_ = 0;
  bool started_ = false;
};

}  // namespace glimbo
