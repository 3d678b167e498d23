// The program in a window, and without any display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "Artifacts.h"
#include "tests/support/TempFolder.h"
#include "PrivateDisplay.h"
#include "WindowManager.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Sets environment variables for one scope (the program inherits them), then puts them back.
class Env {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Folder {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  std::string P(const std::string& name) const { return (dir / name).string(); }
};

TEST(NoDisplay, SaysSoAndExitsWithTwo) {
  Folder f;
  for (const char* driver : {static_cast<const char*>(nullptr), "offscreen"}) {
    SCOPED_TRACE(driver ? driver : "no driver");
    Env env;
    env.Set("DISPLAY", nullptr);
    env.Set("WAYLAND_DISPLAY", nullptr);
    env.Set("SDL_VIDEODRIVER", driver);
    RunResult r = e2e::Run({GLIMBO_BIN, "--prefs", f.P("prefs.json")}, f.dir.string());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "no display: run with --headless, or set DISPLAY\n");
    EXPECT_FALSE(fs::exists(f.P("prefs.json")));  // nothing started
  }
  Env env;
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  std::ofstream(f.P("quit.glimbo")) << "frames 2\nquit\n";
  RunResult r = e2e::Run({GLIMBO_BIN, "--headless", "--script", f.P("quit.glimbo"), "--prefs", f.P("p.json")}, f.dir.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Window, RemembersItsSizeAndKeepsAMinimum) {
  PrivateDisplay x;
  if (x.Missing()) GTEST_SKIP() << x.why();
  ASSERT_FALSE(x.name().empty()) << x.why();
  Folder f;
  Env env;
  env.Set("DISPLAY", x.name().c_str());
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("SDL_VIDEODRIVER", nullptr);
  env.Set("SDL_AUDIODRIVER", "dummy");  // a silent device that still pulls in real time
  std::ofstream(f.P("shot.glimbo")) << "frames 3\nscreenshot shot.png\nquit\n";
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {GLIMBO_BIN, "--script", f.P("shot.glimbo"), "--prefs", f.P("prefs.json"),
                                     "--screenshots", f.P("shots")};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = e2e::Run(args, f.dir.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Image shot;
    EXPECT_TRUE(LoadPng(f.P("shots/shot.png"), shot));
    return std::pair{shot.width, shot.height};
  };
  EXPECT_EQ(run({"--size", "800x500"}), std::pair(800, 500));
  EXPECT_EQ(run({}), std::pair(800, 500));  // as it was last time
  EXPECT_TRUE(fs::exists(f.P("window.json")));
  EXPECT_EQ(run({"--size", "200x150"}), std::pair(640, 360));
  // The game's own stored keys know nothing of the window.
  std::ifstream prefs(f.P("prefs.json"));
  const std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("width"), std::string::npos);
  EXPECT_TRUE(x.StillOurs()) << "the runs may have drawn on another server";
}

// A window manager frames the window and puts a window asked for a place at the frame's
// top left: the place kept must be that one, or each launch opens a title bar lower.
TEST(Window, UnderAWindowManagerItOpensWhereItWasLaunchAfterLaunch) {
  PrivateDisplay x;
  if (x.Missing()) GTEST_SKIP() << x.why();
  ASSERT_FALSE(x.name().empty()) << x.why();
  WindowManager wm(x.name());
  if (wm.Missing()) GTEST_SKIP() << wm.why();
  ASSERT_TRUE(wm.ready()) << wm.why();
  Folder f;
  Env env;
  env.Set("DISPLAY", x.name().c_str());
  env.Set("WAYLAND_DISPLAY", nullptr);
  env.Set("SDL_VIDEODRIVER", nullptr);
  env.Set("SDL_AUDIODRIVER", "dummy");
  std::ofstream(f.P("quit.glimbo")) << "frames 3\nquit\n";
  using Kept = std::array<int, 4>;  // x, y, width, height
  auto launch = [&] {
    RunResult r = e2e::Run({GLIMBO_BIN, "--script", f.P("quit.glimbo"), "--prefs", f.P("prefs.json")}, f.dir.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json kept = nlohmann::json::parse(ReadFile(f.P("window.json")), nullptr, false);
    if (!kept.is_object() || !kept.contains("x") || !kept.contains("y")) return Kept{-1, -1, -1, -1};
    return Kept{kept["x"].get<int>(), kept["y"].get<int>(), kept["width"].get<int>(), kept["height"].get<int>()};
  };
  struct Case {
    const char* name;
    const char* planted;
    int launches;
    std::optional<Kept> first;  // what the first launch keeps, where it is known
  } cases[] = {
      {"a kept place", R"({"width":800,"height":500,"x":200,"y":150})", 10, Kept{200, 150, 800, 500}},
      {"first launch centred", R"({"width":800,"height":500})", 4, std::nullopt},
      // The frame's title bar and borders come out of the size: the whole frame is on the screen.
      {"as big as the screen", R"({"width":1280,"height":720,"x":0,"y":0})", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(f.P("window.json")) << c.planted;
    const Kept first = launch();
    if (c.first) {
      EXPECT_EQ(first, *c.first);
    }
    for (int i = 1; i < c.launches; ++i) EXPECT_EQ(launch(), first) << "launch " << i + 1;
  }
  const Kept big = launch();
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(big[1], 0);
  EXPECT_LT(big[3], 720) << "the title bar was not counted";
  EXPECT_LE(big[2], 1280);
  EXPECT_TRUE(x.StillOurs()) << "the runs may have drawn on another server";
}

}  // namespace
