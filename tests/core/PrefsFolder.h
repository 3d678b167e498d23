#pragma once
// A folder of its own per test case for a preferences file, removed afterwards; the store is
// left in memory so nothing later writes into the removed folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Prefs.h"
#include "tests/support/TempFolder.h"

struct PrefsFolder : ::testing::Test {
  testsupport::TempFolder folder;
  std::filesystem::path dir = folder.path();
  std::string file = (dir / "prefs.json").string();
  void TearDown() override { engine::Preferences::OpenInMemory(); }
};
