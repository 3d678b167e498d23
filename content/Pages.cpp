/*
 * Finds the files shipped with the game and names its version. PrivacyPolicyPath tries its
 * candidate pages through ShippedFilePath, which looks beside the installed program before the
 * build's own directory.
 */
#include "content/Pages.h"

#ifndef __EMSCRIPTEN__
#include <filesystem>
#include <system_error>
#include <vector>
#endif

#ifndef GLIMBO_VERSION
#define GLIMBO_VERSION "dev"
#endif

namespace content {

const char* Version() { return GLIMBO_VERSION; }

std::string PrivacyPolicyFile(const std::string& language) {
  return language.empty() || language == "en" ? "privacy.html" : "privacy." + language + ".html";
}

std::string ShippedFilePath(const std::string& name, const char* builtDir) {
#ifdef __EMSCRIPTEN__
  (void)name;
  (void)builtDir;
  return {};  // a page has no files beside it
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux this link names the running program, so the search does not depend on the working
  // directory.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "glimbo" / name;
    if (fs::is_regular_file(installed, ec)) return fs::weakly_canonical(installed, ec).string();
  }
  if (builtDir) {
    const fs::path built = fs::path(builtDir) / fs::path(name).filename();
    if (fs::is_regular_file(built, ec)) return built.string();
  }
  return {};
#endif
}

std::string PrivacyPolicyPath(const std::string& language) {
#ifdef __EMSCRIPTEN__
  (void)language;
  return {};  // a page has no files beside it (and the browser build stays small)
#else
  // The closing nullptr keeps the list from being empty: without build directories ShippedFilePath
  // still runs once and tries the installed place.
  const char* built[] = {
#ifdef GLIMBO_BUILT_PAGES_DIR
      GLIMBO_BUILT_PAGES_DIR,  // the translated pages of this build
#endif
#ifdef GLIMBO_PAGES_DIR
      GLIMBO_PAGES_DIR,
#endif
      nullptr};
  // Language is the outer loop, so a translated page from any directory wins over an installed
  // English one.
  for (const std::string& file : {PrivacyPolicyFile(language), PrivacyPolicyFile("en")})
    for (const char* dir : built)
      if (std::string path = ShippedFilePath(file, dir); !path.empty()) return path;
  return {};
#endif
}

}  // namespace content
