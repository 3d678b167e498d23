#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace engine {

// The master's look-ahead peak limiter: the output never goes over the ceiling, measured as a
// true (inter-sample) peak by 4x oversampling, so a D/A converter or a lossy encoder finds
// no overs either. Gain only comes down: no make-up gain, and below the ceiling the samples
// pass bit for bit (delayed by kLatency frames).
class Limiter {
 public:
  static constexpr int kLookahead = 128;  // frames the gain starts coming down before a peak
  static constexpr int kTaps = 12;        // interpolation taps either side of a sample
  static constexpr int kLatency = kLookahead - 1 + kTaps;
  static constexpr float kDefaultCeilingDb = -1.5f;  // a little under -1 dBTP for other meters

  explicit Limiter(int sampleRate, float ceilingDb = kDefaultCeilingDb);

  // Stereo interleaved, in place; the output is the input of kLatency frames earlier.
  void Process(float* stereo, int frames);
  void Reset();
  float ceiling() const { return ceiling_; }
  // The smallest gain applied since the last call (1 when the limiter did not act).
  float TakeMinGain();

  // The 4x-oversampled peak of one sample's neighbourhood: the sample itself and the three
  // points after it, interpolated from `x[-kTaps+1 .. kTaps]` (x points at the sample).
  float TruePeakAt(const float* x, int stride) const;

 private:
  float Step(float inL, float inR, float& outL, float& outR);
  bool PassThrough(float* stereo, int frames);

  float tapBound_ = 1;  // how far interpolation can overshoot the samples it is made of
  float lastBlockPeak_ = 0;

  float ceiling_;
  double release_;  // per-frame recovery towards unity
  std::array<std::array<float, 2 * kTaps>, 3> phases_{};

  // Input history for the interpolator, doubled so a window is always contiguous.
  static constexpr int kHist = 2 * kTaps;
  std::array<float, 2 * kHist * 2> hist_{};
  int histAt_ = 0;

  // Sliding minimum of the wanted gain over the look-ahead (monotonic queue).
  struct Entry {
    long long index;
    float gain;
  };
  std::vector<Entry> minQueue_;
  size_t minHead_ = 0;
  long long index_ = 0;

  double envelope_ = 1;  // double: the last steps of a slow recovery are below a float's step
  std::array<double, kLookahead> box_{};  // envelope over the last kLookahead frames
  int boxAt_ = 0;
  double boxSum_ = kLookahead;
  int boxBelowUnity_ = 0;

  std::vector<float> delay_;  // stereo input delayed by kLatency
  int delayAt_ = 0;
  float minGain_ = 1;
};

}  // namespace engine
