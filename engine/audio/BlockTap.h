#pragma once

namespace engine {

// Sees every block the device is handed, on the audio thread, as it is handed over: a
// recording of what the device played, or a take copied into a ring. It must not lock,
// allocate, wait or touch a file (copy into a preallocated ring and return).
class BlockTap {
 public:
  virtual ~BlockTap() = default;
  // Interleaved stereo; `firstFrame` is the mix clock's frame of stereo[0].
  virtual void OnBlock(const float* stereo, int frames, long long firstFrame) = 0;
  // Frames from `firstFrame` on were played but could not be handed over (a device that
  // sends its blocks on and ran out of room): what follows is not continuous.
  virtual void OnLost(long long /*firstFrame*/) {}
};

}  // namespace engine
