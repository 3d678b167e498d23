#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Wav.h"

namespace engine {

// Sound through OpenAL: each voice is an OpenAL source playing a buffer (one buffer per
// clip, cached while the clip lives). Voices started during a frame are started together
// in the next Advance (alSourcePlayv), so they begin on the same sample.
//
// Two devices:
//  - Device: the system's playback device; Advance only starts the frame's voices.
//  - Loopback: no device; Advance(seconds) renders exactly the samples of the game time
//    that passed (round(total * rate) - rendered so far), float stereo, into memory, which
//    WriteWav writes out. The same run gives the same samples.
//
// Use, before the scene is built (sources forget voices of an earlier backend):
//   auto out = OpenAlBackend::Open(headless ? Mode::Loopback : Mode::Device);
//   if (out) AudioBackend::Install(out.get());   // else: silent, one warning written
//   each frame:  AudioBackend::Current().Advance(dt * world.timeScale());  world.Tick(dt);
//   at the end:  out->WriteWav(path);  then destroy it (it uninstalls itself) after the World
// Calling Advance just before the Tick makes the recording reach the game time the Tick
// reaches, so a voice started at game time t begins at sample round(t * rate).
class OpenAlBackend final : public AudioBackend {
 public:
  enum class Mode { Device, Loopback };
  static constexpr int kDefaultSampleRate = 44100;
  static constexpr int kChannels = 2;

  // Null when it cannot be opened (no sound device, no loopback support), after one
  // warning line; the silent backend then stays current.
  static std::unique_ptr<OpenAlBackend> Open(Mode mode, int sampleRate = kDefaultSampleRate);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  Mode mode() const { return mode_; }
  // A device stops playing while paused (where the driver can); loopback follows Advance anyway.
  void PauseOutput(bool paused) override;
  int sampleRate() const { return sampleRate_; }

  int Start(const AudioClipRef& clip, const VoiceParams& params) override;
  void Update(int voice, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Position(int voice) const override;
  void Advance(double seconds) override;

  // ---- loopback
  // Sample frames rendered since opening (the whole run, also when not recording).
  long long renderedFrames() const { return rendered_; }
  // Keep the rendered samples (on by default in loopback). Off: rendered and dropped.
  void SetRecording(bool on) { recording_ = on; }
  // The kept samples, interleaved stereo floats.
  const std::vector<float>& recorded() const { return recorded_; }
  // Writes the kept samples. 16-bit output is scaled by kPcm16HeadroomDb first (several
  // loud voices add up beyond full scale) and clipped; float output is written as rendered.
  bool WriteWav(const std::string& path, WavFormat format = WavFormat::Pcm16) const;
  // The same with an explicit gain in dB.
  bool WriteWav(const std::string& path, WavFormat format, float gainDb) const;
  static constexpr float kPcm16HeadroomDb = -6;

  // Sources and cached buffers held (tests).
  size_t voiceCount() const { return voices_.size(); }
  size_t bufferCount() const { return buffers_.size(); }

 private:
  struct Voice {
    int id = 0;
    unsigned source = 0;
    AudioClipRef clip;  // keeps the cached buffer's clip alive while the voice exists
    bool pending = false;  // waits for the next Advance to start
    bool paused = false;
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    const AudioClip* key = nullptr;
    unsigned buffer = 0;
    bool stereo = false;
  };

  // device and context are OpenAL's (kept opaque so users need no OpenAL headers).
  OpenAlBackend(Mode mode, int sampleRate, void* device, void* context);
  void Bind() const;
  const Buffer* BufferFor(const AudioClipRef& clip);
  unsigned AcquireSource();
  void Release(Voice& v);
  void Apply(unsigned source, const VoiceParams& params) const;
  void StartPending();
  Voice* Find(int voice);
  const Voice* Find(int voice) const;

  Mode mode_;
  int sampleRate_;
  void* device_ = nullptr;
  void* context_ = nullptr;
  void* render_ = nullptr;  // alcRenderSamplesSOFT
  bool directChannels_ = false;
  bool warnedNoSource_ = false;

  std::vector<Voice> voices_;  // ordered by id
  std::vector<unsigned> freeSources_;
  std::vector<unsigned> pending_;  // sources to start in the next Advance
  std::vector<Buffer> buffers_;
  std::vector<float> scratch_;  // render target when not recording
  int nextId_ = 1;

  double total_ = 0;  // game seconds advanced
  long long rendered_ = 0;
  bool recording_ = true;
  std::vector<float> recorded_;
};

}  // namespace engine
