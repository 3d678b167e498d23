// A live take through the real program: started on a stage, changed while it runs, ended by
// R and by leaving the stage; each file holds exactly what the session's recording holds
// between the boundaries the take logged, and shows on the shelf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "RunFolder.h"
#include "content/MixTag.h"
#include "engine/audio/Wav.h"
#include "game/flow/MixCode.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

using TakeRun = MusicRun;

long long FrameAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::stoll(text.substr(at + marker.size()));
}

TEST_F(TakeRun, ATakeHoldsWhatThePlayerHeardBetweenItsBoundaries) {
  std::ofstream(P("t.glimbo")) << "frames 2\nslider AgeSlider 24\nclick AcceptButton\nwait 0.6\n"
                                  "click Stage1Button\nwait 1.5\n"
                                  "drag \"LoopIcon 1\" \"IdleGuy 2\" 0.5\nwait 0.5\n"
                                  "click RecordButton\nwait 2\n"
                                  "screenshot armed.png\n"
                                  "drag \"LoopIcon 13\" \"IdleGuy 3\" 0.5\nwait 7\n"
                                  "click \"Beatboxer 13(Clone)\"\nwait 0.3\nclick MuteButton\nwait 2\n"
                                  "screenshot recording.png\n"
                                  "key R\nwait 10\n"  // ends on the boundary after
                                  "key R\nwait 2\n"   // a second take, ended by leaving the stage
                                  "click ExitButton\nwait 9\n"
                                  "quit\n";
  RunResult r = e2e::Run({GLIMBO_BIN, "--headless", "--script", P("t.glimbo"), "--log", P("t.log"), "--prefs",
                          P("t.json"), "--screenshots", P("shots"), "--seed", "7", "--record", P("session.wav")},
                         dir.string());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto log = ReadLog(P("t.log"));
  std::vector<long long> starts, ends;
  std::vector<std::string> files, why;
  for (const LogLine& l : log) {
    if (l.text.rfind("TakeRecorder => take starts at output frame ", 0) == 0)
      starts.push_back(FrameAfter(l.text, "output frame "));
    if (l.text.rfind("TakeRecorder => take ends at output frame ", 0) == 0) {
      ends.push_back(FrameAfter(l.text, "output frame "));
      why.push_back(l.text.substr(l.text.find('(')));
    }
    if (const size_t at = l.text.find(" s to "); l.text.rfind("TakeRecorder => ", 0) == 0 && at != std::string::npos)
      files.push_back(l.text.substr(at + 6));
  }
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(ends.size(), 2u);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(why[0], "(the record button)");
  EXPECT_EQ(why[1], "(the stage was left)");

  Wav session;
  ASSERT_TRUE(LoadWav(P("session.wav"), session));
  const long long loop = 8 * 44100;  // Sunny Street: 16 beats at 120
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(files[k]);
    // Whole loops, from a boundary to a boundary.
    EXPECT_EQ((ends[k] - starts[k]) % loop, 0);
    EXPECT_GT(ends[k], starts[k]);
    Wav take;
    ASSERT_TRUE(LoadWav(files[k], take));
    ASSERT_EQ(static_cast<long long>(take.samples.size() / 2), ends[k] - starts[k]);
    size_t differ = 0;
    for (size_t i = 0; i < take.samples.size(); ++i)
      differ += take.samples[i] != session.samples[static_cast<size_t>(starts[k]) * 2 + i];
    EXPECT_EQ(differ, 0u) << "the take is not what the output played";
    EXPECT_GT(take.Peak(), 0.01f);
    engine::WavHead head;
    ASSERT_TRUE(engine::ReadWavHead(files[k], head));
    content::MixTag tag;
    ASSERT_TRUE(content::MixTag::Parse(head.tags.ownBody, tag));
    EXPECT_EQ(tag.stage, 1);
    // The band it began with, as a code that opens again.
    MixCode code;
    EXPECT_EQ(MixCode::Decode(tag.code, code), MixCode::Error::None) << tag.code;
    EXPECT_EQ(static_cast<long long>(tag.frames), ends[k] - starts[k]);
  }
}

}  // namespace
