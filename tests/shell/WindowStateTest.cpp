/*
 * Checks how a saved window place and size survive a trip through a JSON file, and how they are
 * fitted to the displays present. State goes out through Save and comes back through Load, which
 * answers a missing, malformed or refused file with defaults of 1280 x 720 and no place. ClampTo
 * then works on the loaded values in memory, without touching a file. The tests share no state but
 * the test temp folder, where each uses its own names and removes them at the end.
 */
#include "apps/glimbo/WindowState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

using glimbo::WindowState;

namespace {

std::string TempFile(const char* name) {
  return (std::filesystem::path(testing::TempDir()) / name).string();
}

TEST(WindowStateTest, PlaceSizeAndFullscreenComeBackFromTheFile) {
  // The test does not make the window-state folder, so on a clean run Save has to create it.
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
    // True only when both x and y were usable.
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
    // The unnamed stream closes at the end of this statement, so the text is on disk before Load
    // opens the file.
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

TEST(WindowStateTest, OnlyASmallRegularFileIsReadAndALinkIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "window-files";
  // Leftovers of an aborted run would make mkfifo and create_symlink fail, since neither replaces
  // an existing name.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "window.json").string();
  std::ofstream(dir / "elsewhere.json") << R"({"width": 1000, "height": 700})";
  // The regular files and the link's target say width 1000, so a result of 1280 shows that their
  // contents were not used.
  const std::function<void()> makers[] = {
      [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },  // would hang a plain read
      [&] { fs::create_symlink("elsewhere.json", path); },
      [&] { fs::create_symlink("/dev/zero", path); },
      [&] { std::ofstream(path) << "{\"width\": 1000, \"pad\": \"" << std::string(8000, ' ') << "\"}"; },
      [&] { std::ofstream(path) << "{\"width\": 1000, \"deep\": " << std::string(100000, '[') << "}"; },
  };
  for (const auto& make : makers) {
    // Removes a link itself, not its target, so the next maker starts with a free name and cannot
    // write through the old link.
    fs::remove(path);
    make();
    EXPECT_EQ(WindowState::Load(path).width, 1280);
  }
  // A bad value costs its key only.
  fs::remove(path);
  // 1e400 is beyond the range of a double, so height falls back to 720 while width keeps its 1000.
  std::ofstream(path) << R"({"width": 1000, "height": 1e400, "x": "left", "y": 3})";
  const WindowState s = WindowState::Load(path);
  EXPECT_EQ(s.width, 1000);
  EXPECT_EQ(s.height, 720);
  EXPECT_FALSE(s.x);
  // Saving over a link is refused; the link and what it points at stay.
  fs::remove(path);
  fs::create_symlink("elsewhere.json", path);
  EXPECT_FALSE(WindowState{}.Save(path));
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(WindowState::Load((dir / "elsewhere.json").string()).width, 1000);
  fs::remove_all(dir);
}

TEST(WindowStateTest, PlaceAndSizeFitTheDisplaysUsableAreas) {
  using Area = WindowState::Area;
  const std::vector<Area> two = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};  // a panel under the first
  struct Case {
    const char* name;
    int width, height;
    std::optional<int> x, y;
    int wantWidth, wantHeight;
    // Empty when the place is dropped. At x -1000 a 1280 wide window shows only 280 columns, and
    // its place is not kept.
    std::optional<int> wantX, wantY;
    // Thickness around the inside, with the title bar first. x and y place the outer corner while
    // width and height are the inside: 720 + 20 + 1 is 741 high, so the lowest y on a 1040 high
    // area is 1040 - 741 = 299.
    WindowState::Frame frame;
  } cases[] = {
      {"kept", 1280, 720, 100, 100, 1280, 720, 100, 100, {}},
      {"on the second display", 1000, 700, 2000, 50, 1000, 700, 2000, 50, {}},
      {"too big, centred", 100000, 100000, std::nullopt, std::nullopt, 1920, 1040, std::nullopt, std::nullopt, {}},
      {"too big for the second", 3000, 3000, 1920, 0, 1280, 1024, 1920, 0, {}},
      {"off every display", 1280, 720, 9000, 9000, 1280, 720, std::nullopt, std::nullopt, {}},
      {"mostly off the left", 1280, 720, -1000, 100, 1280, 720, std::nullopt, std::nullopt, {}},
      {"a little under the panel", 1280, 720, 100, 400, 1280, 720, 100, 320, {}},
      {"half on each: the one with more", 1000, 600, 1500, 0, 1000, 600, 1920, 0, {}},
      // A title bar of 20 and borders of 1: the frame, not just the inside, fits.
      {"framed, a little under the panel", 1280, 720, 100, 400, 1280, 720, 100, 299, {20, 1, 1, 1}},
      {"framed, as big as the display", 1920, 1040, 0, 0, 1918, 1019, 0, 0, {20, 1, 1, 1}},
      {"framed, too big, centred", 100000, 100000, std::nullopt, std::nullopt, 1918, 1019, std::nullopt, std::nullopt,
       {20, 1, 1, 1}},
      {"framed, past the right edge", 1000, 600, 920, 0, 1000, 600, 918, 0, {20, 1, 1, 1}},
      {"framed, too big for the second", 3000, 3000, 1920, 0, 1278, 1003, 1920, 0, {20, 1, 1, 1}},
  };
  // For the window half on each display, x 1500 to 2500 puts 420 columns on the first and 580 on
  // the second, so it moves to 1920, the second's left edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowState s;
    s.width = c.width;
    s.height = c.height;
    s.x = c.x;
    s.y = c.y;
    s.ClampTo(two, c.frame);
    EXPECT_EQ(s.width, c.wantWidth);
    EXPECT_EQ(s.height, c.wantHeight);
    EXPECT_EQ(s.x, c.wantX);
    EXPECT_EQ(s.y, c.wantY);
  }
  WindowState tiny;  // a display smaller than the minimum: the window still fits it
  tiny.ClampTo({{0, 0, 600, 300}});
  EXPECT_EQ(tiny.width, 600);
  EXPECT_EQ(tiny.height, 300);
}

TEST(WindowStateTest, KeptBesideThePreferencesNotInThem) {
  EXPECT_EQ(WindowState::PathBeside("/home/p/.local/share/glimbo/prefs.json"),
            "/home/p/.local/share/glimbo/window.json");
}

}  // namespace
