#include "apps/glimbo/FontCache.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace glimbo {
namespace {

namespace fs = std::filesystem;

class FontCacheFolder : public ::testing::Test {
 protected:
  testsupport::TempFolder folder;
  fs::path dir = folder.path();
  engine::FontAtlas::Options options;
  void SetUp() override {
    fs::create_directories(dir / "fonts");
    // Copies the test may change, as a system update changes a font.
    fs::copy_file(engine::FontAtlas::kDefaultRegular, dir / "fonts/regular.ttf");
    fs::copy_file(engine::FontAtlas::kDefaultBold, dir / "fonts/bold.ttf");
    options.regularPath = (dir / "fonts/regular.ttf").string();
    options.boldPath = (dir / "fonts/bold.ttf").string();
    options.pixelSizes = {14, 28};
  }

  // One start: the font loaded through the cache, and a fresh bake stored as a run stores it.
  bool Start(engine::DiskCache& disk, engine::FontAtlas& font) {
    FontCache cache(&disk);
    EXPECT_TRUE(cache.Load(font, options));
    EXPECT_EQ(cache.pending(), !cache.hit());
    EXPECT_EQ(cache.StorePending(), "");
    return cache.hit();
  }
};

TEST_F(FontCacheFolder, AWarmStartReadsTheBakeAndAnythingElseBakesAgain) {
  engine::DiskCache disk((dir / "cache").string(), "b1");
  engine::FontAtlas cold, warm;
  EXPECT_FALSE(Start(disk, cold));
  ASSERT_TRUE(fs::exists(disk.PathOf(FontCache::kEntry, FontCache::kKind)));
  EXPECT_TRUE(Start(disk, warm));
  EXPECT_TRUE(warm.pixels() == cold.pixels());
  EXPECT_EQ(warm.MeasureWidth("Sunny Street", 28), cold.MeasureWidth("Sunny Street", 28));

  // A damaged entry is baked again and stored whole.
  {
    std::fstream f(disk.PathOf(FontCache::kEntry, FontCache::kKind), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5000);
    f.put('\x7f');
  }
  engine::FontAtlas again;
  EXPECT_FALSE(Start(disk, again));
  EXPECT_TRUE(again.pixels() == cold.pixels());
  engine::FontAtlas afterRepair;
  EXPECT_TRUE(Start(disk, afterRepair));

  // Another build, other sizes, or a font file changed on the system: not this bake.
  engine::DiskCache otherBuild((dir / "cache").string(), "b2");
  engine::FontAtlas a;
  EXPECT_FALSE(Start(otherBuild, a));
  options.pixelSizes = {14, 40};
  engine::FontAtlas b;
  EXPECT_FALSE(Start(otherBuild, b));
  std::ofstream(options.boldPath, std::ios::app) << "trailing bytes";
  engine::FontAtlas c;
  EXPECT_FALSE(Start(otherBuild, c));
  engine::FontAtlas d;
  EXPECT_TRUE(Start(otherBuild, d));
}

TEST_F(FontCacheFolder, WithoutACacheTheFontIsBakedAndNothingIsKept) {
  FontCache cache(nullptr);
  engine::FontAtlas font;
  EXPECT_TRUE(cache.Load(font, options));
  EXPECT_TRUE(font.loaded());
  EXPECT_FALSE(cache.pending());
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

}  // namespace
}  // namespace glimbo
