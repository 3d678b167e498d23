#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Recovery after a peak: the gain climbs back with this time constant.
constexpr double kReleaseSeconds = 0.08;
// A gain this close to unity is unity again, so a quiet mix after a loud one passes exactly.
constexpr double kUnitySnap = 1e-5;
}  // namespace

Limiter::Limiter(int sampleRate, float ceilingDb)
    : ceiling_(std::pow(10.f, ceilingDb / 20.f)),
      release_(1.0 - std::exp(-1.0 / (kReleaseSeconds * std::max(1, sampleRate)))) {
  // Hann-windowed sinc for the points a quarter, half and three quarters past a sample.
  for (int p = 1; p <= 3; ++p) {
    double sum = 0;
    for (int k = 0; k < 2 * kTaps; ++k) {
      const double t = (k - (kTaps - 1)) - p / 4.0;  // tap position relative to the point
      const double sinc = t == 0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
      const double w = 0.5 * (1 + std::cos(kPi * t / kTaps));
      phases_[p - 1][k] = static_cast<float>(sinc * w);
      sum += sinc * w;
    }
    float bound = 0;
    for (float& c : phases_[p - 1]) {
      c = static_cast<float>(c / sum);
      bound += std::fabs(c);
    }
    tapBound_ = std::max(tapBound_, bound);
  }
  Reset();
}

void Limiter::Reset() {
  hist_.fill(0);
  histAt_ = 0;
  minQueue_.clear();
  minQueue_.reserve(kLookahead + 1);
  minHead_ = 0;
  index_ = 0;
  envelope_ = 1;
  box_.fill(1);
  boxAt_ = 0;
  boxSum_ = kLookahead;
  boxBelowUnity_ = 0;
  delay_.assign(static_cast<size_t>(kLatency) * 2, 0.f);
  delayAt_ = 0;
  minGain_ = 1;
  lastBlockPeak_ = 0;
}

float Limiter::TakeMinGain() {
  const float g = minGain_;
  minGain_ = 1;
  return g;
}

float Limiter::TruePeakAt(const float* x, int stride) const {
  float peak = std::fabs(x[0]);
  for (const auto& taps : phases_) {
    float v = 0;
    for (int k = 0; k < 2 * kTaps; ++k) v += taps[k] * x[(k - (kTaps - 1)) * stride];
    peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

float Limiter::Step(float inL, float inR, float& outL, float& outR) {
  // 1. The interpolator's window: the newest sample is kTaps frames after the one measured.
  const int h = histAt_;
  hist_[2 * h] = hist_[2 * (h + kHist)] = inL;
  hist_[2 * h + 1] = hist_[2 * (h + kHist) + 1] = inR;
  histAt_ = (histAt_ + 1) % kHist;
  const float* newest = &hist_[2 * (h + kHist)];
  const float* measured = newest - 2 * kTaps;
  const float peak = std::max(TruePeakAt(measured, 2), TruePeakAt(measured + 1, 2));
  float wanted = peak > ceiling_ ? ceiling_ / peak : 1.f;
  if (!(wanted == wanted)) wanted = 0;  // NaN in: silence out

  // 2. The lowest wanted gain of the look-ahead window.
  const long long i = index_++;
  while (minQueue_.size() > minHead_ && minQueue_.back().gain >= wanted) minQueue_.pop_back();
  minQueue_.push_back({i, wanted});
  while (minQueue_[minHead_].index <= i - kLookahead) ++minHead_;
  if (minHead_ > kLookahead) {
    minQueue_.erase(minQueue_.begin(), minQueue_.begin() + static_cast<long>(minHead_));
    minHead_ = 0;
  }
  const float windowMin = minQueue_[minHead_].gain;

  // 3. Falls at once, recovers slowly; then a moving average over the look-ahead, which
  //    reaches each peak's gain exactly when that peak leaves the delay line.
  envelope_ = std::min(static_cast<double>(windowMin), envelope_ + (1 - envelope_) * release_);
  if (envelope_ > 1 - kUnitySnap) envelope_ = 1;
  const double old = box_[static_cast<size_t>(boxAt_)];
  if (old < 1) --boxBelowUnity_;
  if (envelope_ < 1) ++boxBelowUnity_;
  box_[static_cast<size_t>(boxAt_)] = envelope_;
  boxAt_ = (boxAt_ + 1) % kLookahead;
  float gain = 1;
  if (boxBelowUnity_ == 0) {
    boxSum_ = kLookahead;
  } else {
    boxSum_ += envelope_ - old;
    gain = static_cast<float>(std::min(1.0, boxSum_ / kLookahead));
  }

  // 4. The delayed sample times the gain.
  float* slot = &delay_[static_cast<size_t>(delayAt_) * 2];
  const float dl = slot[0], dr = slot[1];
  slot[0] = inL;
  slot[1] = inR;
  delayAt_ = (delayAt_ + 1) % kLatency;
  // No clipping on top: a clipped sample makes inter-sample peaks of its own.
  outL = gain < 1 ? dl * gain : dl;
  outR = gain < 1 ? dr * gain : dr;
  return gain;
}

// A block that cannot reach the ceiling, after a stretch at unity, only passes through the
// delay: the common case costs a copy, not an interpolation per sample.
bool Limiter::PassThrough(float* stereo, int frames) {
  float peak = 0;
  for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(stereo[i]));
  const float neighbourhood = std::max(peak, lastBlockPeak_);
  lastBlockPeak_ = peak;
  // An empty look-ahead (nothing processed yet) holds nothing below unity.
  const bool pending = !minQueue_.empty() && (minQueue_[minHead_].gain != 1 || minQueue_.back().gain != 1);
  if (!(neighbourhood * tapBound_ < ceiling_) || boxBelowUnity_ != 0 || envelope_ != 1 || pending || frames < kHist)
    return false;
  for (int f = 0; f < frames; ++f) {
    float* s = stereo + 2 * f;
    float* slot = &delay_[static_cast<size_t>(delayAt_) * 2];
    std::swap(s[0], slot[0]);
    std::swap(s[1], slot[1]);
    if (++delayAt_ == kLatency) delayAt_ = 0;
  }
  // The state a sample-by-sample run would have left: the last inputs in the interpolator,
  // nothing but unity in the look-ahead.
  for (int f = frames - kHist; f < frames; ++f) {
    const int h = histAt_;
    // `stereo` now holds outputs; the inputs of these frames are still in the delay line.
    const float* in = &delay_[static_cast<size_t>((delayAt_ + kLatency - (frames - f)) % kLatency) * 2];
    hist_[2 * h] = hist_[2 * (h + kHist)] = in[0];
    hist_[2 * h + 1] = hist_[2 * (h + kHist) + 1] = in[1];
    histAt_ = (histAt_ + 1) % kHist;
  }
  index_ += frames;
  minQueue_.clear();
  minQueue_.push_back({index_ - 1, 1.f});
  minHead_ = 0;
  return true;
}

void Limiter::Process(float* stereo, int frames) {
  if (frames <= 0 || PassThrough(stereo, frames)) return;
  for (int f = 0; f < frames; ++f) {
    float* s = stereo + 2 * f;
    const float g = Step(s[0], s[1], s[0], s[1]);
    minGain_ = std::min(minGain_, g);
  }
}

}  // namespace engine
