// Opening web and store addresses: which addresses are taken, what headless and desktop
// runs do with them, and that the desktop opener gets the address as one plain argument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Platform.h"
#include "engine/platform/StoreSettings.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

// Each test gets a fresh World, and with it a fresh opener and platform mode. Every entry of
// launched is the full argument list of one start, program name first.
struct OpenUrl : ::testing::Test {
  World world;  // its host holds the opener and the platform mode
  LogCapture log;
  std::vector<std::vector<std::string>> launched;
  // Puts a recorder in place of the real launcher, so no process is started. Returning true
  // reports a successful start. The recorder holds this fixture's pointer and must not be called
  // after the test ends.
  void Record() {
    Application::SetLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
  }
};

TEST_F(OpenUrl, OnlyHttpHttpsAndMarketAddressesWithAHostAreTaken) {
  struct Case {
    std::string url;
    bool taken;
  };
  const Case cases[] = {
      {"https://a.example/terms", true},
      {"http://a.example", true},
      {"HTTPS://A.EXAMPLE/x?y=1#z", true},
      {"market://details?id=com.glimbo.game", true},
      {"", false},
      {"a.example/terms", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://a.example", false},
      {"https:a.example", false},
      {"https://", false},
      {"https:///path", false},
      {"-https://a.example", false},
      {"--help", false},
      {"https://a.example/with space", false},
      {"https://a.example/\nforged line", false},
      {"https://a.example/\x7f", false},
      {"privacy", false},
      {std::string("https://a.example/") + std::string(9000, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Application::IsOpenableURL(c.url), c.taken);
  }
}

TEST_F(OpenUrl, TheGamesOwnPageIsTheOneLocalAddressTaken) {
  Application::AllowLocalPage("/usr/share/glimbo/privacy policy.html");
  Application::AllowLocalPage("relative/page.html");         // not a place on this machine
  Application::AllowLocalPage("/usr/share/glimbo/../../etc"); // no climbing out
  // The blank becomes %20, and later checks compare with this escaped form. The two unusable paths
  // were given after the good one, so the page being taken below also shows that they did not
  // replace it.
  const std::string page = Application::LocalPageURL("/usr/share/glimbo/privacy policy.html");
  EXPECT_EQ(page, "file:///usr/share/glimbo/privacy%20policy.html");
  // The match is exact: the unescaped spelling, a neighbouring file and even the page with a
  // fragment are refused.
  for (auto [url, taken] : {std::pair<std::string, bool>{page, true},
                            {"file:///usr/share/glimbo/privacy policy.html", false},  // blank as it is
                            {"file:///usr/share/glimbo/other.html", false},
                            {page + "#top", false},
                            {"file:///etc/passwd", false},
                            {"file://relative/page.html", false},
                            {"file:///usr/share/glimbo/../../etc", false}}) {
    EXPECT_EQ(Application::IsOpenableURL(url), taken) << url;
  }
  Platform::SetMode(PlatformMode::Desktop);
  Record();
  Application::OpenURL(page);
  ASSERT_EQ(launched.size(), 1u);
  // The local page takes the same way to the opener as a web address, still in its escaped form.
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", page}));
  Application::ResetForTests();  // forgets the page
  EXPECT_FALSE(Application::IsOpenableURL(page));
}

TEST_F(OpenUrl, HeadlessLogsAndRecordsWithoutStartingAnything) {
  // The recorder is installed although it should stay unused; an empty list then proves that
  // headless mode never reached the launcher.
  Record();
  Application::OpenURL("https://a.example/terms");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "OpenURL (headless) => https://a.example/terms"));
  EXPECT_EQ(Application::openedURLs(), std::vector<std::string>{"https://a.example/terms"});
  EXPECT_TRUE(launched.empty());
}

TEST_F(OpenUrl, DesktopHandsTheAddressToTheOpenerAsItsOnlyArgument) {
  Platform::SetMode(PlatformMode::Desktop);
  Record();
  Application::OpenURL("market://details?id=com.glimbo.game");
  ASSERT_EQ(launched.size(), 1u);
  // Exactly two entries: the program and the whole address, with no options added and nothing
  // split at "?" or "=".
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "market://details?id=com.glimbo.game"}));
  EXPECT_TRUE(log.Contains("OpenURL => xdg-open market://details?id=com.glimbo.game"));
}

