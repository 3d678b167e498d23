/*
 * Turns the game clock into a finished stereo mix and hands it out block by block. Voice calls are
 * stamped with the sample frame of the current clock; Advance renders up to that clock first and
 * only then moves it, so the calls after it fall in a stretch not yet rendered. Each block goes to
 * the tap, the memory copy and the recording before the device, so they get it with or without
 * sound. The device side feeds one OpenAL source from a pool of reused buffers. A lost device is
 * closed and tried again from Advance while the mix runs on.
 */
#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/QuietAlsa.h"
#include "engine/core/Log.h"


#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313
#endif

namespace engine {

namespace {

// Rendered in blocks of at most this many frames.
constexpr int kBlock = 2048;
// Silence queued ahead of the first block, and again after the stream ran dry: the room a
// late frame has before the device hears a gap. 46 ms was less than one stall of a busy
// two-core desktop; 93 ms, as in the browser, rides them out.
constexpr int kLeadFrames = 4096;


// One streaming source on the system's device, fed the finished mix in queued buffers.
class OpenAlOutput final : public AudioOutput {
 public:
  ~OpenAlOutput() override { Close(); }

  // Closes whatever was open first, so it can be called again after a loss. Failures past the
  // device itself go through Close, which copes with a half-built state.
  bool Open(int sampleRate) override {
    Close();
    {
      [[maybe_unused]] QuietAlsa quiet;  // held while the device opens
      device_ = alcOpenDevice(nullptr);
    }
    if (!device_) return false;
    // The mix is final: no HRTF, no second limiter.
    const ALCint attrs[] = {ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    context_ = alcCreateContext(device_, attrs);
    // Some implementations (the browser's) refuse attributes they do not know: the rate alone.
    const ALCint rateOnly[] = {ALC_FREQUENCY, sampleRate, 0};
    if (!context_) context_ = alcCreateContext(device_, rateOnly);
    if (!context_ || !alcMakeContextCurrent(context_)) {
      Close();
      return false;
    }
    // alGetError also clears the stored error, so an old one is dropped here and the check below
    // sees only what alGenSources did.
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
      // Zero tells Close that there is no source to stop or delete.
      source_ = 0;
      Close();
      return false;
    }
    // From here to the gain, the source is put on the listener with no distance attenuation, so
    // the mix comes through at its own level.
    alDistanceModel(AL_NONE);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0);
    alSourcef(source_, AL_GAIN, 1);
    if (alIsExtensionPresent("AL_SOFT_direct_channels")) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Without float buffers Queue converts each block to 16 bit.
    float_ = alIsExtensionPresent("AL_EXT_FLOAT32") || alIsExtensionPresent("AL_EXT_float32");
    canTellDisconnect_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
    rate_ = sampleRate;
    return true;
  }

