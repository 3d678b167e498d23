// A platform's own handlers for device services (the browser installs them): they take
// the calls in every mode, in place of the desktop opener and share panel, and the checks
// and records in front of them still hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"

using namespace engine;

namespace {

struct PlatformHandlers : ::testing::TestWithParam<PlatformMode> {
  World world;  // its host holds the handlers: every case starts without any
  LogCapture log;
  std::vector<std::string> calls;
  void SetUp() override {
    Platform::SetMode(GetParam());
    Application::SetLauncher([this](const std::vector<std::string>&) {
      calls.push_back("launcher");
      return true;
    });
    Application::SetOpener([this](const std::string& url) { calls.push_back("open " + url); });
    ShareSheet::SetSharer([this](const std::string& text) { calls.push_back("share " + text); });
    Handheld::SetVibrator([this] { calls.push_back("vibrate"); });
  }
};

TEST_P(PlatformHandlers, TakeTheCallsInPlaceOfTheDesktopOnes) {
  Application::OpenURL("https://a.example/credits");
  Application::OpenURL("javascript:alert(1)");  // refused before any handler sees it
  ShareSheet::Share("My mix");
  Handheld::Vibrate();

  EXPECT_EQ(calls, (std::vector<std::string>{"open https://a.example/credits", "share My mix", "vibrate"}));
  EXPECT_EQ(Application::openedURLs(), std::vector<std::string>{"https://a.example/credits"});
  EXPECT_FALSE(ShareSheet::panelOpen());
  EXPECT_EQ(ShareSheet::shareCount(), 1);
  EXPECT_EQ(ShareSheet::lastSharedText(), "My mix");
  EXPECT_EQ(Handheld::vibrationCount(), 1);
  EXPECT_TRUE(log.Contains("OpenURL => https://a.example/credits"));
}

TEST_P(PlatformHandlers, ANewWorldStartsWithoutThem) {
  World next;  // the newest world is the current one, with a host of its own
  Platform::SetMode(PlatformMode::Headless);  // the desktop defaults would start programs
  Application::OpenURL("https://a.example");
  ShareSheet::Share("x");
  Handheld::Vibrate();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Handheld::vibrationCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlatformHandlers, ::testing::Values(PlatformMode::Headless, PlatformMode::Desktop),
                         [](const auto& info) { return info.param == PlatformMode::Desktop ? "Desktop" : "Headless"; });

}  // namespace
