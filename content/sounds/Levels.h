#pragma once
// Levels by loudness (EBU R128), not by peak. Synthesis is deterministic, so the loudness of
// every raw render is measured once, off line, and kept here: the content applies a plain
// gain and needs no meter at run time (nor in the browser). The table holds what makes the
// finished sound (peaks limited) reach its loudness. After changing a sound, print the new
// table with `build/default/tools/loudness_report --levels` (twice when a sound changed much:
// it corrects the table it was built with); the sound tests fail while it is stale.
#include "content/sounds/Dsp.h"

namespace sounds::levels {

// Every stage sound is levelled to the same loudness: seven of them together make about
// -16 LUFS, what phones and streams are levelled to, with most peaks under -1 dBTP.
inline constexpr float kSoundLufs = -24.5f;
// Per stage: what the band of that stage lacks or has to spare, so each reaches -16.
inline constexpr float kStageTrimDb[4] = {0, 0, 0, 0};
// Highest sample of a stage sound (-10 dBFS, 14.5 dB over its loudness): drums lose a
// little of their tips, and seven sounds together rarely pass -1 dBTP.
inline constexpr float kSoundCeiling = 0.316f;
inline constexpr int kLimitLookahead = 66;  // 1.5 ms
// Interface sounds, measured over their whole length, and the menu music (played at 0.8)
// sit just under the band.
inline constexpr float kEffectLufs = -17.f;
inline constexpr float kMenuLufs = -16.f;

// --- measured raw loudness (LUFS), printed by the loudness report -------------------------
// clang-format off
constexpr float kRawLoudness[4][20] = {
    {-11.01f, -16.97f, -14.45f, -15.60f, -15.12f, -13.72f, -24.07f, -12.45f, -7.52f, -22.34f, -6.79f, -12.96f, -8.88f, -15.05f, -13.24f, -12.01f, -18.42f, -16.40f, -26.39f, -22.67f},
    {-8.69f, -13.36f, -17.57f, -15.42f, -21.52f, -14.35f, -22.48f, -15.03f, -10.49f, -11.50f, -6.90f, -5.85f, -6.44f, -12.56f, -23.21f, -11.60f, -18.87f, -18.87f, -25.42f, -6.20f},
    {-11.54f, -26.18f, -12.43f, -15.66f, -12.65f, -12.88f, -26.79f, -13.85f, -12.18f, -9.46f, -7.23f, -15.42f, -8.58f, -13.85f, -10.15f, -11.12f, -16.72f, -16.53f, -26.34f, -31.26f},
    {-13.25f, -23.04f, -13.11f, -17.77f, -21.32f, -17.93f, -27.78f, -18.39f, -8.55f, -20.96f, -19.87f, -11.69f, -7.61f, -14.34f, -19.32f, -12.01f, -18.12f, -17.40f, -24.80f, -19.88f},
};
constexpr float kRawEffectLoudness[5] = {-6.80f, -12.96f, -17.60f, -12.79f, -5.36f};
constexpr float kRawMenuLoudness = -4.83f;
// clang-format on

inline float DbToGain(double db) { return static_cast<float>(dsp::Exp(db * 0.1151292546497023)); }  // 10^(dB/20)

}  // namespace sounds::levels
