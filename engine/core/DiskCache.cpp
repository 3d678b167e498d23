/*
 * Keeps cache entries as files named folder/build/entry.kind and maps them read-only into memory.
 * Every entry and kind name passes SafeName before it becomes part of a path, and an empty folder
 * turns every operation into a miss, a no-op or an error. Store works under the mutex: it sweeps
 * once before its first write, then after each successful one, which removes other builds' folders
 * and holds the total to the byte limit.
 */
#include "engine/core/DiskCache.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/core/SafeFile.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Appends the program's build id in hex to the string behind data. Returning 1 ends
// dl_iterate_phdr after the first object, found or not; without a note the string stays empty.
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
      // Name and descriptor are each padded to four bytes: a size of 5 takes up 8.
      const uint8_t* desc = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
          desc + note->n_descsz <= end) {
        static const char* kHex = "0123456789abcdef";
        // At most 20 bytes, so 40 characters, which fits SafeName's limit of 64.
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

// An entry file: NAME.KIND, both safe names.
bool EntryFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  // The extension includes its dot, hence the substr. A name such as a.b.c fails, because its stem
  // still holds a dot.
  return ext.size() > 1 && DiskCache::SafeName(p.stem().string()) && DiskCache::SafeName(ext.substr(1));
}

}  // namespace

DiskCache::Mapped::~Mapped() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

// The source is emptied so that the region is unmapped only once.
DiskCache::Mapped::Mapped(Mapped&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

DiskCache::Mapped& DiskCache::Mapped::operator=(Mapped&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

// The build becomes a folder name, so one that SafeName refuses is replaced.
DiskCache::DiskCache(std::string folder, std::string build, uint64_t maxBytes)
    : folder_(std::move(folder)), build_(SafeName(build) ? std::move(build) : std::string("unknown")),
      maxBytes_(maxBytes) {}

// With neither dots nor slashes allowed, a name cannot lead out of its folder.
bool DiskCache::SafeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string DiskCache::DefaultFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative path is passed over, as it would depend on the working directory.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/glimbo";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/glimbo";
  return {};
}

std::string DiskCache::ThisBuild() {
  std::string id;
  dl_iterate_phdr(&BuildIdNote, &id);
  if (!id.empty()) return id;
  struct stat st{};
  // Size and modification time stand in for a missing build id.
  if (::stat("/proc/self/exe", &st) == 0)
    return "s" + std::to_string(st.st_size) + "-" + std::to_string(static_cast<long long>(st.st_mtime));
  return "unknown";
}

std::string DiskCache::PathOf(const std::string& entry, const std::string& kind) const {
  return folder_ + "/" + build_ + "/" + entry + "." + kind;
}

DiskCache::Mapped DiskCache::Map(const std::string& entry, const std::string& kind) const {
  Mapped m;
  if (folder_.empty() || !SafeName(entry) || !SafeName(kind)) return m;
  const std::string path = PathOf(entry, kind);
  // O_NOFOLLOW refuses a link as the last path part, and O_NONBLOCK keeps a FIFO from blocking the
  // open before the check for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return m;
  struct stat st{};
  // Checks the opened descriptor, not the path, so it describes the very file that gets mapped.
  // Empty files are left out because mmap rejects a zero length.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= kMaxEntryBytes) {
    const size_t size = static_cast<size_t>(st.st_size);
    // The mapping outlives the descriptor, which is closed below.
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      m.data_ = static_cast<const uint8_t*>(p);
      m.size_ = size;
    }
  }
  ::close(fd);
  return m;
}

void DiskCache::Remove(const std::string& entry, const std::string& kind) {
  if (folder_.empty() || !SafeName(entry) || !SafeName(kind)) return;
  std::error_code ec;
  fs::remove(PathOf(entry, kind), ec);
}

bool DiskCache::Store(const std::string& entry, const std::string& kind, std::span<const uint8_t> bytes,
                      std::string& error) {
  if (folder_.empty() || !SafeName(entry) || !SafeName(kind)) {
    error = "not a cache entry name";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!swept_) {
    swept_ = true;
    Sweep();
  }
  std::error_code ec;
  fs::create_directories(folder_ + "/" + build_, ec);
  if (!SafeFile::WriteWhole(PathOf(entry, kind),
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            SafeFile::Mode::Replace, error))
    return false;
  Sweep();
  return true;
}

void DiskCache::Sweep() {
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
    // Links are skipped, so nothing behind them is swept.
    if (!build->is_directory(ec) || build->is_symlink(ec)) continue;
    if (dir.filename() != build_) {
      fs::remove_all(dir, ec);  // an older (or other) build's entries
      continue;
    }
    for (fs::directory_iterator f(dir, ec); !ec && f != end; f.increment(ec)) {
      if (!f->is_regular_file(ec) || f->is_symlink(ec) || !EntryFile(f->path())) continue;
      const uint64_t size = f->file_size(ec);
      mine.push_back({f->path(), size, f->last_write_time(ec)});
      total += size;
    }
  }
  if (total <= maxBytes_) return;
  // Oldest first: with a limit of 100 and entries of 60, 30 and 40 from old to new, removing the
  // 60 brings 130 down to 70 and the loop stops.
  std::sort(mine.begin(), mine.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (const Entry& e : mine) {
    if (total <= maxBytes_) break;
    // A file that could not be removed still counts, so the next older ones go instead.
    if (fs::remove(e.path, ec)) total -= e.bytes;
  }
}

}  // namespace engine
