#pragma once
#include <optional>
#include <string>
#include <vector>

namespace glimbo {

struct Options {
  bool headless = false;
  int fps = 60;
  std::string script;
  std::string logFile;
  std::string prefsFile;
  std::string adsConfig;
  std::optional<unsigned> seed;
  std::string recordWav;
  std::string mixCode;  // a band to rebuild once the menu is up
  std::string screenshotDir;
  double screenshotEvery = 0;  // seconds of game time; 0: only on script request
  int width = 1280, height = 720;
  bool sizeGiven = false;  // --size: over the size the window had last time
  bool timing = false;  // print where the start-up time went
  bool noCache = false;  // make every sound, keep none ($XDG_CACHE_HOME/glimbo)
  bool verbose = false;  // info lines on the console too
  bool quiet = false;    // nothing on the console
  bool debug = false;    // the on-screen debug log's button from the start
  bool help = false;
  bool version = false;
};

// Parses the command line; on failure returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
// The files the options name that must be there before the run starts (the script);
// false with `error` when one is not a readable regular file.
bool CheckInputFiles(const Options& options, std::string& error);
const char* UsageText();

}  // namespace glimbo
