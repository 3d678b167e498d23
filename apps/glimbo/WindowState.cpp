/*
 * Keeps the window's size, place and fullscreen flag across runs in a small JSON file, and fits
 * them to the displays at hand. Load starts from the defaults, overwrites them key by key and
 * raises the sizes to the minimum. ClampTo is a separate step for the caller, since it needs the
 * displays' areas and the frame's thickness; it may move or drop the place. Save writes the fields
 * as they stand.
 */
#include "apps/glimbo/WindowState.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FlatJson.h"
#include "engine/core/SafeFile.h"

namespace glimbo {

namespace fs = std::filesystem;

namespace {

// The text of a small regular file; false for anything else (a link, a pipe, a device, too big).
bool ReadSmall(const std::string& path, long limit, std::string& out) {
  // O_NONBLOCK keeps the open itself from waiting on a pipe with no writer, and O_NOFOLLOW makes
  // it fail when the last part of the path is a link.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
  char buf[1024];
  // The file can grow after fstat, so the loop keeps its own bound: it stops at most one buffer
  // past the limit, and the final return refuses that text.
  while (ok && static_cast<long>(out.size()) <= limit) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok && static_cast<long>(out.size()) <= limit;
}

long long Overlap(const WindowState::Area& a, int x, int y, int w, int h) {
  // Widened before adding, so a far edge beyond the range of int does not overflow.
  const long long left = std::max<long long>(a.x, x), right = std::min<long long>(1LL * a.x + a.width, 1LL * x + w);
  const long long top = std::max<long long>(a.y, y), bottom = std::min<long long>(1LL * a.y + a.height, 1LL * y + h);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

}  // namespace

void WindowState::Clamp() {
  width = std::max(width, kMinWidth);
  height = std::max(height, kMinHeight);
}

void WindowState::ClampTo(const std::vector<Area>& usable, const Frame& frame) {
  Clamp();
  if (usable.empty()) return;
  const int aroundX = std::max(0, frame.left) + std::max(0, frame.right);
  const int aroundY = std::max(0, frame.top) + std::max(0, frame.bottom);
  const Area* home = &usable[0];
  if (x && y) {
    // The display holding most of the frame; it must hold half of it, or its top left.
    const Area* best = nullptr;
    long long most = 0;
    for (const Area& a : usable) {
      const long long o = Overlap(a, *x, *y, width + aroundX, height + aroundY);
      // Strictly greater: on a tie the earlier display wins, and with no overlap at all `best`
      // stays null.
      if (o > most) {
        most = o;
        best = &a;
      }
    }
    const bool cornerOn = best && *x >= best->x && *y >= best->y && *x < best->x + best->width &&
                          *y < best->y + best->height;
    // On a 1920x1080 area at 0,0, a borderless 1280x720 window at x -640 shows 640x720, exactly
    // half, and stays. At -641 it shows less than half and its corner is off too, so the place is
    // dropped.
    if (best && (most * 2 >= 1LL * (width + aroundX) * (height + aroundY) || cornerOn)) {
      home = best;
    } else {
      x = y = std::nullopt;
    }
  }
  const int roomX = std::max(1, home->width - aroundX), roomY = std::max(1, home->height - aroundY);
  // A display smaller than the minimum wins over it: with room for 600, the lower bound is
  // min(640, 600), so the width becomes 600.
  width = std::max(std::min(width, roomX), std::min(kMinWidth, roomX));
  height = std::max(std::min(height, roomY), std::min(kMinHeight, roomY));
  if (x && y) {
    // The whole frame inside its display, the title bar within reach.
    x = std::clamp(*x, home->x, std::max(home->x, home->x + home->width - width - aroundX));
    // std::clamp needs a high bound not below the low one. The inner max provides it when the
    // borders alone fill the display and the room was raised to 1.
    y = std::clamp(*y, home->y, std::max(home->y, home->y + home->height - height - aroundY));
  }
}

WindowState WindowState::Load(const std::string& path) {
  WindowState s;
  std::string text;
  std::vector<engine::FlatJson::Entry> entries;
  std::string error;
  if (!ReadSmall(path, kMaxFileBytes, text) || !engine::FlatJson::Parse(text, entries, error)) return s;
  using K = engine::FlatJson::Value::Kind;
  std::optional<int> x, y;
  for (const auto& [key, v] : entries) {
    const bool whole = v.kind == K::Integer && v.integer >= -100000 && v.integer <= 100000;
    if (key == "width" && whole) s.width = static_cast<int>(v.integer);
    if (key == "height" && whole) s.height = static_cast<int>(v.integer);
    if (key == "x") x = whole ? std::optional<int>(static_cast<int>(v.integer)) : std::nullopt;
    if (key == "y") y = whole ? std::optional<int>(static_cast<int>(v.integer)) : std::nullopt;
    if (key == "fullscreen" && v.kind == K::Bool) s.fullscreen = v.boolean;
  }
  // Collected in locals first, so a file with only one usable coordinate leaves the window
  // centred.
  if (x && y) {
    s.x = x;
    s.y = y;
  }
  s.Clamp();
  return s;
}

bool WindowState::Save(const std::string& path) const {
  // The keys in the order earlier builds wrote them.
  std::string text = std::string("{\"fullscreen\":") + (fullscreen ? "true" : "false") +
                     ",\"height\":" + std::to_string(height) + ",\"width\":" + std::to_string(width);
  if (x && y) text += ",\"x\":" + std::to_string(*x) + ",\"y\":" + std::to_string(*y);
  text += "}\n";
  std::error_code ec;
  // `ec` only keeps create_directories from throwing; the result comes from WriteWhole alone.
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  std::string error;
  return engine::SafeFile::WriteWhole(path, text, engine::SafeFile::Mode::Replace, error);
}

std::string WindowState::PathBeside(const std::string& prefsFile) {
  return (fs::path(prefsFile).parent_path() / "window.json").string();
}

}  // namespace glimbo
