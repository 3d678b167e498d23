/*
 * Stores, maps, removes and sweeps entries of a DiskCache inside a temporary folder. Each entry is
 * a file in a folder named after the build, and the tests also work on those files directly to
 * plant odd ones or change their age. A lookup that finds nothing usable gives an empty mapping,
 * while a refused store returns false.
 */
#include "engine/core/DiskCache.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

class DiskCacheFolder : public ::testing::Test {
 protected:
  // Must stay ahead of dir, which is initialised from its path.
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  void SetUp() override {
    fs::create_directories(dir);
  }
  static std::vector<uint8_t> Bytes(size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }
  static std::vector<uint8_t> Of(const DiskCache::Mapped& m) { return {m.bytes().begin(), m.bytes().end()}; }
};

// A mapping stays the entry it was when a new one is stored over it: entries are replaced
// by a new file, never written in place under a reader.
TEST_F(DiskCacheFolder, MapsStoredEntriesAndKeepsAMappingWhole) {
  DiskCache cache(dir.string(), "b1");
  EXPECT_TRUE(cache.Map("font", "atlas").empty());
  std::string error;
  ASSERT_TRUE(cache.Store("font", "atlas", Bytes(5000, 7), error)) << error;
  // Held across the second store on purpose: the old 5000 sevens and the new 3000 nines differ in
  // both length and content, so any change under the reader shows.
  DiskCache::Mapped first = cache.Map("font", "atlas");
  EXPECT_EQ(Of(first), Bytes(5000, 7));
  ASSERT_TRUE(cache.Store("font", "atlas", Bytes(3000, 9), error)) << error;
  EXPECT_EQ(Of(first), Bytes(5000, 7));
  EXPECT_EQ(Of(cache.Map("font", "atlas")), Bytes(3000, 9));
  DiskCache::Mapped moved = std::move(first);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(moved.bytes().size(), 5000u);
  cache.Remove("font", "atlas");
  EXPECT_TRUE(cache.Map("font", "atlas").empty());
}

// What is not a plain entry of ours is never mapped, followed or made into a path.
TEST_F(DiskCacheFolder, MapsOnlyRegularFilesUnderSafeNames) {
  DiskCache cache(dir.string(), "b1");
  std::string error;
  ASSERT_TRUE(cache.Store("real", "atlas", Bytes(100, 1), error)) << error;
  // Entries lie at build/name.kind, so files planted here are where Map would look for them.
  const fs::path build = dir / "b1";
  // The link points at a good entry, so only its being a link can make Map refuse it.
  fs::create_symlink(build / "real.atlas", build / "link.atlas");
  fs::create_directory(build / "folder.atlas");
  // Opening a pipe for reading normally blocks until a writer comes, so a Map that did so would
  // hang here.
  ASSERT_EQ(::mkfifo((build / "pipe.atlas").c_str(), 0600), 0);
  std::ofstream(build / "empty.atlas").flush();
  for (const char* name : {"link", "folder", "pipe", "empty"}) EXPECT_TRUE(cache.Map(name, "atlas").empty()) << name;
  // The first name leads back to the entry stored above, so it is refused for its form and not for
  // a missing file.
  for (const char* name : {"../b1/real", "", "a/b", "real.atlas"}) {
    EXPECT_TRUE(cache.Map(name, "atlas").empty()) << name;
    EXPECT_FALSE(cache.Store(name, "atlas", Bytes(10, 1), error)) << name;
  }
  EXPECT_TRUE(cache.Map("real", "../atlas").empty());
  EXPECT_FALSE(fs::exists(dir / "atlas"));
}

// The size bound covers every kind of entry, and other builds' folders go.
TEST_F(DiskCacheFolder, SweepCountsEveryKindOldestFirst) {
  DiskCache old(dir.string(), "b0");
  std::string error;
  ASSERT_TRUE(old.Store("font", "atlas", Bytes(10, 1), error));
  // Two entries of 10000 bytes fit in 25000; the third makes 30000, and dropping one brings the
  // total back to 20000.
  DiskCache cache(dir.string(), "b1", 25000);
  ASSERT_TRUE(cache.Store("font", "atlas", Bytes(10000, 1), error));
  ASSERT_TRUE(cache.Store("stage1-1", "clips", Bytes(10000, 2), error));
  // Ages are set by hand because stores made moments apart have nearly equal times; the font is
  // made oldest, so it must go first although the new entry is of another kind.
  fs::last_write_time(cache.PathOf("font", "atlas"), fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::last_write_time(cache.PathOf("stage1-1", "clips"), fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_FALSE(fs::exists(dir / "b0"));
  ASSERT_TRUE(cache.Store("stage1-2", "clips", Bytes(10000, 3), error));
  EXPECT_TRUE(cache.Map("font", "atlas").empty()) << "the oldest entry stays";
  EXPECT_FALSE(cache.Map("stage1-1", "clips").empty());
  EXPECT_FALSE(cache.Map("stage1-2", "clips").empty());
}

}  // namespace
}  // namespace engine
