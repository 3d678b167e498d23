#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define GLIMBO_QUIET_ALSA 1
#endif

namespace engine {

namespace {

// Gains above this are clamped by the mixer anyway; sources default to a maximum of 1,
// which would cut the mixer's positive dB range.
constexpr float kMaxGain = 16;
constexpr float kMaxPitch = 16;
// Rendered in blocks of this many frames when the samples are not kept.
constexpr long long kRenderBlock = 4096;

#ifdef GLIMBO_QUIET_ALSA
// Without a sound card, ALSA's library prints a screenful of configuration errors while
// OpenAL probes it; our own single warning says the same. The library is reached through
// the handle OpenAL itself loads, so nothing links against it.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsa {
 public:
  QuietAlsa() {
    lib_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib_) return;
    set_ = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(lib_, "snd_lib_error_set_handler"));
    if (set_) set_(&QuietAlsaHandler);
  }
  ~QuietAlsa() {
    if (set_) set_(nullptr);  // back to ALSA's own handler
    if (lib_) dlclose(lib_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* lib_ = nullptr;
  int (*set_)(AlsaErrorHandler) = nullptr;
};
#else
struct QuietAlsa {};
#endif

float SafeGain(float g) { return std::isnan(g) ? 0.f : std::clamp(g, 0.f, kMaxGain); }
float SafePitch(float p) { return std::isnan(p) ? 1.f : std::clamp(p, 0.f, kMaxPitch); }

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(Mode mode, int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  if (mode == Mode::Device) {
    ALCdevice* device = nullptr;
    {
      [[maybe_unused]] QuietAlsa quiet;  // held while the device opens
      device = alcOpenDevice(nullptr);
    }
    if (!device) {
      LogWarning("No sound device could be opened: sound is off");
      return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
      alcCloseDevice(device);
      LogWarning("The sound device could not be set up: sound is off");
      return nullptr;
    }
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(mode, sampleRate, device, context));
  }

  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") ? alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT")
                                                          : nullptr);
  auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!openLoopback || !render || !formatSupported) {
    LogWarning("OpenAL has no loopback device: sound is not recorded");
    return nullptr;
  }
  ALCdevice* device = openLoopback(nullptr);
  if (!device || !formatSupported(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
    if (device) alcCloseDevice(device);
    LogWarning("OpenAL's loopback device cannot render float stereo: sound is not recorded");
    return nullptr;
  }
  // No HRTF and no output limiter: the mix is the plain sum of the voices' gains.
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                          ALC_STEREO_SOFT,
                          ALC_FORMAT_TYPE_SOFT,
                          ALC_FLOAT_SOFT,
                          ALC_FREQUENCY,
                          sampleRate,
                          ALC_HRTF_SOFT,
                          ALC_FALSE,
                          ALC_OUTPUT_LIMITER_SOFT,
                          ALC_FALSE,
                          0};
  ALCcontext* context = alcCreateContext(device, attrs);
  if (!context) {
    alcCloseDevice(device);
    LogWarning("OpenAL's loopback device could not be set up: sound is not recorded");
    return nullptr;
  }
  auto backend = std::unique_ptr<OpenAlBackend>(new OpenAlBackend(mode, sampleRate, device, context));
  backend->render_ = reinterpret_cast<void*>(render);
  backend->recorded_.reserve(static_cast<size_t>(sampleRate) * kChannels * 10);
  return backend;
}

OpenAlBackend::OpenAlBackend(Mode mode, int sampleRate, void* device, void* context)
    : mode_(mode), sampleRate_(sampleRate), device_(device), context_(context) {
  Bind();
  alDistanceModel(AL_NONE);
  directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
  recording_ = mode == Mode::Loopback;
}

OpenAlBackend::~OpenAlBackend() {
  if (&AudioBackend::Current() == this) AudioBackend::Install(nullptr);
  Bind();
  for (Voice& v : voices_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  }
  if (!freeSources_.empty()) alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
  for (Buffer& b : buffers_) alDeleteBuffers(1, &b.buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

void OpenAlBackend::Bind() const {
  auto* context = static_cast<ALCcontext*>(context_);
  if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

OpenAlBackend::Voice* OpenAlBackend::Find(int voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice ? &*it : nullptr;
}

const OpenAlBackend::Voice* OpenAlBackend::Find(int voice) const {
  return const_cast<OpenAlBackend*>(this)->Find(voice);
}

const OpenAlBackend::Buffer* OpenAlBackend::BufferFor(const AudioClipRef& clip) {
  for (Buffer& b : buffers_)
    if (b.key == clip.get() && b.clip.lock() == clip) return &b;
  // A miss: drop buffers whose clips are gone (no voice holds them: voices keep their clip).
  std::erase_if(buffers_, [](Buffer& b) {
    if (!b.clip.expired()) return false;
    alDeleteBuffers(1, &b.buffer);
    return true;
  });

  const int channels = clip->channels;
  const int frames = clip->frameCount();
  if (channels <= 0 || frames <= 0 || clip->frequency <= 0) return nullptr;
  // Mono and stereo go as they are; anything wider is folded to mono.
  std::vector<int16_t> folded;
  const int16_t* src = clip->samples.data();
  int outChannels = channels;
  if (channels > 2) {
    outChannels = 1;
    folded.resize(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
      int sum = 0;
      for (int c = 0; c < channels; ++c) sum += src[static_cast<size_t>(f) * channels + c];
      folded[static_cast<size_t>(f)] = static_cast<int16_t>(sum / channels);
    }
    src = folded.data();
  }
  const size_t count = static_cast<size_t>(frames) * outChannels;

  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  alBufferData(buffer, outChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, src,
               static_cast<ALsizei>(count * sizeof(int16_t)), clip->frequency);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return nullptr;
  }
  buffers_.push_back({clip, clip.get(), buffer, outChannels == 2});
  return &buffers_.back();
}

unsigned OpenAlBackend::AcquireSource() {
  if (!freeSources_.empty()) {
    unsigned s = freeSources_.back();
    freeSources_.pop_back();
    return s;
  }
  alGetError();
  ALuint s = 0;
  alGenSources(1, &s);
  if (alGetError() != AL_NO_ERROR) return 0;
  alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(s, AL_POSITION, 0, 0, 0);
  alSourcef(s, AL_ROLLOFF_FACTOR, 0);
  alSourcef(s, AL_MAX_GAIN, kMaxGain);
  return s;
}

void OpenAlBackend::Apply(unsigned source, const VoiceParams& params) const {
  alSourcef(source, AL_GAIN, SafeGain(params.gain));
  alSourcef(source, AL_PITCH, SafePitch(params.pitch));
  alSourcei(source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
}

int OpenAlBackend::Start(const AudioClipRef& clip, const VoiceParams& params) {
  int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;
  if (!clip) return id;  // an id that never plays
  Bind();
  const Buffer* buffer = BufferFor(clip);
  if (!buffer) return id;
  unsigned source = AcquireSource();
  if (!source) {
    if (!warnedNoSource_) LogWarning("Too many sounds at once: some are not played");
    warnedNoSource_ = true;
    return id;
  }
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer->buffer));
  // Stereo clips keep their left and right; mono ones sit in the middle.
  if (directChannels_) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, buffer->stereo ? AL_TRUE : AL_FALSE);
  Apply(source, params);
  Voice v;
  v.id = id;
  v.source = source;
  v.clip = clip;
  v.pending = true;
  voices_.push_back(std::move(v));
  pending_.push_back(source);
  return id;
}

