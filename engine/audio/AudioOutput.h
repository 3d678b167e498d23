#pragma once

namespace engine {

// Where the mix goes in real time: the system's sound device through OpenAL, or a stand-in
// in tests. It only queues what it is given and says how much is still waiting; all timing
// is the mix stage's.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // False when no device can be opened now.
  virtual bool Open(int sampleRate) = 0;
  virtual void Close() = 0;
  // False once an open device has gone (unplugged, server gone).
  virtual bool Connected() = 0;
  // Frames queued and not yet played.
  virtual long long Queued() = 0;
  // Queues stereo frames after what is queued; a stream that ran dry starts again after a
  // short lead of silence.
  virtual void Play(const float* stereo, int frames) = 0;
  virtual void SetPaused(bool paused) = 0;
};

}  // namespace engine
