// Two copies of the game on one preferences file (two tabs, two windows): each keeps the
// other's changes, and takes them up.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Prefs.h"
#include "tests/core/PrefsFolder.h"

using engine::Preferences;

namespace {

struct PrefsShared : PrefsFolder {
  int takenUp = 0;
  void SetUp() override {
    PrefsFolder::SetUp();
    Preferences::SetTakeUpListener([this] { ++takenUp; });
  }
  void TearDown() override {
    Preferences::SetTakeUpListener(nullptr);
    PrefsFolder::TearDown();
  }
  // What the other copy stores: the whole file, as it writes it.
  void OtherCopyStores(const std::string& json) { std::ofstream(file) << json; }
  nlohmann::json Stored() const {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
  }
};

TEST_F(PrefsShared, ASaveWritesOnlyTheKeysChangedHereOverWhatTheOtherCopyStored) {
  OtherCopyStores(R"({"MasterVolume": 1.0, "MusicVolume": 1.0, "SfxVolume": 1.0, "REVIEW": 1})");
  Preferences::Open(file);
  Preferences::SetFloat("SfxVolume", 0.25f);
  Preferences::SetFloat("MasterVolume", 1.0f);  // the same as read: not a change
  Preferences::DeleteKey("REVIEW");
  // Meanwhile the other copy saved its music volume and a key of its own.
  OtherCopyStores(R"({"MasterVolume": 0.5, "MusicVolume": 0.3, "SfxVolume": 1.0, "REVIEW": 1, "GDPR": 1})");
  ASSERT_TRUE(Preferences::Flush());
  const nlohmann::json j = Stored();
  EXPECT_FLOAT_EQ(j["SfxVolume"].get<float>(), 0.25f);   // ours
  EXPECT_FLOAT_EQ(j["MusicVolume"].get<float>(), 0.3f);  // theirs, kept
  EXPECT_FLOAT_EQ(j["MasterVolume"].get<float>(), 0.5f); // unchanged here: theirs
  EXPECT_EQ(j.value("GDPR", 0), 1);
  EXPECT_FALSE(j.contains("REVIEW"));  // deleted here
  // This copy now reads what it took up, and says so.
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MusicVolume", 1), 0.3f);
  EXPECT_EQ(takenUp, 1);
  // Its next save of one key keeps them all.
  Preferences::SetFloat("SfxVolume", 0.75f);
  ASSERT_TRUE(Preferences::Flush());
  EXPECT_FLOAT_EQ(Stored()["MusicVolume"].get<float>(), 0.3f);
  EXPECT_EQ(takenUp, 1);  // nothing new to take up
}

TEST_F(PrefsShared, AReloadTakesUpTheOtherCopysChangesAndKeepsUnsavedOnesOfItsOwn) {
  OtherCopyStores(R"({"MusicVolume": 1.0, "SfxVolume": 1.0})");
  Preferences::Open(file);
  Preferences::SetFloat("SfxVolume", 0.4f);  // not saved yet
  OtherCopyStores(R"({"MusicVolume": 0.2, "SfxVolume": 0.9})");
  Preferences::Reload();
  EXPECT_EQ(takenUp, 1);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MusicVolume", 1), 0.2f);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("SfxVolume", 1), 0.4f);
  ASSERT_TRUE(Preferences::Flush());
  EXPECT_FLOAT_EQ(Stored()["MusicVolume"].get<float>(), 0.2f);
  EXPECT_FLOAT_EQ(Stored()["SfxVolume"].get<float>(), 0.4f);
  // A reload of what this copy wrote itself takes up nothing; a damaged file changes nothing.
  Preferences::Reload();
  OtherCopyStores("{ not json");
  Preferences::Reload();
  EXPECT_EQ(takenUp, 1);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MusicVolume", 1), 0.2f);
}

// A whole number reads back as an integer ("1"); setting it again as a float of the same
// value is no change of this copy's, so the other copy's later value is taken up, not undone.
TEST_F(PrefsShared, AValueSetAgainUnchangedIsNotACopysOwnChange) {
  OtherCopyStores(R"({"MasterVolume": 1, "SfxVolume": 1})");
  Preferences::Open(file);
  Preferences::SetFloat("MasterVolume", 1.0f);  // a settings panel writing back both volumes
  Preferences::SetFloat("SfxVolume", 1.0f);  // not saved yet
  OtherCopyStores(R"({"MasterVolume": 1.0, "SfxVolume": 0.7})");
  Preferences::Reload();
  EXPECT_FLOAT_EQ(Preferences::GetFloat("SfxVolume", 1), 0.7f);
  EXPECT_EQ(takenUp, 1);
  Preferences::SetFloat("MasterVolume", 1.0f);
  Preferences::Flush();
  EXPECT_FLOAT_EQ(Stored()["SfxVolume"].get<float>(), 0.7f);
}

}  // namespace
