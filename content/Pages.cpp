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

std::string PrivacyPolicyPath(const std::string& language) {
#ifdef __EMSCRIPTEN__
  (void)language;
  return {};  // a page has no files beside it (and the browser build stays small)
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> folders;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) folders.push_back(exe.parent_path().parent_path() / "share" / "glimbo");
#ifdef GLIMBO_BUILT_PAGES_DIR
  folders.emplace_back(GLIMBO_BUILT_PAGES_DIR);  // the translated pages of this build
#endif
#ifdef GLIMBO_PAGES_DIR
  folders.emplace_back(GLIMBO_PAGES_DIR);
#endif
  for (const std::string& file : {PrivacyPolicyFile(language), PrivacyPolicyFile("en")})
    for (const fs::path& folder : folders)
      if (fs::is_regular_file(folder / file, ec)) return fs::weakly_canonical(folder / file, ec).string();
  return {};
#endif
}

}  // namespace content