void OpenAlBackend::Update(int voice, const VoiceParams& params) {
  if (Voice* v = Find(voice)) {
    Bind();
    Apply(v->source, params);
  }
}

void OpenAlBackend::Release(Voice& v) {
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  std::erase(pending_, v.source);
  freeSources_.push_back(v.source);
}

void OpenAlBackend::Stop(int voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  if (it == voices_.end() || it->id != voice) return;
  Bind();
  Release(*it);
  voices_.erase(it);
}

void OpenAlBackend::SetPaused(int voice, bool paused) {
  Voice* v = Find(voice);
  if (!v || v->paused == paused) return;
  Bind();
  v->paused = paused;
  if (paused) {
    if (v->pending) {
      std::erase(pending_, v->source);
    } else {
      alSourcePause(v->source);
    }
  } else {
    // Resumed with the frame's other starts.
    v->pending = true;
    pending_.push_back(v->source);
  }
}

bool OpenAlBackend::IsPlaying(int voice) const {
  const Voice* v = Find(voice);
  if (!v || v->paused) return false;
  if (v->pending) return true;
  Bind();
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

float OpenAlBackend::Position(int voice) const {
  const Voice* v = Find(voice);
  if (!v) return 0;
  Bind();
  ALfloat seconds = 0;
  alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void OpenAlBackend::StartPending() {
  if (pending_.empty()) return;
#ifdef __EMSCRIPTEN__
  // The browser's alSourcePlayv passes source names where it wants sources and throws;
  // started in one go from the same task they still share the audio clock's time.
  for (unsigned source : pending_) alSourcePlay(source);
#else
  alSourcePlayv(static_cast<ALsizei>(pending_.size()), pending_.data());
#endif
  for (Voice& v : voices_)
    if (!v.paused) v.pending = false;
  pending_.clear();
}

void OpenAlBackend::Advance(double seconds) {
  Bind();
  StartPending();
  if (mode_ != Mode::Loopback || !render_) return;
  if (seconds > 0 && std::isfinite(seconds)) total_ += seconds;
  const long long target = std::llround(total_ * sampleRate_);
  long long frames = target - rendered_;
  if (frames <= 0) return;
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_);
  auto* device = static_cast<ALCdevice*>(device_);
  if (recording_) {
    const size_t at = recorded_.size();
    recorded_.resize(at + static_cast<size_t>(frames) * kChannels);
    float* out = recorded_.data() + at;
    for (long long done = 0; done < frames;) {
      const long long n = std::min(frames - done, kRenderBlock * 16);
      render(device, out + done * kChannels, static_cast<int>(n));
      done += n;
    }
  } else {
    scratch_.resize(static_cast<size_t>(kRenderBlock) * kChannels);
    for (long long done = 0; done < frames;) {
      const long long n = std::min(frames - done, kRenderBlock);
      render(device, scratch_.data(), static_cast<int>(n));
      done += n;
    }
  }
  rendered_ = target;
}

bool OpenAlBackend::WriteWav(const std::string& path, WavFormat format) const {
  return WriteWav(path, format, format == WavFormat::Pcm16 ? kPcm16HeadroomDb : 0.f);
}

bool OpenAlBackend::WriteWav(const std::string& path, WavFormat format, float gainDb) const {
  const float gain = std::pow(10.f, gainDb / 20.f);
  return WriteWavFile(path, recorded_.data(), recorded_.size() / kChannels, kChannels, sampleRate_, format, gain);
}

void OpenAlBackend::PauseOutput(bool paused) {
  auto* device = static_cast<ALCdevice*>(device_);
  if (mode_ != Mode::Device || !device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) return;
  using PauseFn = void(ALC_APIENTRY*)(ALCdevice*);
  auto fn = reinterpret_cast<PauseFn>(
      alcGetProcAddress(device, paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT"));
  if (fn) fn(device);
}

}  // namespace engine
