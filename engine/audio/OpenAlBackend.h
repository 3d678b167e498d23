#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/BlockTap.h"
#include "engine/audio/DeviceWatch.h"
#include "engine/audio/MixStage.h"
#include "engine/audio/Wav.h"

namespace engine {

// The sound output: our own mix stage (MixStage) renders every voice sample-exact, and the
// result goes to one streaming OpenAL source on the sound device, or into memory and a WAV
// file (loopback: no device at all). OpenAL only ever sees the finished stereo mix, so clips
// are never copied into OpenAL buffers and every voice starts on its scheduled sample.
//
// Time: the output renders what the game time of the previous Tick reached, so everything
// the current Tick does (starts, stops, volume changes) lands on its own sample, including a
// voice scheduled a little before the frame that asks for it (a loop boundary). A voice
// started at clock time t begins at sample round(t * rate) (plus the limiter's fixed
// latency, Limiter::kLatency frames). The device plays exactly what a loopback recording of
// the same run holds.
//
// Use, before the scene is built (sources forget voices of an earlier backend):
//   auto out = OpenAlBackend::Open(headless ? Mode::Loopback : Mode::Device);
//   if (out) AudioBackend::Install(out.get());
//   optional:    out->RecordTo(path);             // streamed to disk as it is rendered
//   each frame:  AudioBackend::Current().Advance(dt * world.timeScale());  world.Tick(dt);
//   at the end:  out->FinishRecording();  then destroy it (it uninstalls itself) after the World
//
// Sound device state is told to the player (engine::Notice): none at start (the game then
// plays silently), lost (ALC_EXT_disconnect), and back again (reopened; the mix clock never
// stopped, so music and performers carry on where they are).
class OpenAlBackend final : public AudioBackend {
 public:
  enum class Mode { Device, Loopback };
  using DeviceState = DeviceWatch::State;
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kRetryFrames = DeviceWatch::kRetryFrames;
  // Queued beyond this (a long stall caught up at once), blocks are dropped to stay in sync.
  static constexpr long long kMaxQueuedFrames = 44100 / 4;

  // Device: opens the system's device; without one the backend still runs (silent, with a
  // notice). Loopback: renders into memory only. Null only for an unusable sample rate.
  static std::unique_ptr<OpenAlBackend> Open(Mode mode, int sampleRate = kDefaultSampleRate);
  // A device backend on another output (tests drive lost and found devices through it).
  static std::unique_ptr<OpenAlBackend> WithOutput(std::unique_ptr<AudioOutput> output,
                                                   int sampleRate = kDefaultSampleRate);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  Mode mode() const { return mode_; }
  int sampleRate() const { return mix_.sampleRate(); }
  DeviceState deviceState() const { return watch_.state(); }

  int Start(const AudioClipRef& clip, const VoiceParams& params, double at) override;
  void Update(int voice, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Position(int voice) const override;
  void Advance(double seconds) override;
  double Clock() const override { return total_; }
  int ClockRate() const override { return mix_.sampleRate(); }
  void SetOutputPaused(bool paused) override;
  // Blocks are handed to the tap on the thread that renders them (the game's).
  void SetBlockTap(BlockTap* tap) override { tap_ = tap; }
  bool CanTap() const override { return true; }
  bool outputPaused() const { return outputPaused_; }

  // Renders everything up to the game time reached (at the end of a run).
  void Flush();
  // Sample frames rendered since opening (the whole run, also when not recording).
  long long renderedFrames() const { return mix_.clock(); }
  // Keep the rendered samples in memory (tests; off by default). The kept samples,
  // interleaved stereo floats, as the device plays them.
  void SetRecording(bool on) { keep_ = on; }
  const std::vector<float>& recorded() const { return kept_; }
  // Writes the kept samples as they are (the limiter already holds them under full scale).
  bool WriteWav(const std::string& path, WavFormat format = WavFormat::Pcm16) const;
  // Streams everything rendered from now on into a WAV file, block by block; the header is
  // brought up to date as it goes, so even a run cut short leaves a valid file.
  bool RecordTo(const std::string& path, WavFormat format = WavFormat::Pcm16, const WavTags* tags = nullptr);
  // Renders what is left, completes the file and closes it. False if writing failed.
  // `ownBody`, when given, makes the final body of the file's own chunk from its length.
  bool FinishRecording(const std::function<std::string(size_t frames)>& ownBody = nullptr);
  bool recordingToFile() const { return static_cast<bool>(stream_); }

  MixStage& mix() { return mix_; }
  size_t voiceCount() const { return mix_.voiceCount(); }

 private:
  OpenAlBackend(Mode mode, int sampleRate, std::unique_ptr<AudioOutput> output);
  long long FrameOf(double clockTime) const;
  long long Now() const { return FrameOf(total_); }
  void RenderTo(long long frame);
  void Deliver(const float* block, int frames);
  void WatchDevice();

  Mode mode_;
  MixStage mix_;
  std::unique_ptr<AudioOutput> output_;
  DeviceWatch watch_;
  bool outputPaused_ = false;

  double total_ = 0;  // game seconds advanced
  std::vector<float> block_;
  bool keep_ = false;
  std::vector<float> kept_;
  std::unique_ptr<WavStream> stream_;
  BlockTap* tap_ = nullptr;
};

}  // namespace engine
