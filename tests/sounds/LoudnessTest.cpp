// What a player hears: every sound levelled by loudness, a band of seven at streaming level,
// kicks and basses that survive a phone speaker, hats where hats sit, sounds that differ.
// Measured with libebur128 (EBU R128) and our spectra.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "content/sounds/Levels.h"
#include "content/sounds/Sounds.h"
#include "content/stages/StageDescription.h"
#include "tools/loudness/Measure.h"

namespace {

const int kStages = static_cast<int>(stages::GameStages().size());

const sounds::levels::StageRow* RowOf(int stage) {
  const stages::StageDescription& d = stages::GameStages()[static_cast<size_t>(stage - 1)];
  return sounds::levels::RowOf(d.name, d.music.seed);
}

std::string Where(int stage, int id) {
  return std::to_string(stage) + "/" + std::to_string(id) + " " + sounds::Sounds(stage)[static_cast<size_t>(id - 1)].name;
}

// One stage per test process: levels, peaks, DC, spectra and likeness of its 20 sounds.
class StageLoudnessTest : public testing::TestWithParam<int> {};

TEST_P(StageLoudnessTest, SoundsAndBandsMeetTheirLevelsAndCarryOnSmallSpeakers) {
  const int stage = GetParam();
  const sounds::levels::StageRow* row = RowOf(stage);
  ASSERT_NE(row, nullptr) << "stage " << stage << " " << sounds::Stage(stage).stageName
                          << " has no row in content/sounds/Levels.h: run loudness_report --levels";
  // A row measured on other sounds levels them wrongly: the digest of what it was measured on.
  EXPECT_EQ(row->render, measure::RenderDigest(stage))
      << "stage " << stage << " " << sounds::Stage(stage).stageName
      << ": its row in content/sounds/Levels.h is stale: run loudness_report --levels";
  const sounds::StageSounds made = sounds::SynthesizeStage(stage);
  const measure::StageFigures f = measure::MeasureStage(made);
  ASSERT_EQ(f.sounds.size(), 20u);
  const double target = sounds::levels::kSoundLufs + row->trimDb;
  for (const measure::SoundFigures& s : f.sounds) {
    const std::string where = Where(stage, s.id);
    // A stale level table shows here first: rerun the loudness report with --levels.
    EXPECT_NEAR(s.loudness.integrated, target, 0.75) << where;
    EXPECT_GE(s.loudness.integrated, -26) << where << ": a single performer must be heard";
    EXPECT_LE(s.loudness.truePeak, -1) << where;
    EXPECT_LT(s.dc, 1e-4) << where;
    if (measure::IsKickOrBass(s.id)) {
      EXPECT_LE(s.smallSpeakerLoss, 12) << where << ": lost through a 300 Hz high-pass";
      EXPECT_GE(s.lowShare, 0.5) << where << ": a bass keeps its weight below 250 Hz";
    }
    if (measure::IsHat(s.id)) {
      EXPECT_GE(s.centroid, 6000) << where;
      EXPECT_LE(s.centroid, 10000) << where;
    }
  }
  for (size_t b = 0; b < f.bands.size(); ++b) {
    // Peaks of a band mostly stay under the master limiter's ceiling on their own, even
    // summed in mono, where they are 3 dB higher than on a stereo device.
    EXPECT_LT(f.bandsOverCeiling[b], 0.01) << "stage " << stage << " band " << b;
    // What the device plays: the engine's own mix stage (mono centred at equal power) and its
    // limiter on the master, performers alternating their two loops.
    EXPECT_NEAR(f.mixed[b].integrated, -16, 1) << "stage " << stage << " band " << b << " mixed";
    EXPECT_LE(f.mixed[b].truePeak, -1) << "stage " << stage << " band " << b << " mixed";
  }
  // Any band of seven holding every kind: the mix stage levels the band as one, so sparse
  // sounds count as much as dense ones.
  for (const std::vector<int>& band : measure::RandomBands(stage, 40)) {
    const measure::Loudness l = measure::MeasureStereo(measure::BandThroughMixStage(made, band, 2));
    EXPECT_NEAR(l.integrated, -16, 1) << "stage " << stage << " band " << testing::PrintToString(band);
    EXPECT_LE(l.truePeak, -1) << "stage " << stage << " band " << testing::PrintToString(band);
  }
  EXPECT_LE(f.maxCorrelation, 0.8) << "stage " << stage << ": " << f.maxPairA << " and " << f.maxPairB << " are alike";
}

INSTANTIATE_TEST_SUITE_P(AllStages, StageLoudnessTest, testing::Range(1, kStages + 1));

// Effects and voices by their energy per 16th; beat sounds by where their hits fall, on every
// pair of stages of different genres, and with a fill closing the second loop.
TEST(RhythmTest, EachStageGivesItsEffectsAndVoicesItsOwnRhythmAndEachGenreItsOwnGroove) {
  std::vector<sounds::StageSounds> stages(static_cast<size_t>(kStages));
  std::vector<std::thread> workers;
  for (int s = 0; s < kStages; ++s)
    workers.emplace_back([s, &stages] { stages[static_cast<size_t>(s)] = sounds::SynthesizeStage(s + 1); });
  for (auto& w : workers) w.join();
  for (int id : {5, 6, 7, 8, 17, 19}) {
    std::vector<std::vector<double>> e;
    for (int s = 0; s < kStages; ++s)
      e.push_back(measure::StepEnergy(measure::Played(stages[static_cast<size_t>(s)].ForId(id)),
                                      sounds::Stage(s + 1).loopFrames, 64));
    for (size_t a = 0; a < e.size(); ++a)
      for (size_t b = a + 1; b < e.size(); ++b)
        EXPECT_LT(measure::Pearson(e[a], e[b]), 0.7) << "sound " << id << " on stages " << a + 1 << " and " << b + 1;
  }
  const auto& described = stages::GameStages();
  for (int id = 1; id <= 4; ++id) {
    std::vector<std::vector<double>> on;
    for (int s = 0; s < kStages; ++s) {
      const int steps = 4 * described[static_cast<size_t>(s)].music.beats;  // 16ths per loop
      on.push_back(measure::OnsetPattern(measure::Played(stages[static_cast<size_t>(s)].ForId(id)),
                                         sounds::Stage(s + 1).loopFrames, steps));
      // The last bar of the second loop against the bar before it.
      ASSERT_EQ(on.back().size(), static_cast<size_t>(2 * steps));
      const std::vector<double> last(on.back().end() - 16, on.back().end()), before(on.back().end() - 32, on.back().end() - 16);
      EXPECT_LT(measure::Pearson(last, before), 0.95) << "sound " << id << " of stage " << s + 1 << " has no fill";
    }
    for (size_t a = 0; a < on.size(); ++a)
      for (size_t b = a + 1; b < on.size(); ++b)
        if (described[a].music.genre != described[b].music.genre && on[a].size() == on[b].size()) {
          EXPECT_LE(measure::Pearson(on[a], on[b]), 0.7) << "beat sound " << id << " on stages " << a + 1 << " and " << b + 1;
        }
  }
}

TEST(InterfaceLoudnessTest, EffectsAndMenuMusicSitNearTheBand) {
  for (sounds::EffectKind k : sounds::kAllEffects) {
    const auto x = measure::Floats(*sounds::Effect(k));
    EXPECT_NEAR(measure::WindowLoudness(x), -16, 3) << sounds::EffectName(k);
    EXPECT_LE(measure::Measure(x).truePeak, -1) << sounds::EffectName(k);
  }
  auto menu = measure::Floats(*sounds::MenuMusic());
  for (float& v : menu) v *= 0.8f;  // as the menu plays it
  const measure::Loudness l = measure::Measure(menu);
  EXPECT_NEAR(l.integrated, -16, 3);
  EXPECT_LE(l.truePeak, -1);
}

// The meter itself, on signals whose figures are known.
TEST(MeasureTest, KnownSignalsGiveKnownFigures) {
  std::vector<float> sine(44100 * 5), hum(44100 * 5);
  for (size_t i = 0; i < sine.size(); ++i) {
    sine[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 1000 * static_cast<double>(i) / 44100));
    hum[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 60 * static_cast<double>(i) / 44100)) + 0.01f;
  }
  // R128 on one channel: a 1 kHz sine at -6 dBFS has -9.03 dB mean square, and K-weighting
  // is 0 dB at 1 kHz by design.
  EXPECT_NEAR(measure::Measure(sine).integrated, -9.03, 0.1);
  EXPECT_NEAR(measure::Measure(sine).truePeak, -6.02, 0.1);
  EXPECT_LT(measure::SmallSpeakerLoss(sine), 0.5);
  EXPECT_GT(measure::SmallSpeakerLoss(hum), 40);  // 60 Hz through a 300 Hz 4th-order high-pass
  EXPECT_NEAR(measure::DcOffset(hum), 0.01, 1e-3);
  EXPECT_NEAR(measure::AverageSpectrum(sine).Centroid(), 1000, 30);
  const auto g = measure::BandSpectrogram(sine);
  EXPECT_NEAR(measure::Correlation(g, g), 1, 1e-9);
  EXPECT_LT(measure::Likeness(g, measure::BandSpectrogram(hum)), 0.5);
}

}  // namespace
