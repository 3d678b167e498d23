#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

struct PrefsFixture : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("glimbo-prefs-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::string file = (dir / "prefs.json").string();
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override {
    Preferences::OpenInMemory();
    fs::remove_all(dir);
  }
  static std::string Read(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(PrefsFixture, DefaultsWhenAbsent) {
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("MixMusicCount", 0), 0);
  EXPECT_EQ(Preferences::GetInt("PLAYER_YEAR_OLD", 18), 18);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MasterVolume", 1), 1);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PrefsFixture, WritesReachFileOnlyOnSaveAndRoundTrip) {
  Preferences::Open(file);
  Preferences::SetInt("REVIEW", 1);
  Preferences::SetFloat("SfxVolume", 1.0f);
  Preferences::SetFloat("MusicVolume", 0.3f);
  Preferences::SetString("name", "Glimbo");
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(Preferences::Save());
  std::string text = Read(file);
  EXPECT_NE(text.find("\"REVIEW\": 1"), std::string::npos);
  EXPECT_NE(text.find("\"SfxVolume\": 1.0"), std::string::npos);  // floats keep a decimal point
  EXPECT_NE(text.find("\"MusicVolume\": 0.3"), std::string::npos);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("REVIEW"), 1);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MusicVolume"), 0.3f);
  EXPECT_EQ(Preferences::GetString("name"), "Glimbo");
}

TEST_F(PrefsFixture, MalformedFileGivesDefaultsWarningAndKeptCopy) {
  { std::ofstream(file) << "{ \"REVIEW\": 1,,, "; }
  LogCapture cap;
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 0);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(cap.lines()[0].text.find(file), std::string::npos);
  EXPECT_EQ(Read(file + ".bad"), "{ \"REVIEW\": 1,,, ");
  // A later save replaces the bad file; the kept copy stays.
  Preferences::SetInt("GDPR", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_TRUE(fs::exists(file + ".bad"));
}

TEST_F(PrefsFixture, UnwritableLocationReportsFailure) {
  LogCapture cap;
  Preferences::Open((dir / "missing-parent-is-a-file" / "x.json").string());
  { std::ofstream((dir / "missing-parent-is-a-file").string()) << "x"; }
  Preferences::SetInt("A", 1);
  EXPECT_FALSE(Preferences::Save());
  EXPECT_EQ(cap.lines().back().level, LogLevel::Error);
}

TEST(PrefsPath, FollowsXdgDataHome) {
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(Preferences::DefaultPath(), "/tmp/xdg-test/glimbo/prefs.json");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_NE(Preferences::DefaultPath().find("/.local/share/glimbo/prefs.json"), std::string::npos);
}

TEST_F(PrefsFixture, WholeNumberReadsAsFloat) {
  { std::ofstream(file) << R"({"MasterVolume": 0, "SfxVolume": 0.5})"; }
  Preferences::Open(file);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MasterVolume", 1), 0);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("SfxVolume", 1), 0.5f);
}
