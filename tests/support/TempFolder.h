#pragma once
// A folder of a test's own under the system's temporary folder (TMPDIR), removed with all in it
// when the folder object goes, whether the test passed or failed: folders the test made
// unreadable are opened up first, and links are removed as links, never followed. Set
// GLIMBO_KEEP_TEST_FILES=1 to keep a failed test's folder; its path is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

class TempFolder {
 public:
  // The tag makes the name readable ("glimbo-TAG-XXXXXX"); mkdtemp makes it unique.
  explicit TempFolder(const std::string& tag = CurrentTestName()) {
    std::string name = (std::filesystem::temp_directory_path() / ("glimbo-" + Clean(tag) + "-XXXXXX")).string();
    if (!::mkdtemp(name.data())) {
      ADD_FAILURE() << "cannot make a temporary folder " << name;
      return;
    }
    path_ = name;
    owner_ = ::getpid();
  }
  ~TempFolder() {
    if (path_.empty() || ::getpid() != owner_) return;  // a forked child leaves it to its parent
    const char* keep = std::getenv("GLIMBO_KEEP_TEST_FILES");
    if (keep && *keep && *keep != '0' && ::testing::Test::HasFailure()) {
      std::fprintf(stderr, "kept the failed test's files in %s\n", path_.c_str());
      return;
    }
    OpenUp(path_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec) std::fprintf(stderr, "could not remove %s: %s\n", path_.c_str(), std::strerror(ec.value()));
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  static std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
  }

 private:
  // Test names hold '/' (parameterised cases): keep only what is safe in one name.
  static std::string Clean(std::string tag) {
    for (char& c : tag)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    if (tag.size() > 80) tag.resize(80);
    return tag;
  }
  // Every folder inside made readable, writable and searchable again, without following links.
  static void OpenUp(const std::filesystem::path& folder) {
    ::chmod(folder.c_str(), 0700);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->symlink_status(ec).type() == std::filesystem::file_type::directory) OpenUp(it->path());
  }

  std::filesystem::path path_;
  pid_t owner_ = 0;
};

}  // namespace testsupport
