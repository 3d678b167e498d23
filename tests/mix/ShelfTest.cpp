// The game's own chunk in its WAV files, the bounded read of a file's head, and the shelf of
// saved mixes built on them (listing, renaming, deleting).
#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/MixShelf.h"
#include "content/MixTag.h"
#include "engine/audio/Wav.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using content::MixShelf;
using content::MixTag;

namespace {

struct Shelf : ::testing::Test {
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  void SetUp() override {
    fs::create_directories(dir);
  }
  std::string P(const std::string& name) const { return (dir / name).string(); }

  // A tagged mix of `frames` frames, modified at `when` (seconds since the epoch).
  void Save(const std::string& name, int stage, const std::string& code, size_t frames, long when) {
    MixTag tag;
    tag.stage = stage;
    tag.frames = static_cast<uint32_t>(frames);
    tag.code = code;
    // Packs the tag into the game's own chunk, next to the title, so that it is written along with
    // the sound.
    const engine::WavTags tags = tag.WavTags("a title");
    std::vector<float> samples(frames * 2, 0.25f);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(engine::WriteWavFile(P(name), samples.data(), frames, 2, 44100, engine::WavFormat::Pcm16, 1,
                                     engine::SafeFile::Mode::Replace, nullptr, nullptr, &tags));
    // Access and modification time, in whole seconds. They are set by hand because files saved
    // within the same moment would give the listing no order to test.
    struct utimbuf t{when, when};
    ::utime(P(name).c_str(), &t);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : MixShelf(dir.string()).List()) out.push_back(e.file);
    return out;
  }
};

TEST_F(Shelf, AFileSaysWhatItHoldsAndStillReadsAsPlainSound) {
  Save("a.wav", 3, "1C0GF000000000Q", 441, 1000);
  engine::WavHead head;
  ASSERT_TRUE(engine::ReadWavHead(P("a.wav"), head));
  EXPECT_EQ(head.frames, 441u);
  EXPECT_EQ(head.channels, 2);
  EXPECT_EQ(head.tags.title, "a title");
  // rfind with position 0 looks only at the start, so this asks whether the text begins with
  // "Glimbo ".
  EXPECT_EQ(head.tags.software.rfind("Glimbo ", 0), 0u);
  ASSERT_EQ(head.tags.ownId, MixTag::kChunkId);
  MixTag tag;
  ASSERT_TRUE(MixTag::Parse(head.tags.ownBody, tag));
  EXPECT_EQ(tag.stage, 3);
  EXPECT_EQ(tag.frames, 441u);
  EXPECT_EQ(tag.code, "1C0GF000000000Q");
  // 441 frames at 44100 a second are 0.01 s.
  EXPECT_NEAR(tag.seconds(), 0.01, 1e-9);
  // Readers that know nothing of the chunks still find the sound.
  engine::WavData data;
  ASSERT_TRUE(engine::ReadWavFile(P("a.wav"), data));
  EXPECT_EQ(data.frames(), 441u);
  // 16-bit steps are about 0.00003 wide, so 0.25 comes back well within the tolerance.
  EXPECT_NEAR(data.samples[0], 0.25f, 1e-4);
}

TEST_F(Shelf, AStreamedRecordingGetsItsLengthAtTheEnd) {
  MixTag tag;
  const engine::WavTags tags = tag.WavTags("Glimbo session");
  auto w = engine::WavStream::Create(P("rec.wav"), 2, 44100, engine::WavFormat::Pcm16,
                                     engine::SafeFile::Mode::Replace, nullptr, &tags);
  ASSERT_TRUE(w);
  // 1000 frames of two channels; three writes make the 3000 frames expected below.
  std::vector<float> block(2 * 1000, 0.f);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->Write(block.data(), 1000));
  tag.frames = 3000;
  EXPECT_FALSE(w->SetOwnBody("short")) << "the chunk lies before the data: its size is fixed";
  // The chunk was written before the length was known, so it is filled in again before Finish.
  // That works because a tag's body has the same size whatever its frame count.
  EXPECT_TRUE(w->SetOwnBody(tag.Body()));
  ASSERT_TRUE(w->Finish());
  engine::WavHead head;
  ASSERT_TRUE(engine::ReadWavHead(P("rec.wav"), head));
  MixTag back;
  ASSERT_TRUE(MixTag::Parse(head.tags.ownBody, back));
  EXPECT_EQ(back.frames, 3000u);
  EXPECT_EQ(head.frames, 3000u);
}

