// Writes the game's icon as PNG files: glimbo-icons OUTDIR [SIZE...] gives OUTDIR/glimbo-SIZE.png.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/art/AppIcon.h"
#include "engine/render/Png.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [SIZE...]\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::vector<int> sizes;
  // atoi turns text that is not a number into 0, which goes on to AppIconPixels like a size.
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {16, 24, 32, 48, 64, 128, 256, 512};
  for (int s : sizes) {
    std::vector<uint8_t> px = art::AppIconPixels(s);
    std::string path = dir + "/glimbo-" + std::to_string(s) + ".png";
    // The first failure ends the run: files already written stay and later sizes are not tried. An
    // empty picture counts as one, before WritePng is reached.
    if (px.empty() || !engine::WritePng(path, s, s, px.data())) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
