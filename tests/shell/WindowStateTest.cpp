#include "apps/glimbo/WindowState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using glimbo::WindowState;

namespace {

std::string TempFile(const char* name) {
  return (std::filesystem::path(testing::TempDir()) / name).string();
}

TEST(WindowStateTest, PlaceSizeAndFullscreenComeBackFromTheFile) {
  const std::string path = TempFile("window-state/window.json");
  WindowState s;
  s.width = 1600;
  s.height = 900;
  s.x = -20;  // partly off the left edge: a second screen
  s.y = 40;
  s.fullscreen = true;
  ASSERT_TRUE(s.Save(path));
  const WindowState back = WindowState::Load(path);
  EXPECT_EQ(back.width, 1600);
  EXPECT_EQ(back.height, 900);
  EXPECT_EQ(back.x, -20);
  EXPECT_EQ(back.y, 40);
  EXPECT_TRUE(back.fullscreen);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(WindowStateTest, BadOrSmallStateGivesUsableDefaults) {
  struct Case {
    const char* text;
    int width, height;
    bool placed;
  } cases[] = {
      {"", 1280, 720, false},
      {"not json", 1280, 720, false},
      {R"({"width": 200, "height": 150})", 640, 360, false},  // grows to the minimum
      {R"({"width": "wide", "height": 800, "x": 5})", 1280, 800, false},  // x without y: centred
      {R"({"width": 99999999999, "height": 700, "x": 1, "y": 2})", 1280, 700, true},
  };
  const std::string path = TempFile("window-bad.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(path) << c.text;
    const WindowState s = WindowState::Load(path);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.x.has_value(), c.placed);
    EXPECT_FALSE(s.fullscreen);
  }
  std::filesystem::remove(path);
  EXPECT_EQ(WindowState::Load(path).width, 1280);  // no file
}

TEST(WindowStateTest, KeptBesideThePreferencesNotInThem) {
  EXPECT_EQ(WindowState::PathBeside("/home/p/.local/share/glimbo/prefs.json"),
            "/home/p/.local/share/glimbo/window.json");
}

}  // namespace
