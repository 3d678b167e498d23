// The master limiter: transparent below its ceiling, never over it (true peak), no gain up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <ebur128.h>

#include "engine/audio/Limiter.h"

using engine::Limiter;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// Stereo frames of f(channel, frame).
std::vector<float> Signal(int frames, const std::function<float(int, int)>& f) {
  std::vector<float> s(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) s[static_cast<size_t>(i) * 2 + c] = f(c, i);
  return s;
}

// The signal through a limiter, followed by enough silence to hear all of it: a signal that
// just stops at full level has an inter-sample peak of its own at the cut.
std::vector<float> Limited(std::vector<float> s, int block) {
  s.resize(s.size() + 2 * (Limiter::kLatency + 256), 0.f);
  Limiter lim(kRate);
  const int frames = static_cast<int>(s.size() / 2);
  for (int at = 0; at < frames; at += block) lim.Process(s.data() + 2 * at, std::min(block, frames - at));
  return s;
}

// The reference meter (EBU R128 / BS.1770 true peak), in dBTP over both channels.
double TruePeakDb(const std::vector<float>& s) {
  ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_TRUE_PEAK);
  ebur128_add_frames_float(st, s.data(), s.size() / 2);
  double peak = 0;
  for (unsigned c = 0; c < 2; ++c) {
    double p = 0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  ebur128_destroy(&st);
  return 20 * std::log10(std::max(peak, 1e-12));
}

uint32_t g_seed = 12345;
float Noise() {
  g_seed = g_seed * 1664525u + 1013904223u;
  return static_cast<float>(static_cast<int32_t>(g_seed) / 2147483648.0);
}

}  // namespace

TEST(Limiter, BelowTheCeilingEverySamplePassesUnchangedOnlyDelayed) {
  struct Case {
    const char* what;
    std::function<float(int, int)> f;
  } cases[] = {
      {"silence", [](int, int) { return 0.f; }},
      {"sine at -6 dBFS", [](int c, int i) { return 0.5f * static_cast<float>(std::sin(0.05 * i + c)); }},
      {"noise at 0.3", [](int, int) { return 0.3f * Noise(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> in = Signal(20000, c.f);
    const std::vector<float> out = Limited(in, 735);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i + 2 * Limiter::kLatency], in[i]) << i;
    for (int i = 0; i < 2 * Limiter::kLatency; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0.f);
  }
}

TEST(Limiter, LoudMixesStayUnderMinusOneDbTruePeakWithoutGainUp) {
  struct Case {
    const char* what;
    std::function<float(int, int)> f;
  } cases[] = {
      {"three sines at +6 dB", [](int c, int i) {
         return static_cast<float>(0.7 * std::sin(0.031 * i) + 0.7 * std::sin(0.11 * i + c) + 0.6 * std::sin(0.7 * i));
       }},
      {"square wave at full scale", [](int, int i) { return (i / 40) % 2 ? 1.f : -1.f; }},
      {"near-Nyquist tone (inter-sample peaks)", [](int, int i) { return static_cast<float>(0.95 * std::sin(kPi * 0.5 * i + kPi / 4)); }},
      {"loud noise bursts", [](int, int i) { return (i / 3000) % 2 ? 2.f * Noise() : 0.05f * Noise(); }},
      {"full-band noise at +3.5 dB", [](int, int) { return 1.5f * Noise(); }},
      {"single clicks", [](int, int i) { return i % 5000 == 17 ? 3.f : 0.f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> in = Signal(30000, c.f);
    const std::vector<float> out = Limited(in, 512);
    EXPECT_LE(TruePeakDb(out), -1.0);
    // Gain only comes down: no output sample is larger than the input it came from.
    for (size_t i = 0; i < in.size(); ++i)
      ASSERT_LE(std::fabs(out[i + 2 * Limiter::kLatency]), std::fabs(in[i]) + 1e-7f) << i;
  }
}

TEST(Limiter, BlockSizesDoNotChangeTheOutput) {
  // Quiet, loud, quiet again: both the pass-through and the limiting path, and the hand-over.
  const std::vector<float> in = Signal(80000, [](int c, int i) {
    const float level = i < 10000 ? 0.2f : i < 20000 ? 1.6f : 0.2f;
    return level * static_cast<float>(std::sin(0.02 * i + c));
  });
  const std::vector<float> one = Limited(in, 1);
  for (int block : {64, 735, 4096}) {
    SCOPED_TRACE(block);
    EXPECT_TRUE(Limited(in, block) == one);
  }
  // Within a second after the loud part the gain is all the way back: the rest passes exactly.
  for (size_t i = 2 * 65000; i < in.size() - 2 * Limiter::kLatency; ++i)
    ASSERT_EQ(one[i + 2 * Limiter::kLatency], in[i]) << i;
}
