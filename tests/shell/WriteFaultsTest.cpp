// Each file the program keeps besides the preferences (screenshots, window.json, the start
// count) with one step of its write failing: the old file stays whole or the new one is there
// whole, nothing half-written, no temporary left, and the next write lands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "apps/glimbo/StartGuard.h"
#include "apps/glimbo/WindowState.h"
#include "engine/render/Png.h"
#include "tests/core/FailingFiles.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using Call = FailingFiles::Call;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Rows that do not compress to nothing, so the picture takes several writes.
bool Picture(const std::string& path, int seed) {
  return engine::WritePngRows(path, 256, 192, [seed](int y, uint8_t* out) {
    uint32_t v = 2654435761u * static_cast<uint32_t>(y + 1) + static_cast<uint32_t>(seed);
    for (int i = 0; i < 256 * 4; ++i) {
      v ^= v << 13;
      v ^= v >> 17;
      v ^= v << 5;
      out[i] = static_cast<uint8_t>(v);
    }
  });
}

bool SaveWindow(const fs::path& d, int width, int height, int x, int y, bool fullscreen) {
  glimbo::WindowState s;
  s.width = width;
  s.height = height;
  s.x = x;
  s.y = y;
  s.fullscreen = fullscreen;
  return s.Save((d / "window.json").string());
}

struct Writer {
  const char* name;
  std::string file;                         // in the folder
  int writes;                               // write calls it makes at least
  bool says;                                // its caller learns of a failure
  std::function<void(const fs::path&)> first;  // the good file there before
  std::function<bool(const fs::path&)> next;   // the write under test; false when it said it failed
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"screenshot", "shot.png", 3, true, [](const fs::path& d) { ASSERT_TRUE(Picture((d / "shot.png").string(), 1)); },
       [](const fs::path& d) { return Picture((d / "shot.png").string(), 2); }},
      {"window.json", "window.json", 1, true,
       [](const fs::path& d) { ASSERT_TRUE(SaveWindow(d, 800, 500, 10, 20, false)); },
       [](const fs::path& d) { return SaveWindow(d, 1024, 600, 300, 40, true); }},
      // Each start counts itself: the first leaves 1, the one under test 2. It says nothing
      // when the count cannot be kept (a warning in the log), so only the file is checked.
      {"start count", "prefs.json.starts", 1, false, [](const fs::path& d) { glimbo::StartGuard((d / "prefs.json").string()); },
       [](const fs::path& d) {
         glimbo::StartGuard((d / "prefs.json").string());
         return true;
       }},
  };
  return writers;
}

struct Fault {
  const char* step;
  Call call;
  int nth, error;
};

// A safe write opens its temporary, writes, syncs, closes and renames it, then opens and syncs
// the folder: the second open and sync are the folder's, after the file is in place.
const Fault kFaults[] = {
    {"open", Call::Open, 1, EACCES},        {"open, no room", Call::Open, 1, ENOSPC},        {"first write, disk full", Call::Write, 1, ENOSPC},
    {"later write, disk full", Call::Write, 3, ENOSPC}, {"write", Call::Write, 1, EIO},
    {"sync", Call::Fsync, 1, EIO},          {"sync, disk full", Call::Fsync, 1, ENOSPC},
    {"close", Call::Close, 1, EIO},         {"rename", Call::Rename, 1, EIO},
    {"rename, disk full", Call::Rename, 1, ENOSPC}, {"folder open", Call::Open, 2, EMFILE},
    {"folder sync", Call::Fsync, 2, EIO},
};

TEST(WriteFaults, EachStepFailingKeepsTheOldFileOrTheWholeNewOne) {
  const testsupport::TempFolder folder;
  const fs::path& root = folder.path();
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    // What the write leaves when nothing fails.
    const fs::path clean = root / "clean";
    fs::create_directories(clean);
    w.first(clean);
    const std::string before = Read(clean / w.file);
    ASSERT_TRUE(w.next(clean));
    const std::string after = Read(clean / w.file);
    ASSERT_NE(before, after);
    const std::set<std::string> names = Names(clean);
    fs::remove_all(clean);

    for (const Fault& f : kFaults) {
      if (f.call == Call::Write && f.nth > w.writes) continue;
      SCOPED_TRACE(f.step);
      const fs::path dir = root / "faulty";
      fs::create_directories(dir);
      w.first(dir);
      bool said = false, failed = false;
      {
        FailingFiles fail(f.call, f.nth, f.error);
        said = w.next(dir);
        failed = fail.failed;
      }
      ASSERT_TRUE(failed) << "the fault was never reached";
      const std::string now = Read(dir / w.file);
      EXPECT_TRUE(now == before || now == after) << "half-written: " << now.size() << " bytes";
      if (!said) {
        EXPECT_EQ(now, before) << "said it failed but replaced the file";
      } else if (w.says) {
        EXPECT_EQ(now, after) << "said it was kept but the old file is there";
      }
      EXPECT_EQ(Names(dir), names) << "a temporary or stray file was left";
      if (now == before) {  // the fault gone, the same write lands
        EXPECT_TRUE(w.next(dir));
        EXPECT_EQ(Read(dir / w.file), after);
      }
      fs::remove_all(dir);
    }
  }
}

}  // namespace
