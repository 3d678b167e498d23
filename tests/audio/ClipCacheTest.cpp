// Made sounds kept between runs: bytes that give back the same clips, and refuse to when
// damaged or made for something else; a folder that drops bad entries, other builds' entries
// and, past its size, the oldest.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/ClipCodec.h"
#include "engine/audio/ClipDiskCache.h"
#include "tests/support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

AudioClipRef Clip(const std::string& name, int channels, size_t samples, int seed) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->channels = channels;
  c->frequency = 44100;
  for (size_t k = 0; k < samples; ++k) c->samples.push_back(static_cast<int16_t>((k * 7919 + seed * 31) % 65536 - 32768));
  return c;
}

void ExpectSame(const std::vector<AudioClipRef>& got, const std::vector<AudioClipRef>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k]->name, want[k]->name);
    EXPECT_EQ(got[k]->channels, want[k]->channels);
    EXPECT_EQ(got[k]->frequency, want[k]->frequency);
    EXPECT_EQ(got[k]->samples, want[k]->samples);
    EXPECT_EQ(got[k]->blockPowers, want[k]->blockPowers);  // a band member stays one
  }
}

TEST(ClipCodec, GivesBackTheSameClipsAndRefusesDamagedCutOrForeignBytes) {
  auto member = std::make_shared<AudioClip>(*Clip("1_7_loop_1", 2, 1001, 1));
  member->blockPowers = {0.25f, 1e-9f, 3.5f};
  const std::vector<AudioClipRef> clips = {member, Clip("1_7_loop_2", 1, 3, 2)};
  const uint64_t key = clip_codec::KeyOf("build/stage1-7");
  const std::vector<uint8_t> bytes = clip_codec::Encode(key, clips);
  std::vector<AudioClipRef> out;
  ASSERT_TRUE(clip_codec::Decode(bytes, key, out));
  ExpectSame(out, clips);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> harm;
    uint64_t key;
  };
  const Case cases[] = {
      {"a sample changed", [](auto& b) { b[b.size() / 2] ^= 1; }, key},
      {"the magic changed", [](auto& b) { b[0] = 'X'; }, key},
      {"the checksum changed", [](auto& b) { b.back() ^= 0x80; }, key},
      {"cut short", [](auto& b) { b.resize(b.size() - 9); }, key},
      {"only a header", [](auto& b) { b.resize(10); }, key},
      {"empty", [](auto& b) { b.clear(); }, key},
      {"made for another sound", [](auto&) {}, clip_codec::KeyOf("build/stage1-8")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> harmed = bytes;
    c.harm(harmed);
    out = {Clip("stale", 1, 1, 0)};
    EXPECT_FALSE(clip_codec::Decode(harmed, c.key, out));
    EXPECT_TRUE(out.empty());
  }
}

struct DiskCache : testing::Test {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  void SetUp() override {
    fs::create_directories(dir);
  }
};

TEST_F(DiskCache, KeepsEntriesAndMakesDamagedOnesAgain) {
  ClipDiskCache cache(dir.string(), "b1");
  const std::vector<AudioClipRef> clips = {Clip("a", 2, 500, 3)};
  std::vector<AudioClipRef> out;
  EXPECT_FALSE(cache.Load("stage1-1", out));
  cache.Store("stage1-1", clips);
  ASSERT_TRUE(cache.Load("stage1-1", out));
  ExpectSame(out, clips);

  // One byte changed on disk: refused and removed, so the sound is made and stored again.
  {
    std::fstream f(cache.PathOf("stage1-1"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(100);
    const int was = f.get();
    f.seekp(100);
    f.put(static_cast<char>(was ^ 0x01));
  }
  EXPECT_FALSE(cache.Load("stage1-1", out));
  EXPECT_FALSE(fs::exists(cache.PathOf("stage1-1")));

  // An entry copied under another name is not that sound.
  cache.Store("stage1-2", clips);
  fs::copy_file(cache.PathOf("stage1-2"), cache.PathOf("stage1-3"));
  EXPECT_FALSE(cache.Load("stage1-3", out));

  // Names that are not the game's own never become paths.
  cache.Store("../escape", clips);
  EXPECT_FALSE(fs::exists(dir / "escape.clips"));
  EXPECT_FALSE(cache.Load("../stage1-2", out));
}

TEST_F(DiskCache, SweepsOtherBuildsAndKeepsUnderItsSizeOldestFirst) {
  ClipDiskCache old(dir.string(), "b0");
  old.Store("stage1-1", {{Clip("a", 1, 10, 1)}});
  ASSERT_TRUE(fs::exists(dir / "b0"));

  // About 40 KB an entry, room for two and a half.
  ClipDiskCache cache(dir.string(), "b1", 100 * 1024);
  for (int k = 1; k <= 4; ++k) {
    cache.Store("stage2-" + std::to_string(k), {{Clip("x", 2, 20000, k)}});
    fs::last_write_time(cache.PathOf("stage2-" + std::to_string(k)),
                        fs::file_time_type::clock::now() - std::chrono::hours(10 - k));
  }
  cache.Sweep();
  EXPECT_FALSE(fs::exists(dir / "b0")) << "another build's entries stay";
  std::vector<AudioClipRef> out;
  EXPECT_FALSE(cache.Load("stage2-1", out));
  EXPECT_FALSE(cache.Load("stage2-2", out));
  EXPECT_TRUE(cache.Load("stage2-3", out));
  EXPECT_TRUE(cache.Load("stage2-4", out));
}

}  // namespace
