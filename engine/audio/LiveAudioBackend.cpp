/*
 * Plays voices by sending mix_ commands stamped with a frame, while voices_ keeps a second account
 * of each voice to answer IsPlaying and Position. Advance takes back released voices, sends
 * waiting commands and writes out recorded samples, then moves now_ and checks the device. The mix
 * is pulled by the device while one plays and by KeepTime otherwise. Clips reach the mix as bare
 * pointers, so a voice or retiring_ must hold the reference until the mix gives the id back.
 */
#include "engine/audio/LiveAudioBackend.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// The recording ring rides out this long a stall of the game thread.
constexpr int kRecordingSeconds = 8;

// As the mix stage reads them, so both views of a voice agree.
MixStage::Params Safe(const AudioBackend::VoiceParams& in) { return MixStage::Safe({in.gain, in.pitch, in.loop}); }
}  // namespace

// Copies every block into a ring on the audio thread; the game thread writes it out.
class LiveAudioBackend::RecordingTap final : public BlockTap {
 public:
  explicit RecordingTap(size_t samples) : ring(samples) {}
  void OnBlock(const float* stereo, int frames, long long) override {
    const size_t n = static_cast<size_t>(frames) * kChannels;
    // A block goes in whole or not at all; the flag then makes DrainRecording end the recording
    // instead of leaving a gap in the file.
    if (ring.capacity() - ring.size() < n) {
      overflowed.store(true, std::memory_order_relaxed);
      return;
    }
    ring.PushSome(stereo, n);
  }
  SpscRing<float> ring;
  std::atomic<bool> overflowed{false};
};

std::unique_ptr<LiveAudioBackend> LiveAudioBackend::Open(std::unique_ptr<AudioDevice> device, int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  auto backend = std::unique_ptr<LiveAudioBackend>(new LiveAudioBackend(std::move(device), sampleRate));
  backend->watch_.Started(backend->OpenDevice());
  return backend;
}

LiveAudioBackend::LiveAudioBackend(std::unique_ptr<AudioDevice> device, int sampleRate)
    : mix_(sampleRate), device_(std::move(device)), now_(kLeadFrames) {
  block_.resize(static_cast<size_t>(kBlockFrames) * kChannels);
  voices_.reserve(64);
}

LiveAudioBackend::~LiveAudioBackend() {
  if (&AudioBackend::Current() == this) AudioBackend::Install(nullptr);
  FinishRecording();
  if (device_ && watch_.playing()) device_->Close();
  // How often this thread came later than its lead: starts that began inside their clip.
  Log(Format("Live sound: {0} starts and {1} changes arrived after their frame, the latest by {2} frames",
             mix_.lateStarts(), mix_.lateChanges(), mix_.latestBy()));
}

// ---------------------------------------------------------------- the game's view

LiveAudioBackend::Voice* LiveAudioBackend::Find(int voice) {
  // Binary search: voices_ must stay in rising id order, which Start keeps by appending and Stop
  // by erasing in place.
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice ? &*it : nullptr;
}

const LiveAudioBackend::Voice* LiveAudioBackend::Find(int voice) const {
  return const_cast<LiveAudioBackend*>(this)->Find(voice);
}

// Clip frames passed per output frame: a 22050 Hz clip at pitch 1 in a 44100 Hz mix gives 0.5. The
// negated test also turns a NaN pitch into 0.
double LiveAudioBackend::Step(const Voice& v) const {
  if (!(v.params.pitch > 0) || !v.clip) return 0;
  return static_cast<double>(v.params.pitch) * v.clip->frequency / mix_.sampleRate();
}

double LiveAudioBackend::PlayedAt(const Voice& v, long long at) const {
  if (v.paused || at <= v.since) return v.played;
  return v.played + static_cast<double>(at - v.since) * Step(v);
}

// Banks the frames played so far and counts on from `at`. It has to run before pitch, loop or
// paused changes, because PlayedAt applies the present values to the whole stretch. With step 0.5,
// since 1000 and at 3000, played grows by 1000.
void LiveAudioBackend::Fold(Voice& v, long long at) const {
  if (at <= v.since) return;
  v.played = PlayedAt(v, at);
  v.since = at;
  // Wrapped under the old loop flag, so a loop switched off afterwards has just the rest of its
  // current pass to play.
  if (v.params.loop && v.length > 0) v.played = std::fmod(v.played, v.length);
}

