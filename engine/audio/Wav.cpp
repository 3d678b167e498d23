#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/core/Log.h"

namespace engine {

namespace {

void Put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xff));
  b.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kIeeeFloat = 3;

std::string Header(int channels, int sampleRate, WavFormat format, uint64_t frames) {
  const bool isFloat = format == WavFormat::Float32;
  const uint16_t bytesPerSample = isFloat ? 4 : 2;
  const uint64_t dataBytes = frames * static_cast<uint64_t>(channels) * bytesPerSample;
  std::string header;
  header.append("RIFF");
  // Float files carry a fact chunk, as the format asks for non-PCM data.
  const uint32_t fmtSize = isFloat ? 18 : 16;
  const uint32_t factBytes = isFloat ? 12 : 0;
  Put32(header, static_cast<uint32_t>(4 + (8 + fmtSize) + factBytes + 8 + dataBytes));
  header.append("WAVE");
  header.append("fmt ");
  Put32(header, fmtSize);
  Put16(header, isFloat ? kIeeeFloat : kPcm);
  Put16(header, static_cast<uint16_t>(channels));
  Put32(header, static_cast<uint32_t>(sampleRate));
  Put32(header, static_cast<uint32_t>(sampleRate) * channels * bytesPerSample);
  Put16(header, static_cast<uint16_t>(channels * bytesPerSample));
  Put16(header, static_cast<uint16_t>(8 * bytesPerSample));
  if (isFloat) {
    Put16(header, 0);
    header.append("fact");
    Put32(header, 4);
    Put32(header, static_cast<uint32_t>(frames));
  }
  header.append("data");
  Put32(header, static_cast<uint32_t>(dataBytes));
  return header;
}

}  // namespace

std::unique_ptr<WavStream> WavStream::Create(const std::string& path, int channels, int sampleRate,
                                             WavFormat format, SafeFile::Mode mode, std::string* error) {
  if (channels <= 0 || sampleRate <= 0) {
    LogError(Format("WAV not written, bad format: {0}", path));
    if (error) *error = "bad format";
    return nullptr;
  }
  std::unique_ptr<WavStream> w(new WavStream());
  if (!w->file_.Begin(path, mode)) {
    LogError(Format("WAV not written, cannot open {0}: {1}", path, w->file_.error()));
    if (error) *error = w->file_.error();
    w->finished_ = true;
    return nullptr;
  }
  w->path_ = path;
  w->channels_ = channels;
  w->sampleRate_ = sampleRate;
  w->format_ = format;
  w->ok_ = w->file_.Write(Header(channels, sampleRate, format, 0));
  return w;
}

WavStream::~WavStream() { Finish(); }

bool WavStream::Write(const float* samples, size_t frames, float gain) {
  if (finished_ || !ok_) return false;
  const bool isFloat = format_ == WavFormat::Float32;
  const uint64_t bytesPerFrame = static_cast<uint64_t>(channels_) * (isFloat ? 4 : 2);
  if ((frames_ + frames) * bytesPerFrame > 0xFFFFFFFFull - 64) {
    LogError(Format("WAV recording stopped, too long for the format: {0}", path_));
    ok_ = false;
    return false;
  }
  // Converted in blocks so a long mix needs no second full copy.
  constexpr size_t kBlock = 8192;
  const size_t count = frames * static_cast<size_t>(channels_);
  for (size_t i = 0; i < count; i += kBlock) {
    block_.clear();
    const size_t n = std::min(kBlock, count - i);
    for (size_t k = 0; k < n; ++k) {
      float v = samples[i + k] * gain;
      if (isFloat) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(block_, bits);
      } else {
        if (std::isnan(v)) v = 0;
        v = std::clamp(v, -1.f, 1.f);
        Put16(block_, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.f))));
      }
    }
    if (!file_.Write(block_)) {
      ok_ = false;
      return false;
    }
  }
  frames_ += frames;
  return ok_;
}

bool WavStream::Finish() {
  if (finished_) return ok_;
  finished_ = true;
  // A recording cut short at the format's limit keeps what fitted.
  const std::string header = Header(channels_, sampleRate_, format_, frames_);
  if (!file_.ok() || !file_.WriteAt(0, header.data(), header.size()) || !file_.Commit()) {
    LogError(Format("WAV not written: {0}: {1}", path_, file_.error()));
    file_.Abandon();
    ok_ = false;
    return false;
  }
  path_ = file_.finalPath();
  return ok_;
}

void WavStream::Abandon() {
  file_.Abandon();
  finished_ = true;
  ok_ = false;
}

bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels, int sampleRate,
                  WavFormat format, float gain, SafeFile::Mode mode, std::string* written, std::string* error) {
  auto w = WavStream::Create(path, channels, sampleRate, format, mode, error);
  if (!w) return false;
  const bool wrote = w->Write(samples, frames, gain);
  if (!wrote) {
    if (error) *error = w->error().empty() ? "too long for the format" : w->error();
    w->Abandon();
    return false;
  }
  if (!w->Finish()) {
    if (error) *error = w->error();
    return false;
  }
  if (written) *written = w->path();
  return true;
}

bool ReadWavFile(const std::string& path, WavData& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  uint16_t tag = 0, bits = 0;
  bool haveFmt = false;
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t len = Get32(p + at + 4);
    const size_t body = at + 8;
    if (body + len > size) return false;
    if (std::memcmp(p + at, "fmt ", 4) == 0 && len >= 16) {
      tag = Get16(p + body);
      out.channels = Get16(p + body + 2);
      out.sampleRate = static_cast<int>(Get32(p + body + 4));
      bits = Get16(p + body + 14);
      // WAVE_FORMAT_EXTENSIBLE (what OpenAL Soft's wave writer makes): the real format is
      // the first two bytes of the sub-format GUID.
      if (tag == 0xFFFE && len >= 26) tag = Get16(p + body + 24);
      haveFmt = true;
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      if (!haveFmt || out.channels <= 0) return false;
      out.samples.clear();
      if (tag == kPcm && bits == 16) {
        out.format = WavFormat::Pcm16;
        for (size_t k = 0; k + 2 <= len; k += 2)
          out.samples.push_back(static_cast<int16_t>(Get16(p + body + k)) / 32767.f);
      } else if (tag == kIeeeFloat && bits == 32) {
        out.format = WavFormat::Float32;
        for (size_t k = 0; k + 4 <= len; k += 4) {
          uint32_t v = Get32(p + body + k);
          float f;
          std::memcpy(&f, &v, 4);
          out.samples.push_back(f);
        }
      } else {
        return false;
      }
      return true;
    }
    at = body + len + (len & 1);
  }
  return false;
}

}  // namespace engine
