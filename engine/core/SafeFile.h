#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Writes a file so that its real name only ever holds a whole, synced file: the data goes to
// a temporary file beside the target (created exclusively, never through a link), is synced,
// and is renamed into place; the folder is synced after. Anything failing, or the writer
// going away without Commit(), removes the temporary and leaves the real name as it was.
// Writers on different threads may run at once (each SafeFile is used by one thread).
class SafeFile {
 public:
  enum class Mode {
    // A name the game picks: nothing there is replaced or followed; a taken name becomes
    // "NAME (2).EXT", "NAME (3).EXT" and so on.
    NextFree,
    // A name the player gives: a regular file there is replaced; a symlink, a folder or any
    // other kind of file is refused.
    Replace,
    // As Replace, but a symlink at the name is followed and its target replaced (the
    // preferences file, which players link into synced folders).
    ThroughLink,
  };

  SafeFile() = default;
  ~SafeFile();  // abandons an uncommitted file
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Checks the target and creates the temporary (its folder must exist). False, with
  // error(), when refused or failed.
  bool Begin(const std::string& path, Mode mode);
  // Appends; false once any write failed (later calls do nothing).
  bool Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Overwrites bytes already written (a header brought up to date).
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Syncs, closes and renames into place. The name used is then finalPath().
  bool Commit();
  // Removes the temporary; the real name is untouched.
  void Abandon();

  bool open() const { return fd_ >= 0; }
  bool ok() const { return error_.empty(); }
  uint64_t size() const { return size_; }
  // Why it failed, as a phrase to follow "cannot write FILE: " ("No space left on device",
  // "it is read-only"); empty when all went well.
  const std::string& error() const { return error_; }
  // The real name written: the target, its link's target, or the next free name.
  const std::string& finalPath() const { return final_; }

  // The whole of `data` as one file; false with `error` set when it could not be written.
  static bool WriteWhole(const std::string& path, std::string_view data, Mode mode, std::string& error,
                         std::string* finalPath = nullptr);
  // Whether a file could be written at `path` in `mode` (the checks Begin makes before
  // writing anything); for options checked at start.
  static bool CheckTarget(const std::string& path, Mode mode, std::string& error);
  // The file `path` names once symlinks are followed; a dangling link names its future target.
  static std::string ResolveLinks(const std::string& path);
  // Moves a bad file out of the way as itself (a symlink is moved, never its target), to a
  // name of its own, "NAME.YYYYMMDD-HHMMSS-N.bad"; only the newest kKeptAside such copies
  // stay. Returns the new name; empty, with `error`, when it could not be moved.
  static constexpr int kKeptAside = 3;
  static std::string MoveAside(const std::string& path, std::string& error);
  // Removes temporary files of this target left by writers that died before their rename.
  static void RemoveStaleTemporaries(const std::string& path);
  // The same for every target in a folder whose names the game picks (saved mixes, takes): a
  // save killed mid-write leaves a hidden partial file no later save would take away.
  static void RemoveStaleTemporariesIn(const std::string& folder);

 private:
  bool Fail(const std::string& why);
  bool Publish();

  int fd_ = -1;
  Mode mode_ = Mode::Replace;
  std::string target_, temp_, final_, error_;
  uint64_t size_ = 0;
};

}  // namespace engine
