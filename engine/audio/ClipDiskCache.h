#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/audio/ClipCodec.h"

namespace engine {

// Made clips kept on disk between runs: FOLDER/BUILD/ENTRY.clips, one file per entry, read
// in one go. An entry is keyed by this build and its name, so a damaged file, or one from
// another build or entry, is removed and made again. Folders of other builds are swept the
// first time an entry is stored, and the folder is kept under a size (oldest entries go
// first). Callable from any thread.
class ClipDiskCache final : public ClipStore {
 public:
  static constexpr uint64_t kDefaultMaxBytes = 256ull << 20;

  ClipDiskCache(std::string folder, std::string build, uint64_t maxBytes = kDefaultMaxBytes);

  // $XDG_CACHE_HOME/glimbo, else ~/.cache/glimbo; empty when neither is known.
  static std::string DefaultFolder();
  // This program's build: its linker build id, else its size and time of change.
  static std::string ThisBuild();

  bool Load(const std::string& entry, std::vector<AudioClipRef>& out) override;
  void Store(const std::string& entry, std::span<const AudioClipRef> clips) override;
  std::vector<std::string> TakeNotes() override;

  // Entries of other builds go; then the oldest until the folder holds at most maxBytes.
  void Sweep();

  std::string PathOf(const std::string& entry) const;

 private:
  const std::string folder_, build_;
  const uint64_t maxBytes_;
  std::mutex mutex_;  // stores and sweeps, one at a time
  bool swept_ = false;
  std::mutex notesMutex_;
  std::vector<std::string> notes_;
  void Note(std::string text);
};

}  // namespace engine
