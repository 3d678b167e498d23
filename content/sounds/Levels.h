#pragma once
// Written by `build/default/tools/loudness_report --levels > content/sounds/Levels.h`; never
// edit it by hand. Levels by loudness (EBU R128), not by peak. Synthesis is deterministic,
// so the loudness of every raw render is measured once, off line, and kept here: the content
// applies a plain gain (the mix then levels a band as one from each clip's block powers, a
// cheap K-weighted sum made with the clip). The trim is what a stage's bands, so levelled, still miss. A row holds what
// makes each finished sound (peaks limited) reach its loudness. After changing a sound or
// adding a stage, run the report again (twice when a sound changed much or a stage is new:
// it corrects the table it was built with); the sound tests name any stage whose row is
// missing or stale.
#include <cstdint>
#include <string_view>

#include "content/sounds/Dsp.h"

namespace sounds::levels {

// Every stage sound is levelled to the same loudness: seven of them together make about
// -16 LUFS, what phones and streams are levelled to, with most peaks under -1 dBTP.
inline constexpr float kSoundLufs = -24.5f;
// Peaks of a stage sound are held at kLoopPeak (-10 dBFS, 14.5 dB over its loudness): drums
// lose a little of their tips, and seven sounds together rarely pass -1 dBTP.
// Interface sounds, measured over their whole length, and the menu music (played at 0.8)
// sit just under the band.
inline constexpr float kEffectLufs = -17.0f;
inline constexpr float kMenuLufs = -17.0f;

// A described stage's measured figures, found by its name and seed. `render` is a digest of
// the stage's unlevelled sounds, to tell a row measured on other sounds.
struct StageRow {
  const char* name;
  uint32_t seed;
  uint64_t render;
  float trimDb;   // what the band of the stage lacks or has to spare, so each reaches -16
  float raw[20];  // raw loudness (LUFS) of sounds 1..20
};

// clang-format off
inline constexpr StageRow kStageRows[] = {
    {"Sunny Street", 0x5EED0001u, 0xA7AF07C00B4162C5ull, 0.00f,
     {-10.92f, -16.12f, -19.81f, -15.37f, -15.12f, -13.60f, -23.23f, -12.45f, -7.52f, -21.21f, -6.79f, -12.96f, -7.16f, -13.17f, -13.24f, -11.95f, -18.42f, -16.40f, -26.38f, -22.63f}},
    {"Midnight Lab", 0x5EED0002u, 0x0E898C8D3AF39E0Eull, 0.10f,
     {-8.60f, -13.37f, -23.10f, -15.30f, -22.24f, -13.76f, -21.65f, -14.19f, -10.49f, -11.50f, -6.90f, -5.85f, -5.38f, -12.56f, -8.46f, -11.60f, -19.66f, -18.87f, -24.78f, -6.19f}},
    {"Beach Party", 0x5EED0003u, 0xF546837B6A1DEED9ull, 0.00f,
     {-11.59f, -22.68f, -16.60f, -16.86f, -12.62f, -12.91f, -24.44f, -14.56f, -12.18f, -9.46f, -7.23f, -15.42f, -7.20f, -13.85f, -10.15f, -11.08f, -18.06f, -16.53f, -25.78f, -31.16f}},
    {"Star Station", 0x5EED0004u, 0x173626F44DB98180ull, -0.20f,
     {-13.47f, -21.87f, -22.97f, -16.88f, -20.82f, -13.25f, -26.52f, -14.72f, -8.55f, -20.42f, -19.87f, -11.69f, -6.36f, -13.74f, -9.96f, -13.64f, -17.76f, -17.39f, -25.72f, -19.69f}},
};
inline constexpr float kRawEffectLoudness[5] = {-6.80f, -12.96f, -17.60f, -12.79f, -5.36f};
inline constexpr float kRawMenuLoudness = -4.83f;
// clang-format on

inline constexpr const StageRow* RowOf(std::string_view name, uint32_t seed) {
  for (const StageRow& row : kStageRows)
    if (name == row.name && seed == row.seed) return &row;
  return nullptr;
}

inline float DbToGain(double db) { return static_cast<float>(dsp::Exp(db * 0.1151292546497023)); }  // 10^(dB/20)

}  // namespace sounds::levels
