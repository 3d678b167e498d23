#pragma once
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/MixTag.h"
#include "engine/audio/BlockTap.h"
#include "engine/audio/SpscRing.h"
#include "engine/audio/Wav.h"

namespace content {

// One live take: the blocks the device is handed, from its start frame to its end frame,
// copied on the audio thread into a ring allocated up front, and written from there into a
// temporary file by a writer (a thread of its own, or the game thread where the mix is
// rendered in step with game time). The audio thread never waits: a full ring is an
// overrun, and the take ends where the overrun began. The file is written safely: under its
// name (the next free one; nothing is replaced or followed) only once it is whole.
class Take final : public engine::BlockTap {
 public:
  static constexpr long long kOpen = LLONG_MAX;  // no end frame yet

  // `ringSeconds` of stereo sound in the ring; `writerThread`: drain on a thread of its own.
  Take(std::string folder, int sampleRate, double ringSeconds, bool writerThread);
  ~Take() override;
  Take(const Take&) = delete;
  Take& operator=(const Take&) = delete;

  // Starts the file `name` + ".wav" in the folder; false with `error` when it cannot.
  bool Open(const MixTag& tag, const std::string& title, const std::string& name, std::string& error);
  // Output frames [start, end): what the device plays from `start` on, up to `end`.
  void SetStart(long long frame) { start_.store(frame, std::memory_order_release); }
  void SetEnd(long long frame) { end_.store(frame, std::memory_order_release); }
  long long start() const { return start_.load(std::memory_order_acquire); }
  long long end() const { return end_.load(std::memory_order_acquire); }

  // Audio thread.
  void OnBlock(const float* stereo, int frames, long long firstFrame) override;
  void OnLost(long long firstFrame) override;

  // The writer's work: what the ring holds into the file (the game thread calls it when
  // there is no writer thread).
  void Drain();
  // Frames the device has been handed so far, and frames taken into the take.
  long long reached() const { return reached_.load(std::memory_order_acquire); }
  long long taken() const { return taken_.load(std::memory_order_acquire); }
  bool overrun() const { return overrun_.load(std::memory_order_acquire); }
  // The device is past the end (or an overrun ended it) and everything taken is written.
  bool Done() const;
  // Puts the file in place under its name (" (2)" and so on when taken). The path, or empty
  // when nothing could be kept (nothing taken, or a write failed).
  std::string Finish(uint32_t stage);

 private:
  void WriterLoop();

  std::string folder_;
  int rate_;
  engine::SpscRing<float> ring_;
  std::vector<float> chunk_;  // the writer's, allocated once
  std::unique_ptr<engine::WavStream> stream_;
  MixTag tag_;
  std::atomic<long long> start_{kOpen}, end_{kOpen}, reached_{0}, taken_{0};
  std::atomic<bool> overrun_{false}, stopWriter_{false};
  long long written_ = 0;  // frames in the file (writer side)
  bool writeFailed_ = false;
  bool writerThread_;
  std::thread writer_;
};

}  // namespace content
