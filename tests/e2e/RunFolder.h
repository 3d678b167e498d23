#pragma once
// A test's own folder for runs of the program (screenshots in shots/), removed when the test
// ends, passed or failed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

namespace e2e {

class RunFolder : public ::testing::Test {
 protected:
  testsupport::TempFolder folder;
  std::filesystem::path dir = folder.path();
  void SetUp() override { std::filesystem::create_directories(dir / "shots"); }
  std::string P(const std::string& name) const { return (dir / name).string(); }
};

// Runs that save mixes or takes: the music folder is the test's own.
class MusicRun : public RunFolder {
 protected:
  std::filesystem::path music = dir / "music";
  void SetUp() override {
    RunFolder::SetUp();
    ::setenv("XDG_MUSIC_DIR", music.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_MUSIC_DIR"); }
};

}  // namespace e2e
