#pragma once
#include <cstdint>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

// The system's default output through SDL's audio callback: SDL's own thread pulls each
// small block from the live mix (PipeWire, PulseAudio or ALSA; SDL_AUDIODRIVER=disk writes
// what it plays to SDL_DISKAUDIOFILE instead). SDL converts when the device wants another
// rate or format.
class SdlAudioDevice final : public AudioDevice {
 public:
  ~SdlAudioDevice() override;
  bool Open(LiveMix& mix, int blockFrames) override;
  void Close() override;
  bool Connected() override;
  std::string DefaultName() override;
  void SetPaused(bool paused) override;

 private:
  uint32_t device_ = 0;
  bool initialised_ = false;
};

}  // namespace engine
