/*
 * Turns synthesized clips into numbers: loudness, spectral balance, rhythm and likeness between
 * sounds. Clips first become float vectors, alone, as both loops end to end, or as a mixed band.
 * Those vectors go either to libebur128 for loudness and peaks, or through windowed FFT frames
 * that feed the spectrum and the band spectrogram. The stage measurement at the end runs these
 * steps for each sound, then compares sounds pairwise and measures whole bands. The only state
 * kept between calls is a few tables built on first use and read afterwards.
 */
#include "tools/loudness/Measure.h"

#include <ebur128.h>

#include "engine/audio/MixStage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <type_traits>

namespace measure {

namespace {

constexpr int kRate = sounds::kSampleRate;
constexpr double kPi = 3.14159265358979323846;

// ebur128_destroy wants the address of a pointer so that it can null it; here it nulls the local
// copy, and the unique_ptr drops its own.
struct StateFree {
  void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using State = std::unique_ptr<ebur128_state, StateFree>;

State Open(int mode) { return State(ebur128_init(1, kRate, static_cast<unsigned>(mode))); }

// Full scale 1.0 gives 0 dB and 0.5 gives about -6.02. Zero maps to kSilence because its logarithm
// would be minus infinity.
double Db(double linear) { return linear > 0 ? 20 * std::log10(linear) : kSilence; }
// The library reports silence, or input too short to gate, as minus infinity. A finite floor keeps
// differences such as the one in SmallSpeakerLoss from becoming NaN.
double Lufs(double v) { return std::isfinite(v) ? v : kSilence; }

// Biquad in direct form I, in doubles.
struct Biquad {
  // Already divided by a0, so Tick needs no division. HighPass fills these five by position, so
  // their order matters.
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Tick(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must be overwritten first: x2 takes x1 before x1 takes the new input, and
    // likewise for y.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};
// The numerator coefficients sum to zero, so a constant input settles to zero output. `hz` must
// lie between 0 and half the sample rate.
Biquad HighPass(double hz, double q) {
  const double w = 2 * kPi * hz / kRate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  return {(1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

// In-place radix-2 FFT on separate real and imaginary parts, twiddles from a table (plain
// arithmetic: std::complex multiplies go through a slow library call for NaN rules).
constexpr int kFrame = 2048;

// Both vectors must hold kFrame values, and kFrame must stay a power of two. The result is not
// scaled by 1/n.
void Fft(std::vector<double>& re, std::vector<double>& im) {
  const size_t n = kFrame;
  struct Twiddles {
    std::vector<double> c, s;
  };
  // Built once, safely, whichever thread comes first: stages are measured side by side.
  static const Twiddles t = [] {
    Twiddles w{std::vector<double>(kFrame / 2), std::vector<double>(kFrame / 2)};
    for (size_t k = 0; k < kFrame / 2; ++k) {
      w.c[k] = std::cos(2 * kPi * static_cast<double>(k) / kFrame);
      w.s[k] = -std::sin(2 * kPi * static_cast<double>(k) / kFrame);
    }
    return w;
  }();
  const std::vector<double>&cosT = t.c, &sinT = t.s;
  // Reorders the input by reversed index bits, which the butterflies below expect. j counts in
  // reversed binary alongside i: for i = 1, 2, 3 it is 1024, 512, 1536. Testing i < j swaps each
  // pair once; without it a second swap would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    // One table serves all lengths by skipping entries: stride is 1024 for len 2 and 1 for len
    // 2048, so k * stride stays below n / 2.
    const size_t half = len / 2, stride = n / len;
    for (size_t i = 0; i < n; i += len)
      for (size_t k = 0; k < half; ++k) {
        const double wr = cosT[k * stride], wi = sinT[k * stride];
        const size_t a = i + k, b = a + half;
        const double vr = re[b] * wr - im[b] * wi, vi = re[b] * wi + im[b] * wr;
        // The b half is written first because it still needs the old value at a.
        re[b] = re[a] - vr, im[b] = im[a] - vi;
        re[a] += vr, im[a] += vi;
      }
  }
}

// Calls `f(power spectrum)` for every Hann frame, `hop` frames apart.
template <class F>
void ForEachFrame(const std::vector<float>& x, int hop, F&& f) {
  // Dividing by kFrame rather than kFrame - 1 makes the window periodic, so copies half a frame
  // apart add up to exactly 1.
  static const std::vector<double> window = [] {
    std::vector<double> w(kFrame);
    for (int i = 0; i < kFrame; ++i) w[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2 * kPi * i / kFrame);
    return w;
  }();
  std::vector<double> re(kFrame), im(kFrame);
  std::vector<double> power(kFrame / 2 + 1);
  // Only whole frames are used. With a hop of 1024, 4096 samples give frames at 0, 1024 and 2048;
  // a signal under 2048 samples never reaches `f`, and a leftover tail is ignored.
  for (size_t start = 0; start + kFrame <= x.size(); start += static_cast<size_t>(hop)) {
    for (size_t i = 0; i < kFrame; ++i) re[i] = x[start + i] * window[i], im[i] = 0;
    Fft(re, im);
    // The input is real, so the bins above kFrame / 2 mirror the lower ones and are left out.
    for (size_t k = 0; k < power.size(); ++k) power[k] = re[k] * re[k] + im[k] * im[k];
    f(power);
  }
}

// Integer samples are taken as 16-bit: -32768 becomes -1 and 32767 lands just under 1.
// Floating-point samples pass unscaled.
template <class T>
float ToFloat(T v) {
  if constexpr (std::is_floating_point_v<T>) return static_cast<float>(v);
  else return static_cast<float>(v) / 32768.f;
}

}  // namespace

namespace {
Loudness MeasureChannels(const std::vector<float>& samples, unsigned channels) {
  Loudness out;
  State st(ebur128_init(channels, kRate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK));
  // A null state or less than one full frame returns the default figures, which read as silence.
  if (!st || samples.size() < channels) return out;
  ebur128_add_frames_float(st.get(), samples.data(), samples.size() / channels);
  double v = 0;
  // Each figure keeps its default when its query fails, so one failure does not spoil the others.
  if (ebur128_loudness_global(st.get(), &v) == EBUR128_SUCCESS) out.integrated = Lufs(v);
  if (ebur128_loudness_range(st.get(), &v) == EBUR128_SUCCESS) out.range = v;
  double tp = 0, sp = 0;
  // Peaks are compared as linear values and converted to dB once, after the highest channel is
  // known.
  for (unsigned c = 0; c < channels; ++c) {
    if (ebur128_true_peak(st.get(), c, &v) == EBUR128_SUCCESS) tp = std::max(tp, v);
    if (ebur128_sample_peak(st.get(), c, &v) == EBUR128_SUCCESS) sp = std::max(sp, v);
  }
  out.truePeak = Db(tp);
  out.samplePeak = Db(sp);
  return out;
}
}  // namespace

Loudness Measure(const std::vector<float>& mono) { return MeasureChannels(mono, 1); }
Loudness MeasureStereo(const std::vector<float>& interleaved) { return MeasureChannels(interleaved, 2); }

double WindowLoudness(const std::vector<float>& mono) {
  // Rounds down to whole milliseconds: at 44100 Hz, 44 samples give 0 and count as silence, while
  // 45 give 1.
  const unsigned long ms = static_cast<unsigned long>(mono.size() * 1000 / kRate);
  State st = Open(EBUR128_MODE_M);
  if (!st || ms == 0) return kSilence;
  // The library answers only for windows up to this maximum, and changing it discards buffered
  // audio, so it must be set before the frames are added.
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
  // The sections run in series, each keeping its own history from sample to sample, so the samples
  // must go through in order.
  for (size_t i = 0; i < mono.size(); ++i) filtered[i] = static_cast<float>(b.Tick(a.Tick(mono[i])));
  return Measure(mono).integrated - Measure(filtered).integrated;
}

// The mean is signed, so callers that want the size of the offset take its absolute value.
double DcOffset(const std::vector<float>& mono) {
  double s = 0;
  for (float v : mono) s += v;
  return mono.empty() ? 0 : s / static_cast<double>(mono.size());
}

double ShareOverCeiling(const std::vector<float>& mono) {
  constexpr size_t kBlock = kRate / 100;
  size_t blocks = 0, over = 0;
  // A short last block counts as a whole one: 1000 samples at 44100 Hz make blocks of 441, 441 and
  // 118, so one loud block gives 1/3.
  for (size_t start = 0; start < mono.size(); start += kBlock, ++blocks)
    for (size_t i = start; i < std::min(mono.size(), start + kBlock); ++i)
      if (std::abs(mono[i]) > 0.891f) {
        // Leaving at the first loud sample counts a block once, however many follow.
        ++over;
        break;
      }
  return blocks ? static_cast<double>(over) / static_cast<double>(blocks) : 0;
}

// Power-weighted mean frequency: equal power in bins 10 and 20 gives 15 * binHz. The overall scale
// cancels out, and silence gives 0.
double Spectrum::Centroid() const {
  double num = 0, den = 0;
  for (size_t k = 0; k < power.size(); ++k) num += static_cast<double>(k) * binHz * power[k], den += power[k];
  return den > 0 ? num / den : 0;
}

double Spectrum::ShareBelow(double hz) const {
  double low = 0, all = 0;
  for (size_t k = 0; k < power.size(); ++k) {
    all += power[k];
    // A bin counts by its centre frequency, strictly below `hz`. At 44100 Hz bins are about 21.5
    // Hz apart, so a limit of 250 takes bins 0 to 11.
    if (static_cast<double>(k) * binHz < hz) low += power[k];
  }
  return all > 0 ? low / all : 0;
}

namespace {
// One pass of frames for both the mean spectrum and the band spectrogram.
void Analyse(const std::vector<float>& mono, Spectrum* spectrum, std::vector<float>* gram) {
  constexpr int kBands = 32;
  // Band limits as FFT bins, one more than there are bands. At 44100 Hz they run from bin 2 to bin
  // 743, inside the 1025 bins of a frame.
  static const std::vector<int> edges = [] {
    std::vector<int> e;
    for (int b = 0; b <= kBands; ++b) {
      const double hz = 40 * std::pow(16000.0 / 40, static_cast<double>(b) / kBands);
      e.push_back(static_cast<int>(std::lround(hz * kFrame / kRate)));
    }
    return e;
  }();
  // Sized and zeroed before any frame arrives, so a signal too short for one frame still yields a
  // full spectrum of zeros.
  if (spectrum) {
    spectrum->binHz = static_cast<double>(kRate) / kFrame;
    spectrum->power.assign(kFrame / 2 + 1, 0);
  }
  ForEachFrame(mono, kFrame / 2, [&](const std::vector<double>& p) {
    // Powers add up over the frames; Centroid and ShareBelow divide by the total, so the number of
    // frames does not affect them.
    if (spectrum)
      for (size_t k = 0; k < p.size(); ++k) spectrum->power[k] += p[k];
    if (gram)
      for (size_t b = 0; b < kBands; ++b) {
        double e = 0;
        // Low bands are narrower than a bin and can round to equal edges. At 44100 Hz the first
        // two edges are both 2, so the upper limit is raised to 3 and the band reads bin 2 instead
        // of nothing.
        for (int k = edges[b]; k < std::max(edges[b + 1], edges[b] + 1); ++k) e += p[static_cast<size_t>(k)];
        // Cells are stored frame by frame, 32 to a frame, so band b of frame t sits at t * 32 + b.
        // Correlation pairs cells by index and relies on this order.
        gram->push_back(static_cast<float>(std::sqrt(e)));
      }
  });
}
}  // namespace

Spectrum AverageSpectrum(const std::vector<float>& mono) {
  Spectrum s;
  Analyse(mono, &s, nullptr);
  return s;
}

std::vector<float> BandSpectrogram(const std::vector<float>& mono) {
  std::vector<float> out;
  Analyse(mono, nullptr, &out);
  return out;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  // Only the common length is compared; the tail of the longer input is ignored.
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
  // A constant input has no variance and gives 0 instead of a division by zero. For 1, 2, 3
  // against 2, 4, 6 the sums are 4, 2 and 8, so the result is 4 / sqrt(16) = 1.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

std::vector<float> InDb(const std::vector<float>& gram) {
  float top = 0;
  for (float v : gram) top = std::max(top, v);
  std::vector<float> out(gram.size());
  // With a loudest cell of 10, cells below 0.01 are raised to it, so values run from 20 down to
  // -40 dB. The tiny added term keeps the logarithm finite when all cells are zero.
  for (size_t i = 0; i < gram.size(); ++i) out[i] = 20 * std::log10(std::max(gram[i], top * 1e-3f) + 1e-30f);
  return out;
}

double Likeness(const std::vector<float>& gramA, const std::vector<float>& gramB) {
  return std::max(Correlation(gramA, gramB), Correlation(InDb(gramA), InDb(gramB)));
}

std::vector<double> StepEnergy(const std::vector<float>& mono, int loopFrames, int steps) {
  std::vector<double> out;
  const double perStep = static_cast<double>(loopFrames) / steps;
  // Only whole loops count. `loopFrames` must be positive, as it is also what advances this loop.
  for (size_t loopStart = 0; loopStart + static_cast<size_t>(loopFrames) <= mono.size(); loopStart += static_cast<size_t>(loopFrames))
    for (int s = 0; s < steps; ++s) {
      // Both limits come from the fractional step length, so rounding never accumulates and steps
      // meet without gaps. For 100 frames in 16 steps the limits are 0, 6, 12, 18, 25 and so on.
      const size_t from = loopStart + static_cast<size_t>(s * perStep), to = loopStart + static_cast<size_t>((s + 1) * perStep);
      double e = 0;
      for (size_t i = from; i < to; ++i) e += static_cast<double>(mono[i]) * mono[i];
      out.push_back(std::sqrt(e));
    }
  return out;
}

std::vector<double> OnsetPattern(const std::vector<float>& mono, int loopFrames, int steps) {
  const int hop = kRate / 200;  // 5 ms
  std::vector<double> env;
  for (size_t i = 0; i + static_cast<size_t>(hop) <= mono.size(); i += static_cast<size_t>(hop)) {
    double e = 0;
    for (size_t k = i; k < i + static_cast<size_t>(hop); ++k) e += static_cast<double>(mono[k]) * mono[k];
    env.push_back(std::sqrt(e / hop));
  }
  std::vector<double> rise(env.size(), 0);
  // Falls are cut to zero so that only attacks count. The first hop has no predecessor and stays
  // 0.
  for (size_t h = 1; h < env.size(); ++h) rise[h] = std::max(0.0, env[h] - env[h - 1]);
  const double perStep = static_cast<double>(loopFrames) / steps;
  const int total = static_cast<int>(mono.size() / static_cast<size_t>(loopFrames)) * steps;
  std::vector<double> out(static_cast<size_t>(total), 0);
  for (int s = 0; s < total; ++s) {
    // Limits in hops, a quarter step early. With 25 hops per step, step 1 spans 18.75 to 43.75 and
    // takes hops 19 to 43; step 2 starts at 44, so each rise belongs to one step at most.
    const double from = (s - 0.25) * perStep / hop, to = (s + 0.75) * perStep / hop;
    for (long h = std::max(0L, static_cast<long>(std::ceil(from))); h < static_cast<long>(std::ceil(to)) &&
                                                                     h < static_cast<long>(rise.size());
         ++h)
      out[static_cast<size_t>(s)] += rise[static_cast<size_t>(h)];
  }
  return out;
}

// Narrows both inputs to float to reuse Correlation, so the result has float input precision.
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
  // A sound lacking either loop yields an empty signal, which Measure reports as silence.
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
    // The first sound that isn't empty fixes the length; longer ones after it are cut. Sums are
    // not clipped and may pass 1, which ShareOverCeiling needs to see.
    if (mix.empty()) mix.assign(s.size(), 0.f);
    for (size_t i = 0; i < std::min(mix.size(), s.size()); ++i) mix[i] += s[i];
  }
  return mix;
}

std::vector<float> BandThroughMixStage(const sounds::StageSounds& stage, const std::vector<int>& ids, int loops) {
  const int frames = sounds::Stage(stage.stageNumber).loopFrames;
  engine::MixStage mix(kRate);
  for (int id : ids)
    for (int k = 0; k < loops; ++k) {
      const sounds::SoundLoops& l = stage.ForId(id);
      // Loops alternate by the parity of k, each placed k loop lengths in. Widening before the
      // multiplication keeps a long position from overflowing int.
      mix.Start(k % 2 ? l.loop_2 : l.loop_1, {}, static_cast<long long>(k) * frames);
    }
  std::vector<float> out(static_cast<size_t>(loops) * static_cast<size_t>(frames) * engine::MixStage::kChannels);
  mix.Render(out.data(), loops * frames);
  return out;
}

std::vector<std::vector<int>> RandomBands(int stageNumber, int count) {
  // The seed depends only on the stage, so repeated calls give the same bands, and a larger
  // `count` extends the same list.
  std::mt19937 rng(7u + static_cast<unsigned>(stageNumber));
  std::vector<std::vector<int>> out;
  while (static_cast<int>(out.size()) < count) {
    std::array<int, 20> ids;
    for (int i = 0; i < 20; ++i) ids[static_cast<size_t>(i)] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<int> band(ids.begin(), ids.begin() + 7);
    bool kinds[5] = {};
    // Kinds are runs of four ids: 1 to 4 give index 0, 13 to 16 give 3. A draw that misses a kind
    // is thrown away and the ids are shuffled again.
    for (int id : band) kinds[(id - 1) / 4] = true;
    if (kinds[0] && kinds[1] && kinds[2] && kinds[3] && kinds[4]) out.push_back(std::move(band));
  }
  return out;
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
    // Each loop is measured apart, since offsets of +0.01 and -0.01 would cancel over the joined
    // signal but give 0.01 here.
    s.dc = std::max(std::abs(DcOffset(Floats(*l.loop_1))), std::abs(DcOffset(Floats(*l.loop_2))));
    // For other sounds the figure stays at 0, meaning not measured.
    if (IsKickOrBass(id)) s.smallSpeakerLoss = SmallSpeakerLoss(played);
    Spectrum sp;
    grams.emplace_back();
    Analyse(played, &sp, &grams.back());
    s.centroid = sp.Centroid();
    s.lowShare = sp.ShareBelow(250);
    f.sounds.push_back(s);
    dbGrams.push_back(InDb(grams.back()));
  }
  for (size_t a = 0; a < grams.size(); ++a)
    for (size_t b = a + 1; b < grams.size(); ++b) {
      // The same result as Likeness, but with the dB versions computed once per sound instead of
      // once per pair.
      const double r = std::max(Correlation(grams[a], grams[b]), Correlation(dbGrams[a], dbGrams[b]));
      // On a tie the earlier pair stays. If no pair correlates above 0, both ids remain 0.
      if (r > f.maxCorrelation) f.maxCorrelation = r, f.maxPairA = static_cast<int>(a) + 1, f.maxPairB = static_cast<int>(b) + 1;
      if (r > 0.8) f.pairsAbove.push_back({static_cast<int>(a) + 1, static_cast<int>(b) + 1});
    }
  // The three vectors grow together, so one index refers to the same row of Bands() in each.
  for (const auto& ids : Bands()) {
    const std::vector<float> band = Band(stage, ids);
    f.bands.push_back(Measure(band));
    f.bandsOverCeiling.push_back(ShareOverCeiling(band));
    // Two loops let every performer play loop_1 and loop_2 once, the same material as the plain
    // sum above.
    f.mixed.push_back(MeasureStereo(BandThroughMixStage(stage, ids, 2)));
  }
  return f;
}

// The digest depends on order: ids ascending, loop_1 before loop_2, samples in sequence. Changing
// any of these changes the result even for identical audio.
uint64_t RenderDigest(int stageNumber) {
  uint64_t h = 1469598103934665603ull;
  for (int id = 1; id <= sounds::kSoundsPerStage; ++id) {
    const sounds::SoundLoops loops = sounds::SynthesizeSoundUnlevelled(stageNumber, id);
    for (const auto& clip : {loops.loop_1, loops.loop_2}) {
      if (!clip) continue;
      for (int16_t v : clip->samples)
        for (int b = 0; b < 2; ++b) {
          // Takes the low byte first by shifting, so the digest does not depend on the machine's
          // byte order: -2 is 0xFFFE and feeds 0xFE, then 0xFF. The exclusive or must come before
          // the multiplication, which wraps at 64 bits.
          h ^= static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * b));
          h *= 1099511628211ull;
        }
    }
  }
  return h;
}

}  // namespace measure
