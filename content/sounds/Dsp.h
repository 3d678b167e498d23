#pragma once
// Building blocks of the synthesizer. Everything here gives the same bits on every machine:
// only +, -, *, /, floor and sqrt are used on floats (IEEE exact); sine, tangent and exponent
// are our own polynomials instead of the math library's, whose last bits differ between
// platforms. The library is built with -ffp-contract=off so no fused multiply-add sneaks in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sounds::dsp {

inline constexpr int kSampleRate = 44100;
inline constexpr float kRate = 44100.f;
inline constexpr double kPi = 3.14159265358979323846;

// sin(x) for |x| <= pi/2: Taylor series to x^17 (error below 1e-15 at pi/2).
constexpr double SinPoly(double x) {
  const double x2 = x * x;
  double s = 1.0 / 355687428096000.0;  // 1/17!
  const double c[] = {-1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                      -1.0 / 5040.0,          1.0 / 120.0,        -1.0 / 6.0,        1.0};
  for (double k : c) s = s * x2 + k;
  return s * x;
}

constexpr double Round(double x) {
  return static_cast<double>(static_cast<long long>(x + (x >= 0 ? 0.5 : -0.5)));
}

constexpr double Sin(double x) {
  double r = x - Round(x / (2 * kPi)) * (2 * kPi);  // [-pi, pi]
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  return SinPoly(r);
}
constexpr double Cos(double x) { return Sin(x + kPi / 2); }
constexpr double Tan(double x) { return Sin(x) / Cos(x); }

// e^x: 2^k * e^r with |r| <= ln2/2, Taylor to r^14. Underflows to 0 below -80.
constexpr double Exp(double x) {
  if (x < -80) return 0;
  if (x > 80) x = 80;
  const double kd = x * 1.4426950408889634;
  const long long k = static_cast<long long>(Round(kd));
  const double r = x - static_cast<double>(k) * 0.6931471805599453;
  double s = 1, term = 1;
  for (int i = 1; i <= 14; ++i) {
    term *= r / i;
    s += term;
  }
  double p = 1, b = k >= 0 ? 2.0 : 0.5;
  for (long long n = k >= 0 ? k : -k; n; n >>= 1, b *= b)
    if (n & 1) p *= b;
  return s * p;
}

// 2^(semitones / 12)
constexpr double SemitoneRatio(double semitones) { return Exp(semitones * (0.6931471805599453 / 12)); }
constexpr double MidiHz(double midi) { return 440.0 * SemitoneRatio(midi - 69); }

// Per-sample factor of an exponential decay with time constant `seconds`.
inline float DecayCoef(double seconds) {
  return seconds <= 0 ? 0.f : static_cast<float>(Exp(-1.0 / (seconds * kSampleRate)));
}
// Coefficient of a one-pole smoother with cut-off `hz`.
inline float OnePoleCoef(double hz) { return static_cast<float>(1.0 - Exp(-2 * kPi * hz / kSampleRate)); }

// Sine by table with linear interpolation; phase in cycles.
inline constexpr int kSinSize = 4096;
struct SinTable {
  float v[kSinSize + 1];
};
// sin(2 pi i / kSinSize), made at start: 16 KB the program's file need not carry.
SinTable SinTableAtStart();
inline const SinTable kSinTable = SinTableAtStart();

inline float Sin01(float phase) {
  const float p = phase - std::floor(phase);
  const float x = p * kSinSize;
  int i = static_cast<int>(x);
  if (i >= kSinSize) i = kSinSize - 1;
  const float f = x - static_cast<float>(i);
  return kSinTable.v[i] + (kSinTable.v[i + 1] - kSinTable.v[i]) * f;
}

// Soft saturation, odd and smooth, reaches +-1 at +-3.
inline float SoftClip(float x) {
  x = std::clamp(x, -3.f, 3.f);
  return x * (27 + x * x) / (27 + 9 * x * x);
}

