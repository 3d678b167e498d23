#pragma once
// A folder of its own per test case for a preferences file, removed afterwards; the store is
// left in memory so nothing later writes into the removed folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/Prefs.h"

struct PrefsFolder : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("glimbo-prefs-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string file = (dir / "prefs.json").string();
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override {
    engine::Preferences::OpenInMemory();
    std::filesystem::remove_all(dir);
  }
};
