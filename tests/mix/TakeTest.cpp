// A live take: the blocks handed to the output between its start and end frames, copied into
// a ring and written from there; an overrun ends the take where it began, never waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "content/MixTag.h"
#include "content/Take.h"
#include "engine/audio/Wav.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using content::Take;

namespace {

struct Takes : ::testing::Test {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  void SetUp() override {
    fs::create_directories(dir);
  }

  // Frame f holds the values (f, -f) scaled into range, so any slip shows.
  static float Value(long long frame, int channel) {
    const float v = static_cast<float>(frame % 20000) / 40000.f;
    return channel == 0 ? v : -v;
  }
  static void Feed(Take& take, long long from, long long to, int block) {
    std::vector<float> buf(static_cast<size_t>(block) * 2);
    for (long long f = from; f < to; f += block) {
      const int n = static_cast<int>(std::min<long long>(block, to - f));
      for (int i = 0; i < n; ++i) {
        buf[static_cast<size_t>(i) * 2] = Value(f + i, 0);
        buf[static_cast<size_t>(i) * 2 + 1] = Value(f + i, 1);
      }
      take.OnBlock(buf.data(), n, f);
    }
  }
  // The file's frames are exactly [from, to) of the fed sound.
  void ExpectFrames(const std::string& path, long long from, long long to) {
    engine::WavData data;
    ASSERT_TRUE(engine::ReadWavFile(path, data)) << path;
    ASSERT_EQ(static_cast<long long>(data.frames()), to - from);
    for (long long f = from; f < to; ++f)
      for (int c = 0; c < 2; ++c)
        ASSERT_NEAR(data.samples[static_cast<size_t>(f - from) * 2 + c], Value(f, c), 1.0 / 30000) << f;
    engine::WavHead head;
    ASSERT_TRUE(engine::ReadWavHead(path, head));
    content::MixTag tag;
    ASSERT_TRUE(content::MixTag::Parse(head.tags.ownBody, tag));
    EXPECT_EQ(tag.frames, static_cast<uint32_t>(to - from));
    EXPECT_EQ(tag.stage, 3);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(Takes, TakesExactlyTheFramesFromItsStartToItsEndWhateverTheBlocks) {
  for (int block : {1, 256, 1000, 4096}) {
    SCOPED_TRACE(block);
    Take take(dir.string(), 44100, 2, false);
    std::string error;
    ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Take", error)) << error;
    take.SetStart(10007);
    Feed(take, 0, 30000, block);
    take.SetEnd(50003);  // known only later, as a press of the button would make it
    Feed(take, 30000, 45000, block);
    take.Drain();
    EXPECT_FALSE(take.Done()) << "the end frame is still ahead";
    Feed(take, 45000, 60000, block);
    take.Drain();
    ASSERT_TRUE(take.Done());
    const std::string path = take.Finish(3);
    ASSERT_FALSE(path.empty());
    ExpectFrames(path, 10007, 50003);
    fs::remove(path);
  }
  EXPECT_TRUE(Files().empty()) << "no temporary left behind";
}

TEST_F(Takes, AFullRingEndsTheTakeWhereItOverranAndNothingWaits) {
  Take take(dir.string(), 1000, 1, false);  // a ring of about a second (1024 frames)
  std::string error;
  ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Take", error));
  take.SetStart(0);
  Feed(take, 0, 800, 100);
  take.Drain();
  Feed(take, 800, 5000, 100);  // the writer stalls: only the ring's room is taken
  EXPECT_TRUE(take.overrun());
  EXPECT_EQ(take.end(), 800 + 1024);
  take.Drain();
  ASSERT_TRUE(take.Done());
  ExpectFrames(take.Finish(3), 0, 800 + 1024);
}

// A device that sends its blocks on (the browser's worklet) may lose some: what came after a
// gap would be spliced onto what came before, so the take ends where the sound was lost.
TEST_F(Takes, ALostStretchEndsTheTakeWhereTheSoundWasLost) {
  struct Case {
    long long lostAt, expectedEnd;
  } cases[] = {{4096, 4096}, {100, 1000} /* lost before the start: nothing kept */};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lostAt);
    Take take(dir.string(), 44100, 2, false);
    std::string error;
    ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Take", error));
    take.SetStart(1000);
    Feed(take, 0, c.lostAt, 512);
    take.OnLost(c.lostAt);
    Feed(take, c.lostAt + 4096, 20000, 512);  // later blocks are not taken
    EXPECT_TRUE(take.overrun());
    EXPECT_EQ(take.end(), c.expectedEnd);
    take.Drain();
    ASSERT_TRUE(take.Done());
    const std::string path = take.Finish(3);
    if (c.expectedEnd > 1000) {
      ExpectFrames(path, 1000, c.expectedEnd);
      fs::remove(path);
    } else {
      EXPECT_TRUE(path.empty());
    }
  }
  // A loss after the end changes nothing.
  Take take(dir.string(), 44100, 2, false);
  std::string error;
  ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Take", error));
  take.SetStart(0);
  take.SetEnd(3000);
  Feed(take, 0, 4096, 512);
  take.OnLost(4096);
  EXPECT_FALSE(take.overrun());
  take.Drain();
  ExpectFrames(take.Finish(3), 0, 3000);
}

TEST_F(Takes, AWriterThreadDrainsWhileBlocksArrive) {
  Take take(dir.string(), 44100, 4, true);
  std::string error;
  ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Take", error));
  take.SetStart(500);
  take.SetEnd(100500);  // less than the ring holds: no overrun whatever the thread's pace
  Feed(take, 0, 120000, 512);
  for (int i = 0; i < 2000 && !take.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(take.Done());
  EXPECT_FALSE(take.overrun());
  ExpectFrames(take.Finish(3), 500, 100500);
}

TEST_F(Takes, ANameThatIsTakenGetsTheNextFreeOneAndAnEmptyTakeIsNotKept) {
  for (int i = 0; i < 2; ++i) {
    Take take(dir.string(), 1000, 1, false);
    std::string error;
    ASSERT_TRUE(take.Open(content::MixTag{}, "t", "Band", error));
    take.SetStart(0);
    take.SetEnd(100);
    Feed(take, 0, 200, 50);
    take.Drain();
    EXPECT_FALSE(take.Finish(3).empty());
  }
  Take empty(dir.string(), 1000, 1, false);
  std::string error;
  ASSERT_TRUE(empty.Open(content::MixTag{}, "t", "Band", error));
  EXPECT_TRUE(empty.Finish(3).empty());
  std::vector<std::string> files = Files();
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"Band (2).wav", "Band.wav"}));
}

}  // namespace