int LiveAudioBackend::Start(const AudioClipRef& clip, const VoiceParams& params, double at) {
  const int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;
  // A finite `at` is in seconds, so 2.0 at 44100 Hz is frame 88200; a NaN or infinite one means
  // now.
  const long long frame = std::isfinite(at) ? std::llround(at * mix_.sampleRate()) : now_;
  Voice v;
  v.id = id;
  v.params = Safe(params);
  v.since = frame;
  // A voice beyond what the mix holds never sounds; the mix is never asked to refuse one,
  // so nothing comes back for it.
  if (clip && clip->channels > 0 && clip->frequency > 0 && clip->frameCount() > 0 && inMix_ < LiveMix::kMaxVoices) {
    ++inMix_;
    v.clip = clip;
    v.length = clip->frameCount();
    Send({LiveMix::Command::Kind::Start, id, frame, v.params, clip.get()});
  } else {
    v.released = true;  // never sent: nothing to wait for
  }
  voices_.push_back(std::move(v));
  return id;
}

void LiveAudioBackend::Update(int voice, const VoiceParams& params) {
  Voice* v = Find(voice);
  if (!v) return;
  Fold(*v, now_);
  v->params = Safe(params);
  if (!v->released) Send({LiveMix::Command::Kind::Update, voice, now_, v->params, nullptr});
}

void LiveAudioBackend::Stop(int voice) {
  Voice* v = Find(voice);
  if (!v) return;
  if (!v->released) {
    Send({LiveMix::Command::Kind::Stop, voice, now_, {}, nullptr});
    // The mix may still be reading the samples, so the reference moves here before the voice is
    // erased.
    retiring_.emplace_back(voice, std::move(v->clip));
  }
  voices_.erase(voices_.begin() + (v - voices_.data()));
}

void LiveAudioBackend::SetPaused(int voice, bool paused) {
  Voice* v = Find(voice);
  if (!v || v->paused == paused) return;
  // Before the flag flips: pausing banks what has played, and resuming skips the silent stretch,
  // as PlayedAt adds nothing for a paused voice.
  Fold(*v, now_);
  v->paused = paused;
  if (!v->released)
    Send({paused ? LiveMix::Command::Kind::Pause : LiveMix::Command::Kind::Resume, voice, now_, {}, nullptr});
}

bool LiveAudioBackend::IsPlaying(int voice) const {
  const Voice* v = Find(voice);
  if (!v || v->paused || v->length <= 0) return false;
  return v->params.loop || PlayedAt(*v, now_) + MixStage::kEndEpsilon < v->length;
}

float LiveAudioBackend::Position(int voice) const {
  const Voice* v = Find(voice);
  // length is 0 for a voice Start never sent, so this also guards the clip read below, which may
  // be null there.
  if (!v || v->length <= 0) return 0;
  double p = PlayedAt(*v, now_);
  p = v->params.loop ? std::fmod(p, v->length) : std::min(p, v->length);
  return static_cast<float>(p / v->clip->frequency);
}

// ---------------------------------------------------------------- to and from the mix

void LiveAudioBackend::Send(const LiveMix::Command& c) {
  FlushBacklog();
  // A command joins the backlog whenever others still wait there, so a Stop cannot overtake its
  // Start.
  if (!backlog_.empty() || !mix_.Send(c)) backlog_.push_back(c);
}

void LiveAudioBackend::FlushBacklog() {
  size_t sent = 0;
  while (sent < backlog_.size() && mix_.Send(backlog_[sent])) ++sent;
  backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<long>(sent));
}

void LiveAudioBackend::TakeReleased() {
  int id = 0;
  while (mix_.TakeReleased(id)) {
    --inMix_;
    auto it = std::find_if(retiring_.begin(), retiring_.end(), [id](const auto& r) { return r.first == id; });
    if (it != retiring_.end()) {
      // The clip is let go here, on the game thread, never on the device's.
      *it = std::move(retiring_.back());
      retiring_.pop_back();
    } else if (Voice* v = Find(id)) {
      v->released = true;  // refused by a full mix: it never sounds
    }
  }
}

void LiveAudioBackend::Advance(double seconds) {
  TakeReleased();
  FlushBacklog();
  DrainRecording();
  // While paused, now_ stands still, no game time is owed and the device is not watched, though
  // releases, backlog and recording above still run.
  if (outputPaused_) {
    // The device is paused once the mix has faded out.
    if (device_ && watch_.playing() && mix_.held() && !devicePaused_) device_->SetPaused(devicePaused_ = true);
    return;
  }
  // The max keeps now_ from stepping back if the mix clock reads lower. A clock of 1024 gives
  // 1536, the lead being 512 frames.
  if (watch_.playing())
    now_ = std::max(now_, mix_.clock() + kLeadFrames);
  else
    KeepTime(seconds);
  WatchDevice();
}

