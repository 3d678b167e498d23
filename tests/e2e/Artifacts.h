#pragma once
#include <string>
#include <vector>

// Reading what a run leaves behind: its log file, screenshots and recorded mix.
namespace e2e {

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};
// Runs the program with arguments (no shell), capturing its output.
RunResult Run(const std::vector<std::string>& args, const std::string& workDir);

struct LogLine {
  double time;
  std::string level, text;
};
std::vector<LogLine> ReadLog(const std::string& path);
// A line with exactly this text is in the log.
bool Logged(const std::vector<LogLine>& log, const std::string& text);

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Distinct colours in the picture (capped), to tell a real frame from a blank one.
  int DistinctColours(int cap = 4096) const;
  void Pixel(int x, int y, unsigned char out[4]) const;  // y from the top
};
bool LoadPng(const std::string& path, Image& out);

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<float> samples;  // interleaved, -1..1
  double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0; }
  float Peak(double from = 0, double to = 1e9) const;
};
bool LoadWav(const std::string& path, Wav& out);
std::string ReadFile(const std::string& path);

}  // namespace e2e