// xorshift32 with a fixed seed per sound: noise is part of the score.
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float Bipolar() { return static_cast<float>(static_cast<int32_t>(Next())) * (1.f / 2147483648.f); }
  float Unit() { return static_cast<float>(Next() >> 8) * (1.f / 16777216.f); }
};

// Band-limited step correction for saw and square oscillators.
inline float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

struct Osc {
  float phase = 0;
  float inc = 0;  // cycles per sample
  void SetHz(float hz) { inc = std::min(hz / kRate, 0.45f); }
  void Advance() {
    phase += inc;
    if (phase >= 1) phase -= 1;
  }
  float Sine() {
    const float v = Sin01(phase);
    Advance();
    return v;
  }
  float Saw() {
    const float v = 2 * phase - 1 - PolyBlep(phase, inc);
    Advance();
    return v;
  }
  float Pulse(float width) {
    float t2 = phase + (1 - width);
    if (t2 >= 1) t2 -= 1;
    // Minus the wave's mean (2 * width - 1), so a narrow pulse carries no DC.
    float v = (phase < width ? 1.f : -1.f) + PolyBlep(phase, inc) - PolyBlep(t2, inc) - (2 * width - 1);
    Advance();
    return v;
  }
  float Triangle() {
    const float v = phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
    Advance();
    return v;
  }
};

// State-variable filter (trapezoidal), stable under modulation.
struct Svf {
  float a1 = 0, a2 = 0, a3 = 0, k = 1;
  float ic1 = 0, ic2 = 0;
  float lp = 0, bp = 0, hp = 0;
  void Set(float hz, float q) {
    hz = std::clamp(hz, 10.f, 0.45f * kRate);
    const float g = static_cast<float>(Tan(kPi * hz / kSampleRate));
    k = 1 / std::max(q, 0.05f);
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void Tick(float v0) {
    const float v3 = v0 - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = v0 - k * v1 - v2;
  }
  float Lp(float v) { return Tick(v), lp; }
  float Hp(float v) { return Tick(v), hp; }
  float Bp(float v) { return Tick(v), bp * k; }  // unity gain at the centre
};

struct OnePole {
  float a = 1, y = 0;
  void Set(double hz) { a = OnePoleCoef(hz); }
  float Lp(float x) { return y += a * (x - y); }
  float Hp(float x) { return x - Lp(x); }
};

// Removes DC (a one-pole high-pass at about 7 Hz), so no sound pushes the speaker off centre.
struct DcBlocker {
  static constexpr float kR = 0.999f;
  float x1 = 0, y1 = 0;
  float Tick(float x) {
    const float y = x - x1 + kR * y1;
    x1 = x;
    y1 = y;
    return y;
  }
  // The same filter four frames at a time: only one multiply-add of every four waits for the
  // one before, so a whole clip costs a quarter of the time.
  void Run(float* s, int n) {
    constexpr float r2 = kR * kR, r3 = r2 * kR, r4 = r3 * kR;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const float d1 = s[i] - x1, d2 = s[i + 1] - s[i], d3 = s[i + 2] - s[i + 1], d4 = s[i + 3] - s[i + 2];
      x1 = s[i + 3];
      const float y = y1;
      s[i] = kR * y + d1;
      s[i + 1] = r2 * y + (kR * d1 + d2);
      s[i + 2] = r3 * y + (r2 * d1 + kR * d2 + d3);
      y1 = s[i + 3] = r4 * y + (r3 * d1 + r2 * d2 + kR * d3 + d4);
    }
    for (; i < n; ++i) s[i] = Tick(s[i]);
  }
  void Run(std::vector<float>& s) { Run(s.data(), static_cast<int>(s.size())); }
};

