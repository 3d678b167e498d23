// glimbo: the game in a window, or headless for scripted sessions, screenshots and recordings.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/glimbo/App.h"
#include "apps/glimbo/Options.h"
#include "apps/glimbo/Signals.h"

int main(int argc, char** argv) {
  // First of all: a quit signal from here on is a normal quit, up to the last line of teardown.
  glimbo::QuitSignals signals;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = glimbo::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "glimbo: %s\n%s", error.c_str(), glimbo::UsageText());
    return 2;
  }
  if (options->help) {
    std::fputs(glimbo::UsageText(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("glimbo %s\n", GLIMBO_VERSION);
    return 0;
  }
  if (!glimbo::CheckInputFiles(*options, error)) {
    std::fprintf(stderr, "glimbo: %s\n", error.c_str());
    return 2;
  }
  return glimbo::RunGame(*options);
}
