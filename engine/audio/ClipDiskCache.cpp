/*
 * Encodes audio clips to bytes for a disk folder and decodes them back, leaving the file work to
 * disk_. Load and Store must build the same key string, or stored entries would be taken for
 * damaged ones. Troubles gather in notes_, under a mutex, until TakeNotes empties it.
 */
#include "engine/audio/ClipDiskCache.h"

#include <vector>

namespace engine {

ClipDiskCache::ClipDiskCache(std::string folder, std::string build, uint64_t maxBytes)
    : disk_(std::move(folder), std::move(build), maxBytes) {}

bool ClipDiskCache::Load(const std::string& entry, std::vector<AudioClipRef>& out) {
  out.clear();
  if (!DiskCache::SafeName(entry)) return false;
  {
    // The inner scope ends the mapping before Remove is called on the same entry.
    const DiskCache::Mapped mapped = disk_.Map(entry, kKind);
    if (mapped.empty()) return false;
    if (clip_codec::Decode(mapped.bytes(), clip_codec::KeyOf(disk_.build() + "/" + entry), out)) return true;
  }
  // Damaged, cut short or not ours: made again and stored over it.
  Note("sound cache: " + PathOf(entry) + " is damaged; making it again");
  disk_.Remove(entry, kKind);
  return false;
}

void ClipDiskCache::Store(const std::string& entry, std::span<const AudioClipRef> clips) {
  if (!DiskCache::SafeName(entry)) return;
  const std::vector<uint8_t> bytes = clip_codec::Encode(clip_codec::KeyOf(disk_.build() + "/" + entry), clips);
  std::string error;
  if (!disk_.Store(entry, kKind, bytes, error)) Note("sound cache: cannot write " + PathOf(entry) + ": " + error);
}

void ClipDiskCache::Note(std::string text) {
  std::lock_guard<std::mutex> lock(notesMutex_);
  // Notes past 64 are dropped until TakeNotes empties the list.
  if (notes_.size() < 64) notes_.push_back(std::move(text));
}

std::vector<std::string> ClipDiskCache::TakeNotes() {
  std::lock_guard<std::mutex> lock(notesMutex_);
  std::vector<std::string> out;
  out.swap(notes_);
  return out;
}

}  // namespace engine
