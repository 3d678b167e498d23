#pragma once
// A sound device on a simulated clock: its own thread pulls blocks from the live mix, but
// only as many frames as the test hands it, so what it pulls, and when, is the same every
// run. Everything it pulled is kept by frame.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/LiveMix.h"

namespace audiotest {

class SimulatedDevice final : public engine::AudioDevice {
 public:
  struct State {
    std::vector<float> heard;  // stereo, by mix frame; frames never pulled stay 0
    std::vector<char> pulled;  // by mix frame
    std::vector<float> speaker;  // left channel of every frame played, in the order played
    long long opens = 0;
    bool connected = true, canOpen = true;
    std::string name = "Speakers";
  };
  // The test keeps `state` and reads it after the device is closed or between pumps.
  explicit SimulatedDevice(State& state) : state_(state) {}
  ~SimulatedDevice() override { Close(); }

  bool Open(engine::LiveMix& mix, int blockFrames) override {
    Close();
    if (!state_.canOpen) return false;
    mix_ = &mix;
    block_ = blockFrames;
    quit_ = false;
    ++state_.opens;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void Close() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
    mix_ = nullptr;
  }
  bool Connected() override { return state_.connected && thread_.joinable(); }
  std::string DefaultName() override { return state_.name; }
  void SetPaused(bool paused) override { paused_ = paused; }
  bool open() const { return thread_.joinable(); }
  bool paused() const { return paused_; }

  // The device's clock moves on by `frames`: its thread pulls them (in blocks; the last may
  // be short) while the caller waits, as a game thread held on a latch would.
  void Pump(long long frames) {
    if (!open() || frames <= 0) return;
    std::unique_lock<std::mutex> lock(m_);
    owed_ += frames;
    cv_.notify_all();
    cv_.wait(lock, [this] { return owed_ == 0; });
  }

 private:
  void Run() {
    std::vector<float> block(static_cast<size_t>(block_) * 2);
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return quit_ || owed_ > 0; });
      if (quit_) return;
      const int n = static_cast<int>(std::min<long long>(owed_, block_));
      lock.unlock();
      const long long first = mix_->clock();
      if (paused_) {
        std::fill(block.begin(), block.end(), 0.f);
      } else {
        mix_->Pull(block.data(), n);
        if (mix_->clock() > first) Keep(first, block.data(), n);  // a held mix gives silence in place
      }
      for (int i = 0; i < n; ++i) state_.speaker.push_back(block[static_cast<size_t>(i) * 2]);
      lock.lock();
      owed_ -= n;
      if (owed_ == 0) cv_.notify_all();
    }
  }
  void Keep(long long first, const float* stereo, int n) {
    const auto end = static_cast<size_t>(first + n);
    if (state_.pulled.size() < end) {
      state_.pulled.resize(end, 0);
      state_.heard.resize(end * 2, 0.f);
    }
    for (int i = 0; i < n; ++i) {
      state_.pulled[static_cast<size_t>(first + i)] = 1;
      state_.heard[static_cast<size_t>(first + i) * 2] = stereo[2 * i];
      state_.heard[static_cast<size_t>(first + i) * 2 + 1] = stereo[2 * i + 1];
    }
  }

  State& state_;
  engine::LiveMix* mix_ = nullptr;
  int block_ = 256;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  long long owed_ = 0;
  bool quit_ = false;
  std::atomic<bool> paused_{false};
};

}  // namespace audiotest
