#pragma once
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// One voice of an offline mix.
struct OfflineVoice {
  AudioClipRef clip;
  float gain = 1;   // linear: volume x mixer groups, 0 for a muted voice
  float pitch = 1;
  long long startFrame = 0;  // output frame of the clip's first frame; before 0 starts into it
  bool loop = false;
};

// Renders `voices` through a mix stage and master limiter of their own, exactly as the live
// output would, into `frames` frames of interleaved float stereo at `sampleRate`. Frame 0 of
// the result is frame 0 of the mix (the limiter's latency is taken off). The live output,
// its clock and its voices are not touched, so it can run while the game plays.
std::vector<float> RenderOffline(const std::vector<OfflineVoice>& voices, long long frames, int sampleRate = 44100);

}  // namespace engine
