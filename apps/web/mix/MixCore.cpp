// The mix as its own small WebAssembly module, for the page's audio worklet: the same mix
// stage and limiter as the desktop, no JavaScript glue. The worklet writes a clip's samples
// straight into this module's memory, sends the game's frame-stamped commands, and pulls
// blocks of the finished mix.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLoudness.h"
#include "engine/audio/MixStage.h"

#define MIX_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {

constexpr int kMaxBlock = 4096;
constexpr size_t kVoices = 256, kChanges = 2048;

struct Core {
  explicit Core(int rate) : stage(rate) {
    block.resize(static_cast<size_t>(kMaxBlock) * engine::MixStage::kChannels);
    // As the desktop's live mix: room made once, stops and late starts declicked, fades
    // gliding over the time between the game's steps.
    stage.Reserve(kVoices, kChanges);
    stage.shaping = {true, rate / 20};
  }
  engine::MixStage stage;
  // The worklet's clip ids; a voice keeps its clip after the id is let go.
  struct Held {
    int id;
    std::shared_ptr<engine::AudioClip> clip;
  };
  std::vector<Held> clips;
  Held* Find(int id) {
    for (Held& h : clips)
      if (h.id == id) return &h;
    return nullptr;
  }
  std::vector<float> block;
};

Core* core = nullptr;

engine::MixStage::Params ParamsOf(float gain, float pitch, int loop) { return {gain, pitch, loop != 0}; }

}  // namespace

MIX_EXPORT int mix_init(int sampleRate) {
  delete core;
  core = new Core(sampleRate);
  return core->stage.sampleRate();
}

// Room for a clip's interleaved 16-bit samples; the caller fills it before any start uses it.
MIX_EXPORT int16_t* mix_clip(int id, int channels, int frequency, int frames) {
  if (!core || channels <= 0 || frequency <= 0 || frames < 0) return nullptr;
  auto clip = std::make_shared<engine::AudioClip>();
  clip->channels = channels;
  clip->frequency = frequency;
  clip->samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  if (Core::Held* h = core->Find(id))
    h->clip = clip;
  else
    core->clips.push_back({id, clip});
  return clip->samples.data();
}

// Room for a clip's block powers (engine::loudness::BlockPowers, as the game's clip carries
// them), filled before any start uses the clip: it then plays in a band, levelled as one.
MIX_EXPORT float* mix_clip_powers(int id, int blocks) {
  if (!core || blocks < 0 || static_cast<size_t>(blocks) > engine::loudness::kMaxBlocks) return nullptr;
  Core::Held* h = core->Find(id);
  if (!h) return nullptr;
  h->clip->blockPowers.assign(static_cast<size_t>(blocks), 0.f);
  return h->clip->blockPowers.data();
}

MIX_EXPORT void mix_clip_release(int id) {
  if (!core) return;
  std::erase_if(core->clips, [id](const Core::Held& h) { return h.id == id; });
}

MIX_EXPORT int mix_start(int clipId, float gain, float pitch, int loop, double frame) {
  if (!core) return 0;
  const Core::Held* held = core->Find(clipId);
  engine::AudioClipRef clip = held ? held->clip : nullptr;
  return core->stage.Start(clip, ParamsOf(gain, pitch, loop), static_cast<long long>(frame));
}

MIX_EXPORT void mix_update(int voice, float gain, float pitch, int loop, double frame) {
  if (core) core->stage.Update(voice, ParamsOf(gain, pitch, loop), static_cast<long long>(frame));
}

MIX_EXPORT void mix_stop(int voice, double frame) {
  if (core) core->stage.Stop(voice, static_cast<long long>(frame));
}

MIX_EXPORT void mix_pause(int voice, int paused, double frame) {
  if (core) core->stage.SetPaused(voice, paused != 0, static_cast<long long>(frame));
}

MIX_EXPORT double mix_clock() { return core ? static_cast<double>(core->stage.clock()) : 0; }

MIX_EXPORT int mix_voices() { return core ? static_cast<int>(core->stage.voiceCount()) : 0; }

// The gain the band plays at now (1: no band, or its members carry no powers).
MIX_EXPORT float mix_band_gain() { return core ? core->stage.bandGain() : 1.f; }

// How many block powers a clip carries, and where (null: none, or no such clip).
MIX_EXPORT int mix_clip_power_count(int id) {
  const Core::Held* h = core ? core->Find(id) : nullptr;
  return h ? static_cast<int>(h->clip->blockPowers.size()) : 0;
}
MIX_EXPORT const float* mix_clip_power_data(int id) {
  const Core::Held* h = core ? core->Find(id) : nullptr;
  return h && !h->clip->blockPowers.empty() ? h->clip->blockPowers.data() : nullptr;
}

// The next `frames` (at most kMaxBlock) of the mix, interleaved stereo floats.
MIX_EXPORT const float* mix_render(int frames) {
  if (!core || frames <= 0 || frames > kMaxBlock) return nullptr;
  core->stage.Render(core->block.data(), frames);
  return core->block.data();
}
