// Prints the loudness and spectrum figures of every sound, band and interface sound. Bands are
// measured as mono sums (the pessimistic view of their peaks) and as the engine mixes them:
// stereo, mono centred at equal power (3 dB lower peaks per channel, same loudness), through
// the master limiter.
//   build/default/tools/loudness_report           the tables
//   build/default/tools/loudness_report --levels  the raw loudness table for content/sounds/Levels.cpp
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "content/sounds/Levels.h"
#include "content/sounds/Sounds.h"
#include "tools/loudness/Measure.h"

namespace {

using measure::Loudness;

void PrintStage(const measure::StageFigures& f) {
  const sounds::StageMusic& m = sounds::Stage(f.stage);
  std::printf("\n== stage %d %s (%s, %.0f BPM)\n", f.stage, m.stageName.c_str(), m.key.c_str(), m.tempo);
  std::printf("%3s %-14s %7s %5s %7s %9s %7s %8s %6s\n", "id", "name", "LUFS", "LRA", "dBTP", "DC", "300Hz", "centroid",
              "<250Hz");
  double lo = 1e9, hi = -1e9;
  for (const auto& s : f.sounds) {
    char loss[16] = "";
    if (measure::IsKickOrBass(s.id)) std::snprintf(loss, sizeof loss, "%.1f", s.smallSpeakerLoss);
    std::printf("%3d %-14s %7.1f %5.1f %7.1f %9.1e %7s %8.0f %5.0f%%\n", s.id, s.name.c_str(), s.loudness.integrated,
                s.loudness.range, s.loudness.truePeak, s.dc, loss, s.centroid, 100 * s.lowShare);
    lo = std::min(lo, s.loudness.integrated), hi = std::max(hi, s.loudness.integrated);
  }
  std::printf("sounds: %.1f to %.1f LUFS (spread %.1f LU)\n", lo, hi, hi - lo);
  for (size_t b = 0; b < f.bands.size(); ++b) {
    std::printf("band {");
    for (int id : measure::Bands()[b]) std::printf(" %d", id);
    std::printf(" }: %.1f LUFS, LRA %.1f LU, %.1f dBTP, over -1 dBFS in %.2f%% of 10 ms blocks;", f.bands[b].integrated,
                f.bands[b].range, f.bands[b].truePeak, 100 * f.bandsOverCeiling[b]);
    std::printf(" mixed by the engine: %.1f LUFS, %.1f dBTP\n", f.mixed[b].integrated, f.mixed[b].truePeak);
  }
  std::printf("most alike pair: %d and %d, correlation %.2f; pairs above 0.8:", f.maxPairA, f.maxPairB, f.maxCorrelation);
  for (const auto& p : f.pairsAbove) std::printf(" %d-%d", p[0], p[1]);
  std::printf("%s\n", f.pairsAbove.empty() ? " none" : "");
}

// Random bands of seven different sounds holding every kind: how far any band strays.
std::string BandSpread(const sounds::StageSounds& s) {
  std::mt19937 rng(7u + static_cast<unsigned>(s.stageNumber));
  double lo = 1e9, hi = -1e9, peak = -1e9, over = 0, mixedPeak = -1e9;
  int made = 0;
  while (made < 40) {
    std::array<int, 20> ids;
    for (int i = 0; i < 20; ++i) ids[static_cast<size_t>(i)] = i + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<int> band(ids.begin(), ids.begin() + 7);
    bool kinds[5] = {};
    for (int id : band) kinds[(id - 1) / 4] = true;
    if (!(kinds[0] && kinds[1] && kinds[2] && kinds[3] && kinds[4])) continue;
    ++made;
    const std::vector<float> mix = measure::Band(s, band);
    const Loudness l = measure::Measure(mix);
    over += measure::ShareOverCeiling(mix) / 40;
    mixedPeak = std::max(mixedPeak, measure::MeasureStereo(measure::BandThroughMixStage(s, band, 2)).truePeak);
    lo = std::min(lo, l.integrated), hi = std::max(hi, l.integrated), peak = std::max(peak, l.truePeak);
  }
  char line[300];
  std::snprintf(line, sizeof line,
                "stage %d: 40 random bands of seven: %.1f to %.1f LUFS, highest true peak %.1f dBTP, over -1 dBFS in %.2f%% "
                "of 10 ms blocks; mixed by the engine, highest true peak %.1f dBTP\n",
                s.stageNumber, lo, hi, peak, 100 * over, mixedPeak);
  return line;
}

// The same sound id on two stages should not play the same rhythm.
void PrintRhythms(const std::array<sounds::StageSounds, 4>& stages) {
  std::printf("\n== rhythm likeness across stages (energy per 16th, highest of the six stage pairs)\n");
  for (int id = 1; id <= 20; ++id) {
    std::vector<double> e[4];
    for (int s = 0; s < 4; ++s)
      e[s] = measure::StepEnergy(measure::Played(stages[static_cast<size_t>(s)].ForId(id)), sounds::Stage(s + 1).loopFrames,
                                 64);
    double worst = -1;
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b) worst = std::max(worst, measure::Pearson(e[a], e[b]));
    std::printf("%2d %.2f%s", id, worst, id % 5 == 0 ? "\n" : "   ");
  }
}

