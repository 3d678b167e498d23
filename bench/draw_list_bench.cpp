/*
 * Times filling a DrawList: one benchmark rebuilds a fixed menu-like frame, the other lays out one
 * wrapped paragraph. Each keeps a single list across its iterations and clears it before every
 * refill, so shapes do not pile up. Both take their text from the one atlas that Font() holds.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/DrawList.h"
#include "engine/render/FontAtlas.h"

using namespace engine;

namespace {

const FontAtlas& Font() {
  static FontAtlas font;
  // The initialiser runs once, on the first call; later calls skip the load and return the same
  // atlas.
  static bool loaded = [] {
    bool ok = font.Load();
    font.setTextureId(1);
    return ok;
  }();
  (void)loaded;
  return font;
}

// A busy menu frame: panels and buttons, round knobs, labels.
void BuildTypicalFrame(DrawList& dl) {
  dl.Clear();
  for (int k = 0; k < 300; ++k) {
    // Twenty cells to a row, by integer division: k = 45 is column 5, row 2, so x = 480, y = 144.
    float x = static_cast<float>(k % 20) * 96, y = static_cast<float>(k / 20) * 72;
    if (k % 3 == 0)
      dl.AddRoundRectFilled({x, y, 90, 66}, 12, {0.2f, 0.4f, 0.8f, 1});
    else
      dl.AddRectFilled({x, y, 90, 66}, {0.9f, 0.9f, 0.9f, 1});
  }
  for (int k = 0; k < 50; ++k) {
    Vec2 c{100.0f + static_cast<float>(k % 10) * 170, 200.0f + static_cast<float>(k / 10) * 160};
    if (k % 5 == 0)
      dl.AddPieFilled(c, {60, 60}, -1.5708f, 0.7f, true, {1, 0.6f, 0, 1});
    else
      dl.AddCircleFilled(c, 60, {1, 0.6f, 0, 1});
  }
  for (int k = 0; k < 30; ++k) {
    float y = static_cast<float>(k) * 34;
    dl.AddText({40, y, 600, 34}, "Tap to start the mix!", {.size = 28, .align = TextAlign::MiddleCenter});
  }
}

void BM_TypicalFrame(benchmark::State& state) {
  DrawList dl;
  dl.SetFont(&Font());
  BuildTypicalFrame(dl);  // warm: buffers reach their steady size
  for (auto _ : state) {
    BuildTypicalFrame(dl);
    benchmark::DoNotOptimize(dl.vertices().data());
  }
  // Read after the loop, so the counters describe one frame, not a sum over iterations.
  state.counters["vertices"] = static_cast<double>(dl.vertices().size());
  state.counters["commands"] = static_cast<double>(dl.commands().size());
}
BENCHMARK(BM_TypicalFrame);

void BM_WrappedParagraph(benchmark::State& state) {
  DrawList dl;
  const std::string text =
      "Drag the characters onto the stage to add their loop to the mix; tap one to mute it, "
      "and find the right combination to unlock a bonus.";
  for (auto _ : state) {
    dl.Clear();
    dl.AddText(Font(), {100, 100, 700, 600}, text, {.size = 32, .wrap = true});
    benchmark::DoNotOptimize(dl.vertices().data());
  }
}
BENCHMARK(BM_WrappedParagraph);

}  // namespace
