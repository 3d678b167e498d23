#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Device services of the running application.
class Application {
 public:
  // Hands a web or store address to the device. Only http, https and market addresses with
  // a host part are taken; anything else (other schemes, blanks or control characters, a
  // leading "-") is refused with a warning. On the desktop a taken address is given to the
  // opener program as its one argument, started directly (never through a shell); headless
  // it is only logged. Taken addresses are recorded either way.
  static void OpenURL(const std::string& url);
  static bool IsOpenableURL(const std::string& url);
  // A page shipped with the game (an absolute path): its "file://" address, exactly as
  // LocalPageURL gives it, is taken as well. No other local address ever is.
  static void AllowLocalPage(const std::string& absolutePath);
  static std::string LocalPageURL(const std::string& absolutePath);

  // The desktop opener, looked up on PATH; "xdg-open" by default.
  static void SetOpenerProgram(std::string program);
  static const std::string& openerProgram();

  // Starts a program from an argument vector; false when it could not be started. The
  // default spawns it with posix_spawnp and reaps it later without waiting. Tests and other
  // platforms replace it (nullptr restores the default).
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
  static void SetLauncher(Launcher launcher);
  // A platform's own way to open a taken address (the browser's new tab); when set it
  // replaces the opener program, in any mode. nullptr restores the default.
  using Opener = std::function<void(const std::string& url)>;
  static void SetOpener(Opener opener);

  // Every address OpenURL took, in order (scripts and tests read it).
  static const std::vector<std::string>& openedURLs();

  // Collects started openers that have exited, without blocking; OpenURL also calls it.
  // Returns how many are still running.
  static int ReapOpeners();
  // Blocks until every started opener has exited (tests only).
  static void WaitForOpeners();

  // The player asked to quit (the menu's Quit, Ctrl+Q): the program ends the run as it does
  // when the window is closed, saving first and telling every component the application quits.
  static void Quit();
  static bool quitRequested();

  // Forgets recorded addresses and restores the default opener and launcher.
  static void ResetForTests();
};

}  // namespace engine
