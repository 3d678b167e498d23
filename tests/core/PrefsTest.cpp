/*
 * Checks the preferences store against real files in a test folder: what it reads, when it writes,
 * and what becomes of a file or value it cannot use. The store is reached through static calls, so
 * a test steers it by preparing the file, calling Open, changing values and then calling Save,
 * Flush or Pump before reading the file back. Log output is judged through LogCapture, failures
 * through a listener, and broken system calls through FailingFiles. Clock, listener and rules are
 * settings of that one shared store, so a test that sets them has to take them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "PrefsFolder.h"
#include "engine/core/Format.h"
#include "engine/core/Prefs.h"
#include "engine/core/SafeFile.h"
#include "tests/core/FailingFiles.h"

using namespace engine;
namespace fs = std::filesystem;

// Builds on the folder fixture, whose dir and file the tests use, and adds ways to look at the
// disk without going through the store under test.
struct PrefsFixture : PrefsFolder {
  static std::string Read(const std::string& p) {
    // A file that cannot be opened gives an empty string and no error, so checks for the presence
    // of a text also fail when the file is missing.
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The copies of bad files moved aside, oldest first.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(dir)) {
      const std::string n = e.path().filename().string();
      // rfind with position 0 looks only at the start, which makes it a prefix test. The size
      // check keeps the unsigned subtraction from wrapping. The dot may count for both ends, so
      // prefs.json.bad matches, as does prefs.json.1.bad, while prefs.json does not.
      if (n.rfind("prefs.json.", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".bad") == 0)
        found.push_back(e.path());
    }
    // Directory order is unspecified. Sorting by name gives the order of age only because names of
    // later copies sort after earlier ones, which the test of the newest few relies on.
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(PrefsFixture, DefaultsWhenAbsent) {
  // Opening a path with no file is no error and must not create one; each getter then returns the
  // fallback it was given.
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
  // Setters change memory only. Nothing pumps the store in this test, so the file can appear only
  // through the Save below.
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(Preferences::Save());
  std::string text = Read(file);
  EXPECT_NE(text.find("\"REVIEW\":1"), std::string::npos);
  EXPECT_NE(text.find("\"SfxVolume\":1.0"), std::string::npos);  // floats keep a decimal point
  EXPECT_NE(text.find("\"MusicVolume\":0.3"), std::string::npos);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  // Opening again makes the checks below pass through the file instead of the values still held in
  // memory.
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("REVIEW"), 1);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MusicVolume"), 0.3f);
  EXPECT_EQ(Preferences::GetString("name"), "Glimbo");
}

// Stored texts come back as they were, whatever signs they hold; bytes that are not UTF-8
// come back as U+FFFD rather than stopping the save. The file stays JSON a reader takes.
TEST_F(PrefsFixture, StoredTextsAndFloatsReadBackWhatWasStored) {
  const std::string bad = "\xEF\xBF\xBD";
  // The row with a zero byte gives its length, 10, because a plain literal would end at the zero;
  // the tenth byte is the literal's own terminator, stored as data too. The split in "a\xFF" "b"
  // keeps the b from being read as another hex digit.
  const struct {
    std::string stored, back;
  } cases[] = {
      {"plain", "plain"},
      {"say \"hi\" \\ bye", "say \"hi\" \\ bye"},
      {"line\nbreak\ttab\r\b\f", "line\nbreak\ttab\r\b\f"},
      {std::string("nul\0and\x01\x1f", 10), std::string("nul\0and\x01\x1f", 10)},
      {"caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5"},
      {"a\xFF" "b", "a" + bad + "b"},
      {"cut \xC3", "cut " + bad},
      {bad, bad},
  };
  Preferences::Open(file);
  for (size_t k = 0; k < std::size(cases); ++k) Preferences::SetString("text" + std::to_string(k), cases[k].stored);
  // Keys need the same escaping as values, so one holding quotes and a line break makes the trip
  // as well.
  Preferences::SetString("key \"quoted\"\n", "x");
  const float floats[] = {1.0f, -0.0f, 0.1f, 1e-7f, 3e12f, 16777216.0f};
  for (size_t k = 0; k < std::size(floats); ++k) Preferences::SetFloat("float" + std::to_string(k), floats[k]);
  ASSERT_TRUE(Preferences::Save());
  // With exceptions off, a parse failure gives a discarded value, which is not an object, so the
  // assertion stops the test and prints the file.
  const nlohmann::json j = nlohmann::json::parse(Read(file), nullptr, false);
  ASSERT_TRUE(j.is_object()) << Read(file);
  for (size_t k = 0; k < std::size(floats); ++k) EXPECT_TRUE(j["float" + std::to_string(k)].is_number_float()) << k;
  {
    LogCapture quiet;
    Preferences::Open(file);
    EXPECT_TRUE(quiet.lines().empty());
  }
  for (size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(Preferences::GetString("text" + std::to_string(k)), cases[k].back) << k;
  EXPECT_EQ(Preferences::GetString("key \"quoted\"\n"), "x");
  // The fallback 42 is in none of the rows, so a lost key cannot pass for a stored one. Exact
  // comparison demands enough digits in the file to rebuild the same float.
  for (size_t k = 0; k < std::size(floats); ++k) EXPECT_EQ(Preferences::GetFloat("float" + std::to_string(k), 42), floats[k]) << k;
}

TEST_F(PrefsFixture, MalformedFileGivesDefaultsWarningAndKeptCopy) {
  { std::ofstream(file) << "{ \"REVIEW\": 1,,, "; }
  // The capture has to exist before Open, since the one warning is logged there. That line must
  // name both the file and the copy, so a player can find the old contents.
  LogCapture cap;
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("REVIEW", 0), 0);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(cap.lines()[0].text.find(file), std::string::npos);
  ASSERT_EQ(Aside().size(), 1u);
  EXPECT_EQ(Read(Aside()[0]), "{ \"REVIEW\": 1,,, ");
  EXPECT_NE(cap.lines()[0].text.find(Aside()[0].string()), std::string::npos);
  // A later save replaces the bad file; the kept copy stays.
  Preferences::SetInt("GDPR", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(Aside().size(), 1u);
}

TEST_F(PrefsFixture, UnwritableLocationReportsFailure) {
  LogCapture cap;
  // The parent does not exist yet, so Open just sees an absent file. The next line puts a regular
  // file where the parent folder would go, and the save then has no folder to write into.
  Preferences::Open((dir / "missing-parent-is-a-file" / "x.json").string());
  { std::ofstream((dir / "missing-parent-is-a-file").string()) << "x"; }
  Preferences::SetInt("A", 1);
  EXPECT_FALSE(Preferences::Save());
  EXPECT_EQ(cap.lines().back().level, LogLevel::Error);
}

TEST(PrefsPath, FollowsXdgDataHome) {
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  // The variable is read at each call: the same process gets another path once it is unset. The
  // second check looks only for the tail, as the home folder differs between machines.
  EXPECT_EQ(Preferences::DefaultPath(), "/tmp/xdg-test/glimbo/prefs.json");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_NE(Preferences::DefaultPath().find("/.local/share/glimbo/prefs.json"), std::string::npos);
}

TEST_F(PrefsFixture, WholeNumberReadsAsFloat) {
  { std::ofstream(file) << R"({"MasterVolume": 0, "SfxVolume": 0.5})"; }
  Preferences::Open(file);
  // A JSON 0 is parsed as an integer, so GetFloat has to convert it. Returning the fallback 1
  // instead would turn a muted volume up to full.
  EXPECT_FLOAT_EQ(Preferences::GetFloat("MasterVolume", 1), 0);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("SfxVolume", 1), 0.5f);
}

// ---------------------------------------------------------------- saving when the player acts

bool HasLine(const LogCapture& cap, LogLevel level, const std::string& part) {
  for (auto& l : cap.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

// Replaces the store's clock with a number that only Run advances, so that limits on write rate
// and retries are tested without sleeping.
struct PrefsClockFixture : PrefsFixture {
  double now = 1000;
  void SetUp() override {
    PrefsFixture::SetUp();
    Preferences::SetClockForTests([this] { return now; });
  }
  void TearDown() override {
    // The clock lambda holds this fixture and listeners hold locals of a test body, so both are
    // removed before the objects they point to can be used again.
    Preferences::SetClockForTests(nullptr);
    Preferences::SetFailureListener(nullptr);
    PrefsFixture::TearDown();
  }
  // Frames of real time, each ending with the store's pump, as the frame step does.
  void Run(double seconds, const std::function<void()>& eachFrame = {}) {
    // The small margin absorbs the rounding of repeated additions of 1/60, which could otherwise
    // let in one frame too many. Run(0.05) gives 3 frames and Run(1) gives 60; the first pump sees
    // the starting time.
    for (double end = now + seconds; now < end - 1e-9; now += 1.0 / 60) {
      if (eachFrame) eachFrame();
      Preferences::Pump();
    }
  }
  nlohmann::json Stored() { return nlohmann::json::parse(Read(file), nullptr, false); }
};

TEST_F(PrefsClockFixture, ASliderDragIsAHandfulOfWritesAndItsLastValueLands) {
  Preferences::Open(file);
  int step = 0;
  // Three seconds of drag, a save per frame, as the volume sliders do.
  Run(3, [&] {
    Preferences::SetFloat("MasterVolume", static_cast<float>(++step) / 180);
    Preferences::Save();
  });
  // 180 frames ask for 180 saves, yet only 3 to 8 writes are allowed: at least one per second on
  // average, far fewer than one per frame.
  EXPECT_GE(Preferences::writeCount(), 3);
  EXPECT_LE(Preferences::writeCount(), 8);
  // The last value may still be held back when the drag ends. Pumping for one minimum interval
  // with no further Save must bring it to disk; step is then 180, so the stored value is 1.
  Run(Preferences::kMinSecondsBetweenWrites);
  EXPECT_FLOAT_EQ(Stored().value("MasterVolume", -1.f), static_cast<float>(step) / 180);
}

TEST_F(PrefsClockFixture, AChangeWithoutSaveReachesTheFileWithinASecond) {
  Preferences::Open(file);
  Run(2);
  Preferences::SetInt("EnableVibration", 0);  // a write the game never flushes itself
  // Three frames are enough here because no write came shortly before, so the pump need not hold
  // this one back.
  Run(0.05);
  EXPECT_EQ(Stored().value("EnableVibration", -1), 0);
  Preferences::SetInt("MixMusicCount", 3);  // right after a write: coalesced, still within a second
  Run(1);
  EXPECT_EQ(Stored().value("MixMusicCount", -1), 3);
  EXPECT_EQ(Preferences::writeCount(), 2);
  // Storing an equal value must not mark the store as changed, or the pump would raise the count
  // to 3.
  Preferences::SetInt("MixMusicCount", 3);  // no change, no write
  Run(1);
  EXPECT_EQ(Preferences::writeCount(), 2);
}

TEST_F(PrefsClockFixture, AFailingSaveIsSaidOnceAndRetriedNotEveryFrame) {
  fs::path blocker = dir / "sub";
  { std::ofstream(blocker.string()) << "a file where the folder should be"; }
  std::vector<std::string> told;
  // The listener gets a message pattern and a reason apart; Format joins them, so told holds one
  // finished text per report.
  Preferences::SetFailureListener([&](const std::string& m, const std::string& why) { told.push_back(engine::Format(m, why)); });
  Preferences::Open((blocker / "prefs.json").string());
  LogCapture cap;
  Preferences::SetInt("REVIEW", 1);
  EXPECT_FALSE(Preferences::Save());
  // Sixty seconds of a save per frame make 3600 failing calls, and the log and the listener must
  // still hear of the failure just once.
  Run(60, [] { Preferences::Save(); });
  int errors = 0;
  for (auto& l : cap.lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_FALSE(Preferences::Flush());
  // The folder comes back: the next retry saves, and says so.
  fs::remove(blocker);
  fs::create_directories(blocker);
  // No Save is called from here on: the pump alone must retry the pending change. Success is
  // logged as Info but not passed to the listener, so told stays at one entry.
  Run(Preferences::kRetrySeconds + 0.1);
  EXPECT_TRUE(HasLine(cap, LogLevel::Info, "again"));
  EXPECT_EQ(nlohmann::json::parse(Read((blocker / "prefs.json").string())).value("REVIEW", 0), 1);
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(PrefsFixture, ASymlinkedFileIsWrittenThroughToItsTarget) {
  fs::create_directories(dir / "real");
  fs::path target = dir / "real" / "prefs.json";
  { std::ofstream(target.string()) << R"({"GDPR": 1})"; }
  // The link target is relative and is resolved from the folder holding the link, not from the
  // working directory.
  fs::create_symlink(fs::path("real") / "prefs.json", file);
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("GDPR"), 1);
  Preferences::SetInt("PLAYER_YEAR_OLD", 30);
  ASSERT_TRUE(Preferences::Flush());
  // Renaming a new file over the link would replace the link itself, so the store has to find the
  // target and write there. The loop below also checks that no temporary file stays behind in the
  // target's folder.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(Read(target.string()).find("\"PLAYER_YEAR_OLD\":30"), std::string::npos);
  for (auto& e : fs::directory_iterator(dir / "real")) EXPECT_EQ(e.path().filename(), "prefs.json");
}

TEST_F(PrefsFixture, TemporaryFilesOfDeadWritersAreSweptOnOpen) {
  // Forking gives the number of a process that has ended. _exit skips the exit handlers and
  // buffers inherited from the test run, and waitpid reaps the child, which as a zombie would
  // still count as an existing process.
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  fs::path stale = dir / (".prefs.json.tmp-" + std::to_string(dead) + "-00ff");
  // The process number within the name decides: this one belongs to the running test, so the sweep
  // has to leave it alone.
  fs::path live = dir / (".prefs.json.tmp-" + std::to_string(::getpid()) + "-00ff");
  { std::ofstream(stale.string()) << "{"; }
  { std::ofstream(live.string()) << "{"; }
  Preferences::Open(file);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));  // a copy still running may be about to rename it
}

// ---------------------------------------------------------------- bad files

struct BadFileCase {
  // Becomes the last part of the test's name, so it must be unique and hold only characters
  // GoogleTest accepts there.
  const char* name;
  // Puts the bad thing at the given path, which may be a file, a folder, a pipe or a link.
  std::function<void(const std::string& file)> make;
  const char* warning;  // part of the one warning
  bool setAside;        // moved to FILE.bad, and the store writes again
};

// TEST_P needs both bases: the fixture for the folder and the parameter interface for GetParam.
struct PrefsBadFile : PrefsFixture, ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PrefsBadFile, GivesDefaultsOneWarningAndNeverLosesTheFile) {
  const BadFileCase& c = GetParam();
  c.make(file);
  LogCapture cap;
  Preferences::Open(file);
  // No value may survive from a file refused as a whole, not even one that stood before the
  // damage.
  EXPECT_TRUE(Preferences::values().empty());
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, LogLevel::Warning);
  EXPECT_NE(cap.lines()[0].text.find(c.warning), std::string::npos) << cap.lines()[0].text;
  EXPECT_NE(cap.lines()[0].text.find(file), std::string::npos);
  Preferences::SetInt("GDPR", 1);
  // The result differs by case, so it is not checked here; the branches below look at what the
  // flush left on disk.
  Preferences::Flush();
  if (c.setAside) {
    EXPECT_NE(cap.lines()[0].text.find("moved aside"), std::string::npos);
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_NE(Read(file).find("\"GDPR\":1"), std::string::npos);
  } else {
    // When the bad entry stays in place, the store must refuse to write, or the flush would
    // overwrite what it could not read.
    EXPECT_TRUE(Preferences::readOnly());
    EXPECT_EQ(cap.lines()[0].text.find("moved aside as"), std::string::npos);
  }
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Some rows test more than a warning. The pipe has no writer, so a plain blocking open would hang.
// 100,000 open brackets would exhaust the stack of a reader that recurses without a limit. The
// oversized text passes the limit by the 9 bytes around it. The binary row gives its length
// because its first byte is zero. The loop is a link to its own name, which can never be opened.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsBadFile,
    ::testing::Values(
        BadFileCase{"Malformed", [](auto& f) { WriteText(f, "{\"REVIEW\": 1,,,"); }, "malformed", true},
        BadFileCase{"Empty", [](auto& f) { WriteText(f, ""); }, "malformed", true},
        BadFileCase{"TopLevelArray", [](auto& f) { WriteText(f, "[1, 2]"); }, "malformed", true},
        BadFileCase{"Binary", [](auto& f) { WriteText(f, std::string("\x00\xff\xfe{", 4)); }, "malformed", true},
        BadFileCase{"UnendedText", [](auto& f) { WriteText(f, "{\"a\": \"abc}"); }, "malformed", true},
        BadFileCase{"TextAfterTheObject", [](auto& f) { WriteText(f, "{\"a\": 1} {}"); }, "malformed", true},
        BadFileCase{"DeepNesting", [](auto& f) { WriteText(f, std::string(100000, '[')); }, "malformed", true},
        BadFileCase{"OverOneMebibyte",
                    [](auto& f) { WriteText(f, "{\"a\": \"" + std::string(Preferences::kMaxFileBytes, 'x') + "\"}"); },
                    "larger than", true},
        BadFileCase{"Fifo", [](auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "not a regular file", true},
        BadFileCase{"Folder", [](auto& f) { fs::create_directories(f); }, "not a regular file", true},
        BadFileCase{"LinkToAFolder",
                    [](auto& f) {
                      // The folder's name has a dash where Aside expects a dot, so only the moved
                      // link is counted, not the folder it points to.
                      fs::create_directories(f + "-folder");
                      fs::create_symlink(fs::path(f).filename().string() + "-folder", f);
                    },
                    "not a regular file", true},
        BadFileCase{"SymlinkLoop", [](auto& f) { fs::create_symlink(fs::path(f).filename(), f); }, "cannot be opened",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFixture, AFileThatCannotBeMovedAsideIsLeftUntouched) {
  WriteText(file, "not json");
  {
    // Renames fail only within this block. The refusals after it therefore come from the store
    // remembering that the bad file is still there, not from another failing rename.
    FailingFiles renames(FailingFiles::Call::Rename, 1, EIO);
    LogCapture cap;
    Preferences::Open(file);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_NE(cap.lines()[0].text.find("could not be moved aside"), std::string::npos);
  }
  Preferences::SetInt("GDPR", 1);
  EXPECT_FALSE(Preferences::Save());
  EXPECT_FALSE(Preferences::Flush());
  EXPECT_EQ(Read(file), "not json");
}

// ---------------------------------------------------------------- bad values

struct BadValueCase {
  const char* json;  // one member
  // Must appear in quotes in the one problem reported, and must be absent from the parsed values.
  const char* key;
};

TEST_F(PrefsFixture, ValuesOutOfTheirRangeOrTypeAreRefusedKeyByKey) {
  // Each rule gives a key, its type and the lowest and highest value allowed, both ends included.
  const std::vector<Preferences::Rule> rules = {
      {"MasterVolume", Preferences::Rule::Type::Float, 0, 1},
      {"GDPR", Preferences::Rule::Type::Int, 0, 1},
      {"PLAYER_YEAR_OLD", Preferences::Rule::Type::Int, 0, 150},
      {"MixMusicCount", Preferences::Rule::Type::Int, 0, 2147483647},
  };
  // 4294967297 and -4294967295 both become 1 when cut to 32 bits, which the GDPR rule would
  // accept, so the range has to be checked before narrowing. An Int rule also refuses 1.0 and
  // true. A key without a rule is still checked: 1e39 does not fit a float, and false is no kind
  // of value the store keeps.
  const BadValueCase cases[] = {
      {R"("MasterVolume": 50)", "MasterVolume"},        {R"("MasterVolume": -0.1)", "MasterVolume"},
      {R"("MasterVolume": 1e300)", "MasterVolume"},     {R"("MasterVolume": "loud")", "MasterVolume"},
      {R"("MasterVolume": null)", "MasterVolume"},      {R"("MasterVolume": [0.5])", "MasterVolume"},
      {R"("GDPR": 4294967297)", "GDPR"},                {R"("GDPR": -4294967295)", "GDPR"},
      {R"("GDPR": 1.5)", "GDPR"},                       {R"("GDPR": 1.0)", "GDPR"},
      {R"("GDPR": true)", "GDPR"},                      {R"("GDPR": 2)", "GDPR"},
      {R"("PLAYER_YEAR_OLD": -5)", "PLAYER_YEAR_OLD"},  {R"("PLAYER_YEAR_OLD": {"y": 1})", "PLAYER_YEAR_OLD"},
      {R"("MixMusicCount": 3000000000)", "MixMusicCount"}, {R"("MixMusicCount": -1)", "MixMusicCount"},
      {R"("Unknown": 1e39)", "Unknown"},                {R"("Unknown": false)", "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::map<std::string, Preferences::Value> values;
    std::vector<std::string> problems;
    // Parse still returns true with a bad value inside; only the problems list tells of it. The
    // two good members follow the bad one, so reading has to carry on past it.
    ASSERT_TRUE(Preferences::Parse(std::string("{") + c.json + R"(, "MusicVolume": 0.25, "REVIEW": 1})", rules,
                                   values, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(std::string("\"") + c.key + "\""), std::string::npos) << problems[0];
    EXPECT_EQ(values.count(c.key), 0u);
    EXPECT_EQ(values.size(), 2u);  // the good neighbours stay
  }
}

TEST_F(PrefsFixture, ValuesAtTheEdgesOfTheirRangesAreKept) {
  WriteText(file, R"({"MasterVolume": 0, "SfxVolume": 1.0, "GDPR": 1, "MixMusicCount": 2147483647, "name": "x"})");
  LogCapture cap;
  Preferences::SetRules({{"MasterVolume", Preferences::Rule::Type::Float, 0, 1},
                         {"SfxVolume", Preferences::Rule::Type::Float, 0, 1},
                         {"GDPR", Preferences::Rule::Type::Int, 0, 1},
                         {"MixMusicCount", Preferences::Rule::Type::Int, 0, 2147483647}});
  Preferences::Open(file);
  EXPECT_TRUE(cap.lines().empty());
  // The fifth value is "name", which has no rule and is kept. The volume written as a bare 0 also
  // satisfies a Float rule.
  EXPECT_EQ(Preferences::values().size(), 5u);
  EXPECT_EQ(Preferences::GetInt("MixMusicCount"), 2147483647);
  // Rules set later check what is already loaded.
  Preferences::SetRules({{"GDPR", Preferences::Rule::Type::Int, 2, 3}});
  EXPECT_FALSE(Preferences::HasKey("GDPR"));
  EXPECT_TRUE(HasLine(cap, LogLevel::Warning, "\"GDPR\""));
  // Rules stay in force across Open, so they are cleared here to keep them from judging the files
  // of later tests.
  Preferences::SetRules({});
}

TEST_F(PrefsFixture, ManyBadValuesAreSummarised) {
  {
    std::ofstream out(file);
    out << "{";
    for (int i = 0; i < 20000; ++i) out << (i ? "," : "") << "\"k" << i << "\": null";
    out << ", \"GDPR\": 1}";
  }
  LogCapture cap;
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("GDPR"), 1);
  // Ten values are reported one by one and the eleventh line sums up the rest: 20000 - 10 = 19990.
  ASSERT_EQ(cap.lines().size(), 11u);
  EXPECT_EQ(cap.lines().back().text, "Preferences file '" + file + "': 19990 more values left out like these");
}

TEST_F(PrefsFixture, ABadValueCostsOnlyItsKey) {
  // The reader has to find the end of each bad value to reach the member after it. That is why one
  // row nests 100,000 closed brackets and another hides a bracket inside a text, where it must not
  // count as a closing one. In the last row the value is fine and the key is at fault.
  const std::string cases[] = {
      R"("bad": 1e400)",
      R"("bad": -1e400)",
      "\"bad\": \"\xc3\x28\"",          // invalid UTF-8
      "\"bad\": \"\xed\xa0\x80\"",      // an encoded surrogate
      R"("bad": "\ud800")",            // half a pair
      "\"bad\": \"a\tb\"",               // a raw control character
      R"("bad": "\q")",
      "\"bad\": " + std::string(100000, '[') + std::string(100000, ']'),
      R"("bad": {"deep": [1, {"x": "]"}]})",
      "\"b\xff" "d\": 1",                // a key that is not text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.substr(0, 40));
    WriteText(file, R"({"GDPR": 1, )" + c + R"(, "PLAYER_YEAR_OLD": 9})");
    LogCapture cap;
    Preferences::Open(file);
    EXPECT_EQ(Preferences::GetInt("GDPR"), 1);
    EXPECT_EQ(Preferences::GetInt("PLAYER_YEAR_OLD"), 9);
    EXPECT_EQ(Preferences::values().size(), 2u);
    ASSERT_EQ(cap.lines().size(), 1u);
    // The nested row holds 200,000 brackets, so quoting the value in full would flood the log.
    EXPECT_LT(cap.lines()[0].text.size(), file.size() + 200);  // the value is cut short
    // Unlike a malformed file, one with a single bad value stays where it is.
    EXPECT_TRUE(Aside().empty());
  }
}

TEST_F(PrefsFixture, ALinkedBadFileIsMovedAsideAsTheLinkNeverItsTarget) {
  fs::create_directories(dir / "synced");
  WriteText((dir / "synced" / "real.json").string(), "not json");
  fs::create_symlink(fs::path("synced") / "real.json", file);
  Preferences::Open(file);
  ASSERT_EQ(Aside().size(), 1u);
  // Renaming a link moves the link and leaves its target alone. It still resolves afterwards
  // because the copy stays in the same folder as before.
  EXPECT_TRUE(fs::is_symlink(Aside()[0]));
  EXPECT_EQ(Read((dir / "synced" / "real.json").string()), "not json");
  Preferences::SetInt("GDPR", 1);
  ASSERT_TRUE(Preferences::Flush());
  // The link has gone with the copy, so the new save creates a regular file and does not write
  // through to the synced one.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(Read((dir / "synced" / "real.json").string()), "not json");
}

TEST_F(PrefsFixture, EachBadFileIsKeptUnderItsOwnNameAndOnlyTheNewestFew) {
  for (int i = 0; i < 5; ++i) {
    WriteText(file, "bad " + std::to_string(i));
    LogCapture quiet;
    Preferences::Open(file);
  }
  const auto kept = Aside();
  // Five bad files in quick succession need five different names, or a later one would replace an
  // earlier copy. The oldest are dropped: copies 2, 3 and 4 remain.
  ASSERT_EQ(kept.size(), static_cast<size_t>(SafeFile::kKeptAside));
  EXPECT_EQ(Read(kept[0].string()), "bad 2");
  EXPECT_EQ(Read(kept[2].string()), "bad 4");
}

TEST_F(PrefsFixture, WhatIsWrittenReadsBackUnderTheSizeLimit) {
  Preferences::Open(file);
  // 60,000 keys: over the limit once pretty-printed, under it as written.
  for (int i = 0; i < 60000; ++i) Preferences::SetInt("key" + std::to_string(i), i);
  // Written without spaces, these keys take about 998,000 bytes; a line break and indent for each
  // would push the file past the limit.
  ASSERT_TRUE(Preferences::Flush());
  EXPECT_LE(fs::file_size(file), static_cast<uintmax_t>(Preferences::kMaxFileBytes));
  // Filled to the byte with one long text: still read back whole.
  Preferences::DeleteAll();
  Preferences::SetString("long", "");
  // The exact file for an empty text, 12 bytes with its line break. Each x is written unescaped as
  // one byte, so the limit minus 12 fills the file to the last byte.
  const std::string empty = "{\"long\":\"\"}\n";
  Preferences::SetString("long", std::string(Preferences::kMaxFileBytes - empty.size(), 'x'));
  ASSERT_TRUE(Preferences::Flush());
  EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(Preferences::kMaxFileBytes));
  {
    LogCapture cap;
    Preferences::Open(file);
    EXPECT_TRUE(cap.lines().empty());
  }
  EXPECT_EQ(Preferences::GetString("long").size(), Preferences::kMaxFileBytes - empty.size());
  // One byte more is never written: the last good file stays, and the player is told once.
  std::vector<std::string> told;
  Preferences::SetFailureListener([&](const std::string& m, const std::string& why) { told.push_back(engine::Format(m, why)); });
  Preferences::SetString("long", std::string(Preferences::kMaxFileBytes - empty.size() + 1, 'x'));
  {
    LogCapture quiet;
    // The size has to be checked before the old file is touched. The second call fails too, but
    // must not tell the player again.
    EXPECT_FALSE(Preferences::Flush());
    EXPECT_FALSE(Preferences::Flush());
  }
  // The listener refers to told, which ends with this test.
  Preferences::SetFailureListener({});
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(Preferences::kMaxFileBytes));
}

TEST_F(PrefsFixture, AReadOnlyFileIsReadAndNeverReplaced) {
  WriteText(file, R"({"GDPR": 1})");
  ::chmod(file.c_str(), 0444);
  LogCapture cap;
  Preferences::Open(file);
  EXPECT_EQ(Preferences::GetInt("GDPR"), 1);
  EXPECT_TRUE(HasLine(cap, LogLevel::Warning, "read-only"));
  Preferences::SetInt("PLAYER_YEAR_OLD", 30);
  // Replacing a file by rename needs write permission on the folder only, so the file's own mode
  // would not stop it. The store has to honour the mode itself.
  EXPECT_FALSE(Preferences::Flush());
  EXPECT_EQ(Read(file), R"({"GDPR": 1})");
}

TEST_F(PrefsFixture, EveryFailedStepOfASaveKeepsTheLastGoodFile) {
  using Call = FailingFiles::Call;
  for (Call call : {Call::Open, Call::Write, Call::Fsync, Call::Close, Call::Rename}) {
    for (int error : {ENOSPC, EIO}) {
      // The round before ended with a successful save, so the file is set back and opened again to
      // give each fault the same start.
      WriteText(file, R"({"GDPR": 1})");
      Preferences::Open(file);
      std::vector<std::string> told;
      Preferences::SetFailureListener([&](const std::string& m, const std::string& why) { told.push_back(engine::Format(m, why)); });
      Preferences::SetInt("PLAYER_YEAR_OLD", 30);
      {
        FailingFiles faults(call, 1, error);
        LogCapture quiet;
        EXPECT_FALSE(Preferences::Flush());
        // Shows that the injected fault was really reached; without this, a flush failing for
        // another reason would pass.
        EXPECT_TRUE(faults.failed);
      }
      EXPECT_EQ(Read(file), R"({"GDPR": 1})");
      ASSERT_EQ(told.size(), 1u);
      // The player's message has to carry the system's own reason, here the text for a full disk
      // or an input/output error.
      EXPECT_NE(told[0].find(std::strerror(error)), std::string::npos) << told[0];
      for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), "prefs.json");
      EXPECT_TRUE(Preferences::Flush());  // the next try, with the disk back, lands
      EXPECT_NE(Read(file).find("\"PLAYER_YEAR_OLD\":30"), std::string::npos);
      Preferences::SetFailureListener({});
    }
  }
}
