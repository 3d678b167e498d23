#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "content/MixTag.h"

namespace engine {
class World;
}

namespace content {

// The saved mixes: the WAV files in the game's music folder that carry the game's own chunk,
// read from their heads only. Names are file names inside the folder, never paths: a name
// with a slash, a leading dot or a control character is refused, and nothing follows a link.
class MixShelf {
 public:
  static constexpr size_t kMaxFiles = 500;       // looked at per listing
  static constexpr size_t kHeadBytes = 65536;    // read of each file
  static constexpr size_t kMaxNameLength = 120;  // bytes, without ".wav"

  struct Entry {
    std::string file;   // "Sunny Street 2026-12-25 10-00-00.wav"
    std::string title;  // the file's INFO title
    MixTag tag;
    int64_t modified = 0;  // nanoseconds since the epoch
    std::string name() const { return file.size() > 4 ? file.substr(0, file.size() - 4) : file; }
  };

  explicit MixShelf(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  // Newest first; files without the chunk (or not regular, or links) are left out.
  std::vector<Entry> List() const;

  enum class Result { Done, Taken, BadName, Missing, Failed };
  // Renames `file` to `newName` + ".wav"; a name already taken is refused, never replaced.
  Result Rename(const std::string& file, const std::string& newName) const;
  Result Delete(const std::string& file) const;
  static bool GoodName(const std::string& name);
  // What the folder's WAV files take together, in bytes.
  uint64_t UsedBytes() const;

 private:
  std::string PathOf(const std::string& file) const;
  std::string folder_;
};

// The most the shelf may hold, in bytes (0: no bound). The browser keeps the files in the
// page's memory and in its storage, so there a save or a take stops short of it.
void SetShelfBudget(engine::World& world, uint64_t bytes);
uint64_t ShelfBudget(const engine::World& world);

}  // namespace content
