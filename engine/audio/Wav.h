#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SafeFile.h"

namespace engine {

enum class WavFormat {
  Pcm16,    // 16-bit integer samples, clipped to full scale
  Float32,  // IEEE float samples, written as they are
};

// What a file says about itself besides its sound: a LIST/INFO title and software, and one
// chunk of the writing program's own (a four-character id and its bytes), before the data.
struct WavTags {
  std::string title;     // INAM
  std::string software;  // ISFT
  std::string ownId;     // empty: no chunk of its own
  std::string ownBody;
};

// The format and length of a file, and its tags, read from its first `headLimit` bytes only
// (never its sound): false when it is not a readable regular WAV file or the chunks before
// its data run past the limit.
struct WavHead {
  int channels = 0, sampleRate = 0;
  WavFormat format = WavFormat::Pcm16;
  size_t frames = 0;
  WavTags tags;
};
bool ReadWavHead(const std::string& path, WavHead& out, size_t headLimit = 65536);

// Writes interleaved float samples as a RIFF/WAVE file. `gain` scales every sample first
// (headroom for 16-bit output). False, with an error line, when the file cannot be written.
// `written` gets the name used (another one in SafeFile::Mode::NextFree), `error` why not.
bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels, int sampleRate,
                  WavFormat format = WavFormat::Pcm16, float gain = 1,
                  SafeFile::Mode mode = SafeFile::Mode::Replace, std::string* written = nullptr,
                  std::string* error = nullptr, const WavTags* tags = nullptr);

// A WAV file written as the samples come, in blocks: memory stays flat however long it runs.
// It is written safely (SafeFile): the name shows a whole file with a true header once
// Finish() succeeds, and nothing if writing failed or the run was killed first.
class WavStream {
 public:
  // Null, with an error line and `error`, when the file cannot be created.
  static std::unique_ptr<WavStream> Create(const std::string& path, int channels, int sampleRate,
                                           WavFormat format = WavFormat::Pcm16,
                                           SafeFile::Mode mode = SafeFile::Mode::Replace,
                                           std::string* error = nullptr, const WavTags* tags = nullptr);
  ~WavStream();  // finishes the file
  WavStream(const WavStream&) = delete;
  WavStream& operator=(const WavStream&) = delete;

  // Appends interleaved frames, each sample times `gain`. False once writing has failed
  // (disk full, too long for the format); what was written stays valid.
  bool Write(const float* samples, size_t frames, float gain = 1);
  // Writes the header's sizes and puts the file in place. False if anything failed: then
  // nothing is left under the name.
  bool Finish();
  // Drops the file: nothing is left under the name.
  void Abandon();
  size_t frames() const { return frames_; }
  // A new body for the own chunk, of the size it had at Create (it lies before the data);
  // written with the header at Finish. False, changing nothing, for any other size.
  bool SetOwnBody(const std::string& body);
  // The name asked for; after Finish, the name written.
  const std::string& path() const { return path_; }
  // Why writing failed ("No space left on device"); empty while all is well.
  const std::string& error() const { return file_.error(); }

 private:
  WavStream() = default;

  SafeFile file_;
  std::string path_;
  int channels_ = 0, sampleRate_ = 0;
  WavFormat format_ = WavFormat::Pcm16;
  size_t frames_ = 0;
  bool ok_ = true, finished_ = false;
  std::string block_;
  WavTags tags_;
};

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
