#include "tools/loudness/Measure.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <type_traits>

namespace measure {

namespace {

constexpr int kRate = sounds::kSampleRate;
constexpr double kPi = 3.14159265358979323846;

struct StateFree {
  void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using State = std::unique_ptr<ebur128_state, StateFree>;

State Open(int mode) { return State(ebur128_init(1, kRate, mode)); }

double Db(double linear) { return linear > 0 ? 20 * std::log10(linear) : kSilence; }
double Lufs(double v) { return std::isfinite(v) ? v : kSilence; }

// Biquad in direct form I, in doubles.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Tick(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};
Biquad HighPass(double hz, double q) {
  const double w = 2 * kPi * hz / kRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  return {(1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w(std::cos(-2 * kPi / static_cast<double>(len)), std::sin(-2 * kPi / static_cast<double>(len)));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

constexpr int kFrame = 2048;

// Calls `f(power spectrum)` for every Hann frame, `hop` frames apart.
template <class F>
void ForEachFrame(const std::vector<float>& x, int hop, F&& f) {
  static const std::vector<double> window = [] {
    std::vector<double> w(kFrame);
    for (int i = 0; i < kFrame; ++i) w[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * kPi * i / kFrame);
    return w;
  }();
  std::vector<std::complex<double>> buf(kFrame);
  std::vector<double> power(kFrame / 2 + 1);
  for (size_t start = 0; start + kFrame <= x.size(); start += static_cast<size_t>(hop)) {
    for (size_t i = 0; i < kFrame; ++i) buf[i] = {x[start + i] * window[i], 0};
    Fft(buf);
    for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(buf[k]);
    f(power);
  }
}

template <class T>
float ToFloat(T v) {
  if constexpr (std::is_floating_point_v<T>) return static_cast<float>(v);
  else return static_cast<float>(v) / 32768.f;
}

}  // namespace

Loudness Measure(const std::vector<float>& mono) {
  Loudness out;
  State st = Open(EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
  if (!st || mono.empty()) return out;
  ebur128_add_frames_float(st.get(), mono.data(), mono.size());
  double v = 0;
  if (ebur128_loudness_global(st.get(), &v) == EBUR128_SUCCESS) out.integrated = Lufs(v);
  if (ebur128_loudness_range(st.get(), &v) == EBUR128_SUCCESS) out.range = v;
  if (ebur128_true_peak(st.get(), 0, &v) == EBUR128_SUCCESS) out.truePeak = Db(v);
  if (ebur128_sample_peak(st.get(), 0, &v) == EBUR128_SUCCESS) out.samplePeak = Db(v);
  return out;
}

double WindowLoudness(const std::vector<float>& mono) {
  const unsigned long ms = static_cast<unsigned long>(mono.size() * 1000 / kRate);
  State st = Open(EBUR128_MODE_M);
  if (!st || ms == 0) return kSilence;
  ebur128_set_max_window(st.get(), std::max(ms, 400ul));
  ebur128_add_frames_float(st.get(), mono.data(), mono.size());
  double v = kSilence;
  if (ebur128_loudness_window(st.get(), ms, &v) != EBUR128_SUCCESS) return kSilence;
  return Lufs(v);
}

double SmallSpeakerLoss(const std::vector<float>& mono, double hz) {
  // Butterworth of order 4: two sections with the poles' Q.
  Biquad a = HighPass(hz, 0.54119610), b = HighPass(hz, 1.3065630);
  std::vector<float> filtered(mono.size());
  for (size_t i = 0; i < mono.size(); ++i) filtered[i] = static_cast<float>(b.Tick(a.Tick(mono[i])));
  return Measure(mono).integrated - Measure(filtered).integrated;
}

double DcOffset(const std::vector<float>& mono) {
  double s = 0;
  for (float v : mono) s += v;
  return mono.empty() ? 0 : s / static_cast<double>(mono.size());
}

double Spectrum::Centroid() const {
  double num = 0, den = 0;
  for (size_t k = 0; k < power.size(); ++k) num += static_cast<double>(k) * binHz * power[k], den += power[k];
  return den > 0 ? num / den : 0;
}

double Spectrum::ShareBelow(double hz) const {
  double low = 0, all = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    all += power[k];
    if (static_cast<double>(k) * binHz < hz) low += power[k];
  }
  return all > 0 ? low / all : 0;
}

Spectrum AverageSpectrum(const std::vector<float>& mono) {
  Spectrum s;
  s.binHz = static_cast<double>(kRate) / kFrame;
  s.power.assign(kFrame / 2 + 1, 0);
  ForEachFrame(mono, kFrame / 2, [&](const std::vector<double>& p) {
    for (size_t k = 0; k < p.size(); ++k) s.power[k] += p[k];
  });
  return s;
}

std::vector<float> BandSpectrogram(const std::vector<float>& mono) {
  constexpr int kBands = 32;
  static const std::vector<int> edges = [] {
    std::vector<int> e;
    for (int b = 0; b <= kBands; ++b) {
      const double hz = 40 * std::pow(16000.0 / 40, static_cast<double>(b) / kBands);
      e.push_back(static_cast<int>(std::lround(hz * kFrame / kRate)));
    }
    return e;
  }();
  std::vector<float> out;
  ForEachFrame(mono, kFrame / 2, [&](const std::vector<double>& p) {
    for (int b = 0; b < kBands; ++b) {
      double e = 0;
      for (int k = edges[static_cast<size_t>(b)]; k < std::max(edges[static_cast<size_t>(b) + 1], edges[static_cast<size_t>(b)] + 1); ++k)
        e += p[static_cast<size_t>(k)];
      out.push_back(static_cast<float>(std::sqrt(e)));
    }
  });
  return out;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= static_cast<double>(n), mb /= static_cast<double>(n);
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = a[i] - ma, y = b[i] - mb;
    sab += x * y, saa += x * x, sbb += y * y;
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

std::vector<float> InDb(const std::vector<float>& gram) {
  float top = 0;
  for (float v : gram) top = std::max(top, v);
  std::vector<float> out(gram.size());
  for (size_t i = 0; i < gram.size(); ++i) out[i] = 20 * std::log10(std::max(gram[i], top * 1e-3f) + 1e-30f);
  return out;
}

double Likeness(const std::vector<float>& gramA, const std::vector<float>& gramB) {
  return std::max(Correlation(gramA, gramB), Correlation(InDb(gramA), InDb(gramB)));
}

std::vector<double> StepEnergy(const std::vector<float>& mono, int loopFrames, int steps) {
  std::vector<double> out;
  const double perStep = static_cast<double>(loopFrames) / steps;
  for (size_t loopStart = 0; loopStart + static_cast<size_t>(loopFrames) <= mono.size(); loopStart += static_cast<size_t>(loopFrames))
    for (int s = 0; s < steps; ++s) {
      const size_t from = loopStart + static_cast<size_t>(s * perStep), to = loopStart + static_cast<size_t>((s + 1) * perStep);
      double e = 0;
      for (size_t i = from; i < to; ++i) e += static_cast<double>(mono[i]) * mono[i];
      out.push_back(std::sqrt(e));
    }
  return out;
}

double Pearson(const std::vector<double>& a, const std::vector<double>& b) {
  return Correlation(std::vector<float>(a.begin(), a.end()), std::vector<float>(b.begin(), b.end()));
}

std::vector<float> Floats(const engine::AudioClip& clip) {
  std::vector<float> out;
  out.reserve(clip.samples.size());
  for (auto v : clip.samples) out.push_back(ToFloat(v));
  return out;
}

std::vector<float> Played(const sounds::SoundLoops& loops) {
  if (!loops.loop_1 || !loops.loop_2) return {};
  std::vector<float> out = Floats(*loops.loop_1);
  const std::vector<float> second = Floats(*loops.loop_2);
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

std::vector<float> Band(const sounds::StageSounds& stage, const std::vector<int>& ids) {
  std::vector<float> mix;
  for (int id : ids) {
    const std::vector<float> s = Played(stage.ForId(id));
    if (mix.empty()) mix.assign(s.size(), 0.f);
    for (size_t i = 0; i < std::min(mix.size(), s.size()); ++i) mix[i] += s[i];
  }
  return mix;
}

StageFigures MeasureStage(const sounds::StageSounds& stage) {
  StageFigures f;
  f.stage = stage.stageNumber;
  const auto& infos = sounds::Sounds(stage.stageNumber);
  std::vector<std::vector<float>> grams, dbGrams;
  for (int id = 1; id <= static_cast<int>(stage.loops.size()); ++id) {
    const sounds::SoundLoops& l = stage.ForId(id);
    const std::vector<float> played = Played(l);
    SoundFigures s;
    s.id = id;
    s.name = infos[static_cast<size_t>(id - 1)].name;
    s.loudness = Measure(played);
    s.dc = std::max(std::abs(DcOffset(Floats(*l.loop_1))), std::abs(DcOffset(Floats(*l.loop_2))));
    if (IsKickOrBass(id)) s.smallSpeakerLoss = SmallSpeakerLoss(played);
    const Spectrum sp = AverageSpectrum(played);
    s.centroid = sp.Centroid();
    s.lowShare = sp.ShareBelow(250);
    f.sounds.push_back(s);
    grams.push_back(BandSpectrogram(played));
    dbGrams.push_back(InDb(grams.back()));
  }
  for (size_t a = 0; a < grams.size(); ++a)
    for (size_t b = a + 1; b < grams.size(); ++b) {
      const double r = std::max(Correlation(grams[a], grams[b]), Correlation(dbGrams[a], dbGrams[b]));
      if (r > f.maxCorrelation) f.maxCorrelation = r, f.maxPairA = static_cast<int>(a) + 1, f.maxPairB = static_cast<int>(b) + 1;
      if (r > 0.8) f.pairsAbove.push_back({static_cast<int>(a) + 1, static_cast<int>(b) + 1});
    }
  for (const auto& ids : Bands()) f.bands.push_back(Measure(Band(stage, ids)));
  return f;
}

}  // namespace measure
