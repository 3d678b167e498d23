/*
 * Starts a program, waits for it to end and reads what it left on disk: console output, a
 * tab-separated log, PNG pictures and WAV sound. Run and LoadWav both fetch their bytes through
 * ReadFile. The two loaders return false on failure, while ReadFile and ReadLog give an empty
 * result for a file that can't be opened, the same as for an empty one. The stb_image
 * implementation is compiled here, so no other source in the program may define its macro.
 */
#include "Artifacts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// POSIX leaves this declaration to the program; passing it on gives the child the same
// environment.
extern char** environ;

namespace e2e {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

RunResult Run(const std::vector<std::string>& args, const std::string& workDir) {
  RunResult r;
  std::string outPath = workDir + "/stdout.txt", errPath = workDir + "/stderr.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptors 1 and 2 are opened in the child before the program starts. Truncating means a
  // second run in the same folder replaces the first one's output.
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is used as a path with no search through PATH, so args must begin with the program's
  // path.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    // The exit code is still -1 here, which tells a program that never started from one that ran.
    return r;
  }
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  // Follows the shell's convention: a child killed by signal 11 gives 139.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

bool Logged(const std::vector<LogLine>& log, const std::string& text) {
  for (auto& l : log)
    if (l.text == text) return true;
  return false;
}

std::vector<LogLine> ReadLog(const std::string& path) {
  std::vector<LogLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto t1 = line.find('\t');
    // A missing first tab is passed on as npos, so one test below skips lines with fewer than two
    // tabs. Further tabs stay in the text.
    auto t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) continue;
    lines.push_back({std::atof(line.substr(0, t1).c_str()), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
  }
  return lines;
}

int Image::DistinctColours(int cap) const {
  std::set<uint32_t> seen;
  // Looks at every seventh pixel, so the count is a sample: 70 pixels give 10 looks. It stops
  // early once cap is reached.
  for (size_t i = 0; i + 3 < rgba.size() && static_cast<int>(seen.size()) < cap; i += 4 * 7) {
    uint32_t c;
    std::memcpy(&c, &rgba[i], 4);
    seen.insert(c);
  }
  return static_cast<int>(seen.size());
}

void Image::Pixel(int x, int y, unsigned char out[4]) const {
  // x and y must lie inside the picture. With width 10, pixel (3, 2) starts at byte (2 * 10 + 3) *
  // 4 = 92.
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  std::memcpy(out, &rgba[i], 4);
}

bool LoadPng(const std::string& path, Image& out) {
  int w, h, n;
  // Asking for 4 channels gives RGBA whatever the file holds; n receives the file's own channel
  // count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

float Wav::Peak(double from, double to) const {
  float peak = 0;
  if (!channels || !rate) return 0;
  // Seconds are cut to whole frames before multiplying by the channels, so the range starts on the
  // first channel: 0.5 s at 48000 Hz stereo is index 48000. A start past the end gives 0.
  size_t a = static_cast<size_t>(std::max(0.0, from) * rate) * static_cast<size_t>(channels);
  size_t b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * rate) * static_cast<size_t>(channels));
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

bool LoadWav(const std::string& path, Wav& out) {
  std::string d = ReadFile(path);
  // 44 bytes are the RIFF header (12), a minimal fmt chunk (24) and the data chunk's header (8).
  if (d.size() < 44 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return false;
  size_t p = 12;
  int format = 0;
  while (p + 8 <= d.size()) {
    std::string id = d.substr(p, 4);
    uint32_t size;
    std::memcpy(&size, &d[p + 4], 4);
    size_t body = p + 8;
    if (id == "fmt ") {
      uint16_t fmt, ch, bits;
      uint32_t rate;
      std::memcpy(&fmt, &d[body], 2);
      std::memcpy(&ch, &d[body + 2], 2);
      std::memcpy(&rate, &d[body + 4], 4);
      std::memcpy(&bits, &d[body + 14], 2);
      format = fmt;
      out.channels = ch;
      out.rate = static_cast<int>(rate);
      out.bits = bits;
    } else if (id == "data") {
      // A declared size larger than the file is cut to the bytes present.
      size_t end = std::min(d.size(), body + size);
      // The fmt chunk has to come before the data; otherwise format is still 0 and the load fails.
      if (format == 3 && out.bits == 32) {
        for (size_t i = body; i + 4 <= end; i += 4) {
          float f;
          std::memcpy(&f, &d[i], 4);
          out.samples.push_back(f);
        }
      } else if (format == 1 && out.bits == 16) {
        for (size_t i = body; i + 2 <= end; i += 2) {
          int16_t s;
          std::memcpy(&s, &d[i], 2);
          // Maps -32768 to exactly -1 and 32767 to just under 1.
          out.samples.push_back(s / 32768.f);
        }
      } else {
        return false;
      }
      return true;
    }
    // Chunks are padded to an even length: a body of 5 bytes moves p on by 8 + 5 + 1 = 14.
    p = body + size + (size & 1);
  }
  return false;
}

}  // namespace e2e
