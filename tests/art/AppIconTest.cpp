#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "content/art/AppIcon.h"

namespace {

struct Rgba {
  int r, g, b, a;
};
Rgba At(const std::vector<uint8_t>& px, int size, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * size + x) * 4;
  return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

TEST(AppIcon, EverySizeIsATileWithClearCornersAndAnOpaqueBody) {
  for (int size : {16, 32, 48, 128, 512}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> px = art::AppIconPixels(size);
    ASSERT_EQ(px.size(), static_cast<size_t>(size) * size * 4);
    // rounded corners leave the very corners see-through
    EXPECT_EQ(At(px, size, 0, 0).a, 0);
    EXPECT_EQ(At(px, size, size - 1, 0).a, 0);
    // the tile's edge, halfway up, is the opaque violet backdrop (rows top first)
    Rgba edge = At(px, size, size / 8, size / 2 + size / 8);
    EXPECT_EQ(edge.a, 255);
    EXPECT_GT(edge.b, edge.g);
    // the performer stands in the middle: not the backdrop colour
    Rgba body = At(px, size, size / 2, size * 5 / 8);
    EXPECT_EQ(body.a, 255);
    EXPECT_GT(body.g, body.r);
  }
}

TEST(AppIcon, SmallSizesKeepThePictureOfTheLargeOne) {
  // A 32 pixel icon averaged from the 512 one matches the 32 drawn directly, so small
  // icons are the same picture, not a crop or a blur of nothing.
  std::vector<uint8_t> big = art::AppIconPixels(512), small = art::AppIconPixels(32);
  double diff = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int j = 0; j < 16; ++j)
          for (int i = 0; i < 16; ++i) sum += big[((static_cast<size_t>(y) * 16 + j) * 512 + x * 16 + i) * 4 + c];
        diff += std::abs(sum / 256 - small[(static_cast<size_t>(y) * 32 + x) * 4 + c]);
      }
  EXPECT_LT(diff / (32 * 32 * 4), 12.0);  // mean difference per channel, out of 255
}

TEST(AppIcon, SizesOutsideTheRangeGiveNothing) {
  for (int size : {0, -3, 4097}) EXPECT_TRUE(art::AppIconPixels(size).empty()) << size;
  EXPECT_EQ(art::AppIconPixels(1).size(), 4u);
}

}  // namespace
