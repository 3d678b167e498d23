#include "engine/audio/ClipDiskCache.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/core/SafeFile.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".clips";
constexpr uint64_t kMaxEntryBytes = 64ull << 20;  // far past any sound; a bigger file is not ours

// Entry names are the game's own; anything else is refused rather than made into a path.
bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

int BuildIdNote(dl_phdr_info* info, size_t, void* data) {
  auto* out = static_cast<std::string*>(data);
  // The first object is the program itself.
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[k];
    if (ph.p_type != PT_NOTE) continue;
    const auto* p = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
    const uint8_t* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const uint8_t* name = p + sizeof(ElfW(Nhdr));
      const uint8_t* desc = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          desc + note->n_descsz <= end) {
        static const char* kHex = "0123456789abcdef";
        for (uint32_t b = 0; b < note->n_descsz && b < 20; ++b) {
          out->push_back(kHex[desc[b] >> 4]);
          out->push_back(kHex[desc[b] & 15]);
        }
        return 1;
      }
      p = desc + ((note->n_descsz + 3) & ~3u);
    }
  }
  return 1;
}

}  // namespace

ClipDiskCache::ClipDiskCache(std::string folder, std::string build, uint64_t maxBytes)
    : folder_(std::move(folder)), build_(SafeName(build) ? std::move(build) : std::string("unknown")),
      maxBytes_(maxBytes) {}

std::string ClipDiskCache::DefaultFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/glimbo";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/glimbo";
  return {};
}

std::string ClipDiskCache::ThisBuild() {
  std::string id;
  dl_iterate_phdr(&BuildIdNote, &id);
  if (!id.empty()) return id;
  struct stat st{};
  if (::stat("/proc/self/exe", &st) == 0)
    return "s" + std::to_string(st.st_size) + "-" + std::to_string(static_cast<long long>(st.st_mtime));
  return "unknown";
}

std::string ClipDiskCache::PathOf(const std::string& entry) const {
  return folder_ + "/" + build_ + "/" + entry + kSuffix;
}

bool ClipDiskCache::Load(const std::string& entry, std::vector<AudioClipRef>& out) {
  out.clear();
  if (folder_.empty() || !SafeName(entry)) return false;
  const std::string path = PathOf(entry);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st{};
  std::vector<uint8_t> bytes;
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxEntryBytes;
  if (read) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    read = got == bytes.size();
  }
  ::close(fd);
  if (read && clip_codec::Decode(bytes, clip_codec::KeyOf(build_ + "/" + entry), out)) return true;
  // Damaged, cut short or not ours: made again and stored over it.
  Note("sound cache: " + path + " is damaged; making it again");
  std::error_code ec;
  fs::remove(path, ec);
  return false;
}

void ClipDiskCache::Store(const std::string& entry, std::span<const AudioClipRef> clips) {
  if (folder_.empty() || !SafeName(entry)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!swept_) {
    swept_ = true;
    Sweep();
  }
  std::error_code ec;
  fs::create_directories(folder_ + "/" + build_, ec);
  const std::vector<uint8_t> bytes = clip_codec::Encode(clip_codec::KeyOf(build_ + "/" + entry), clips);
  std::string error;
  if (!SafeFile::WriteWhole(PathOf(entry),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            SafeFile::Mode::Replace, error)) {
    Note("sound cache: cannot write " + PathOf(entry) + ": " + error);
    return;
  }
  Sweep();
}

void ClipDiskCache::Note(std::string text) {
  std::lock_guard<std::mutex> lock(notesMutex_);
  if (notes_.size() < 64) notes_.push_back(std::move(text));
}

std::vector<std::string> ClipDiskCache::TakeNotes() {
  std::lock_guard<std::mutex> lock(notesMutex_);
  std::vector<std::string> out;
  out.swap(notes_);
  return out;
}

void ClipDiskCache::Sweep() {
  if (folder_.empty()) return;
  std::error_code ec;
  struct Entry {
    fs::path path;
    uint64_t bytes;
    fs::file_time_type time;
  };
  std::vector<Entry> mine;
  uint64_t total = 0;
  for (fs::directory_iterator build(folder_, ec), end; !ec && build != end; build.increment(ec)) {
    const fs::path dir = build->path();
    if (!build->is_directory(ec) || build->is_symlink(ec)) continue;
    if (dir.filename() != build_) {
      fs::remove_all(dir, ec);  // an older (or other) build's sounds
      continue;
    }
    for (fs::directory_iterator f(dir, ec); !ec && f != end; f.increment(ec)) {
      if (!f->is_regular_file(ec) || f->path().extension() != kSuffix) continue;
      const uint64_t size = f->file_size(ec);
      mine.push_back({f->path(), size, f->last_write_time(ec)});
      total += size;
    }
  }
  if (total <= maxBytes_) return;
  std::sort(mine.begin(), mine.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (const Entry& e : mine) {
    if (total <= maxBytes_) break;
    if (fs::remove(e.path, ec)) total -= e.bytes;
  }
}

}  // namespace engine
