#include "content/Pages.h"

#ifndef __EMSCRIPTEN__
#include <filesystem>
#include <system_error>
#endif

#ifndef GLIMBO_VERSION
#define GLIMBO_VERSION "dev"
#endif

namespace content {

const char* Version() { return GLIMBO_VERSION; }

std::string PrivacyPolicyPath() {
#ifdef __EMSCRIPTEN__
  return {};  // a page has no files beside it (and the browser build stays small)
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "glimbo" / "privacy.html";
    if (fs::is_regular_file(installed, ec)) return fs::weakly_canonical(installed, ec).string();
  }
#ifdef GLIMBO_PAGES_DIR
  const fs::path source = fs::path(GLIMBO_PAGES_DIR) / "privacy.html";
  if (fs::is_regular_file(source, ec)) return fs::weakly_canonical(source, ec).string();
#endif
  return {};
#endif
}

}  // namespace content
