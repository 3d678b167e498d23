#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/DeviceWatch.h"
#include "engine/audio/LiveMix.h"
#include "engine/audio/Wav.h"

namespace engine {

// The sound output of a window: the device pulls the mix on a thread of its own (LiveMix),
// so a late or stalled frame never reaches the speaker. The game thread only sends
// frame-stamped changes; what it asks about (is a voice playing, where is it) it answers
// from its own view of each voice.
//
// Time: the output clock is the device's. Each Advance reads how far the device has pulled
// and adds a fixed lead of kLeadFrames: everything the frame then does is stamped on that
// frame, which the device pulls a few milliseconds later, so starts land on their exact
// sample and a tap is heard on the next blocks. A change that still comes later than its
// frame takes effect at once; a start that comes late begins inside its clip, on its phase.
//
// Without a device (none at start, or lost until it is back) the mix keeps time in step
// with game time on the game thread, silently, and the device takes over on the frame the
// clock reached: the music resumes on its phase. A new default device (headphones in) is
// moved to the same way.
//
// Use, before the scene is built:
//   auto out = LiveAudioBackend::Open(nullptr);   // the system's device (SDL)
//   AudioBackend::Install(out.get());
//   each frame:  AudioBackend::Current().Advance(dt * world.timeScale());  world.Tick(dt);
//   destroy it after the World (it uninstalls itself and joins the device's thread).
class LiveAudioBackend final : public AudioBackend {
 public:
  using DeviceState = DeviceWatch::State;
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kBlockFrames = 256;  // about 6 ms a pull
  static constexpr int kLeadFrames = 2 * kBlockFrames;
  // On `device` (null: the system's default output). Never null.
  static std::unique_ptr<LiveAudioBackend> Open(std::unique_ptr<AudioDevice> device,
                                                int sampleRate = kDefaultSampleRate);
  ~LiveAudioBackend() override;
  LiveAudioBackend(const LiveAudioBackend&) = delete;
  LiveAudioBackend& operator=(const LiveAudioBackend&) = delete;

  int Start(const AudioClipRef& clip, const VoiceParams& params, double at) override;
  void Update(int voice, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Position(int voice) const override;
  void Advance(double seconds) override;
  double Clock() const override { return static_cast<double>(now_) / mix_.sampleRate(); }
  int ClockRate() const override { return mix_.sampleRate(); }
  void SetOutputPaused(bool paused) override;
  bool PulledByDevice() const override { return true; }

  DeviceState deviceState() const { return watch_.state(); }
  // Tries the device now (the player asked): true when it plays (already, or again).
  bool TryDevice();
  // The system's devices changed (one added): if the default is another one now, the mix
  // moves to it.
  void DevicesChanged();
  // What the device plays, streamed into a WAV file as it plays (written on the game
  // thread from a ring the device's blocks are copied into).
  bool RecordTo(const std::string& path, WavFormat format = WavFormat::Pcm16, const WavTags* tags = nullptr);
  // Writes what is left and completes the file. False if writing failed or fell behind.
  // `ownBody`, when given, makes the final body of the file's own chunk from its length.
  bool FinishRecording(const std::function<std::string(size_t frames)>& ownBody = nullptr);
  bool recordingToFile() const { return static_cast<bool>(stream_); }
  // A tap on every block the device is handed (on the audio thread); nullptr removes it.
  // On return the previous one is no longer called.
  void SetBlockTap(BlockTap* tap) override;
  bool CanTap() const override { return true; }

  LiveMix& mix() { return mix_; }
  long long now() const { return now_; }
  size_t voiceCount() const { return voices_.size(); }
  size_t clipsHeld() const { return voices_.size() + retiring_.size(); }

 private:
  struct Voice {
    int id = 0;
    AudioClipRef clip;
    MixStage::Params params;
    bool paused = false, released = false;
    double played = 0;  // clip frames up to `since`
    long long since = 0;
    double length = 0;
  };
  class RecordingTap;

  LiveAudioBackend(std::unique_ptr<AudioDevice> device, int sampleRate);
  Voice* Find(int voice);
  const Voice* Find(int voice) const;
  double Step(const Voice& v) const;
  double PlayedAt(const Voice& v, long long at) const;
  void Fold(Voice& v, long long at) const;
  void Send(const LiveMix::Command& c);
  void FlushBacklog();
  void TakeReleased();
  void KeepTime(double seconds);  // the game thread renders while there is no device
  bool OpenDevice();
  void WatchDevice();
  void DrainRecording();

  LiveMix mix_;
  std::unique_ptr<AudioDevice> device_;
  std::unique_ptr<RecordingTap> recorder_;
  DeviceWatch watch_;
  std::string deviceName_;
  bool outputPaused_ = false;
  bool devicePaused_ = false;  // paused by us, once the mix had faded out

  long long now_ = 0;      // the frame this Tick's changes are stamped on
  double owed_ = 0;        // frames of game time not yet rendered while there is no device
  int nextId_ = 1;
  int inMix_ = 0;  // voices sent to the mix and not yet given back
  std::vector<Voice> voices_;  // by id
  std::vector<std::pair<int, AudioClipRef>> retiring_;  // stopped; held until the mix lets go
  std::vector<LiveMix::Command> backlog_;  // did not fit in the queue yet
  std::vector<float> block_;

  std::unique_ptr<WavStream> stream_;
  bool recordingFailed_ = false;
  std::vector<float> drained_;
};

}  // namespace engine