  // The order matters: source, buffers, context, device, each needing the next one still alive.
  // The context is made current because the al calls act on the current one.
  void Close() override {
    if (context_) {
      alcMakeContextCurrent(context_);
      if (source_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
      }
      // Queued buffers join the free ones so one call deletes both. OpenAL refuses to delete a
      // buffer still attached to a source, hence the detaching above.
      for (const Pending& q : queued_) free_.push_back(q.buffer);
      if (!free_.empty()) alDeleteBuffers(static_cast<ALsizei>(free_.size()), free_.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
    device_ = nullptr;
    context_ = nullptr;
    source_ = 0;
    queued_.clear();
    free_.clear();
    paused_ = false;
  }

  bool Connected() override {
    if (!device_) return false;
    // Without the extension a loss cannot be seen, so an open device counts as connected.
    if (!canTellDisconnect_) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
  }

  // The offset counts from the start of the oldest buffer still queued: with 4096 + 735 frames
  // queued and 1000 of them played, 3831 are left.
  long long Queued() override {
    if (!source_) return 0;
    Reclaim();
    long long frames = 0;
    for (const Pending& q : queued_) frames += q.frames;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    return std::max(0LL, frames - offset);
  }

  void Play(const float* stereo, int frames) override {
    if (!source_ || frames <= 0) return;
    Reclaim();
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // A source that ran dry has stopped with its buffers processed, so Reclaim has emptied the
    // queue and the lead is laid down again. A paused source keeps its place and needs none.
    if (state != AL_PLAYING && state != AL_PAUSED && queued_.empty()) {
      lead_.assign(static_cast<size_t>(kLeadFrames) * 2, 0.f);
      Queue(lead_.data(), kLeadFrames);
    }
    Queue(stereo, frames);
    // A stopped source does not restart just because buffers were added. While paused, blocks only
    // queue up.
    if (state != AL_PLAYING && !paused_) alSourcePlay(source_);
  }

  // The flag is kept even without a running source, because Play reads it. Resuming restarts only
  // a source that OpenAL holds as paused; one that never started waits for the next Play.
  void SetPaused(bool paused) override {
    paused_ = paused;
    if (!source_) return;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(source_);
    if (!paused && state == AL_PAUSED) alSourcePlay(source_);
  }

 private:
  struct Pending {
    ALuint buffer;
    int frames;
  };

  // Moves played buffers to the free list. OpenAL releases them in the order they were queued, so
  // the front of queued_ names the one coming off.
  void Reclaim() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // A few buffers at a time: erasing from the front of a vector allocates nothing.
    while (processed-- > 0 && !queued_.empty()) {
      ALuint b = queued_.front().buffer;
      alSourceUnqueueBuffers(source_, 1, &b);
      queued_.erase(queued_.begin());
      free_.push_back(b);
    }
  }

  // Reuses a free buffer before creating one. If none can be created, the block is dropped and
  // queued_ stays in step with the source.
  void Queue(const float* stereo, int frames) {
    ALuint buffer = 0;
    if (!free_.empty()) {
      buffer = free_.back();
      free_.pop_back();
    } else {
      alGetError();
      alGenBuffers(1, &buffer);
      if (alGetError() != AL_NO_ERROR) return;
    }
    const size_t count = static_cast<size_t>(frames) * 2;
    if (float_) {
      alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, stereo, static_cast<ALsizei>(count * sizeof(float)), rate_);
    } else {
      pcm_.resize(count);
      for (size_t i = 0; i < count; ++i) pcm_[i] = AudioClip::ToSample(stereo[i]);
      alBufferData(buffer, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(count * sizeof(int16_t)), rate_);
    }
    alSourceQueueBuffers(source_, 1, &buffer);
    queued_.push_back({buffer, frames});
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint source_ = 0;
  int rate_ = 44100;
  bool float_ = false, canTellDisconnect_ = false, paused_ = false;
  std::vector<Pending> queued_;  // oldest first
  std::vector<ALuint> free_;
  std::vector<int16_t> pcm_;
  std::vector<float> lead_;
};

}  // namespace

// ---------------------------------------------------------------- backend

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(Mode mode, int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  if (mode == Mode::Loopback) return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(mode, sampleRate, nullptr));
  return WithOutput(std::make_unique<OpenAlOutput>(), sampleRate);
}

// A null output, or one that fails to open, still gives a running backend; the result only sets
// the state of watch_.
std::unique_ptr<OpenAlBackend> OpenAlBackend::WithOutput(std::unique_ptr<AudioOutput> output, int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  auto backend = std::unique_ptr<OpenAlBackend>(new OpenAlBackend(Mode::Device, sampleRate, std::move(output)));
  backend->watch_.Started(backend->output_ && backend->output_->Open(sampleRate));
  return backend;
}

OpenAlBackend::OpenAlBackend(Mode mode, int sampleRate, std::unique_ptr<AudioOutput> output)
    : mode_(mode), mix_(sampleRate), output_(std::move(output)) {
  block_.resize(static_cast<size_t>(kBlock) * kChannels);
}

// Uninstalls itself first so no caller reaches a dying backend, then completes the recording,
// which may still render into the output, and closes that last.
OpenAlBackend::~OpenAlBackend() {
  if (&AudioBackend::Current() == this) AudioBackend::Install(nullptr);
  FinishRecording();
  if (output_) output_->Close();
}

// Rounds to the nearest frame: at 44100 Hz, 1/60 s is frame 735.
long long OpenAlBackend::FrameOf(double clockTime) const { return std::llround(clockTime * mix_.sampleRate()); }

// A time that is not finite means now.
int OpenAlBackend::Start(const AudioClipRef& clip, const VoiceParams& params, double at) {
  const long long frame = std::isfinite(at) ? FrameOf(at) : Now();
  return mix_.Start(clip, {params.gain, params.pitch, params.loop}, frame);
}

