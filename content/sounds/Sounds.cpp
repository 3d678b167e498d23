#include "content/sounds/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "engine/audio/ClipLoudness.h"

#include "content/sounds/Levels.h"
#include "content/sounds/Recipes.h"
#include "content/sounds/Score.h"

namespace sounds {

namespace {

// Every loop starts from and returns to silence over a few milliseconds, whatever its voices
// did, so loop_1 -> loop_2 -> loop_1 joins without a click.
constexpr int kFadeIn = 32;    // 0.7 ms
constexpr int kFadeOut = 256;  // 5.8 ms

// The finished clip in one pass: DC blocked (last but the seams: nothing after it may shift
// the centre), kept in range, faded at both ends, stored as 16-bit samples.
engine::AudioClipRef MakeClip(std::string name, std::vector<float>& s, float gain) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = std::move(name);
  clip->channels = 1;
  clip->frequency = kSampleRate;
  const int n = static_cast<int>(s.size());
  dsp::DcBlocker().Run(s);
  for (int i = 0; i < std::min(kFadeIn, n); ++i) s[static_cast<size_t>(i)] *= static_cast<float>(i) / kFadeIn;
  for (int i = 0; i < std::min(kFadeOut, n); ++i) s[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / kFadeOut;
  clip->samples.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Rounded to the nearest step by adding 1.5 * 2^23 (IEEE rounding, as lrint does), without
    // a library call per sample; out of range and NaN end at full scale.
    const float q = std::max(-1.f, std::min(1.f, s[i] * gain)) * engine::AudioClip::kFullScale;
    const float r = (q + 12582912.f) - 12582912.f;
    clip->samples[i] = static_cast<int16_t>(std::min(r, 32767.f));
  }
  clip->blockPowers = engine::loudness::BlockPowers(*clip);  // it plays in a band
  return clip;
}

}  // namespace

StageMusic MusicOf(const stages::StageDescription& stage, int stageNumber) {
  const stages::Music& m = stage.music;
  const double seconds = m.beats * 60.0 / m.tempo;
  return {stageNumber,
          stage.name,
          static_cast<float>(m.tempo),
          static_cast<float>(m.beats),
          m.key,
          seconds,
          static_cast<int>(dsp::Round(seconds * kSampleRate))};
}

std::vector<SoundInfo> SoundsOf(const stages::StageDescription& stage) {
  std::vector<SoundInfo> out;
  int id = 1;
  for (const stages::Sound& s : stage.sounds) out.push_back({id++, s.name, s.kind, s.dark});
  return out;
}

bool IsStage(int stageNumber) {
  return stageNumber >= 1 && stageNumber <= static_cast<int>(stages::GameStages().size());
}

namespace {
size_t GameIndex(int stageNumber) { return static_cast<size_t>(IsStage(stageNumber) ? stageNumber - 1 : 0); }
}  // namespace

const StageMusic& Stage(int stageNumber) {
  static const std::vector<StageMusic> kStages = [] {
    std::vector<StageMusic> out;
    int n = 1;
    for (const stages::StageDescription& d : stages::GameStages()) out.push_back(MusicOf(d, n++));
    return out;
  }();  // constant once made
  return kStages[GameIndex(stageNumber)];
}

const std::vector<SoundInfo>& Sounds(int stageNumber) {
  static const std::vector<std::vector<SoundInfo>> kSounds = [] {
    std::vector<std::vector<SoundInfo>> out;
    for (const stages::StageDescription& d : stages::GameStages()) out.push_back(SoundsOf(d));
    return out;
  }();  // constant once made
  return kSounds[GameIndex(stageNumber)];
}

namespace {


// A stage without measured figures: an unweighted mean-square estimate of both loops. Close
// enough to place a new sound near the others until its figures go into the table.
float EstimatedLoudness(const std::vector<float> (&loops)[2]) {
  double sum = 0;
  size_t n = 0;
  for (const auto& l : loops) {
    for (float v : l) sum += static_cast<double>(v) * v;
    n += l.size();
  }
  return n > 0 && sum > 0 ? static_cast<float>(-0.691 + 10 * std::log10(sum / n)) : levels::kSoundLufs;
}

enum class Level { Off, On };

SoundLoops Synthesize(const stages::StageDescription& stage, int stageNumber, int id, Level level) {
  if (id < 1 || id > kSoundsPerStage) return {};
  const int frames = MusicOf(stage, stageNumber).loopFrames;
  const Style style = StyleOf(stage.music);
  const bool dark = stage.sounds[static_cast<size_t>(id - 1)].dark;
  std::vector<float> loops[2];
  for (int loop = 0; loop < 2; ++loop) loops[loop] = std::move(RenderLoop(style, id, dark, loop, frames).data);
  // One gain for both loops, measured on both as they are played: call and answer stay
  // as loud as each other.
  float gain = 1;
  if (level == Level::On) {
    // A stage without a row in the measured table is levelled from an estimate until the
    // loudness report has written its row.
    const levels::StageRow* row = levels::RowOf(stage.name, stage.music.seed);
    const float db = row ? levels::kSoundLufs + row->trimDb - row->raw[id - 1]
                         : levels::kSoundLufs - EstimatedLoudness(loops);
    gain = levels::DbToGain(db);
    for (auto& l : loops) dsp::LimitPeaks(l, gain, kLoopPeak, 0.04);
  }
  char name[2][32];
  for (int k = 0; k < 2; ++k) std::snprintf(name[k], sizeof name[k], "%d_%d_loop_%d", stageNumber, id, k + 1);
  return {MakeClip(name[0], loops[0], gain), MakeClip(name[1], loops[1], gain)};
}

const stages::StageDescription* GameStage(int stageNumber) {
  return IsStage(stageNumber) ? &stages::GameStages()[static_cast<size_t>(stageNumber - 1)] : nullptr;
}

}  // namespace

SoundLoops SynthesizeSound(const stages::StageDescription& stage, int stageNumber, int id) {
  return Synthesize(stage, stageNumber, id, Level::On);
}
SoundLoops SynthesizeSound(int stageNumber, int id) {
  const auto* stage = GameStage(stageNumber);
  return stage ? Synthesize(*stage, stageNumber, id, Level::On) : SoundLoops{};
}
SoundLoops SynthesizeSoundUnlevelled(int stageNumber, int id) {
  const auto* stage = GameStage(stageNumber);
  return stage ? Synthesize(*stage, stageNumber, id, Level::Off) : SoundLoops{};
}

StageSounds SynthesizeStage(int stageNumber, std::atomic<float>* progress) {
  StageSounds out;
  if (progress) progress->store(0.f, std::memory_order_relaxed);
  if (!IsStage(stageNumber)) return out;
  out.stageNumber = stageNumber;
  out.loops.reserve(kSoundsPerStage);
  for (int id = 1; id <= kSoundsPerStage; ++id) {
    out.loops.push_back(SynthesizeSound(stageNumber, id));
    if (progress) progress->store(static_cast<float>(id) / kSoundsPerStage, std::memory_order_release);
  }
  return out;
}

}  // namespace sounds
