#pragma once
// Levels by loudness (EBU R128), not by peak. Synthesis is deterministic, so the loudness of
// every raw render is measured once, off line, and kept here: the content applies a plain
// gain and needs no meter at run time (nor in the browser). The table holds what makes the
// finished sound (peaks limited) reach its loudness. After changing a sound, print the new
// table with `build/default/tools/loudness_report --levels` (twice when a sound changed much:
// it corrects the table it was built with); the sound tests fail while it is stale.
#include "content/sounds/Dsp.h"
#include "content/sounds/Sounds.h"

namespace sounds::levels {

// Every stage sound is levelled to the same loudness: seven of them together make about
// -16 LUFS, what phones and streams are levelled to, with most peaks under -1 dBTP.
inline constexpr float kSoundLufs = -24.5f;
// Per stage: what the band of that stage lacks or has to spare, so each reaches -16.
inline constexpr float kStageTrimDb[4] = {0.4f, 0.5f, 0.4f, 0.8f};
// Highest sample of a stage sound (-10 dBFS, 14.5 dB over its loudness): drums lose a
// little of their tips, and seven sounds together rarely pass -1 dBTP.
inline constexpr float kSoundCeiling = kLoopPeak;
inline constexpr int kLimitLookahead = 66;  // 1.5 ms
// Interface sounds, measured over their whole length, and the menu music (played at 0.8)
// sit just under the band.
inline constexpr float kEffectLufs = -17.f;
inline constexpr float kMenuLufs = -17.f;

// --- measured raw loudness (LUFS), printed by the loudness report -------------------------
// clang-format off
constexpr float kRawLoudness[4][20] = {
    {-11.27f, -16.78f, -20.40f, -15.77f, -15.12f, -13.71f, -24.17f, -12.45f, -7.52f, -22.47f, -6.79f, -12.98f, -7.16f, -13.64f, -13.24f, -12.00f, -18.43f, -16.42f, -26.44f, -22.89f},
    {-8.75f, -13.71f, -23.52f, -15.77f, -22.36f, -14.10f, -22.62f, -14.19f, -10.49f, -11.50f, -6.90f, -5.85f, -5.38f, -12.56f, -8.74f, -11.60f, -19.73f, -18.90f, -24.78f, -6.20f},
    {-12.14f, -26.23f, -16.99f, -15.89f, -12.62f, -12.91f, -25.49f, -14.56f, -12.18f, -9.46f, -7.23f, -15.42f, -7.20f, -13.85f, -10.15f, -11.13f, -18.06f, -16.58f, -25.85f, -31.42f},
    {-14.42f, -23.65f, -21.55f, -18.40f, -20.95f, -13.61f, -28.70f, -16.75f, -8.55f, -21.43f, -19.96f, -11.69f, -6.36f, -14.31f, -9.96f, -13.69f, -17.76f, -17.44f, -25.78f, -20.26f},
};
constexpr float kRawEffectLoudness[5] = {-6.80f, -12.96f, -17.60f, -12.79f, -5.36f};
constexpr float kRawMenuLoudness = -4.83f;
// clang-format on

inline float DbToGain(double db) { return static_cast<float>(dsp::Exp(db * 0.1151292546497023)); }  // 10^(dB/20)

}  // namespace sounds::levels