void OpenAlBackend::Update(int voice, const VoiceParams& params) {
  mix_.Update(voice, {params.gain, params.pitch, params.loop}, Now());
}

void OpenAlBackend::Stop(int voice) { mix_.Stop(voice, Now()); }

void OpenAlBackend::SetPaused(int voice, bool paused) { mix_.SetPaused(voice, paused, Now()); }

bool OpenAlBackend::IsPlaying(int voice) const { return mix_.IsPlaying(voice, Now()); }

float OpenAlBackend::Position(int voice) const { return static_cast<float>(mix_.Position(voice, Now())); }

// With steps of 1/60 s at 44100 Hz, the second call renders frames 0 to 734 and moves the clock to
// frame 1470. Calls made after it land at 1470, and a start scheduled as early as 735 can still be
// placed exactly.
void OpenAlBackend::Advance(double seconds) {
  if (outputPaused_) return;
  // What the last Tick reached; this Tick's changes land after it, each on its own sample.
  RenderTo(Now());
  if (seconds > 0 && std::isfinite(seconds)) total_ += seconds;
  WatchDevice();
}

void OpenAlBackend::Flush() { RenderTo(Now()); }

// While paused, Advance returns at once, so the clock, rendering and device checks stand still
// together.
void OpenAlBackend::SetOutputPaused(bool paused) {
  if (paused == outputPaused_) return;
  outputPaused_ = paused;
  if (output_ && watch_.playing()) output_->SetPaused(paused);
}

// Relies on Render moving the mix clock by n, which also ends the loop. A gap of 5000 frames
// becomes blocks of 2048, 2048 and 904; a frame already reached renders nothing.
void OpenAlBackend::RenderTo(long long frame) {
  while (mix_.clock() < frame) {
    const int n = static_cast<int>(std::min<long long>(kBlock, frame - mix_.clock()));
    mix_.Render(block_.data(), n);
    Deliver(block_.data(), n);
  }
}

void OpenAlBackend::Deliver(const float* block, int frames) {
  // The clock already stands at the end of this block, so taking off its length gives the index of
  // its first frame.
  if (tap_) tap_->OnBlock(block, frames, mix_.clock() - frames);
  if (keep_) kept_.insert(kept_.end(), block, block + static_cast<size_t>(frames) * kChannels);
  if (stream_ && !stream_->Write(block, static_cast<size_t>(frames))) {
    LogError("The recording could not be written: recording stopped");
    stream_.reset();
  }
  if (!output_ || !watch_.playing()) return;
  // After a long stall the game catches up at once: what the device can no longer play in
  // time is dropped, so sound stays with the picture.
  if (output_->Queued() > kMaxQueuedFrames) return;
  // A block is played or dropped whole. The limit is 11025 frames, and a block arriving exactly
  // there still plays, so up to 13073 can be queued.
  output_->Play(block, frames);
}

// While playing it looks for a loss; otherwise it reopens the output whenever a try is due. Due is
// asked on every call, before the early returns.
void OpenAlBackend::WatchDevice() {
  const bool due = watch_.Due();
  if (!output_) return;
  if (watch_.playing()) {
    if (output_->Connected()) return;
    output_->Close();
    watch_.Lost();
    return;
  }
  if (due && watch_.Looked(output_->Open(mix_.sampleRate())) && outputPaused_) output_->SetPaused(true);
}

bool OpenAlBackend::WriteWav(const std::string& path, WavFormat format) const {
  return WriteWavFile(path, kept_.data(), kept_.size() / kChannels, kChannels, mix_.sampleRate(), format);
}

// An earlier recording is flushed and completed first, so its last frames stay in its own file.
bool OpenAlBackend::RecordTo(const std::string& path, WavFormat format, const WavTags* tags) {
  FinishRecording();
  stream_ = WavStream::Create(path, kChannels, mix_.sampleRate(), format, SafeFile::Mode::Replace, nullptr, tags);
  return static_cast<bool>(stream_);
}

// Having no recording counts as success. The flush comes before ownBody is asked, so the frame
// count it receives is final.
bool OpenAlBackend::FinishRecording(const std::function<std::string(size_t frames)>& ownBody) {
  if (!stream_) return true;
  Flush();
  if (!stream_) return false;  // failed while flushing
  if (ownBody) stream_->SetOwnBody(ownBody(stream_->frames()));
  const bool ok = stream_->Finish();
  stream_.reset();
  return ok;
}

}  // namespace engine
