#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

enum class WavFormat {
  Pcm16,    // 16-bit integer samples, clipped to full scale
  Float32,  // IEEE float samples, written as they are
};

// Writes interleaved float samples as a RIFF/WAVE file. `gain` scales every sample first
// (headroom for 16-bit output). False, with an error line, when the file cannot be written.
bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels, int sampleRate,
                  WavFormat format = WavFormat::Pcm16, float gain = 1);

// What ReadWavFile found: interleaved samples as floats in [-1, 1] (16-bit) or as stored.
struct WavData {
  int channels = 0;
  int sampleRate = 0;
  WavFormat format = WavFormat::Pcm16;
  std::vector<float> samples;
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
// Reads the two formats WriteWavFile writes; false when the file is not one of them.
bool ReadWavFile(const std::string& path, WavData& out);

}  // namespace engine
