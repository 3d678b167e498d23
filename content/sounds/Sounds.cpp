#include "content/sounds/Sounds.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "content/sounds/Recipes.h"
#include "content/sounds/Score.h"

namespace sounds {

namespace {

StageMusic MakeStage(int number, const char* name, const char* key) {
  const Style& s = StyleOf(number);
  const double seconds = s.beats * 60.0 / s.tempo;
  return {number,
          name,
          static_cast<float>(s.tempo),
          static_cast<float>(s.beats),
          key,
          seconds,
          static_cast<int>(dsp::Round(seconds * kSampleRate))};
}

const StageMusic& StageTable(int index) {
  static const StageMusic kStages[kStageCount] = {
      MakeStage(1, "Sunny Street", "C major"),
      MakeStage(2, "Midnight Lab", "A minor"),
      MakeStage(3, "Beach Party", "F major"),
      MakeStage(4, "Star Station", "D minor"),
  };
  return kStages[index];
}

Kind KindOfId(int id) { return static_cast<Kind>((id - 1) / 4); }

std::vector<SoundInfo> MakeSounds(std::initializer_list<const char*> names, int stage) {
  std::vector<SoundInfo> out;
  int id = 1;
  for (const char* name : names) {
    out.push_back({id, name, KindOfId(id), stage == 2 && id == kDarkSoundId});
    ++id;
  }
  return out;
}

// Loudest sample of each sound, by id. Drums and bass may go to the full headroom; long
// sustained sounds stay lower so they do not cover the rest.
constexpr float kPeaks[20] = {0.25f, 0.25f, 0.16f, 0.22f, 0.2f,  0.2f,  0.22f, 0.16f, 0.2f,  0.2f,
                              0.16f, 0.18f, 0.2f,  0.22f, 0.22f, 0.2f,  0.18f, 0.2f,  0.22f, 0.25f};
constexpr float kDarkPeak = 0.25f;

// Every loop starts from and returns to silence over a few milliseconds, whatever its voices
// did, so loop_1 -> loop_2 -> loop_1 joins without a click.
constexpr int kFadeIn = 32;    // 0.7 ms
constexpr int kFadeOut = 256;  // 5.8 ms

void GuardSeams(std::vector<float>& s) {
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < std::min(kFadeIn, n); ++i) s[static_cast<size_t>(i)] *= static_cast<float>(i) / kFadeIn;
  for (int i = 0; i < std::min(kFadeOut, n); ++i)
    s[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / kFadeOut;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::abs(v));
  return p;
}

engine::AudioClipRef MakeClip(std::string name, std::vector<float> samples) {
  return engine::AudioClip::FromFloats(std::move(name), 1, kSampleRate, samples);
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Beat: return "Beat";
    case Kind::Effect: return "Effect";
    case Kind::Melody: return "Melody";
    case Kind::Bass: return "Bass";
    case Kind::Voice: return "Voice";
  }
  return "";
}

bool IsStage(int stageNumber) { return stageNumber >= 1 && stageNumber <= kStageCount; }

const StageMusic& Stage(int stageNumber) { return StageTable(IsStage(stageNumber) ? stageNumber - 1 : 0); }

const std::vector<SoundInfo>& Sounds(int stageNumber) {
  static const std::vector<SoundInfo> kSounds[kStageCount] = {
      MakeSounds({"Boom Kick", "Snap Snare", "Tss Hats", "Mouth Beat", "Sky Riser", "Wicka Scratch", "Clap Clap",
                  "Zap", "Sunny Lead", "Pluck Pop", "Sparkle Arp", "Bell Keys", "Sub Bump", "Bounce Bass",
                  "Slap Bass", "Wobble", "Ooh Choir", "Aah Voice", "Hey Crew", "Yeah Chop"},
                 1),
      MakeSounds({"Lab Kick", "Static Snare", "Circuit Hats", "Robo Beat", "Vortex", "Glitch Scratch",
                  "Spark Claps", "Laser", "Neon Lead", "Acid Pluck", "Pulse Arp", "Glass Bells", "Deep Sub",
                  "Grind Bass", "Drip Bass", "Reese", "Ghost Ooh", "Android Aah", "Hey Unit", "The Shadow"},
                 2),
      MakeSounds({"Sand Kick", "Shell Snare", "Shaker Hats", "Coco Beat", "Wave Rush", "Surf Scratch",
                  "Beach Claps", "Splash Zap", "Pan Flute", "Marimba", "Steel Arp", "Sunset Pad", "Tide Sub",
                  "Hop Bass", "Bongo Bass", "Drop Wobble", "Ooh Breeze", "Aah Sun", "Hey Hey", "Oh-Ee Chop"},
                 3),
      MakeSounds({"Dusty Kick", "Lazy Snare", "Tape Hats", "Space Beat", "Hyperdrive", "Comet Scratch",
                  "Finger Snaps", "Pew Pew", "Moon Lead", "Star Pluck", "Orbit Arp", "Warm Keys", "Nebula Sub",
                  "Retro Bass", "Funk Bass", "Drift Bass", "Ooh Cosmos", "Aah Nova", "Hey Houston", "Echo Chop"},
                 4),
  };
  return kSounds[IsStage(stageNumber) ? stageNumber - 1 : 0];
}

SoundLoops SynthesizeSound(int stageNumber, int id) {
  if (!IsStage(stageNumber) || id < 1 || id > kSoundsPerStage) return {};
  const int frames = Stage(stageNumber).loopFrames;
  std::vector<float> loops[2];
  float peak = 0;
  for (int loop = 0; loop < 2; ++loop) {
    loops[loop] = std::move(RenderLoop(stageNumber, id, loop, frames).data);
    GuardSeams(loops[loop]);
    peak = std::max(peak, Peak(loops[loop]));
  }
  // One gain for both loops keeps call and answer equally loud.
  const float target = Sounds(stageNumber)[static_cast<size_t>(id - 1)].dark ? kDarkPeak : kPeaks[id - 1];
  const float gain = peak > 0 ? target / peak : 0.f;
  for (auto& l : loops)
    for (float& v : l) v = std::clamp(v * gain, -target, target);  // rounding never passes the target
  char name[2][32];
  for (int k = 0; k < 2; ++k) std::snprintf(name[k], sizeof name[k], "%d_%d_loop_%d", stageNumber, id, k + 1);
  return {MakeClip(name[0], std::move(loops[0])), MakeClip(name[1], std::move(loops[1]))};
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
