#pragma once
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Work made once and kept between runs: FOLDER/BUILD/ENTRY.KIND, one file per entry. Entries
// are read memory-mapped, written whole through SafeFile (a new file renamed into place, so a
// mapped entry is never changed under its reader). Folders of other builds are swept the
// first time this build stores anything, and the folder is kept under a size, oldest entries
// first. What an entry holds and how it is checked is its user's (a key and a checksum).
// Callable from any thread.
class DiskCache {
 public:
  static constexpr uint64_t kDefaultMaxBytes = 256ull << 20;
  static constexpr uint64_t kMaxEntryBytes = 64ull << 20;  // far past anything made; a bigger file is not ours

  // An entry's bytes, mapped read-only; empty when there is no such entry.
  class Mapped {
   public:
    Mapped() = default;
    ~Mapped();
    Mapped(Mapped&& other) noexcept;
    Mapped& operator=(Mapped&& other) noexcept;
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    std::span<const uint8_t> bytes() const { return {data_, size_}; }
    bool empty() const { return size_ == 0; }

   private:
    friend class DiskCache;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
  };

  DiskCache(std::string folder, std::string build, uint64_t maxBytes = kDefaultMaxBytes);

  // $XDG_CACHE_HOME/glimbo, else ~/.cache/glimbo; empty when neither is known.
  static std::string DefaultFolder();
  // This program's build: its linker build id, else its size and time of change.
  static std::string ThisBuild();

  const std::string& build() const { return build_; }
  // Entry names and kinds are the program's own: letters, digits, - and _ only, else
  // refused rather than made into a path.
  static bool SafeName(const std::string& name);
  std::string PathOf(const std::string& entry, const std::string& kind) const;

  // Only a regular file of at most kMaxEntryBytes, never through a link.
  Mapped Map(const std::string& entry, const std::string& kind) const;
  // A damaged or foreign entry goes, so that it is made again.
  void Remove(const std::string& entry, const std::string& kind);
  bool Store(const std::string& entry, const std::string& kind, std::span<const uint8_t> bytes, std::string& error);

  // Entries of other builds go; then the oldest until the folder holds at most maxBytes.
  void Sweep();

 private:
  const std::string folder_, build_;
  const uint64_t maxBytes_;
  std::mutex mutex_;  // stores and sweeps, one at a time
  bool swept_ = false;
};

}  // namespace engine
