#pragma once
#include <string>

namespace engine {

// How a live output follows its sound device: opened or not at start, lost, looked for again
// less and less often, back. Each step is logged and told to the player (engine::Notice),
// once a world is there to show it. The output does the device calls; this keeps the state.
class DeviceWatch {
 public:
  enum class State { None, Playing, Lost };
  // A lost device is looked for again after this many frames, then twice as many, ...
  static constexpr int kRetryFrames = 120;
  static constexpr int kMaxRetryFrames = 1920;

  State state() const { return state_; }
  bool playing() const { return state_ == State::Playing; }

  // At start: the device opened, or the game plays without sound.
  void Started(bool opened);
  // The device went away (already closed by the output).
  void Lost();
  // The device plays again (opened by the output).
  void Back();
  // Each frame: shows a notice still waiting for a world; true when a lost device is due to
  // be looked for.
  bool Due();
  // The outcome of a look that Due asked for: back (and the player told), or wait longer.
  bool Looked(bool found);
  // The system's devices changed: a lost device is looked for on the next frame.
  void LookSoon();

 private:
  void Tell(const std::string& text);

  State state_ = State::None;
  int retryIn_ = 0, retryEvery_ = kRetryFrames;
  std::string pendingNotice_;
};

}  // namespace engine
