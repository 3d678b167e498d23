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
  std::string screenshotDir;
  double screenshotEvery = 0;  // seconds of game time; 0: only on script request
  int width = 1280, height = 720;
  bool sizeGiven = false;  // --size: over the size the window had last time
  bool help = false;
  bool version = false;
};

// Parses the command line; on failure returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
const char* UsageText();

}  // namespace glimbo
