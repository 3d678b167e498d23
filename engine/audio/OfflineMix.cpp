/*
 * Renders a fixed list of voices into one stereo buffer, starting them all before pulling the mix
 * block by block.
 */
#include "engine/audio/OfflineMix.h"

#include <algorithm>

#include "engine/audio/MixStage.h"

namespace engine {

std::vector<float> RenderOffline(const std::vector<OfflineVoice>& voices, long long frames, int sampleRate) {
  if (frames <= 0) return {};
  MixStage mix(sampleRate);
  for (const OfflineVoice& v : voices) mix.Start(v.clip, {v.gain, v.pitch, v.loop}, v.startFrame);
  // The limiter delays the sound by kLatency frames: render that many extra, then cut them off the
  // front, leaving exactly `frames`.
  const long long total = frames + Limiter::kLatency;
  std::vector<float> out(static_cast<size_t>(total) * MixStage::kChannels);
  constexpr long long kBlock = 4096;
  for (long long at = 0; at < total; at += kBlock)
    mix.Render(out.data() + at * MixStage::kChannels, static_cast<int>(std::min(kBlock, total - at)));
  out.erase(out.begin(), out.begin() + Limiter::kLatency * MixStage::kChannels);
  return out;
}

}  // namespace engine
