#include "content/MusicPause.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace content {

void MusicPause::Hold() {
  if (held_) return;
  held_ = true;
  engine::Log("MusicPause => the menu music holds");
}

void MusicPause::Release() {
  if (!held_) return;
  held_ = false;
  engine::Log("MusicPause => the menu music goes on");
}

void MusicPause::Update() {
  engine::AudioSource* source = music.get();
  const float dt = engine::Time::deltaTime();
  if (held_) {
    // Paused only a frame after the gain reached zero: the output glides a gain change over
    // the frame, so the pause lands on silence. Music begun again meanwhile is paused too.
    if (gain_ <= 0 && silentLastFrame_ && source && source->isPlaying()) {
      source->Pause();
      paused_ = true;
    }
    silentLastFrame_ = gain_ <= 0;
    if (gain_ > 0) {
      gain_ = std::max(0.f, gain_ - dt / kFadeOutSeconds);
      Apply();
    }
    return;
  }
  silentLastFrame_ = false;
  if (paused_) {
    if (source) source->UnPause();
    paused_ = false;
  }
  if (gain_ < 1) {
    gain_ = std::min(1.f, gain_ + dt / kFadeInSeconds);
    Apply();
  }
}

void MusicPause::Apply() {
  if (!mixer) return;
  mixer->SetFloat(kParameter, gain_ > 0 ? std::max(engine::AudioMixer::kMinDb, 20.f * std::log10(gain_))
                                        : engine::AudioMixer::kMinDb);
}

}  // namespace content
