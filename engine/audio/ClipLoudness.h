#pragma once
// How loud a clip is, block by block, so a mix can tell how loud a set of clips will be
// together before it plays them (header-only: content code measures the clips it makes).
// Loudness is K-weighted mean square (ITU-R BS.1770): -0.691 + 10 log10(power) LUFS.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::loudness {

// A tenth of a second: four make the 400 ms block the gated loudness is built on.
inline constexpr int kBlocksPerSecond = 10;
// Longer clips are not profiled (a mix keeps room for this many blocks and no more).
inline constexpr size_t kMaxBlocks = 256;

// Mean K-weighted power of each 100 ms block of a clip that loops (its tail runs into its
// head), channels summed as the meter sums them. Empty for a clip too long or too short.
inline std::vector<float> BlockPowers(const AudioClip& clip) {
  const int ch = clip.channels, rate = clip.frequency, frames = clip.frameCount();
  const int hop = rate / kBlocksPerSecond;
  if (ch <= 0 || hop <= 0 || frames < hop) return {};
  const size_t blocks = (static_cast<size_t>(frames) + static_cast<size_t>(hop) - 1) / static_cast<size_t>(hop);
  if (blocks > kMaxBlocks) return {};
  // The two filters of K-weighting, for this rate: a high shelf (the head) and a high-pass.
  constexpr double kPi = 3.14159265358979323846;
  double sb[3], sa[3], hb[3] = {1, -2, 1}, ha[3];
  {
    const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate), vh = std::pow(10.0, g / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    sb[0] = (vh + vb * k / q + k * k) / a0, sb[1] = 2 * (k * k - vh) / a0, sb[2] = (vh - vb * k / q + k * k) / a0;
    sa[1] = 2 * (k * k - 1) / a0, sa[2] = (1 - k / q + k * k) / a0;
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate), a0 = 1 + k / q + k * k;
    ha[1] = 2 * (k * k - 1) / a0, ha[2] = (1 - k / q + k * k) / a0;
  }
  std::vector<double> sum(blocks, 0.0);
  // The filters settle on the clip's last second first, as they would on the pass before.
  const int warm = std::min(frames, rate);
  for (int c = 0; c < ch; ++c) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    for (int i = -warm; i < frames; ++i) {
      const double x = clip.at(static_cast<size_t>(i < 0 ? i + frames : i) * ch + c);
      const double y = sb[0] * x + sb[1] * x1 + sb[2] * x2 - sa[1] * y1 - sa[2] * y2;
      const double z = hb[0] * y + hb[1] * y1 + hb[2] * y2 - ha[1] * z1 - ha[2] * z2;
      x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
      if (i >= 0) sum[static_cast<size_t>(i / hop)] += z * z;
    }
  }
  std::vector<float> out(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    const int n = std::min(hop, frames - static_cast<int>(b) * hop);
    out[b] = static_cast<float>(sum[b] / n);
  }
  return out;
}

// Gated mean power (BS.1770: 400 ms blocks overlapping by three quarters, an absolute gate at
// -70 LUFS, then a relative one 10 LU under what passed) of `n` 100 ms block powers that
// repeat. 0 when everything is under the absolute gate.
inline double GatedPower(const float* blocks, size_t n) {
  if (n == 0) return 0;
  constexpr double kAbsolute = 1.1724653045822964e-7;  // 10^((-70 + 0.691) / 10)
  auto window = [&](size_t k) {
    double s = 0;
    for (size_t j = 0; j < 4; ++j) s += blocks[(k + j) % n];
    return s / 4;
  };
  double sum = 0;
  size_t kept = 0;
  for (size_t k = 0; k < n; ++k)
    if (const double w = window(k); w > kAbsolute) sum += w, ++kept;
  if (kept == 0) return 0;
  const double relative = sum / static_cast<double>(kept) * 0.1;
  sum = 0, kept = 0;
  for (size_t k = 0; k < n; ++k)
    if (const double w = window(k); w > kAbsolute && w > relative) sum += w, ++kept;
  return kept ? sum / static_cast<double>(kept) : 0;
}

inline double Lufs(double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200; }

}  // namespace engine::loudness
