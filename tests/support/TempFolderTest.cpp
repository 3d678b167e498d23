/*
 * Checks that a TempFolder takes everything in it away when it goes, that links are not followed
 * on the way, and that only the process which made the folder removes it. Each test notes the path
 * first, lets the object go, then looks at the disk.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// Gone with all in it, also what the test locked up; what links point at stays.
TEST(TempFolder, RemovesWhatATestMadeReadOnlyAndNeverFollowsALink) {
  const TempFolder outside("outside");
  std::ofstream(outside / "kept.txt") << "kept";
  fs::create_directories(outside / "kept-folder");
  std::ofstream(outside / "kept-folder" / "inner.txt") << "kept";
  // The mode is noted now to be compared at the end: with a umask of 022 the folder is 0755, and a
  // chmod to 0700 through a link would show.
  struct stat before {};
  ASSERT_EQ(::stat((outside / "kept-folder").c_str(), &before), 0);
  fs::path path;
  {
    // The inner block ends this folder while outside lives on. By then mode 0 bars listing the
    // deepest folder and 0500 bars removing entries from the two above it, so an ordinary user
    // must open them up first.
    const TempFolder folder;
    path = folder.path();
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
    fs::create_directories(folder / "locked/deeper");
    std::ofstream(folder / "locked/deeper/file.txt") << "x";
    fs::create_symlink(outside / "kept.txt", folder / "file-link");
    fs::create_symlink(outside / "kept-folder", folder / "folder-link");
    // This link lies one level down, so it is met only once the clean-up has gone into "locked".
    fs::create_symlink(outside / "kept-folder", folder / "locked/deeper-link");
    ::chmod((folder / "locked/deeper").c_str(), 0);
    ::chmod((folder / "locked").c_str(), 0500);
    ::chmod(path.c_str(), 0500);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_TRUE(fs::exists(outside / "kept.txt"));
  EXPECT_TRUE(fs::exists(outside / "kept-folder" / "inner.txt"));
  struct stat st {};
  ASSERT_EQ(::stat((outside / "kept-folder").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode, before.st_mode) << "the link's target was opened up";
}

TEST(TempFolder, EachIsNewAndAForkedChildLeavesItToItsParent) {
  const TempFolder one("same"), two("same");
  EXPECT_NE(one.path(), two.path());
  EXPECT_EQ(one.path().filename().string().rfind("glimbo-same-", 0), 0u);
  // The slash has to be replaced, or the name would point into a subfolder that does not exist.
  const TempFolder named("Suite-Case/With param");  // a parameterised test's name
  EXPECT_EQ(named.path().parent_path(), fs::temp_directory_path());
  // Held by pointer so that the child can destroy its own copy while the parent's stays whole.
  auto* held = new TempFolder("held");
  const fs::path path = held->path();
  const pid_t child = ::fork();
  if (child == 0) {
    delete held;  // a child going its own way out of a test
    ::_exit(0);
  }
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::is_directory(path));
  delete held;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