// Makes sure that, once scaled by `gain`, every sample stays within +-ceiling: a gain that
// falls over about 1.5 ms before a peak and comes back with time constant `release`. Loud
// hits lose their tip, not their tone, so a full band rarely reaches the master's limiter.
// The gain is worked out per block of 16 frames and drawn as straight lines between block
// edges; every edge is at most what the blocks around it need, so no sample passes. The
// caller applies `gain` itself (in the pass that stores the clip).
inline void LimitPeaks(std::vector<float>& s, float gain, float ceiling, double release) {
  constexpr int kBlock = 16, kReach = 4;  // blocks: 64 frames of look-ahead
  const int n = static_cast<int>(s.size());
  const int blocks = (n + kBlock - 1) / kBlock;
  const float limit = ceiling / gain;
  std::vector<float> need(static_cast<size_t>(blocks), 1.f);
  bool any = false;
  for (int j = 0; j < blocks; ++j) {
    float top = 0;
    for (int i = j * kBlock; i < std::min(n, (j + 1) * kBlock); ++i) top = std::max(top, std::abs(s[static_cast<size_t>(i)]));
    if (top > limit) need[static_cast<size_t>(j)] = limit / top, any = true;
  }
  if (!any) return;
  // Edge k: the least need of the blocks within reach, recovering at the release rate, then
  // averaged over the edges before it (the fall towards a peak).
  const float rc = static_cast<float>(1 - Exp(-kBlock / (release * kSampleRate)));
  std::vector<float> edge(static_cast<size_t>(blocks) + 1);
  float held = 1, window[kReach] = {1, 1, 1, 1};
  for (int k = 0; k <= blocks; ++k) {
    float least = 1;
    for (int j = std::max(0, k - kReach); j <= std::min(blocks - 1, k + kReach); ++j) least = std::min(least, need[static_cast<size_t>(j)]);
    held = std::min(least, held + (1 - held) * rc);
    window[k % kReach] = held;
    const int count = std::min(k + 1, kReach);
    float sum = 0;
    for (int w = 0; w < count; ++w) sum += window[w];
    edge[static_cast<size_t>(k)] = std::min(1.f, sum / static_cast<float>(count));
  }
  for (int j = 0; j < blocks; ++j) {
    const float g0 = edge[static_cast<size_t>(j)], g1 = edge[static_cast<size_t>(j) + 1];
    if (g0 >= 1 && g1 >= 1) continue;
    const float step = (g1 - g0) / kBlock;
    for (int i = j * kBlock, f = 0; i < std::min(n, (j + 1) * kBlock); ++i, ++f)
      s[static_cast<size_t>(i)] *= g0 + step * static_cast<float>(f);
  }
}

// Attack (linear), decay to sustain (exponential), release (linear) after `gate` frames.
struct Env {
  int attack = 1, gate = 0, release = 1;
  float decay = 0, sustain = 0;
  int n = 0;
  float d = 1, held = 0;
  Env(double attackS, double decayS, float sustainLevel, int gateFrames, double releaseS)
      : attack(std::max(1, static_cast<int>(attackS * kSampleRate))),
        gate(gateFrames),
        release(std::max(1, static_cast<int>(releaseS * kSampleRate))),
        decay(DecayCoef(decayS)),
        sustain(sustainLevel) {}
  int Length() const { return gate + release; }
  float Next() {
    float v;
    if (n < gate) {
      if (n < attack) {
        v = static_cast<float>(n) / attack;
      } else {
        v = sustain + (1 - sustain) * d;
        d *= decay;
      }
      held = v;
    } else {
      v = held * (1 - static_cast<float>(n - gate) / release);
    }
    ++n;
    return v;
  }
};

// A clip being rendered. A voice that reaches the end is cut there (loops of a stage) or,
// when `wrap` is set, continues at the start (music that loops on itself).
struct Buffer {
  std::vector<float> data;
  bool wrap = false;
  explicit Buffer(int frames, bool wrapAround = false) : data(static_cast<size_t>(frames)), wrap(wrapAround) {}
  int frames() const { return static_cast<int>(data.size()); }
  // How many frames a voice starting at `start` may write.
  int Span(int start, int length) const {
    if (start < 0 || start >= frames()) return 0;
    return std::max(0, wrap ? std::min(length, frames()) : std::min(length, frames() - start));
  }
  void Add(int i, float v) {
    if (i >= frames()) i -= frames();
    data[static_cast<size_t>(i)] += v;
  }
};

}  // namespace sounds::dsp
