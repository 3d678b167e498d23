/*
 * Writes and reads WAV files of 16-bit or float samples. A stream writes a header for zero frames
 * first, appends converted samples, and on Finish writes the true header over the first one before
 * committing the file. That works only because the header's length depends on the format and tags,
 * never on the frame count. Reading walks the chunks in order and stops at the sample data; one
 * reader wants only the facts from the head of the file, the other loads every sample.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/ReadFile.h"

namespace engine {

namespace {

// WAV numbers are little-endian. Going byte by byte gives that on any host: 0x1234 is stored as 34
// 12.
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

// The id must have four characters. An odd body gets a padding byte that its size field leaves
// out: 5 bytes are stored as 8 + 5 + 1 with a size of 5.
void PutChunk(std::string& b, const char* id, const std::string& body) {
  b.append(id, 4);
  Put32(b, static_cast<uint32_t>(body.size()));
  b += body;
  if (body.size() & 1) b.push_back('\0');
}

// LIST/INFO with the title and software, then the own chunk.
std::string TagChunks(const WavTags& tags) {
  std::string out;
  // Short texts: the whole header stays well inside what a reader looks at.
  std::string info = "INFO";
  // The texts are stored with a closing zero, which counts towards the chunk size.
  if (!tags.title.empty()) PutChunk(info, "INAM", tags.title.substr(0, 1000) + '\0');
  if (!tags.software.empty()) PutChunk(info, "ISFT", tags.software.substr(0, 1000) + '\0');
  if (info.size() > 4) PutChunk(out, "LIST", info);
  if (tags.ownId.size() == 4) PutChunk(out, tags.ownId.c_str(), tags.ownBody.substr(0, 1000));
  return out;
}

// For 100 frames of untagged 16-bit stereo, the data is 400 bytes, the RIFF size 4 + 24 + 8 + 400
// = 436 and the header 44 bytes. The RIFF size leaves out its own 8-byte prefix.
std::string Header(int channels, int sampleRate, WavFormat format, uint64_t frames, const WavTags& tags) {
  const std::string extra = TagChunks(tags);
  const bool isFloat = format == WavFormat::Float32;
  const uint16_t bytesPerSample = isFloat ? 4 : 2;
  const uint64_t dataBytes = frames * static_cast<uint64_t>(channels) * bytesPerSample;
  std::string header;
  header.append("RIFF");
  // Float files carry a fact chunk, as the format asks for non-PCM data.
  const uint32_t fmtSize = isFloat ? 18 : 16;
  const uint32_t factBytes = isFloat ? 12 : 0;
  Put32(header, static_cast<uint32_t>(4 + (8 + fmtSize) + factBytes + extra.size() + 8 + dataBytes));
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
    // The length of the format extension, which is empty; it accounts for the 18 bytes instead of
    // 16.
    Put16(header, 0);
    header.append("fact");
    Put32(header, 4);
    Put32(header, static_cast<uint32_t>(frames));
  }
  header += extra;
  // The data chunk comes last, so samples can simply be appended after the header.
  header.append("data");
  Put32(header, static_cast<uint32_t>(dataBytes));
  return header;
}

}  // namespace

std::unique_ptr<WavStream> WavStream::Create(const std::string& path, int channels, int sampleRate,
                                             WavFormat format, SafeFile::Mode mode, std::string* error,
                                             const WavTags* tags) {
  if (channels <= 0 || sampleRate <= 0) {
    LogError(Format("WAV not written, bad format: {0}", path));
    if (error) *error = "bad format";
    return nullptr;
  }
  std::unique_ptr<WavStream> w(new WavStream());
  if (!w->file_.Begin(path, mode)) {
    LogError(Format("WAV not written, cannot open {0}: {1}", path, w->file_.error()));
    if (error) *error = w->file_.error();
    // Keeps the destructor's Finish from trying to complete a file that never opened.
    w->finished_ = true;
    return nullptr;
  }
  w->path_ = path;
  w->channels_ = channels;
  w->sampleRate_ = sampleRate;
  w->format_ = format;
  if (tags) w->tags_ = *tags;
  // Holds the place for the final header. If this fails, the stream is still returned and its
  // first Write reports false.
  w->ok_ = w->file_.Write(Header(channels, sampleRate, format, 0, w->tags_));
  return w;
}

// A stream dropped without Finish or Abandon is still completed and committed.
WavStream::~WavStream() { Finish(); }

// Once it has returned false, later calls do too. frames_ grows only after a whole call succeeded,
// so the header never counts a part-written one.
bool WavStream::Write(const float* samples, size_t frames, float gain) {
  if (finished_ || !ok_) return false;
  const bool isFloat = format_ == WavFormat::Float32;
  const uint64_t bytesPerFrame = static_cast<uint64_t>(channels_) * (isFloat ? 4 : 2);
  // Sizes are 32-bit fields, and 4096 bytes are kept back for the header and tags. 16-bit stereo
  // takes 4 bytes a frame, so 1073740799 frames fit, about 6.8 hours at 44100 Hz. A call that
  // would pass the limit writes nothing.
  if ((frames_ + frames) * bytesPerFrame > 0xFFFFFFFFull - 4096) {
    LogError(Format("WAV recording stopped, too long for the format: {0}", path_));
    ok_ = false;
    return false;
  }
  // Converted in blocks so a long mix needs no second full copy.
  constexpr size_t kBlock = 8192;
  const size_t count = frames * static_cast<size_t>(channels_);
  // The block size counts samples, not frames: 8192 are 4096 stereo frames.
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
        // Must come before the clamp, which lets NaN through; converting NaN to an integer has no
        // defined result.
        if (std::isnan(v)) v = 0;
        v = std::clamp(v, -1.f, 1.f);
        // Full scale is 32767 both ways, so 1 and -1 become 32767 and -32767, and -32768 is never
        // written.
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

// Can be called again and then repeats the first result. After the size limit was hit it still
// commits the file but returns false, because ok_ stays false.
bool WavStream::Finish() {
  if (finished_) return ok_;
  finished_ = true;
  // A recording cut short at the format's limit keeps what fitted.
  const std::string header = Header(channels_, sampleRate_, format_, frames_, tags_);
  // The header goes in before Commit, so a file is not committed with the zero-frame header still
  // in place.
  if (!file_.ok() || !file_.WriteAt(0, header.data(), header.size()) || !file_.Commit()) {
    LogError(Format("WAV not written: {0}: {1}", path_, file_.error()));
    file_.Abandon();
    ok_ = false;
    return false;
  }
  path_ = file_.finalPath();
  return ok_;
}

// The new body must match the old one in length: a longer or shorter header would no longer end
// where the samples begin.
bool WavStream::SetOwnBody(const std::string& body) {
  if (tags_.ownId.size() != 4 || body.size() != tags_.ownBody.size()) return false;
  tags_.ownBody = body;
  return true;
}

// Setting finished_ keeps the destructor from committing what was just given up.
void WavStream::Abandon() {
  file_.Abandon();
  finished_ = true;
  ok_ = false;
}

bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels, int sampleRate,
                  WavFormat format, float gain, SafeFile::Mode mode, std::string* written, std::string* error,
                  const WavTags* tags) {
  auto w = WavStream::Create(path, channels, sampleRate, format, mode, error, tags);
  if (!w) return false;
  const bool wrote = w->Write(samples, frames, gain);
  if (!wrote) {
    if (error) *error = w->error().empty() ? "too long for the format" : w->error();
    // Unlike a stream that hits the limit, a one-call write keeps no partial file.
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

bool ReadWavHead(const std::string& path, WavHead& out, size_t headLimit) {
  // Not a link, not a pipe or device, and only the head of the file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string bytes(std::min<size_t>(headLimit, static_cast<size_t>(st.st_size)), '\0');
  size_t got = 0;
  // read may return less than asked, so it repeats until the head is full, the file ends or an
  // error comes; what arrived is still parsed.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  WavHead head;
  uint16_t tag = 0, bits = 0;
  auto text = [](const unsigned char* s, size_t n) {
    std::string t(reinterpret_cast<const char*>(s), n);
    // Cuts at the first zero, dropping the terminator and anything behind it.
    t.resize(std::strlen(t.c_str()));
    return t;
  };
  // Starts after the 12 bytes of RIFF, size and WAVE. Each step passes the 8-byte chunk header,
  // the body and its padding byte.
  for (size_t at = 12; at + 8 <= size;) {
    const uint32_t len = Get32(p + at + 4);
    const size_t body = at + 8;
    const bool isData = std::memcmp(p + at, "data", 4) == 0;
    // Only the data chunk may run past the bytes read, since its samples are not needed here.
    if (!isData && body + len > size) return false;  // past the head: not one of ours
    if (std::memcmp(p + at, "fmt ", 4) == 0 && len >= 16) {
      tag = Get16(p + body);
      head.channels = Get16(p + body + 2);
      head.sampleRate = static_cast<int>(Get32(p + body + 4));
      bits = Get16(p + body + 14);
      if (tag == 0xFFFE && len >= 26) tag = Get16(p + body + 24);
    } else if (std::memcmp(p + at, "LIST", 4) == 0 && len >= 4 && std::memcmp(p + body, "INFO", 4) == 0) {
      for (size_t s = body + 4; s + 8 <= body + len;) {
        const uint32_t n = Get32(p + s + 4);
        // A broken entry ends the list but not the reading; texts found so far are kept.
        if (s + 8 + n > body + len) break;
        if (std::memcmp(p + s, "INAM", 4) == 0) head.tags.title = text(p + s + 8, n);
        if (std::memcmp(p + s, "ISFT", 4) == 0) head.tags.software = text(p + s + 8, n);
        s += 8 + n + (n & 1);
      }
    } else if (isData) {
      // The tag and bits are still 0 when no fmt chunk came before the data, so such a file is
      // refused too.
      const int bytesPerSample = tag == kPcm && bits == 16 ? 2 : tag == kIeeeFloat && bits == 32 ? 4 : 0;
      if (head.channels <= 0 || head.sampleRate <= 0 || bytesPerSample == 0) return false;
      head.format = bytesPerSample == 2 ? WavFormat::Pcm16 : WavFormat::Float32;
      // A file cut short holds fewer frames than its header says.
      const uint64_t stored = static_cast<uint64_t>(st.st_size) > body ? static_cast<uint64_t>(st.st_size) - body : 0;
      // If the header claims 4000 bytes of 16-bit stereo but only 1000 are stored, this gives 250
      // frames.
      head.frames = static_cast<size_t>(std::min<uint64_t>(len, stored) /
                                        (static_cast<uint64_t>(head.channels) * bytesPerSample));
      // The caller's struct is changed only on success.
      out = std::move(head);
      return true;
    } else if (len > 0 && head.tags.ownId.empty() && std::memcmp(p + at, "fact", 4) != 0 &&
               std::memcmp(p + at, "fmt ", 4) != 0) {
      // The first chunk of an unknown kind is taken as the own chunk. Later ones, and those behind
      // the data, are not looked at.
      head.tags.ownId.assign(reinterpret_cast<const char*>(p + at), 4);
      head.tags.ownBody.assign(reinterpret_cast<const char*>(p + body), len);
    }
    at = body + len + (len & 1);
  }
  return false;
}

// Stricter than ReadWavHead about length: a data chunk cut short makes it fail. On false, out may
// already hold the channels and rate.
bool ReadWavFile(const std::string& path, WavData& out) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, size_t{1} << 31)) return false;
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
        // Divides by the factor the writer multiplies with, so 32767 comes back as 1. An odd last
        // byte is ignored.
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
