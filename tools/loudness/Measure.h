#pragma once
// Measurements of the synthesized sounds: loudness by EBU R128 (libebur128), what a small
// speaker leaves of them, where their energy sits, and how alike two sounds are. Used by
// the loudness report and the sound tests. Signals are mono, 44100 Hz, floats.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/sounds/Sounds.h"

namespace measure {

inline constexpr double kSilence = -200;  // what a silent signal measures, in LUFS or dB

struct Loudness {
  double integrated = kSilence;  // LUFS, gated
  double range = 0;              // LU
  double truePeak = kSilence;    // dBTP (4x oversampled)
  double samplePeak = kSilence;  // dBFS
};
Loudness Measure(const std::vector<float>& mono);
// The same for interleaved stereo (true peak: the higher channel).
Loudness MeasureStereo(const std::vector<float>& interleaved);
// Loudness over the whole signal, one window without gating: for effects shorter than
// the 400 ms block the integrated loudness needs.
double WindowLoudness(const std::vector<float>& mono);
// LU lost through a 4th-order Butterworth high-pass at `hz`: a phone's speaker.
double SmallSpeakerLoss(const std::vector<float>& mono, double hz = 300);
double DcOffset(const std::vector<float>& mono);
// Share of 10 ms blocks holding a sample above -1 dBFS: how often a master limiter with
// that ceiling would work.
double ShareOverCeiling(const std::vector<float>& mono);

// Mean power spectrum (2048-point Hann frames).
struct Spectrum {
  std::vector<double> power;
  double binHz = 0;
  double Centroid() const;
  double ShareBelow(double hz) const;
};
Spectrum AverageSpectrum(const std::vector<float>& mono);

// Magnitudes in 32 log-spaced bands (40 Hz to 16 kHz) per 1024-frame hop.
std::vector<float> BandSpectrogram(const std::vector<float>& mono);
// Pearson correlation of two band spectrograms (time-frequency likeness, -1..1).
double Correlation(const std::vector<float>& a, const std::vector<float>& b);
// The same spectrogram in dB, 60 dB deep under its loudest cell: likeness as heard, where
// quiet parts count as much as loud ones.
std::vector<float> InDb(const std::vector<float>& gram);
// The larger of the two likenesses, on magnitudes and in dB.
double Likeness(const std::vector<float>& gramA, const std::vector<float>& gramB);
// Energy per 16th of a loop that is `steps` 16ths long, repeated for every loop: the rhythm.
std::vector<double> StepEnergy(const std::vector<float>& mono, int loopFrames, int steps);
double Pearson(const std::vector<double>& a, const std::vector<double>& b);
// Where a rhythm's hits fall: per 16th step of every loop (`steps` per loop), the rise of the
// 5 ms energy envelope from a quarter step before the step to three quarters after it, so a
// swung or late hit still counts on its own step and a held note counts once.
std::vector<double> OnsetPattern(const std::vector<float>& mono, int loopFrames, int steps);

// A clip's samples as floats, whatever the clip stores.
std::vector<float> Floats(const engine::AudioClip& clip);
// A sound as a performer plays it: loop_1, then loop_2.
std::vector<float> Played(const sounds::SoundLoops& loops);
// Performers mixed as the game mixes them: every source at volume 1 through the music group
// at 0 dB, all joining on the same boundary.
std::vector<float> Band(const sounds::StageSounds& stage, const std::vector<int>& ids);

// The same performers through the engine's own mix stage and master limiter (what the
// device plays): interleaved stereo, each alternating its loops for `loops` loops.
std::vector<float> BandThroughMixStage(const sounds::StageSounds& stage, const std::vector<int>& ids, int loops = 4);

// Bands of seven performers that hold every kind of sound, one per row.
inline const std::vector<std::vector<int>>& Bands() {
  static const std::vector<std::vector<int>> kBands = {
      {1, 3, 7, 9, 12, 14, 17}, {2, 4, 5, 10, 11, 13, 18}, {1, 2, 8, 9, 15, 16, 19}, {3, 4, 6, 11, 12, 16, 20}};
  return kBands;
}
// `count` seeded random bands of seven different sounds of a stage that hold every kind.
std::vector<std::vector<int>> RandomBands(int stageNumber, int count);
// Ids that are kicks or basses (what a small speaker must still carry) and the hats.
inline bool IsKickOrBass(int id) { return id == 1 || (id >= 13 && id <= 16); }
inline bool IsHat(int id) { return id == 3; }

// Everything the report prints and the tests hold, for one stage.
struct SoundFigures {
  int id = 0;
  std::string name;
  Loudness loudness;
  double dc = 0;               // largest |mean| of the two loops
  double smallSpeakerLoss = 0; // LU
  double centroid = 0;         // Hz
  double lowShare = 0;         // share of the energy below 250 Hz
};
struct StageFigures {
  int stage = 0;
  std::vector<SoundFigures> sounds;      // index id - 1
  std::vector<Loudness> bands;           // one per row of Bands()
  std::vector<double> bandsOverCeiling;  // share of 10 ms blocks with a sample over -1 dBFS
  std::vector<Loudness> mixed;           // the bands through the engine's mix stage
  double maxCorrelation = 0;
  int maxPairA = 0, maxPairB = 0;        // ids of the most alike pair
  std::vector<std::array<int, 2>> pairsAbove;  // pairs above 0.8
};
StageFigures MeasureStage(const sounds::StageSounds& stage);

// A digest (64-bit FNV-1a) of the unlevelled samples of all 20 sounds of the game's stage
// `stageNumber`: what its row of the level table was measured on.
uint64_t RenderDigest(int stageNumber);

}  // namespace measure