TEST_F(Shelf, OnlyTaggedRegularFilesAreListedNewestFirst) {
  Save("old.wav", 1, "", 100, 1000);
  Save("new.wav", 2, "14000000000000Q", 100, 3000);
  Save("middle.wav", 4, "", 100, 2000);
  std::vector<float> plain(200, 0.f);
  ASSERT_TRUE(engine::WriteWavFile(P("plain.wav"), plain.data(), 100, 2, 44100));  // no chunk
  std::ofstream(P("noise.wav")) << "not a wav at all";
  std::ofstream(P("notes.txt")) << "hello";
  fs::create_symlink(P("new.wav"), P("link.wav"));
  fs::create_directories(dir / "folder.wav");
  // A chunk of the game's id, but of a later layout: not read as ours.
  MixTag later;
  std::string body = later.Body();
  // The first byte tells the layout. The file is a proper tagged WAV otherwise, so this byte alone
  // keeps it off the list.
  body[0] = 9;
  engine::WavTags tags{"t", "s", MixTag::kChunkId, body};
  ASSERT_TRUE(engine::WriteWavFile(P("later.wav"), plain.data(), 100, 2, 44100, engine::WavFormat::Pcm16, 1,
                                   engine::SafeFile::Mode::Replace, nullptr, nullptr, &tags));
  // Neither the order of saving nor that of the names gives this result, only the times 3000,
  // 2000, 1000. Left out are the file without a chunk, the two that are no WAV, the link, the
  // folder and the later layout.
  EXPECT_EQ(Names(), (std::vector<std::string>{"new.wav", "middle.wav", "old.wav"}));
  const auto list = MixShelf(dir.string()).List();
  EXPECT_EQ(list[0].tag.stage, 2);
  EXPECT_EQ(list[0].tag.code, "14000000000000Q");
  EXPECT_EQ(list[0].name(), "new");
}

TEST_F(Shelf, AFileCutShortIsListedWithWhatItHolds) {
  Save("cut.wav", 1, "", 44100, 1000);
  // A frame is two 16-bit samples, 4 bytes, so this cuts off 22050 of the 44100 frames. The chunk
  // lies before the sound and survives, still saying 44100; the list has to go by the sound that
  // is left.
  fs::resize_file(P("cut.wav"), fs::file_size(P("cut.wav")) - 4 * 22050);
  const auto list = MixShelf(dir.string()).List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].tag.frames, 22050u);
}

TEST_F(Shelf, RenamingRefusesTakenAndBadNamesAndDeletingRemovesOnlyTheFile) {
  Save("a.wav", 1, "", 10, 1000);
  Save("b.wav", 1, "", 10, 2000);
  MixShelf shelf(dir.string());
  // The new name is given without ".wav", which Rename adds, while the old one is a full file
  // name.
  const struct {
    const char* to;
    MixShelf::Result result;
  } cases[] = {
      {"b", MixShelf::Result::Taken},         {"", MixShelf::Result::BadName},
      {"../escape", MixShelf::Result::BadName}, {".hidden", MixShelf::Result::BadName},
      {"tab\there", MixShelf::Result::BadName}, {"sub/dir", MixShelf::Result::BadName},
  };
  // A link to nowhere: a check that follows links would find nothing there and call the name free.
  fs::create_symlink(P("nowhere.wav"), P("dangling.wav"));
  for (auto& c : cases) EXPECT_EQ(shelf.Rename("a.wav", c.to), c.result) << c.to;
  EXPECT_EQ(shelf.Rename("a.wav", "dangling"), MixShelf::Result::Taken) << "a link's name is taken too";
  // exists follows the link, so this looks at its target and not at the link.
  EXPECT_FALSE(fs::exists(P("nowhere.wav"))) << "nothing written through the link";
  fs::remove(P("dangling.wav"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.wav", "a.wav"})) << "a refused rename changed a file";
  EXPECT_EQ(shelf.Rename("a.wav", "Band night"), MixShelf::Result::Done);
  EXPECT_TRUE(fs::exists(P("Band night.wav")));
  EXPECT_FALSE(fs::exists(P("a.wav")));
  EXPECT_EQ(shelf.Rename("gone.wav", "x"), MixShelf::Result::Missing);

  fs::create_symlink(P("b.wav"), P("link.wav"));
  EXPECT_EQ(shelf.Delete("link.wav"), MixShelf::Result::Missing) << "a link is not one of our files";
  // BadName and not Missing: the name is refused for its shape, before it matters whether such a
  // file exists.
  EXPECT_EQ(shelf.Delete("../b.wav"), MixShelf::Result::BadName);
  EXPECT_EQ(shelf.Delete("b.wav"), MixShelf::Result::Done);
  // link.wav is still in the folder, now pointing at nothing, and the list passes over it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Band night.wav"}));
}

// What bounds a shelf: its regular files' bytes (a take being written included), not what
// a link points at.
TEST_F(Shelf, TheShelfCountsWhatItsFilesTake) {
  EXPECT_EQ(MixShelf(dir.string()).UsedBytes(), 0u);
  Save("a.wav", 1, "", 1000, 1000);
  Save("b.wav", 2, "", 3000, 1000);
  { std::ofstream(P(".b.wav.tmp")) << std::string(500, 'x'); }
  fs::create_symlink(P("b.wav"), P("link.wav"));
  fs::create_directories(dir / "sub");
  // Following the link would count b.wav twice. The last 500 bytes are the hidden .tmp file's,
  // complete on disk because its stream ended with the braces around it.
  EXPECT_EQ(MixShelf(dir.string()).UsedBytes(), fs::file_size(P("a.wav")) + fs::file_size(P("b.wav")) + 500);
  // A folder that does not exist counts as empty and is no error.
  EXPECT_EQ(MixShelf((dir / "missing").string()).UsedBytes(), 0u);
}

}  // namespace