void LiveAudioBackend::KeepTime(double seconds) {
  if (seconds > 0 && std::isfinite(seconds)) owed_ += seconds * mix_.sampleRate();
  // The fraction is carried over: at 144 game frames a second and 44100 Hz each owes 306.25, so
  // three of them render 306 and the fourth 307.
  auto frames = static_cast<long long>(std::floor(owed_));
  owed_ -= static_cast<double>(frames);
  // The device is closed: this thread is the one that pulls now.
  while (frames > 0) {
    // block_ holds kBlockFrames, so 306 frames go as 256 and 50. The samples are thrown away.
    const int n = static_cast<int>(std::min<long long>(frames, kBlockFrames));
    mix_.Pull(block_.data(), n);
    frames -= n;
  }
  now_ = std::max(now_, mix_.clock() + kLeadFrames);
}

void LiveAudioBackend::SetOutputPaused(bool paused) {
  if (paused == outputPaused_) return;
  outputPaused_ = paused;
  mix_.SetHold(paused);
  if (!paused && devicePaused_ && device_) device_->SetPaused(devicePaused_ = false);
}

void LiveAudioBackend::SetBlockTap(BlockTap* tap) { mix_.SetTap(1, tap); }

// ---------------------------------------------------------------- the device

bool LiveAudioBackend::OpenDevice() {
  if (!device_ || !device_->Open(mix_, kBlockFrames)) return false;
  deviceName_ = device_->DefaultName();
  devicePaused_ = false;  // a device opened while paused runs until the mix has faded out
  owed_ = 0;
  return true;
}

void LiveAudioBackend::WatchDevice() {
  // Asked before the null check, so a waiting notice is shown even with no device object.
  const bool due = watch_.Due();
  if (!device_) return;
  if (watch_.playing()) {
    if (device_->Connected()) return;
    // Joined: from here this thread keeps the clock going until a device is back.
    device_->Close();
    watch_.Lost();
    return;
  }
  if (due) watch_.Looked(OpenDevice());
}

// A failed try bypasses Looked, so the retry wait is left as it was. This also works after a
// failed start, a state in which Due never asks for a look.
bool LiveAudioBackend::TryDevice() {
  if (watch_.playing()) return true;
  if (!OpenDevice()) {
    Log("The sound device is still missing");
    return false;
  }
  watch_.Back();
  return true;
}

void LiveAudioBackend::DevicesChanged() {
  if (!device_) return;
  if (watch_.state() == DeviceState::Lost) {
    watch_.LookSoon();
    return;
  }
  if (!watch_.playing()) return;
  const std::string name = device_->DefaultName();
  if (name.empty() || name == deviceName_) return;
  device_->Close();
  if (OpenDevice()) {
    Log("The sound moved to the new default device");
    return;
  }
  // The old device is closed by now, so a failed open enters the same retry cycle as a lost one.
  watch_.Lost();
}

// ---------------------------------------------------------------- recording

bool LiveAudioBackend::RecordTo(const std::string& path, WavFormat format, const WavTags* tags) {
  FinishRecording();
  recordingFailed_ = false;
  stream_ = WavStream::Create(path, kChannels, mix_.sampleRate(), format, SafeFile::Mode::Replace, nullptr, tags);
  if (!stream_) return false;
  recorder_ = std::make_unique<RecordingTap>(static_cast<size_t>(kRecordingSeconds) * mix_.sampleRate() * kChannels);
  drained_.resize(recorder_->ring.capacity());
  mix_.SetTap(0, recorder_.get());
  return true;
}

void LiveAudioBackend::DrainRecording() {
  if (!stream_ || !recorder_) return;
  const size_t n = recorder_->ring.PopSome(drained_.data(), drained_.size());
  bool failed = false;
  if (n > 0 && !stream_->Write(drained_.data(), n / kChannels)) {
    LogError("The recording could not be written: recording stopped");
    failed = true;
  } else if (recorder_->overflowed.load(std::memory_order_relaxed)) {
    LogError("The recording fell behind the device: recording stopped");
    failed = true;
  }
  if (!failed) return;
  // The tap comes off before its ring is freed. Finish then completes the file with what was
  // written so far.
  mix_.SetTap(0, nullptr);
  recorder_.reset();
  stream_->Finish();
  stream_.reset();
  recordingFailed_ = true;
}

bool LiveAudioBackend::FinishRecording(const std::function<std::string(size_t frames)>& ownBody) {
  if (!stream_) return !recordingFailed_;
  DrainRecording();
  // DrainRecording drops the stream itself when it fails, hence the check after each call.
  if (!stream_) return false;
  mix_.SetTap(0, nullptr);
  DrainRecording();  // the blocks handed over while the tap came off
  if (!stream_) return false;
  // Only after the last drain does frames() give the final length.
  if (ownBody) stream_->SetOwnBody(ownBody(stream_->frames()));
  const bool ok = stream_->Finish();
  stream_.reset();
  recorder_.reset();
  return ok;
}

}  // namespace engine
