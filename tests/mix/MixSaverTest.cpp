/*
 * Checks which folder a saved mix goes to and what its file is called. The folder depends on
 * environment variables and on a settings file under the home folder, so the tests point HOME at a
 * temporary folder and write that file themselves. The variables belong to the whole process; each
 * change is held by an object that puts the old value back when its scope ends. File names depend
 * on the files already in the folder, so the order of writing and asking matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "content/MixSaver.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using content::MixSaver;

namespace {

// Sets (or, with nullopt, clears) an environment variable for the life of the object.
struct Env {
  std::string name;
  std::optional<std::string> old;
  Env(std::string n, std::optional<std::string> value) : name(std::move(n)) {
    // Copied at once, since the pointer from getenv may not outlive the next setenv.
    if (const char* v = std::getenv(name.c_str())) old = v;
    // An empty string is set as empty, not cleared; the "empty environment" case needs that
    // difference.
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ~Env() {
    if (old)
      ::setenv(name.c_str(), old->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

struct MixFolder : ::testing::Test {
  testsupport::TempFolder folder;
  // Has to stay below folder: members are initialised in the order they are declared.
  fs::path home = folder.path();
  void SetUp() override {
    fs::create_directories(home / ".config");
  }
};

TEST_F(MixFolder, TheMusicFolderComesFromTheEnvironmentThenTheUserFoldersThenHome) {
  struct Case {
    const char* name;
    std::optional<std::string> music;  // XDG_MUSIC_DIR
    const char* userDirs;              // the music line of user-dirs.dirs, or nullptr
    std::string expected;
  } cases[] = {
      {"environment", "/srv/tunes", "XDG_MUSIC_DIR=\"$HOME/Elsewhere\"", "/srv/tunes/Glimbo"},
      {"user folders", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Tunes\"", (home / "Tunes/Glimbo").string()},
      {"absolute", std::nullopt, "XDG_MUSIC_DIR=\"/data/music\"", "/data/music/Glimbo"},
      // a music folder set to home itself means "none": the usual folder instead
      {"home itself", std::nullopt, "XDG_MUSIC_DIR=\"$HOME/\"", (home / "Music/Glimbo").string()},
      {"nothing", std::nullopt, nullptr, (home / "Music/Glimbo").string()},
      {"empty environment", std::string(), nullptr, (home / "Music/Glimbo").string()},
  };
  // With XDG_CONFIG_HOME cleared, the settings of whoever runs the test cannot stand in for
  // home/.config.
  Env h("HOME", home.string()), config("XDG_CONFIG_HOME", std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the file of an earlier case would still answer in the cases that have none.
    fs::remove(home / ".config/user-dirs.dirs");
    if (c.userDirs) std::ofstream(home / ".config/user-dirs.dirs") << "# written by a tool\n" << c.userDirs << "\n";
    Env music("XDG_MUSIC_DIR", c.music);
    EXPECT_EQ(MixSaver::Folder(), c.expected);
  }
}

TEST_F(MixFolder, NamesCarryTheStageAndTheTimeAndNeverReplaceAFile) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  // Lets mktime work out summer time itself. The time is local, so the name reads 09-05-07 in the
  // zone of the machine.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const std::string dir = home.string();
  EXPECT_EQ(MixSaver::FileName(dir, "Sunny Street", when), "Sunny Street 2026-12-24 09-05-07.wav");
  EXPECT_EQ(MixSaver::FileName(dir, "AC/DC\n", when), "AC-DC- 2026-12-24 09-05-07.wav");  // no folders, no breaks
  EXPECT_EQ(MixSaver::FileName(dir, "", when), "Mix 2026-12-24 09-05-07.wav");
  std::ofstream(home / "Sunny Street 2026-12-24 09-05-07.wav") << "taken";
  std::ofstream(home / "Sunny Street 2026-12-24 09-05-07 (2).wav") << "taken";
  // Numbering starts at (2) and takes the first free one: the plain name and (2) are taken, so
  // (3).
  EXPECT_EQ(MixSaver::FileName(dir, "Sunny Street", when), "Sunny Street 2026-12-24 09-05-07 (3).wav");
}

}  // namespace