TEST_F(OpenUrl, RefusedAddressesStartNothingAndLogAWarningWithControlBytesEscaped) {
  // The refusal has to come before the modes part ways, so both must give the same result.
  for (PlatformMode mode : {PlatformMode::Headless, PlatformMode::Desktop}) {
    Platform::SetMode(mode);
    Record();
    log.Clear();
    Application::OpenURL("file:///etc/passwd\nOpenURL => forged");
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(Application::openedURLs().empty());
    // The address contains a line break. One captured line with the break written as \x0A means
    // the text after it cannot pass for a log entry of its own.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.lines()[0].text,
              "OpenURL => refused address \"file:///etc/passwd\\x0AOpenURL => forged\": only "
              "http, https and market addresses are opened");
  }
}

// The real launcher with a stand-in opener script that writes down the arguments it got.
// Shell syntax in the address must arrive as plain text and never run.
TEST_F(OpenUrl, TheDefaultLauncherRunsTheOpenerWithoutAShell) {
  const testsupport::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  const std::filesystem::path opener = dir / "opener";
  {
    // The inner block closes the stream before the opener is started. Until then the text may
    // still sit in the buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(opener);
    // Writes each argument on a line of its own into "args" next to the script, so an address
    // split into several arguments would give several lines.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n";
  }
  // A newly written file has no execute permission, and without it the opener could not be
  // started.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const std::string pwned = (dir / "pwned").string();
  // Tries a semicolon, a command substitution, backquotes and a pipe, each of which would create
  // the file "pwned" if a shell read the address. ${IFS} stands in for the blank, because an
  // address with a real blank would be refused before the launcher ran.
  const std::string url = "https://a.example/x;touch${IFS}" + pwned + "?q=$(touch${IFS}" + pwned +
                          ")&b=`touch${IFS}" + pwned + "`|touch${IFS}" + pwned;
  ASSERT_TRUE(Application::IsOpenableURL(url));

  Platform::SetMode(PlatformMode::Desktop);
  Application::SetOpenerProgram(opener.string());
  Application::OpenURL(url);
  // The opener runs as a separate process, so "args" may not be complete until it has ended.
  Application::WaitForOpeners();

  std::ifstream args(dir / "args");
  std::vector<std::string> lines;
  for (std::string line; std::getline(args, line);) lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{url});
  EXPECT_FALSE(std::filesystem::exists(pwned));
  // The wait above has already collected the finished process, so none is left over.
  EXPECT_EQ(Application::ReapOpeners(), 0);
}

TEST_F(OpenUrl, AnOpenerThatCannotBeStartedIsAnErrorLine) {
  Platform::SetMode(PlatformMode::Desktop);
  Application::SetOpenerProgram("glimbo-no-such-opener");
  Application::OpenURL("https://a.example");
  // The reason is the system's text for a missing file, so the failed start must be reported back
  // to the game and not lost in the child process.
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "OpenURL => cannot start glimbo-no-such-opener: No such file or directory"));
  EXPECT_EQ(Application::ReapOpeners(), 0);
}

// A plain TEST without the fixture, so the settings and the address check run here without a
// World.
TEST(StoreSettingsTest, DefaultsAndLinksMadeFromAPackage) {
  const StoreSettings defaults;
  EXPECT_EQ(defaults.storeDetailsLink, "market://details?id=" + defaults.packageName);
  EXPECT_EQ(defaults.storeWebListing.rfind("https://", 0), 0u);
  EXPECT_NE(defaults.storeWebListing.find("?id=" + defaults.packageName), std::string::npos);
  // Both links follow from the package name: "org.example.mix" ends up after "id=" in each of
  // them.
  const StoreSettings other = StoreSettings::ForPackage("org.example.mix");
  EXPECT_EQ(other.storeDetailsLink, "market://details?id=org.example.mix");
  EXPECT_NE(other.storeWebListing.find("details?id=org.example.mix"), std::string::npos);
  // The built-in links must pass the same check as other addresses, or the game's own store
  // buttons would be refused.
  EXPECT_TRUE(Application::IsOpenableURL(defaults.storeDetailsLink));
  EXPECT_TRUE(Application::IsOpenableURL(defaults.storeWebListing));
}

}  // namespace
