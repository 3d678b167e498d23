/*
 * Restores a baked font from the disk cache when its key matches; otherwise bakes it and holds the
 * bytes in memory until a separate call writes them out. Without a disk cache it bakes every time
 * and holds nothing.
 */
#include "apps/glimbo/FontCache.h"

#include <sys/stat.h>

#include "engine/core/Checksum.h"
#include "engine/core/Log.h"

namespace glimbo {

namespace {

// A path that cannot be examined yields "path:none", so a font file that appears there later
// changes the key.
std::string FileIdentity(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return path + ":none";
  return path + ":" + std::to_string(st.st_size) + ":" + std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) +
         "." + std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ino);
}

}  // namespace

// Needs a non-null disk_, which Load checks first. Sizes 12 and 14.5 add "12.000000,14.500000,".
uint64_t FontCache::KeyOf(const engine::FontAtlas::Options& o) const {
  std::string text = disk_->build() + "|" + FileIdentity(o.regularPath) + "|" + FileIdentity(o.boldPath) + "|";
  for (float s : o.pixelSizes) text += std::to_string(s) + ",";
  return engine::Checksum64(text);
}

bool FontCache::Load(engine::FontAtlas& font, const engine::FontAtlas::Options& options) {
  hit_ = false;
  pending_.clear();
  if (!disk_) return font.Load(options);
  const uint64_t key = KeyOf(options);
  {
    const engine::DiskCache::Mapped mapped = disk_->Map(kEntry, kKind);
    if (!mapped.empty()) {
      if (font.Restore(mapped.bytes(), key)) {
        hit_ = true;
        return true;
      }
      // Damaged, cut short, or baked from other fonts: baked again and stored over it.
      engine::Log("font cache: " + disk_->PathOf(kEntry, kKind) + " does not match; baking the font again");
      disk_->Remove(kEntry, kKind);
    }
  }
  if (!font.Load(options)) return false;
  // The key predates the bake: if a font file changes meanwhile, the next Load computes another
  // key.
  pending_ = font.Save(key);
  return true;
}

// pending_ has no lock, so Load and pending() must not overlap this call.
std::string FontCache::StorePending() {
  if (!disk_ || pending_.empty()) return {};
  std::string error, note;
  if (!disk_->Store(kEntry, kKind, pending_, error))
    note = "font cache: cannot write " + disk_->PathOf(kEntry, kKind) + ": " + error;
  // Dropped even after a failed write, so a second call does nothing.
  pending_.clear();
  pending_.shrink_to_fit();
  return note;
}

}  // namespace glimbo
