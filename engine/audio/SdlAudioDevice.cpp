/*
 * Opens the default output through SDL and lets SDL's audio thread pull blocks from the mix. The
 * mix must stay alive until Close, since the callback holds a plain pointer to it.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include "engine/audio/LiveMix.h"
#include "engine/audio/QuietAlsa.h"

namespace engine {

namespace {
// SDL counts in bytes and the mix in frames: with two float channels, 4096 bytes are 512 frames.
void Pull(void* mix, Uint8* stream, int bytes) {
  static_cast<LiveMix*>(mix)->Pull(reinterpret_cast<float*>(stream),
                                   bytes / static_cast<int>(sizeof(float) * LiveMix::kChannels));
}
}  // namespace

SdlAudioDevice::~SdlAudioDevice() {
  Close();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open(LiveMix& mix, int blockFrames) {
  Close();
  [[maybe_unused]] QuietAlsa quiet;  // held while the device opens
  // The subsystem is started once and survives Close, so reopening skips this and the destructor
  // quits it once.
  if (!initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = mix.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = LiveMix::kChannels;
  want.samples = static_cast<Uint16>(blockFrames);
  want.callback = &Pull;
  want.userdata = &mix;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts, so every pull is exactly our format and block.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) return false;
  // SDL opens devices paused; the callback starts pulling only after this.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // SDL joins its audio thread here.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

// A paused device still counts as connected.
bool SdlAudioDevice::Connected() { return device_ && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED; }

std::string SdlAudioDevice::DefaultName() {
  char* name = nullptr;
  SDL_AudioSpec spec{};
  if (!initialised_ || SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0 || !name) return {};
  std::string out = name;
  // SDL allocates the name and leaves freeing it to the caller.
  SDL_free(name);
  return out;
}

void SdlAudioDevice::SetPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace engine
