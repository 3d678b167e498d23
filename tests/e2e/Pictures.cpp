/*
 * Measures regions of decoded screenshots by turning a box into clipped pixel ranges and walking
 * them row by row. The counts run through ForEachPixel or ForEachPair, and the fractions divide
 * them by Area, which clips the same way, so parts of a box outside the picture weigh nothing. An
 * empty area gives 0 instead of a division by zero.
 */
#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace e2e {

namespace {

struct Rows {
  int x0, x1, row0, row1;  // half-open pixel ranges
};

// Takes box units as pixels one for one, without scaling, and flips y: in a picture 720 high, y 0
// to 85 becomes rows 635 to 720.
Rows Clip(const Image& img, Box box) {
  auto clamp = [](float v, int hi) { return std::clamp(static_cast<int>(std::lround(v)), 0, hi); };
  Rows r;
  r.x0 = clamp(box.x0, img.width);
  r.x1 = clamp(box.x1, img.width);
  r.row0 = clamp(static_cast<float>(img.height) - box.y1, img.height);
  r.row1 = clamp(static_cast<float>(img.height) - box.y0, img.height);
  return r;
}

// Does no bounds check, so x and row must come from clipped ranges; alpha is skipped.
Rgb At(const Image& img, int x, int row) {
  const unsigned char* p =
      &img.rgba[(static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2]};
}

int MaxDiff(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A reversed box counts as empty, matching the loops, which then run zero times.
long Area(const Image& img, Box box) {
  Rows r = Clip(img, box);
  return static_cast<long>(std::max(0, r.x1 - r.x0)) * std::max(0, r.row1 - r.row0);
}

}  // namespace

void ForEachPixel(const Image& img, Box box, const std::function<void(Rgb)>& f) {
  Rows r = Clip(img, box);
  for (int row = r.row0; row < r.row1; ++row)
    for (int x = r.x0; x < r.x1; ++x) f(At(img, x, row));
}

// Pictures of different sizes yield no pairs, so ChangedCount returns 0 as for identical ones;
// compare sizes first where that matters.
void ForEachPair(const Image& a, const Image& b, Box box, const std::function<void(Rgb, Rgb)>& f) {
  if (a.width != b.width || a.height != b.height) return;
  Rows r = Clip(a, box);
  for (int row = r.row0; row < r.row1; ++row)
    for (int x = r.x0; x < r.x1; ++x) f(At(a, x, row), At(b, x, row));
}

long ChangedCount(const Image& a, const Image& b, Box box, int tolerance) {
  long n = 0;
  ForEachPair(a, b, box, [&](Rgb p, Rgb q) { n += MaxDiff(p, q) > tolerance; });
  return n;
}

double ChangedFraction(const Image& a, const Image& b, Box box, int tolerance) {
  long area = Area(a, box);
  return area ? static_cast<double>(ChangedCount(a, b, box, tolerance)) / static_cast<double>(area) : 0;
}

long CountWhere(const Image& img, Box box, const std::function<bool(Rgb)>& test) {
  long n = 0;
  ForEachPixel(img, box, [&](Rgb p) { n += test(p); });
  return n;
}

double FractionWhere(const Image& img, Box box, const std::function<bool(Rgb)>& test) {
  long area = Area(img, box);
  return area ? static_cast<double>(CountWhere(img, box, test)) / static_cast<double>(area) : 0;
}

double FractionNear(const Image& img, Box box, Rgb colour, int tolerance) {
  return FractionWhere(img, box, [&](Rgb p) { return MaxDiff(p, colour) <= tolerance; });
}

double MeanLuma(const Image& img, Box box) {
  double sum = 0;
  ForEachPixel(img, box, [&](Rgb p) { sum += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b; });
  long area = Area(img, box);
  return area ? sum / static_cast<double>(area) : 0;
}

double DominantColourFraction(const Image& img) {
  std::unordered_map<int, long> counts;
  long total = 0;
  ForEachPixel(img, {0, 0, static_cast<float>(img.width), static_cast<float>(img.height)}, [&](Rgb p) {
    // Keeps the top four bits of each channel: (255, 128, 16) gives 15, 8, 1, so key 3969.
    ++counts[(p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4)];
    ++total;
  });
  long best = 0;
  for (auto& [colour, n] : counts) best = std::max(best, n);
  return total ? static_cast<double>(best) / static_cast<double>(total) : 0;
}

}  // namespace e2e
