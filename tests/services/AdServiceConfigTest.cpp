/*
 * Checks how ad settings travel from JSON text into an AdServiceConfig, and what happens to those
 * that cannot be used. Some cases hand text straight to ParseAdServiceConfig and read the filled
 * config and the list of problems; the others go through AdService::LoadConfigFile and read the
 * result back from AdService::config() and the captured log. Both report the same way: false means
 * the whole input was refused and the defaults apply, true means it was taken, even if single
 * settings were reported and left at their defaults. The cases that load a file need a World alive
 * first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/AdService.h"
#include "engine/services/AdServiceConfig.h"

using namespace engine;

// Pins the values a format has when nothing is configured. The loop goes over all six formats, so
// one that gets a different start value for any of these four fields fails here.
TEST(AdServiceConfig, DefaultsAreTheSafeOnes) {
  AdServiceConfig c;
  c.testAds = true;
  EXPECT_TRUE(c.initSucceeds);
  for (const AdFormatBehaviour* f : {&c.interstitial, &c.rewarded, &c.rewardedInterstitial, &c.appOpen, &c.banner,
                                     &c.native}) {
    EXPECT_TRUE(f->fills);
    EXPECT_TRUE(f->opens);
    EXPECT_LT(f->closeAfterSeconds, 0);  // waits for the player's close
    EXPECT_GT(f->retryDelaySeconds, 0);
  }
}

// Ties the example file to the defaults in the code: change one of the fields compared below in
// only one of the two places and this case fails. The empty log matters as well, since an unknown
// key or a bad value in the example would be reported as a warning.
TEST(AdServiceConfig, ExampleFileSpellsOutTheDefaults) {
  World world;  // its host keeps the loaded settings
  LogCapture log;
  ASSERT_TRUE(AdService::LoadConfigFile(ADS_EXAMPLE_CONFIG));
  EXPECT_TRUE(log.lines().empty());
  const AdServiceConfig& c = AdService::config();
  const AdServiceConfig d;
  EXPECT_EQ(c.initDelaySeconds, d.initDelaySeconds);
  EXPECT_EQ(c.initErrorMessage, d.initErrorMessage);
  EXPECT_EQ(c.rewarded.rewardAfterSeconds, d.rewarded.rewardAfterSeconds);
  EXPECT_EQ(c.interstitial.retryDelaySeconds, d.interstitial.retryDelaySeconds);
  EXPECT_EQ(c.appOpen.closeAfterSeconds, d.appOpen.closeAfterSeconds);
  EXPECT_EQ(c.native.loadDelaySeconds, d.native.loadDelaySeconds);
}

TEST(AdServiceConfig, ReadsEverySetting) {
  const char* text = R"({
    "initialization": {"succeeds": false, "delaySeconds": 2, "errorMessage": "down", "userAge": 9},
    "interstitial": {"fills": false, "loadDelaySeconds": 3, "opens": false, "closeAfterSeconds": 4,
                     "retryDelaySeconds": 7},
    "rewarded": {"rewardAfterSeconds": 1.5, "closeAfterSeconds": 0.5},
    "rewardedInterstitial": {"fills": false},
    "appOpen": {"opens": false},
    "banner": {"loadDelaySeconds": 0},
    "native": {"fills": false}
  })";
  AdServiceConfig c;
  c.testAds = true;
  std::vector<std::string> problems;
  ASSERT_TRUE(ParseAdServiceConfig(text, c, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(c.initSucceeds);
  EXPECT_EQ(c.initDelaySeconds, 2);
  EXPECT_EQ(c.initErrorMessage, "down");
  EXPECT_EQ(c.userAge, 9);
  EXPECT_FALSE(c.interstitial.fills);
  EXPECT_EQ(c.interstitial.loadDelaySeconds, 3);
  EXPECT_FALSE(c.interstitial.opens);
  EXPECT_EQ(c.interstitial.closeAfterSeconds, 4);
  EXPECT_EQ(c.interstitial.retryDelaySeconds, 7);
  EXPECT_EQ(c.rewarded.rewardAfterSeconds, 1.5);
  EXPECT_EQ(c.rewarded.closeAfterSeconds, 0.5);
  EXPECT_FALSE(c.rewardedInterstitial.fills);
  EXPECT_FALSE(c.appOpen.opens);
  EXPECT_EQ(c.banner.loadDelaySeconds, 0);
  EXPECT_FALSE(c.native.fills);
}

// One bad setting costs only itself: the parse still returns true and reports exactly one problem.
// Each message starts with the section and key, or with "config." for a key at the top level.
// 18446744073709551615 (2^64 - 1) and -9223372036854775808 (-2^63) are whole numbers, yet they get
// the same message as 12.5 instead of being wrapped into some age. "opens" exists in the shared
// AdFormatBehaviour but is not accepted for a banner.
TEST(AdServiceConfig, BadSettingsKeepTheirDefaultAndAreReported) {
  struct Case {
    const char* json;
    const char* problem;
  } cases[] = {
      {R"({"interstitial": {"fills": "yes"}})", "interstitial.fills must be true or false"},
      {R"({"banner": {"loadDelaySeconds": -1}})", "banner.loadDelaySeconds must not be negative"},
      {R"({"initialization": {"userAge": 12.5}})", "initialization.userAge must be a whole number"},
      {R"({"initialization": {"userAge": 18446744073709551615}})", "initialization.userAge must be a whole number"},
      {R"({"initialization": {"errorMessage": 3}})", "initialization.errorMessage must be a text"},
      {R"({"rewarded": 5})", "rewarded must be an object"},
      {R"({"banner": {"opens": false}})", "banner.opens is not a known setting"},
      {R"({"interstitals": {}})", "config.interstitals is not a known setting"},
      {R"({"initialization": {"delaySeconds": 1e10}})",
       "initialization.delaySeconds must be a number of seconds up to 1e9"},
      {R"({"initialization": {"userAge": -9223372036854775808}})", "initialization.userAge must be a whole number"},
  };
  for (const Case& c : cases) {
    AdServiceConfig out;
    out.userAge = 77;  // overwritten by the defaults
    std::vector<std::string> problems;
    EXPECT_TRUE(ParseAdServiceConfig(c.json, out, problems)) << c.json;
    // Stops the case here on a wrong count, because the next check reads problems[0].
    ASSERT_EQ(problems.size(), 1u) << c.json;
    EXPECT_EQ(problems[0], c.problem);
    EXPECT_EQ(out.userAge, 0);
    EXPECT_TRUE(out.interstitial.fills);
    EXPECT_EQ(out.banner.loadDelaySeconds, AdFormatBehaviour{}.loadDelaySeconds);
  }
}

// The longer texts begin with a valid "succeeds": false and break only later, so a parser that
// stored values as it went would leave that false behind. The late errors are an empty array slot,
// a cut-off literal, 1e400 (beyond a double's largest value, about 1.8e308), the byte 0xff that
// UTF-8 never contains, half of a surrogate pair and a number with a leading zero. The last entry
// is a valid JSON string whose content merely looks like an object.
TEST(AdServiceConfig, TextThatIsNoObjectGivesDefaults) {
  // Invalid anywhere, however deep, spoils the whole text: none of it is taken.
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"", "not valid JSON"},
      {"{", "not valid JSON"},
      {"{\"a\": }", "not valid JSON"},
      {"{} x", "not valid JSON"},
      {R"({"initialization": {"succeeds": false}, "native": {"x": [1,,2]}})", "not valid JSON"},
      {R"({"initialization": {"succeeds": false, "x": {"y": [{"z": tru}]}}})", "not valid JSON"},
      {R"({"initialization": {"succeeds": false}, "a": 1e400})", "not valid JSON"},
      {"{\"initialization\": {\"succeeds\": false}, \"a\": \"\xff\"}", "not valid JSON"},
      {R"({"initialization": {"succeeds": false}, "a": "\ud800"})", "not valid JSON"},
      {R"({"initialization": {"succeeds": false}, "a": 01})", "not valid JSON"},
      {"[1, 2]", "the top level must be an object"},
      {"null", "the top level must be an object"},
      {R"("{}")", "the top level must be an object"},
  };
  for (const Case& c : cases) {
    AdServiceConfig out;
    // Set to the opposite of the default, so the true expected after the parse can only come from
    // the defaults having been written, not from an untouched config.
    out.initSucceeds = false;
    std::vector<std::string> problems;
    EXPECT_FALSE(ParseAdServiceConfig(c.text, out, problems)) << c.text;
    EXPECT_TRUE(out.initSucceeds) << c.text;
    EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.text;
  }
}

TEST(AdServiceConfig, ARepeatedKeyCountsItsLastValueAndUnknownKeysComeInKeyOrder) {
  AdServiceConfig out;
  std::vector<std::string> problems;
  // The three bytes in front are a UTF-8 byte order mark, which must be skipped rather than make
  // the text invalid. The first "testAds" is a number and the first "fills" a text, but neither is
  // reported, because only the last value of a repeated key is looked at.
  ASSERT_TRUE(ParseAdServiceConfig("\xEF\xBB\xBF" R"({"zeta": 1, "testAds": 3, "testAds": true,
      "native": {"fills": "no", "fills": false, "extra": {"deep": [1, {"x": null}]}}, "alpha": [], "banner": {},
      "banner": {"loadDelaySeconds": 4}})",
                                   out, problems));
  EXPECT_TRUE(out.testAds);
  EXPECT_FALSE(out.native.fills);
  EXPECT_EQ(out.banner.loadDelaySeconds, 4);
  // "zeta" stands first in the text but is reported last: unknown keys come sorted, and those
  // inside a section come before those of the top level.
  EXPECT_EQ(problems, (std::vector<std::string>{"native.extra is not a known setting",
                                                "config.alpha is not a known setting",
                                                "config.zeta is not a known setting"}));
}

// Takes one path through three states in turn: missing, partly bad, and not JSON at all. The order
// counts, because the last step relies on the settings left by the second.
TEST(AdServiceConfig, FileLoadingWarnsAndFallsBackToDefaults) {
  World world;
  LogCapture log;
  // The process id keeps test processes that run side by side from writing each other's file.
  const std::string path = ::testing::TempDir() + "ads_config_test_" + std::to_string(::getpid()) + ".json";

  EXPECT_FALSE(AdService::LoadConfigFile(path + ".missing"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "AdService: cannot read the ads config " + path +
                               ".missing (No such file or directory); using the safe defaults"));

  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the next line reads it.
  std::ofstream(path) << R"({"initialization": {"succeeds": false}, "native": {"fills": 1}})";
  EXPECT_TRUE(AdService::LoadConfigFile(path));
  EXPECT_FALSE(AdService::config().initSucceeds);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AdService: ads config " + path + ": native.fills must be true or false"));

  std::ofstream(path) << "not json";
  EXPECT_FALSE(AdService::LoadConfigFile(path));
  // The previous load left this false, so true proves that a refused file puts the defaults back
  // instead of keeping the last good settings.
  EXPECT_TRUE(AdService::config().initSucceeds);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AdService: ads config " + path + " not used; using the safe defaults"));
  std::remove(path.c_str());
}

TEST(AdServiceConfig, RetryDelaysHaveAFloorAndShownTextsAreCut) {
  AdServiceConfig out;
  std::vector<std::string> problems;
  // The limit is 200 bytes, as the 199 in the message below shows. The 199 x's fill all but one of
  // them, and the two-byte character would take bytes 200 and 201, so cutting at exactly 200 would
  // split it and leave invalid UTF-8.
  const std::string longText = std::string(kMaxConfigTextBytes - 1, 'x') + "\u00e9" + std::string(6000000, 'y');
  ASSERT_TRUE(ParseAdServiceConfig(R"({"interstitial": {"retryDelaySeconds": 0}, "initialization": {"errorMessage": ")" +
                                       longText + R"("}})",
                                   out, problems));
  EXPECT_EQ(out.interstitial.retryDelaySeconds, kMinRetryDelaySeconds);
  // Cut on a character boundary: the two-byte character that straddles the limit goes whole.
  EXPECT_EQ(out.initErrorMessage, std::string(kMaxConfigTextBytes - 1, 'x'));
  // Both values are corrected and still used, yet each is reported. The initialization problem
  // comes first although the text names the interstitial first.
  EXPECT_EQ(problems, (std::vector<std::string>{"initialization.errorMessage is cut to 199 bytes",
                                                "interstitial.retryDelaySeconds is raised to 1 s"}));
}

TEST(AdServiceConfig, OnlyASmallRegularFileIsReadAndManyProblemsAreSummarised) {
  World world;  // its host keeps the loaded settings
  const std::string dir = ::testing::TempDir() + "ads_config_files_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir + "/folder");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);  // nothing ever writes it: a read would block
  // The spaces alone reach the limit and the JSON around them adds 9 bytes, so the file is just
  // too big. It is valid JSON otherwise, so its size is the only reason to refuse it.
  std::ofstream(dir + "/big") << "{\"a\": \"" << std::string(kMaxConfigFileBytes, ' ') << "\"}";
  for (const char* name : {"/fifo", "/folder", "/big"}) {
    // A new capture for each name, so that the count of one line below belongs to this file alone.
    LogCapture log;
    EXPECT_FALSE(AdService::LoadConfigFile(dir + name)) << name;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("using the safe defaults"), std::string::npos);
    EXPECT_TRUE(AdService::config().initSucceeds);
  }
  {
    // The block around this stream closes it, so the file is complete before it is loaded.
    std::ofstream many(dir + "/many");
    many << "{";
    // Gives 60000 unknown keys, each a problem of its own, in about 709 kB. The file has to stay
    // below kMaxConfigFileBytes, or it would be refused for its size before a key is read.
    for (int i = 0; i < 60000; ++i) many << (i ? "," : "") << "\"k" << i << "\": 1";
    many << "}";
  }
  LogCapture log;
  EXPECT_TRUE(AdService::LoadConfigFile(dir + "/many"));
  // The first kMaxConfigProblemLines problems get a line each, and one closing line counts the
  // rest, so a broken file cannot flood the log.
  ASSERT_EQ(log.lines().size(), kMaxConfigProblemLines + 1);
  EXPECT_EQ(log.lines().back().text,
            "AdService: ads config " + dir + "/many: " + std::to_string(60000 - kMaxConfigProblemLines) +
                " more problems like these");
  std::filesystem::remove_all(dir);
}
