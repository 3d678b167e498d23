// `cmake --install` into a temporary prefix gives a desktop game: the program on the PATH
// of that prefix, a launcher entry and metainfo the desktop's own checkers accept, icons
// at the usual sizes, and a program that finds its shipped page when run from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Artifacts.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace e2e;

TEST(Install, IntoATemporaryPrefixGivesARunnableDesktopGame) {
  const testsupport::TempFolder folder;
  const fs::path& prefix = folder.path();
  RunResult install = e2e::Run({GLIMBO_CMAKE, "--install", GLIMBO_BUILD_DIR, "--prefix", prefix.string()}, prefix.string());
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

  const fs::path bin = prefix / "bin/glimbo";
  const fs::path desktop = prefix / "share/applications/org.glimbo.Glimbo.desktop";
  const fs::path metainfo = prefix / "share/metainfo/org.glimbo.Glimbo.metainfo.xml";
  ASSERT_TRUE(fs::exists(bin));
  EXPECT_TRUE((fs::status(bin).permissions() & fs::perms::owner_exec) != fs::perms::none);
  // Installed without its debug info: what a player downloads and keeps.
#ifndef GLIMBO_SANITIZED
  EXPECT_LE(fs::file_size(bin), 2'000'000u) << "bin/glimbo is not stripped, or has grown past 2 MB";
#endif
  const std::string entry = ReadFile(desktop.string());
  // The program by its absolute path (a prefix off the PATH), started from a bare environment
  // as a launcher may start it.
  EXPECT_NE(entry.find("\nExec=" + bin.string() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nTryExec=" + bin.string() + "\n"), std::string::npos) << entry;
  const size_t at = entry.find("\nExec=") + 6;
  const std::string command = entry.substr(at, entry.find('\n', at) - at);
  RunResult bare = e2e::Run({"/usr/bin/env", "-i", command, "--version"}, prefix.string());
  EXPECT_EQ(bare.exitCode, 0) << command << ": " << bare.err;
  EXPECT_EQ(bare.out.rfind("glimbo ", 0), 0u) << bare.out;
  EXPECT_NE(entry.find("\nCategories=Game;Music;\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nStartupWMClass=org.glimbo.Glimbo\n"), std::string::npos) << entry;
  // A rating of what the game can show, and no address made up for a project without one.
  const std::string meta = ReadFile(metainfo.string());
  EXPECT_NE(meta.find("<content_attribute id=\"violence-cartoon\">mild</content_attribute>"), std::string::npos);
  EXPECT_NE(meta.find("<content_attribute id=\"money-advertising\">mild</content_attribute>"), std::string::npos);
  EXPECT_EQ(meta.find("<url"), std::string::npos) << meta;
  EXPECT_EQ(meta.find("<screenshots>"), std::string::npos) << meta;

  // The checkers the desktop itself uses.
  RunResult entryCheck = e2e::Run({"/usr/bin/desktop-file-validate", desktop.string()}, prefix.string());
  EXPECT_EQ(entryCheck.exitCode, 0) << entryCheck.out << entryCheck.err;
  RunResult metaCheck = e2e::Run({"/usr/bin/appstreamcli", "validate", "--no-net", metainfo.string()}, prefix.string());
  EXPECT_EQ(metaCheck.exitCode, 0) << metaCheck.out << metaCheck.err;
  EXPECT_EQ(ReadFile(metainfo.string()).find("@PROJECT_VERSION@"), std::string::npos);

  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string s = std::to_string(size);
    Image icon;
    ASSERT_TRUE(LoadPng((prefix / ("share/icons/hicolor/" + s + "x" + s + "/apps/org.glimbo.Glimbo.png")).string(), icon))
        << size;
    EXPECT_EQ(icon.width, size);
    EXPECT_EQ(icon.height, size);
    EXPECT_GT(icon.DistinctColours(), 8) << "a blank icon at " << size;
  }

  for (const char* lang : {"de", "es", "fr", "pt_BR"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/glimbo/locale" / (std::string(lang) + ".catalog"))) << lang;

  // The installed program plays headless in German and opens the page installed beside it.
  const fs::path work = prefix / "run";
  fs::create_directories(work);
  std::ofstream(work / "about.glimbo") << "frames 2\nslider AgeSlider 30\nclick AcceptButton\nclick InfoButton\n"
                                          "wait 0.5\nclick LinksText\nwait 0.2\nquit\n";
  RunResult play = e2e::Run({bin.string(), "--headless", "--script", (work / "about.glimbo").string(), "--prefs",
                        (work / "prefs.json").string(), "--log", (work / "run.log").string(), "--lang", "de"},
                       work.string());
  ASSERT_EQ(play.exitCode, 0) << play.err;
  bool opened = false, german = false;
  for (auto& l : ReadLog((work / "run.log").string())) {
    opened = opened || l.text == "OpenURL (headless) => file://" + (prefix / "share/glimbo/privacy.de.html").string();
    german = german || l.text == "Language: de";
    EXPECT_EQ(l.text.find("could not be read"), std::string::npos) << l.text;
  }
  EXPECT_TRUE(german);
  EXPECT_TRUE(opened) << "the installed page was not the one opened";
}
