// Prints the loudness and spectrum figures of every sound, band and interface sound. Bands are
// measured as mono sums (the pessimistic view of their peaks) and as the engine mixes them:
// stereo, mono centred at equal power (3 dB lower peaks per channel, same loudness), through
// the master limiter.
//   build/default/tools/loudness_report           the tables
//   build/default/tools/loudness_report --levels  the whole of content/sounds/Levels.h, for every described stage
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "content/sounds/Levels.h"
#include "content/stages/StageDescription.h"
#include "content/sounds/Sounds.h"
#include "tools/loudness/Measure.h"

namespace {

using measure::Loudness;

// Works from finished figures and synthesizes nothing. The bands, bandsOverCeiling and mixed lists
// are read with the same index as measure::Bands(), so all four must keep the same order.
void PrintStage(const measure::StageFigures& f) {
  const sounds::StageMusic& m = sounds::Stage(f.stage);
  std::printf("\n== stage %d %s (%s, %.0f BPM)\n", f.stage, m.stageName.c_str(), m.key.c_str(), m.tempo);
  std::printf("%3s %-14s %7s %5s %7s %9s %7s %8s %6s\n", "id", "name", "LUFS", "LRA", "dBTP", "DC", "300Hz", "centroid",
              "<250Hz");
  // Both start beyond any real level, so the first sound replaces them.
  double lo = 1e9, hi = -1e9;
  for (const auto& s : f.sounds) {
    // Stays empty for sounds that are neither kick nor bass, which leaves the column blank but
    // still aligned.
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
    // The share over the ceiling is a fraction of the blocks, so 0.012 prints as 1.20%.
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
  // Each band is measured twice: lo, hi, peak and over come from the plain mono sum, the mixed
  // figures from the engine's stereo mix.
  double lo = 1e9, hi = -1e9, peak = -1e9, over = 0, mixedPeak = -1e9, mixedLo = 1e9, mixedHi = -1e9;
  for (const std::vector<int>& band : measure::RandomBands(s.stageNumber, 40)) {
    const std::vector<float> mix = measure::Band(s, band);
    const Loudness l = measure::Measure(mix);
    // Dividing by the number of bands as they are added leaves the mean share in over. The 40
    // here, in the RandomBands call and in the printed text must change together.
    over += measure::ShareOverCeiling(mix) / 40;
    const Loudness mixed = measure::MeasureStereo(measure::BandThroughMixStage(s, band, 2));
    mixedPeak = std::max(mixedPeak, mixed.truePeak);
    mixedLo = std::min(mixedLo, mixed.integrated), mixedHi = std::max(mixedHi, mixed.integrated);
    lo = std::min(lo, l.integrated), hi = std::max(hi, l.integrated), peak = std::max(peak, l.truePeak);
  }
  // snprintf cuts a line that does not fit, newline included, so a longer text needs a larger
  // buffer.
  char line[400];
  std::snprintf(line, sizeof line,
                "stage %d: 40 random bands of seven: %.1f to %.1f LUFS, highest true peak %.1f dBTP, over -1 dBFS in %.2f%% "
                "of 10 ms blocks; mixed by the engine (the band levelled as one): %.1f to %.1f LUFS, highest true peak %.1f dBTP\n",
                s.stageNumber, lo, hi, peak, 100 * over, mixedLo, mixedHi, mixedPeak);
  // Returned rather than printed, since main runs this on several threads and prints the lines
  // afterwards in stage order.
  return line;
}

// The same sound id on two stages should not play the same rhythm.
void PrintRhythms(const std::vector<sounds::StageSounds>& stages) {
  std::printf("\n== rhythm likeness across stages (energy per 16th, highest of the stage pairs)\n");
  for (int id = 1; id <= 20; ++id) {
    // One row of 64 step energies per stage, so loops of different lengths can still be compared
    // step by step.
    std::vector<std::vector<double>> e;
    for (size_t s = 0; s < stages.size(); ++s)
      e.push_back(measure::StepEnergy(measure::Played(stages[s].ForId(id)), sounds::Stage(static_cast<int>(s) + 1).loopFrames,
                                      64));
    // The lowest value a correlation can have, so any pair can replace it; with fewer than two
    // stages it is printed as it stands.
    double worst = -1;
    // Starting b after a takes each pair once and never compares a stage with itself.
    for (size_t a = 0; a < e.size(); ++a)
      for (size_t b = a + 1; b < e.size(); ++b) worst = std::max(worst, measure::Pearson(e[a], e[b]));
    // Five figures to a row: the line breaks after ids 5, 10, 15 and 20.
    std::printf("%2d %.2f%s", id, worst, id % 5 == 0 ? "\n" : "   ");
  }
}

// Beat sounds (kick, snare, hats, percussion) by where their hits fall, for every pair of
// stages of different genres.
void PrintGrooves(const std::vector<sounds::StageSounds>& stages) {
  std::printf("\n== groove likeness of the beat sounds across stages of different genres (16th-step onsets, two loops)\n");
  // Index s here and in the stages argument means the same stage, whose number is s + 1.
  const auto& described = stages::GameStages();
  for (int id = 1; id <= 4; ++id) {
    std::vector<std::vector<double>> on;
    for (size_t s = 0; s < stages.size(); ++s)
      on.push_back(measure::OnsetPattern(measure::Played(stages[s].ForId(id)), sounds::Stage(static_cast<int>(s) + 1).loopFrames,
                                         4 * described[s].music.beats));
    // The label comes from stage 1's list for the whole row, whatever the other stages call that
    // sound.
    std::printf("%d %-12s", id, sounds::Sounds(1)[static_cast<size_t>(id - 1)].name.c_str());
    // Pairs of the same genre are passed over, and so are patterns of different length, because
    // the correlation matches values one to one.
    for (size_t a = 0; a < on.size(); ++a)
      for (size_t b = a + 1; b < on.size(); ++b)
        if (described[a].music.genre != described[b].music.genre && on[a].size() == on[b].size())
          std::printf("  %zu-%zu %.2f", a + 1, b + 1, measure::Pearson(on[a], on[b]));
    std::printf("\n");
  }
}

void PrintInterface(bool raw) {
  std::printf("\n== interface sounds (loudness over the whole clip; the menu music integrated, at its volume 0.8)\n");
  for (sounds::EffectKind k : sounds::kAllEffects) {
    // With raw set, the clips and the menu music are taken before levelling, which shows how far
    // the gains have to move them.
    const auto clip = raw ? sounds::EffectUnlevelled(k) : sounds::Effect(k);
    const auto x = measure::Floats(*clip);
    std::printf("%-8s %6.1f LUFS %6.1f dBTP\n", sounds::EffectName(k), measure::WindowLoudness(x), measure::Measure(x).truePeak);
  }
  auto menu = measure::Floats(raw ? *sounds::MenuMusicUnlevelled() : *sounds::MenuMusic());
  // Scaled before measuring, so the figures describe the music as played: a factor of 0.8 is about
  // 1.9 dB less. PrintLevels applies the same factor and must stay in step.
  for (float& v : menu) v *= 0.8f;
  const Loudness l = measure::Measure(menu);
  std::printf("%-8s %6.1f LUFS %6.1f dBTP (LRA %.1f)\n", "menu", l.integrated, l.truePeak, l.range);
}

// The table that brings every finished sound to its loudness, as the whole of
// content/sounds/Levels.h: the rows it was built with, corrected by how far each sound
// misses, and a row for every described stage that has none.
void PrintLevels() {
  namespace lv = sounds::levels;
  const auto& described = stages::GameStages();
  const size_t n = described.size();
  // What one worker finds out for its stage; the loudness of sound id is kept at raw[id - 1].
  struct Row {
    uint64_t render = 0;
    double trim = 0;
    std::array<double, 20> raw{};
  };
  // Sized before the threads start and never resized while they run. Each worker writes its own
  // element, so no lock is needed.
  std::vector<Row> rows(n);
  std::vector<std::thread> workers;
  for (size_t s = 0; s < n; ++s)
    workers.emplace_back([s, &described, &rows] {
      const int stage = static_cast<int>(s) + 1;
      // Looked up by name and seed, not by position, so reordering the stages keeps their rows. It
      // is null for a stage that is new, renamed or reseeded.
      const lv::StageRow* old = lv::RowOf(described[s].name, described[s].music.seed);
      Row& row = rows[s];
      row.render = measure::RenderDigest(stage);
      // The finished sounds already contain this trim, so it has to be taken out of their miss
      // below; otherwise each run would add it to the raw figures again.
      const double trim = old ? old->trimDb : 0;
      for (int id = 1; id <= 20; ++id) {
        const auto loops = sounds::SynthesizeSound(stage, id);
        // The miss corrects the old raw figure. With a raw loudness of -20.0, a trim of 0.3 and a
        // result 0.5 over the target, the miss is 0.2 and the new raw figure is -19.8.
        const double got = measure::Measure(measure::Played(loops)).integrated;
        // Without a row the sound was levelled from an estimate: start from its raw loudness
        // (a second run corrects for what the peak limiter takes).
        row.raw[static_cast<size_t>(id - 1)] =
            old ? old->raw[id - 1] + (got - lv::kSoundLufs - trim)
                : measure::Measure(measure::Played(sounds::SynthesizeSoundUnlevelled(stage, id))).integrated;
      }
      // The trim moves only when the stage's bands, mixed by the engine, miss -16 LUFS by
      // more than a quarter of a unit: a fresh table is a fixed point.
      const measure::StageFigures f = measure::MeasureStage(sounds::SynthesizeStage(stage));
      // The plain average of the bands' LUFS figures, each band weighing the same.
      double mean = 0;
      for (const auto& b : f.mixed) mean += b.integrated / static_cast<double>(f.mixed.size());
      row.trim = trim;
      // Moves in steps of a tenth: a mean of -16.4 raises the trim by 0.4, while -16.2 is within
      // the tolerance and changes nothing. A stage without a row keeps 0, as its bands were still
      // levelled from an estimate.
      if (old && std::abs(mean + 16) > 0.25) row.trim = trim + std::round((-16 - mean) * 10) / 10;
    });
  // The rows are complete only after this, and the workers hold references to locals of this
  // function.
  for (auto& w : workers) w.join();

  // Standard output is the header itself, so nothing else may be printed there in this mode.
  // Wording and declarations of that header have to be changed here, or the next run overwrites
  // them. The text is a printf format: a literal percent sign must be doubled, and in "%.1ff" the
  // last f is the suffix of the float literal. The three targets are copied from the header this
  // tool was built with.
  std::printf(R"(#pragma once
// Written by `build/default/tools/loudness_report --levels > content/sounds/Levels.h`; never
// edit it by hand. Levels by loudness (EBU R128), not by peak. Synthesis is deterministic,
// so the loudness of every raw render is measured once, off line, and kept here: the content
// applies a plain gain (the mix then levels a band as one from each clip's block powers, a
// cheap K-weighted sum made with the clip). The trim is what a stage's bands, so levelled, still miss. A row holds what
// makes each finished sound (peaks limited) reach its loudness. After changing a sound or
// adding a stage, run the report again (twice when a sound changed much or a stage is new:
// it corrects the table it was built with); the sound tests name any stage whose row is
// missing or stale.
#include <cstdint>
#include <string_view>

#include "content/sounds/Dsp.h"

namespace sounds::levels {

// Every stage sound is levelled to the same loudness: seven of them together make about
// -16 LUFS, what phones and streams are levelled to, with most peaks under -1 dBTP.
inline constexpr float kSoundLufs = %.1ff;
// Peaks of a stage sound are held at kLoopPeak (-10 dBFS, 14.5 dB over its loudness): drums
// lose a little of their tips, and seven sounds together rarely pass -1 dBTP.
// Interface sounds, measured over their whole length, and the menu music (played at 0.8)
// sit just under the band.
inline constexpr float kEffectLufs = %.1ff;
inline constexpr float kMenuLufs = %.1ff;

// A described stage's measured figures, found by its name and seed. `render` is a digest of
// the stage's unlevelled sounds, to tell a row measured on other sounds.
struct StageRow {
  const char* name;
  uint32_t seed;
  uint64_t render;
  float trimDb;   // what the band of the stage lacks or has to spare, so each reaches -16
  float raw[20];  // raw loudness (LUFS) of sounds 1..20
};

// clang-format off
inline constexpr StageRow kStageRows[] = {
)",
              lv::kSoundLufs, lv::kEffectLufs, lv::kMenuLufs);
  for (size_t s = 0; s < n; ++s) {
    // The casts make the arguments match %X and %llX on platforms that define the fixed-width
    // integers differently.
    std::printf("    {\"%s\", 0x%08Xu, 0x%016llXull, %.2ff,\n     {", described[s].name.c_str(),
                static_cast<unsigned>(described[s].music.seed), static_cast<unsigned long long>(rows[s].render),
                rows[s].trim);
    for (int id = 0; id < 20; ++id)
      std::printf("%.2ff%s", rows[s].raw[static_cast<size_t>(id)], id < 19 ? ", " : "");
    // printf does not treat braces specially: the first closes the raw array, the second the row.
    std::printf("}},\n");
  }
  // The written array has a fixed length of five, so it must grow along with kAllEffects.
  std::printf("};\ninline constexpr float kRawEffectLoudness[5] = {");
  for (sounds::EffectKind k : sounds::kAllEffects) {
    const double got = measure::WindowLoudness(measure::Floats(*sounds::Effect(k)));
    // The same correction as for the stage sounds, without a trim. Values are read by enum value
    // but written in the order of kAllEffects, so the two orders must agree, and Success must come
    // last for the commas to fall right.
    std::printf("%.2ff%s", lv::kRawEffectLoudness[static_cast<int>(k)] + (got - lv::kEffectLufs),
                k == sounds::EffectKind::Success ? "" : ", ");
  }
  auto menu = measure::Floats(*sounds::MenuMusic());
  // kMenuLufs is met at playing volume, so the volume is applied before the miss is measured.
  for (float& v : menu) v *= 0.8f;
  std::printf("};\ninline constexpr float kRawMenuLoudness = %.2ff;\n// clang-format on\n",
              lv::kRawMenuLoudness + (measure::Measure(menu).integrated - lv::kMenuLufs));
  // The functions are written out as well because the output replaces the whole header, and this
  // tool itself needs RowOf from it to build.
  std::printf(R"(
inline constexpr const StageRow* RowOf(std::string_view name, uint32_t seed) {
  for (const StageRow& row : kStageRows)
    if (name == row.name && seed == row.seed) return &row;
  return nullptr;
}

inline float DbToGain(double db) { return static_cast<float>(dsp::Exp(db * 0.1151292546497023)); }  // 10^(dB/20)

}  // namespace sounds::levels
)");
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves before any table is printed, so that the output can be redirected straight into the
  // header.
  if (argc > 1 && std::strcmp(argv[1], "--levels") == 0) {
    PrintLevels();
    return 0;
  }
  // Measures the sounds before levelling. Any other argument is ignored and gives the usual
  // tables.
  const bool raw = argc > 1 && std::strcmp(argv[1], "--raw") == 0;
  const int n = static_cast<int>(stages::GameStages().size());
  // Both lists get their full size first, so each thread can fill its own slot without a lock.
  std::vector<sounds::StageSounds> stages(static_cast<size_t>(n));
  std::vector<measure::StageFigures> figures(static_cast<size_t>(n));
  std::vector<std::thread> workers;
  for (int s = 0; s < n; ++s)
    workers.emplace_back([s, raw, &stages, &figures] {
      auto& st = stages[static_cast<size_t>(s)];
      if (raw) {
        // BandSpread picks its random bands and labels its line by this number, so it has to be
        // set by hand when the stage is put together here.
        st.stageNumber = s + 1;
        for (int id = 1; id <= 20; ++id) st.loops.push_back(sounds::SynthesizeSoundUnlevelled(s + 1, id));
      } else {
        st = sounds::SynthesizeStage(s + 1);
      }
      figures[static_cast<size_t>(s)] = measure::MeasureStage(st);
    });
  // Everything below reads the finished stages and figures, and printing after the join keeps the
  // tables in stage order.
  for (auto& w : workers) w.join();
  for (const auto& f : figures) PrintStage(f);
  std::printf("\n");
  std::vector<std::string> spreads(stages.size());
  // The old threads are already joined; left in the list, they would be joined a second time
  // below, which throws.
  workers.clear();
  for (size_t s = 0; s < stages.size(); ++s) workers.emplace_back([s, &stages, &spreads] { spreads[s] = BandSpread(stages[s]); });
  for (auto& w : workers) w.join();
  // Printed through %s because the finished line contains percent signs that printf would
  // otherwise read as conversions.
  for (const auto& line : spreads) std::printf("%s", line.c_str());
  PrintRhythms(stages);
  PrintGrooves(stages);
  PrintInterface(raw);
  return 0;
}
