/*
 * Manages the folder of saved mixes and holds the space budget that saving respects. Each call
 * reads the folder afresh, so files added or removed by other programs are noticed. Rename and
 * Delete take bare file names and check them with GoodName before building a path, which keeps
 * them inside the folder. Files are examined with lstat, so a symbolic link is never taken for a
 * mix.
 */
#include "content/MixShelf.h"

#include <algorithm>
#include <cerrno>

#include "engine/core/FileLayer.h"
#include "engine/core/Paths.h"
#include "engine/core/World.h"

#include <sys/stat.h>
#include <unistd.h>

namespace content {

// Accepts a single path component only. Refusing a leading dot rules out "." and ".." as well as
// hidden files.
bool MixShelf::GoodName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name[0] == '.' || name[0] == ' ' || name.back() == ' ')
    return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

namespace {
// Kept in the world's host; it stays 0, which the saver reads as no limit, until SetShelfBudget is
// called.
struct ShelfBudgetSetting {
  uint64_t bytes = 0;
};
}  // namespace

void SetShelfBudget(engine::World& world, uint64_t bytes) { world.host().Get<ShelfBudgetSetting>().bytes = bytes; }
uint64_t ShelfBudget(const engine::World& world) { return world.host().Get<ShelfBudgetSetting>().bytes; }

uint64_t MixShelf::UsedBytes() const {
  uint64_t used = 0;
  std::vector<std::string> names;
  engine::FolderNames(folder_, names, kMaxFiles);
  for (const std::string& name : names) {
    struct stat st;
    // Every regular file among the names counts towards the budget, not just those List would
    // show.
    if (::lstat(PathOf(name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) used += static_cast<uint64_t>(st.st_size);
  }
  return used;
}

std::string MixShelf::PathOf(const std::string& file) const { return engine::JoinPath(folder_, file); }

std::vector<MixShelf::Entry> MixShelf::List() const {
  std::vector<Entry> out;
  std::vector<std::string> names;
  engine::FolderNames(folder_, names, kMaxFiles);
  for (const std::string& file : names) {
    // Five characters are the least: one before ".wav". The comparison is case-sensitive, so
    // "a.WAV" is skipped.
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".wav") != 0 || !GoodName(file)) continue;
    const std::string path = PathOf(file);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    engine::WavHead head;
    if (!engine::ReadWavHead(path, head, kHeadBytes)) continue;
    Entry e;
    // Other WAV files in the folder lack this chunk and are left out of the list.
    if (head.tags.ownId != MixTag::kChunkId || !MixTag::Parse(head.tags.ownBody, e.tag)) continue;
    // A recording cut short says less than its header promised: the frames are what is there.
    if (head.frames < e.tag.frames || e.tag.frames == 0) e.tag.frames = static_cast<uint32_t>(head.frames);
    e.file = file;
    e.title = head.tags.title;
    // In nanoseconds, so that mixes saved within the same second can still be told apart by age.
    e.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    // Newest first; equal times fall back to the file name, which keeps the order the same from
    // one call to the next.
    return a.modified != b.modified ? a.modified > b.modified : a.file < b.file;
  });
  return out;
}

MixShelf::Result MixShelf::Rename(const std::string& file, const std::string& newName) const {
  if (!GoodName(file) || !GoodName(newName)) return Result::BadName;
  // `newName` comes without its extension: "Band" becomes "Band.wav", whereas `file` already
  // includes it.
  const std::string from = PathOf(file), to = PathOf(newName + ".wav");
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Result::Missing;
  // Keeping the same name is a success, settled here because the rename below would find the file
  // itself in the way. It comes after the lstat, so a vanished file is still reported as Missing.
  if (from == to) return Result::Done;
  // Never over a name that exists: nothing is ever replaced.
  if (engine::FileLayer::Current().RenameNoReplace(from.c_str(), to.c_str()) != 0)
    return errno == EEXIST ? Result::Taken : Result::Failed;
  return Result::Done;
}

MixShelf::Result MixShelf::Delete(const std::string& file) const {
  if (!GoodName(file)) return Result::BadName;
  const std::string path = PathOf(file);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Result::Missing;
  return ::unlink(path.c_str()) == 0 ? Result::Done : Result::Failed;
}

}  // namespace content
