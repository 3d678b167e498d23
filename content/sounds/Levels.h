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
// Peaks of a stage sound are held at kLoopPeak (-10 dBFS, 14.5 dB over its loudness): drums
// lose a little of their tips, and seven sounds together rarely pass -1 dBTP.
// Interface sounds, measured over their whole length, and the menu music (played at 0.8)
// sit just under the band.
inline constexpr float kEffectLufs = -17.f;
inline constexpr float kMenuLufs = -17.f;

// --- measured raw loudness (LUFS), printed by the loudness report -------------------------
// clang-format off
constexpr float kRawLoudness[4][20] = {
    {-11.07f, -16.48f, -20.27f, -15.60f, -15.12f, -13.68f, -23.78f, -12.45f, -7.52f, -22.09f, -6.79f, -12.98f, -7.16f, -13.49f, -13.24f, -11.98f, -18.43f, -16.42f, -26.42f, -22.89f},
    {-8.66f, -13.56f, -23.36f, -15.54f, -22.34f, -14.03f, -22.29f, -14.19f, -10.49f, -11.50f, -6.90f, -5.85f, -5.38f, -12.56f, -8.64f, -11.60f, -19.72f, -18.90f, -24.78f, -6.20f},
    {-11.86f, -25.73f, -16.99f, -15.74f, -12.62f, -12.91f, -25.12f, -14.56f, -12.18f, -9.46f, -7.23f, -15.42f, -7.20f, -13.85f, -10.15f, -11.11f, -18.06f, -16.57f, -25.83f, -31.36f},
    {-14.16f, -23.34f, -21.23f, -17.99f, -20.93f, -13.53f, -28.65f, -16.27f, -8.55f, -21.05f, -19.94f, -11.69f, -6.36f, -14.18f, -9.96f, -13.69f, -17.76f, -17.43f, -25.77f, -20.23f},
};
constexpr float kRawEffectLoudness[5] = {-6.80f, -12.96f, -17.60f, -12.79f, -5.36f};
constexpr float kRawMenuLoudness = -4.83f;
// clang-format on

inline float DbToGain(double db) { return static_cast<float>(dsp::Exp(db * 0.1151292546497023)); }  // 10^(dB/20)

}  // namespace sounds::levels
