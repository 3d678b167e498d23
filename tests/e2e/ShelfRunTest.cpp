// The shelf of saved mixes through the real program: saves on a stage, then "My mixes" on
// the menu lists them newest first, plays one and stops it, renames (a taken name refused)
// and deletes after the second press; and every WAV the program writes carries its chunk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"
#include "content/MixTag.h"
#include "engine/audio/Wav.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

class ShelfRun : public MusicRun {
 protected:
  std::vector<std::string> Saved() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir / "music/Glimbo", ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

size_t Find(const std::vector<LogLine>& log, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i)
    if (log[i].text.rfind(prefix, 0) == 0) return i;
  return log.size();
}

TEST_F(ShelfRun, SavedMixesAreListedPlayedRenamedAndDeleted) {
  std::ofstream(P("s.glimbo")) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nwait 0.6\n"
                                  "click Stage2Button\nwait 1.5\n"
                                  "drag \"LoopIcon 3\" \"IdleGuy 4\" 0.5\nwait 1\n"
                                  "click SaveMixButton\nwait 1.2\n"
                                  "click SaveMixButton\nwait 1\n"
                                  "click ExitButton\nwait 1\n"
                                  "click MyMixesButton\nwait 0.3\n"
                                  "screenshot shelf.png\n"
                                  "click \"PlayButton 1\"\nwait 0.5\n"
                                  "click \"PlayButton 1\"\nwait 0.2\n"
                                  "click \"RenameButton 2\"\nwait 0.2\n"
                                  "type \"taken\"\nframes 1\nkey Return\nframes 2\n"  // refused: the name is taken
                                  "click RenameCancelButton\nwait 0.2\n"
                                  "click \"RenameButton 2\"\nwait 0.2\n"
                                  "type \"Band night\"\nframes 1\nkey Return\nframes 2\n"
                                  "click \"DeleteButton 2\"\nwait 0.2\n"
                                  "click CancelDeleteButton\nwait 0.2\n"  // kept
                                  "click \"DeleteButton 1\"\nwait 0.2\n"
                                  "click ConfirmDeleteButton\nwait 0.3\n"
                                  "quit\n";
  fs::create_directories(dir / "music/Glimbo");
  // A file of the player's own with the name the first rename asks for, and no chunk.
  std::vector<float> plain(200, 0.f);
  ASSERT_TRUE(engine::WriteWavFile(P("music/Glimbo/taken.wav"), plain.data(), 100, 2, 44100));
  RunResult r = e2e::Run({GLIMBO_BIN, "--headless", "--script", P("s.glimbo"), "--log", P("s.log"), "--prefs",
                     P("s.json"), "--screenshots", P("shots"), "--seed", "7", "--record", P("session.wav")},
                    dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto log = ReadLog(P("s.log"));

  // Listed: the two saves, newest first, with stage, length and code; the plain file left out.
  const size_t listed = Find(log, "MyMixes => 2 on the shelf in ");
  ASSERT_LT(listed, log.size());
  // The saves in the order they were made, by the names their log lines give.
  std::vector<std::string> saved;
  for (const LogLine& l : log)
    if (const size_t at = l.text.find("/music/Glimbo/"); l.text.rfind("MixSaver => ", 0) == 0 && at != std::string::npos)
      saved.push_back(l.text.substr(at + 14, l.text.size() - at - 14 - 4));
  ASSERT_EQ(saved.size(), 2u);
  const std::string first = log[listed + 1].text, second = log[listed + 2].text;
  EXPECT_EQ(first.rfind("MyMixes => " + saved[1] + " | Midnight Lab   0:", 0), 0u) << first;
  EXPECT_NE(first.find("   code 1"), std::string::npos) << first;
  EXPECT_EQ(second.rfind("MyMixes => " + saved[0] + " | ", 0), 0u) << second;
  // Played, stopped, a taken name refused, then renamed, one kept and one deleted.
  EXPECT_LT(Find(log, "MyMixes => play Midnight Lab "), log.size());
  EXPECT_LT(Find(log, "MyMixes => stop Midnight Lab "), log.size());
  EXPECT_LT(Find(log, "MyMixes => rename refused, taken: taken"), log.size());
  EXPECT_LT(Find(log, "MyMixes => delete Midnight Lab "), log.size());
  EXPECT_EQ(Saved(), (std::vector<std::string>{"Band night.wav", "taken.wav"}));

  // The saved file and the session recording both say what they are.
  for (const auto& [file, stage] : {std::pair<std::string, int>{"music/Glimbo/Band night.wav", 2}, {"session.wav", 0}}) {
    engine::WavHead head;
    ASSERT_TRUE(engine::ReadWavHead(P(file), head)) << file;
    content::MixTag tag;
    ASSERT_TRUE(content::MixTag::Parse(head.tags.ownBody, tag)) << file;
    EXPECT_EQ(tag.stage, stage) << file;
    EXPECT_EQ(tag.frames, head.frames) << file;
    EXPECT_GT(tag.frames, 44100u) << file;
    EXPECT_EQ(head.tags.software.rfind("Glimbo ", 0), 0u) << file;
    EXPECT_FALSE(head.tags.title.empty()) << file;
  }
}

}  // namespace
