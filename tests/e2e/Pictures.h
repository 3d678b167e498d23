#pragma once
#include <functional>

#include "Artifacts.h"

// Measuring regions of screenshots. Boxes are in canvas units (1920 x 1080, origin at the
// bottom left, as the scene places things); the PNG has its first row at the top.
// Backgrounds move a little (stars, notes, bubbles), so everything here counts pixels over
// a region instead of trusting single pixels.
namespace e2e {

struct Rgb {
  int r, g, b;
};

struct Box {
  float x0, y0, x1, y1;  // canvas units, x0 < x1 and y0 < y1
  static Box Around(float cx, float cy, float halfW, float halfH) {
    return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
  }
};

// Calls `f` with the colour of every pixel of `box` (clipped to the picture).
void ForEachPixel(const Image& img, Box box, const std::function<void(Rgb)>& f);
// The same, on two pictures of the same size at once.
void ForEachPair(const Image& a, const Image& b, Box box, const std::function<void(Rgb, Rgb)>& f);

// Share of the box's pixels whose largest channel difference between `a` and `b` is above `tolerance`.
double ChangedFraction(const Image& a, const Image& b, Box box, int tolerance = 40);
// Number of such pixels.
long ChangedCount(const Image& a, const Image& b, Box box, int tolerance = 40);
// Share of the box's pixels within `tolerance` of `colour` in every channel.
double FractionNear(const Image& img, Box box, Rgb colour, int tolerance = 40);
// Share of the box's pixels for which `test` holds.
double FractionWhere(const Image& img, Box box, const std::function<bool(Rgb)>& test);
long CountWhere(const Image& img, Box box, const std::function<bool(Rgb)>& test);
// Mean brightness (0..255) over the box.
double MeanLuma(const Image& img, Box box);
// Share of the whole picture taken by its most common colour (to 1/16 per channel).
double DominantColourFraction(const Image& img);

}  // namespace e2e
