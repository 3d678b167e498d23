/*
 * Carries stereo sound from the audio thread to a WAV file: OnBlock pushes the part of each block
 * that lies inside the take into the ring, Drain pops it into the stream, and Finish completes the
 * tag and the file. Open has to succeed first. The ring has one consumer at a time: the writer
 * thread until Finish joins it, otherwise whoever calls Drain.
 */
#include "content/Take.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace content {

// The ring counts floats, two per frame: 2 seconds at 48000 Hz make 192000.
Take::Take(std::string folder, int sampleRate, double ringSeconds, bool writerThread)
    : folder_(std::move(folder)),
      rate_(sampleRate),
      ring_(static_cast<size_t>(std::max(1.0, ringSeconds * sampleRate)) * 2),
      chunk_(16384),
      writerThread_(writerThread) {}

Take::~Take() {
  // The writer uses stream_, so it is joined before the stream is abandoned; after Finish there is
  // no stream left.
  stopWriter_.store(true);
  if (writer_.joinable()) writer_.join();
  if (stream_) stream_->Abandon();
}

bool Take::Open(const MixTag& tag, const std::string& title, const std::string& name, std::string& error) {
  std::string ignored;  // the stream says what went wrong
  engine::MakeFolders(folder_, ignored);
  engine::SafeFile::RemoveStaleTemporariesIn(folder_);  // what takes killed mid-write left hidden
  tag_ = tag;
  const engine::WavTags tags = tag.WavTags(title);
  stream_ = engine::WavStream::Create(engine::JoinPath(folder_, name + ".wav"), 2, rate_,
                                      engine::WavFormat::Pcm16, engine::SafeFile::Mode::NextFree, &error, &tags);
  if (!stream_) return false;
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
  if (writerThread_) writer_ = std::thread([this] { WriterLoop(); });
#else
  writerThread_ = false;  // a page without threads writes on the game's thread
#endif
  return true;
}

void Take::OnBlock(const float* stereo, int frames, long long firstFrame) {
  const long long last = firstFrame + frames;
  // With start 1000, a block of 512 frames from 768 gives 280 frames, read from float 464 on.
  // While start_ is kOpen nothing is taken.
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
  // Stored after the push, so a reader that sees the end reached also sees the last samples in the
  // ring.
  reached_.store(last, std::memory_order_release);
}

void Take::OnLost(long long firstFrame) {
  // A gap counts as an overrun: the take ends where the sound was lost.
  if (firstFrame >= end_.load(std::memory_order_acquire) || overrun_.load(std::memory_order_relaxed)) return;
  // A gap before the start leaves the take empty.
  const long long at = std::max(firstFrame, start_.load(std::memory_order_acquire));
  overrun_.store(true, std::memory_order_release);
  end_.store(at, std::memory_order_release);
}

void Take::Drain() {
  for (;;) {
    const size_t n = ring_.PopSome(chunk_.data(), chunk_.size()) & ~size_t{1};
    if (n == 0) return;
    // After a failed write the ring is still emptied, or Done would never turn true.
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

std::string Take::Finish(uint32_t stage) {
  // written_ and writeFailed_ are not atomic; the join makes them readable here.
  stopWriter_.store(true);
  if (writer_.joinable()) writer_.join();
  Drain();
  if (!stream_) return {};
  tag_.stage = static_cast<int>(stage);
  tag_.frames = static_cast<uint32_t>(written_);
  // The frame count is known only now, so the tag given in Open is replaced.
  stream_->SetOwnBody(tag_.Body());
  std::string path;
  if (written_ > 0 && !writeFailed_ && stream_->Finish()) path = stream_->path();
  else stream_->Abandon();
  stream_.reset();
  return path;
}

}  // namespace content
