#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Clips as bytes and back, for a cache of synthesized sounds (a file on the desktop, stored
// bytes in the browser). The bytes carry a key (what they were made for: a build and a
// sound) and end in a checksum of everything before it; samples stay 16-bit, so a clip read
// back is the clip that was made, sample for sample.
namespace clip_codec {

std::vector<uint8_t> Encode(uint64_t key, std::span<const AudioClipRef> clips);
// The clips, or false (and `out` empty) when the bytes are cut short, damaged, or were made
// for another key.
bool Decode(std::span<const uint8_t> bytes, uint64_t key, std::vector<AudioClipRef>& out);
// 64 bits of `bytes`, a word at a time.
uint64_t Checksum(std::span<const uint8_t> bytes);
// A key from a text (a build id and a sound's name).
uint64_t KeyOf(std::string_view text);

}  // namespace clip_codec

// Where made clips are kept between runs, by entry name ("stage1-7", "menu-music").
class ClipStore {
 public:
  virtual ~ClipStore() = default;
  // False when there is no good entry of that name (a damaged one is dropped).
  virtual bool Load(const std::string& entry, std::vector<AudioClipRef>& out) = 0;
  virtual void Store(const std::string& entry, std::span<const AudioClipRef> clips) = 0;
  // What went wrong since the last call (entries remade, files not written), for the main
  // thread to log: loads and stores run on worker threads, and the log is the main thread's.
  virtual std::vector<std::string> TakeNotes() { return {}; }
};

}  // namespace engine