void PrintInterface(bool raw) {
  std::printf("\n== interface sounds (loudness over the whole clip; the menu music integrated, at its volume 0.8)\n");
  for (sounds::EffectKind k : sounds::kAllEffects) {
    const auto clip = raw ? sounds::EffectUnlevelled(k) : sounds::Effect(k);
    const auto x = measure::Floats(*clip);
    std::printf("%-8s %6.1f LUFS %6.1f dBTP\n", sounds::EffectName(k), measure::WindowLoudness(x), measure::Measure(x).truePeak);
  }
  auto menu = measure::Floats(raw ? *sounds::MenuMusicUnlevelled() : *sounds::MenuMusic());
  for (float& v : menu) v *= 0.8f;
  const Loudness l = measure::Measure(menu);
  std::printf("%-8s %6.1f LUFS %6.1f dBTP (LRA %.1f)\n", "menu", l.integrated, l.truePeak, l.range);
}

// The table that brings every finished sound to its loudness: the table it was built with,
// corrected by how far each sound misses.
void PrintLevels() {
  namespace lv = sounds::levels;
  std::array<std::array<double, 20>, 4> raw{};
  std::vector<std::thread> workers;
  for (int s = 0; s < 4; ++s)
    workers.emplace_back([s, &raw] {
      for (int id = 1; id <= 20; ++id) {
        const double got = measure::Measure(measure::Played(sounds::SynthesizeSound(s + 1, id))).integrated;
        raw[static_cast<size_t>(s)][static_cast<size_t>(id - 1)] =
            lv::kRawLoudness[s][id - 1] + (got - lv::kSoundLufs - lv::kStageTrimDb[s]);
      }
    });
  for (auto& w : workers) w.join();
  std::printf("constexpr float kRawLoudness[4][20] = {\n");
  for (int s = 0; s < 4; ++s) {
    std::printf("    {");
    for (int id = 0; id < 20; ++id) std::printf("%.2ff%s", raw[static_cast<size_t>(s)][static_cast<size_t>(id)], id < 19 ? ", " : "");
    std::printf("},\n");
  }
  std::printf("};\nconstexpr float kRawEffectLoudness[5] = {");
  for (sounds::EffectKind k : sounds::kAllEffects) {
    const double got = measure::WindowLoudness(measure::Floats(*sounds::Effect(k)));
    std::printf("%.2ff%s", lv::kRawEffectLoudness[static_cast<int>(k)] + (got - lv::kEffectLufs),
                k == sounds::EffectKind::Success ? "" : ", ");
  }
  auto menu = measure::Floats(*sounds::MenuMusic());
  for (float& v : menu) v *= 0.8f;
  std::printf("};\nconstexpr float kRawMenuLoudness = %.2ff;\n",
              lv::kRawMenuLoudness + (measure::Measure(menu).integrated - lv::kMenuLufs));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--levels") == 0) {
    PrintLevels();
    return 0;
  }
  const bool raw = argc > 1 && std::strcmp(argv[1], "--raw") == 0;
  std::array<sounds::StageSounds, 4> stages;
  std::array<measure::StageFigures, 4> figures;
  std::vector<std::thread> workers;
  for (int s = 0; s < 4; ++s)
    workers.emplace_back([s, raw, &stages, &figures] {
      auto& st = stages[static_cast<size_t>(s)];
      if (raw) {
        st.stageNumber = s + 1;
        for (int id = 1; id <= 20; ++id) st.loops.push_back(sounds::SynthesizeSoundUnlevelled(s + 1, id));
      } else {
        st = sounds::SynthesizeStage(s + 1);
      }
      figures[static_cast<size_t>(s)] = measure::MeasureStage(st);
    });
  for (auto& w : workers) w.join();
  for (const auto& f : figures) PrintStage(f);
  std::printf("\n");
  std::array<std::string, 4> spreads;
  workers.clear();
  for (size_t s = 0; s < 4; ++s) workers.emplace_back([s, &stages, &spreads] { spreads[s] = BandSpread(stages[s]); });
  for (auto& w : workers) w.join();
  for (const auto& line : spreads) std::printf("%s", line.c_str());
  PrintRhythms(stages);
  PrintInterface(raw);
  return 0;
}
