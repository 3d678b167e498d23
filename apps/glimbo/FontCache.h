#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/DiskCache.h"
#include "engine/render/FontAtlas.h"

namespace glimbo {

// The baked font kept in the program's cache beside the sounds: a warm start reads the bake
// instead of rasterising both faces at every size. The entry is keyed by the build and by
// the font files as they are now (their size, time of change and file), so a font updated
// on the system is baked again.
class FontCache {
 public:
  explicit FontCache(engine::DiskCache* disk) : disk_(disk) {}

  // Loads `font` from the cache, else bakes it; a fresh bake is left in pending() for
  // StorePending (off the start's path: it writes and syncs a few megabytes; any thread, and
  // it returns what went wrong for the main thread to log).
  bool Load(engine::FontAtlas& font, const engine::FontAtlas::Options& options);
  bool pending() const { return !pending_.empty(); }
  std::string StorePending();
  // Whether the last Load came from the cache.
  bool hit() const { return hit_; }

  static constexpr const char* kEntry = "font";
  static constexpr const char* kKind = "atlas";

 private:
  uint64_t KeyOf(const engine::FontAtlas::Options& options) const;
  engine::DiskCache* disk_;
  std::vector<uint8_t> pending_;
  bool hit_ = false;
};

}  // namespace glimbo
