#include "content/Take.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace content {

namespace fs = std::filesystem;

Take::Take(std::string folder, int sampleRate, double ringSeconds, bool writerThread)
    : folder_(std::move(folder)),
      rate_(sampleRate),
      ring_(static_cast<size_t>(std::max(1.0, ringSeconds * sampleRate)) * 2),
      chunk_(16384),
      writerThread_(writerThread) {}

Take::~Take() {
  stopWriter_.store(true);
  if (writer_.joinable()) writer_.join();
  stream_.reset();
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

bool Take::Open(const MixTag& tag, const std::string& title, std::string& error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // A temporary of our own: made new (never an existing name, never through a link).
  for (int n = 0; n < 100 && tempPath_.empty(); ++n) {
    const std::string path = (fs::path(folder_) / (".take-" + std::to_string(::getpid()) + "-" +
                                                   std::to_string(n) + ".wav.part")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      tempPath_ = path;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (tempPath_.empty()) {
    error = "no file can be made in " + folder_;
    return false;
  }
  tag_ = tag;
  const engine::WavTags tags = tag.WavTags(title);
  stream_ = engine::WavStream::Create(tempPath_, 2, rate_, engine::WavFormat::Pcm16, &tags);
  if (!stream_) {
    error = "the take cannot be written in " + folder_;
    return false;
  }
  if (writerThread_) writer_ = std::thread([this] { WriterLoop(); });
  return true;
}

void Take::OnBlock(const float* stereo, int frames, long long firstFrame) {
  const long long last = firstFrame + frames;
  const long long from = std::max(firstFrame, start_.load(std::memory_order_acquire));
  const long long to = std::min(last, end_.load(std::memory_order_acquire));
  if (to > from && !overrun_.load(std::memory_order_relaxed)) {
    const size_t want = static_cast<size_t>(to - from) * 2;
    const size_t put = ring_.PushSome(stereo + static_cast<size_t>(from - firstFrame) * 2, want);
    // Whole frames only; what did not fit ends the take here.
    taken_.fetch_add(static_cast<long long>(put / 2), std::memory_order_acq_rel);
    if (put < want) {
      overrun_.store(true, std::memory_order_release);
      end_.store(from + static_cast<long long>(put / 2), std::memory_order_release);
    }
  }
  reached_.store(last, std::memory_order_release);
}

void Take::Drain() {
  for (;;) {
    const size_t n = ring_.PopSome(chunk_.data(), chunk_.size()) & ~size_t{1};
    if (n == 0) return;
    if (stream_ && !writeFailed_ && !stream_->Write(chunk_.data(), n / 2)) writeFailed_ = true;
    written_ += static_cast<long long>(n / 2);
  }
}

void Take::WriterLoop() {
  while (!stopWriter_.load(std::memory_order_acquire)) {
    Drain();
    if (Done()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Drain();
}

bool Take::Done() const {
  const long long end = end_.load(std::memory_order_acquire);
  const bool past = overrun() || (end != kOpen && reached() >= end);
  return past && ring_.size() == 0;
}

std::string Take::Finish(const std::string& name, uint32_t stage) {
  stopWriter_.store(true);
  if (writer_.joinable()) writer_.join();
  Drain();
  if (!stream_) return {};
  tag_.stage = static_cast<int>(stage);
  tag_.frames = static_cast<uint32_t>(written_);
  stream_->SetOwnBody(tag_.Body());
  bool ok = stream_->Finish() && !writeFailed_ && written_ > 0;
  stream_.reset();
  // On the disk before it gets its name.
  if (const int fd = ::open(tempPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
  }
  if (!ok) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return {};
  }
  // The next free name: a hard link is never made over an existing one.
  std::string path;
  for (int n = 1; n < 1000 && path.empty(); ++n) {
    const std::string candidate =
        (fs::path(folder_) / (name + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".wav")).string();
    if (::link(tempPath_.c_str(), candidate.c_str()) == 0) path = candidate;
    else if (errno != EEXIST) break;
  }
  // Without a name the sound stays in its temporary rather than being lost.
  if (!path.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
  if (!path.empty())
    if (const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  return path;
}

}  // namespace content
