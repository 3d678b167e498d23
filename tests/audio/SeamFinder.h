#pragma once
// Finds the loops of one performer in a recording by correlation with the sound's own loops:
// shared by the real-time test and the seam probe tool.
#include <cmath>
#include <vector>

namespace seams {

// Normalised correlation of x at `at` with the first n samples of `clip` (every stride-th).
inline double Match(const std::vector<float>& x, long long at, const std::vector<float>& clip, int n,
                    int stride = 1) {
  if (at < 0 || at + n > static_cast<long long>(x.size()) || n > static_cast<int>(clip.size())) return -1;
  double xy = 0, xx = 0, yy = 0;
  for (int i = 0; i < n; i += stride) {
    const double a = x[static_cast<size_t>(at + i)], b = clip[static_cast<size_t>(i)];
    xy += a * b;
    xx += a * a;
    yy += b * b;
  }
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1;
}

// The best match in [from, to] scoring above `score`, or -1.
inline long long Best(const std::vector<float>& x, long long from, long long to, const std::vector<float>& clip,
                      int n, double score) {
  long long best = -1;
  for (long long at = from; at <= to; ++at) {
    const double m = Match(x, at, clip, n);
    if (m > score) {
      score = m;
      best = at;
    }
  }
  return best;
}

// Where loop 0 (clips[0]) starts within [from, to], then every following loop, alternating
// clips[1], clips[0], ..., each searched from a loop length after the one before to
// `lateBy` frames later.
inline std::vector<long long> FindLoops(const std::vector<float>& x, const std::vector<float> (&clips)[2],
                                        long long loopFrames, long long from, long long to, long long lateBy) {
  constexpr int kCompared = 8192;
  std::vector<long long> starts;
  // The first loop shares its start with the drop's sound effect, and a short stretch of a
  // loop resembles its later bars: it is found by a long stretch, coarsely, then exactly.
  constexpr int kLong = 65536, kStride = 8;
  long long coarse = -1;
  double score = 0.3;
  for (long long f = from; f <= to; f += kStride / 2) {
    const double m = Match(x, f, clips[0], kLong, kStride);
    if (m > score) {
      score = m;
      coarse = f;
    }
  }
  long long at = coarse < 0 ? -1 : Best(x, coarse - kStride, coarse + kStride, clips[0], kLong, 0.3);
  while (at >= 0) {
    starts.push_back(at);
    at = Best(x, at + loopFrames - 4, at + loopFrames + lateBy, clips[starts.size() % 2], kCompared, 0.8);
  }
  return starts;
}

}  // namespace seams
