#pragma once
#include <cstdint>
#include <string>

#include "engine/audio/Wav.h"

namespace content {

// What every WAV the game writes says about itself, in a chunk of its own ("glmb"): which
// stage, how long, and the band's mix code; with a LIST/INFO title and software beside it.
// The shelf of saved mixes lists the files that carry it.
struct MixTag {
  static constexpr const char* kChunkId = "glmb";
  static constexpr int kVersion = 1;
  static constexpr size_t kBodySize = 32;  // fixed: a recording updates it in place at its end

  int version = kVersion;
  int stage = 0;            // 1..: the stage; 0: a whole session
  uint32_t frames = 0;      // sample frames
  uint32_t sampleRate = 44100;
  std::string code;         // the band's mix code; empty when it changed during the file

  std::string Body() const;
  // False for a body this build cannot read (too short, or a later version with a new layout).
  static bool Parse(const std::string& body, MixTag& out);
  double seconds() const { return sampleRate ? static_cast<double>(frames) / sampleRate : 0; }

  // The file's tags: this chunk, the title, and the game with its version as the software.
  engine::WavTags WavTags(const std::string& title) const;
};

}  // namespace content
