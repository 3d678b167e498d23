#pragma once
#include <string>

namespace engine {

class LiveMix;

// A sound device that pulls the mix: once open it calls LiveMix::Pull from a thread of its
// own for every block it needs, until closed. SDL's audio callback on the desktop; a
// device on a simulated clock in tests.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the system's default device and starts pulling small blocks from `mix`. False
  // when none can be opened now.
  virtual bool Open(LiveMix& mix, int blockFrames) = 0;
  // Returns once no pull is running and none will start (the pulling thread is joined).
  virtual void Close() = 0;
  // False once an open device has gone (unplugged, server gone).
  virtual bool Connected() = 0;
  // The system's default output now ("" when it cannot say): a change means another device
  // became the default, and the mix moves there.
  virtual std::string DefaultName() { return {}; }
  virtual void SetPaused(bool paused) = 0;
  // Frames the device holds after a pull before they are heard (0 when it cannot say).
  virtual int BufferedFrames() { return 0; }
};

}  // namespace engine
