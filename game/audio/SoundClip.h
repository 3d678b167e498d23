#pragma once
#include <string>

#include "engine/audio/AudioClip.h"

// A sound under the name the game asks for it by (names are compared exactly).
struct SoundClip {
  std::string name;
  engine::AudioClipRef audioClip;

  // The same entry: same name, same clip object.
  bool operator==(const SoundClip& other) const { return name == other.name && audioClip == other.audioClip; }
};
