#pragma once
// Written by `build/default/tools/loudness_report --levels > content/sounds/Levels.h`; never
// edit it by hand. Levels by loudness (EBU R128), not by peak. Synthesis is deterministic,
// so the loudness of every raw render is measured once, off line, and kept here: the content
// applies a plain gain and needs no meter at run time (nor in the browser). A row holds what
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
    {"Sunny Street", 0x5EED0001u, 0x213F5A809B2564BEull, 0.40f,
     {-11.06f, -16.44f, -20.25f, -15.58f, -15.12f, -13.68f, -23.70f, -12.45f, -7.52f, -21.98f, -6.79f, -12.98f, -7.16f, -13.47f, -13.24f, -11.98f, -18.43f, -16.42f, -26.42f, -22.89f}},
    {"Midnight Lab", 0x5EED0002u, 0x43CFC03ECD75EEE0ull, 0.50f,
     {-8.66f, -13.55f, -23.34f, -15.52f, -22.34f, -14.02f, -22.20f, -14.19f, -10.49f, -11.50f, -6.90f, -5.85f, -5.38f, -12.56f, -8.63f, -11.60f, -19.72f, -18.90f, -24.78f, -6.20f}},
    {"Beach Party", 0x5EED0003u, 0x1D97AD37E8662D1Eull, 0.40f,
     {-11.83f, -25.57f, -16.99f, -15.73f, -12.62f, -12.91f, -25.04f, -14.56f, -12.18f, -9.46f, -7.23f, -15.42f, -7.20f, -13.85f, -10.15f, -11.11f, -18.06f, -16.57f, -25.83f, -31.36f}},
    {"Star Station", 0x5EED0004u, 0x3782D877D8F5DD1Dull, 0.80f,
     {-14.13f, -23.28f, -21.17f, -17.92f, -20.93f, -13.52f, -28.58f, -16.16f, -8.55f, -21.01f, -19.94f, -11.69f, -6.36f, -14.16f, -9.96f, -13.69f, -17.76f, -17.43f, -25.77f, -20.23f}},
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
