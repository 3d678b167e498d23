#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/audio/ClipCodec.h"
#include "engine/core/DiskCache.h"

namespace engine {

// Made clips kept on disk between runs: FOLDER/BUILD/ENTRY.clips in the program's DiskCache.
// An entry is keyed by this build and its name, so a damaged file, or one from another build
// or entry, is removed and made again. Callable from any thread.
class ClipDiskCache final : public ClipStore {
 public:
  static constexpr uint64_t kDefaultMaxBytes = DiskCache::kDefaultMaxBytes;

  ClipDiskCache(std::string folder, std::string build, uint64_t maxBytes = kDefaultMaxBytes);

  static std::string DefaultFolder() { return DiskCache::DefaultFolder(); }
  static std::string ThisBuild() { return DiskCache::ThisBuild(); }

  bool Load(const std::string& entry, std::vector<AudioClipRef>& out) override;
  void Store(const std::string& entry, std::span<const AudioClipRef> clips) override;
  std::vector<std::string> TakeNotes() override;

  // Entries of other builds go; then the oldest until the folder holds at most maxBytes.
  void Sweep() { disk_.Sweep(); }

  std::string PathOf(const std::string& entry) const { return disk_.PathOf(entry, kKind); }

 private:
  static constexpr const char* kKind = "clips";
  DiskCache disk_;
  std::mutex notesMutex_;
  std::vector<std::string> notes_;
  void Note(std::string text);
};

}  // namespace engine
