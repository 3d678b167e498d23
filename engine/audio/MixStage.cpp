/*
 * Mixes clips into interleaved stereo floats, cutting each block where something changes. An
 * update, pause or stop is recorded twice: at once in the voice's game-side fields, which Position
 * and IsPlaying read, and as a queued command that Render or Skip applies to the render-side
 * fields once the clock gets there. For each piece Render applies the commands due, weighs the
 * band again if needed and lets MixVoice add the voices. The binary searches need the voice table
 * sorted by id and the queue by frame. Nothing here locks, so calls on one instance must not
 * overlap.
 */
#include "engine/audio/MixStage.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Mono sits in the middle at equal power, as a centred source does on a stereo device.
constexpr float kMonoGain = 0.70710678f;
// Gain changes glide over this many frames (about 1.5 ms): no zipper noise from fades.
constexpr int kGainRamp = 64;
constexpr float kMaxGain = 16;
constexpr float kMaxPitch = 16;
}  // namespace

MixStage::Params MixStage::Safe(Params p) {
  // NaN is tested first because clamp and min would let it through. A negative pitch is kept as it
  // is; Step treats it as standing still.
  p.gain = std::isnan(p.gain) ? 0.f : std::clamp(p.gain, 0.f, kMaxGain);
  p.pitch = std::isnan(p.pitch) ? 1.f : std::min(p.pitch, kMaxPitch);
  return p;
}

MixStage::MixStage(int sampleRate) : rate_(std::max(1, sampleRate)), limiter_(rate_) {
  voices_.reserve(64);
  commands_.reserve(64);
}

void MixStage::Reserve(size_t voices, size_t changes) {
  voices_.reserve(voices);
  commands_.reserve(changes);
}

bool MixStage::Holds(int voice) const {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice;
}

double MixStage::Step(const Params& p, const Voice& v) const {
  if (!(p.pitch > 0) || !v.clip) return 0;
  // A 44100 Hz clip at pitch 2 into 48000 Hz output: 2 * 44100 / 48000 = 1.8375 clip frames per
  // output frame.
  return static_cast<double>(p.pitch) * v.clip->frequency / rate_;
}

double MixStage::PlayedAt(const Voice& v, long long at) const {
  if (v.paused || at <= v.since) return v.played;
  return v.played + static_cast<double>(at - v.since) * Step(v.params, v);
}

// Banks what was played at the old pitch, so it must run before params or paused changes. With
// step 1 from frame 0, folding at 1000 stores 1000; at step 2, frame 1500 then gives 1000 + 500 *
// 2 = 2000. On a paused voice since moves on without adding to played, so the pause is not counted
// after a resume.
void MixStage::Fold(Voice& v, long long at) const {
  if (at <= v.since) return;
  v.played = PlayedAt(v, at);
  v.since = at;
  // A loop that is switched off finishes its current pass, not an earlier one.
  if (v.params.loop && v.length > 0) v.played = std::fmod(v.played, v.length);
}

// Hides stopped voices, so later changes to one do nothing. Holds and Apply search for themselves
// because they must still see it.
MixStage::Voice* MixStage::Find(int voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice && !it->stopped ? &*it : nullptr;
}

const MixStage::Voice* MixStage::Find(int voice) const { return const_cast<MixStage*>(this)->Find(voice); }

int MixStage::Start(const AudioClipRef& clip, const Params& params, long long startFrame) {
  const int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;
  Voice v;
  v.id = id;
  // An unusable clip still gets a voice and an id: it counts as ended from the start and stays in
  // the table until it is stopped.
  v.clip = clip && clip->channels > 0 && clip->frequency > 0 && clip->frameCount() > 0 ? clip : nullptr;
  v.start = startFrame;
  v.params = v.live = Safe(params);
  v.since = startFrame;
  v.length = v.clip ? v.clip->frameCount() : 0;
  v.gain = v.target = v.live.gain;
  v.ended = !v.clip;
  if (v.clip && !v.clip->blockPowers.empty())
    v.ownPower = loudness::GatedPower(v.clip->blockPowers.data(), v.clip->blockPowers.size());
  voices_.push_back(std::move(v));
  return id;
}

void MixStage::Queue(Command c) {
  // Changes arrive in game order; one made before the clock takes effect on it.
  c.at = std::max(c.at, clock_);
  // upper_bound places the change after those already queued for the same frame, so a pause and a
  // resume on one frame apply in call order.
  auto it = std::upper_bound(commands_.begin(), commands_.end(), c.at,
                             [](long long at, const Command& x) { return at < x.at; });
  commands_.insert(it, c);
}

void MixStage::Update(int voice, const Params& params, long long atFrame) {
  Voice* v = Find(voice);
  if (!v) return;
  Fold(*v, atFrame);
  v->params = Safe(params);
  Queue({atFrame, voice, Command::Update, v->params});
}

void MixStage::Stop(int voice, long long atFrame) {
  Voice* v = Find(voice);
  if (!v) return;
  v->stopped = true;
  // Nothing is left to render, so no command is needed: the sweep at the end of the next Render or
  // Skip removes the voice.
  if (v->ended) return;
  Queue({atFrame, voice, Command::Stop, {}});
}

void MixStage::SetPaused(int voice, bool paused, long long atFrame) {
  Voice* v = Find(voice);
  if (!v || v->paused == paused) return;
  Fold(*v, atFrame);
  v->paused = paused;
  Queue({atFrame, voice, paused ? Command::Pause : Command::Resume, {}});
}

bool MixStage::IsPlaying(int voice, long long at) const {
  const Voice* v = Find(voice);
  if (!v || v->paused || v->length <= 0) return false;
  return v->params.loop || PlayedAt(*v, at) + kEndEpsilon < v->length;
}

double MixStage::Position(int voice, long long at) const {
  const Voice* v = Find(voice);
  if (!v || v->length <= 0) return 0;
  double p = PlayedAt(*v, at);
  p = v->params.loop ? std::fmod(p, v->length) : std::min(p, v->length);
  return p / v->clip->frequency;
}

size_t MixStage::voiceCount() const {
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.stopped; }));
}

void MixStage::Apply(const Command& c) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), c.voice,
                             [](const Voice& v, int id) { return v.id < id; });
  // A stopped voice can run out and be swept before its stop frame comes; the command then finds
  // nothing.
  if (it == voices_.end() || it->id != c.voice) return;
  Voice& v = *it;
  switch (c.kind) {
    case Command::Update:
      v.live = c.params;
      // Compared with the target, not the current gain, so an update of pitch or loop alone leaves
      // a running glide undisturbed.
      if (c.params.gain != v.target) {
        v.target = c.params.gain;
        // Not yet sounding: no glide from a level it never had.
        if (!v.begun || c.at <= v.start) {
          v.gain = v.target;
          v.ramp = 0;
        } else if (shaping.maxGlideFrames > 0 && v.lastChange >= 0) {
          // With maxGlideFrames 2400, updates 800 frames apart glide over 800, a gap of 10 gives
          // 64 and a gap of 5000 gives 2400. clamp needs maxGlideFrames to be at least kGainRamp.
          v.ramp = static_cast<int>(std::clamp<long long>(c.at - v.lastChange, kGainRamp, shaping.maxGlideFrames));
        } else {
          v.ramp = kGainRamp;
        }
        v.lastChange = c.at;
      }
      break;
    case Command::Stop:
      // Cleared so that the fade ends the voice instead of parking it at pausePos.
      v.pausing = false;
      if (shaping.declick && v.begun && !v.ended && !v.livePaused && c.at > v.start)
        v.envStep = -1.f / kDeclickFrames;
      else
        v.ended = true;
      break;
    case Command::Pause:
      if (shaping.declick && v.begun && !v.ended && !v.livePaused && v.envStep >= 0) {
        v.pausing = true;
        // The fade-out plays on past this point and MixVoice then puts pos back here, so those
        // frames are heard again after a resume.
        v.pausePos = v.pos;
        v.envStep = -1.f / kDeclickFrames;
      } else {
        v.livePaused = true;
      }
      break;
    case Command::Resume:
      if (v.pausing) {
        v.pausing = false;  // resumed while fading out: back up from here
        v.envStep = 1.f / kDeclickFrames;
      } else if (v.livePaused) {
        v.livePaused = false;
        if (shaping.declick && v.begun && !v.ended) v.env = 0, v.envStep = 1.f / kDeclickFrames;
      }
      break;
  }
}

void MixStage::MixVoice(Voice& v, float* out, long long from, long long to) {
  if (v.ended || !v.clip || v.start >= to) return;
  const AudioClip& clip = *v.clip;
  const long long frames = clip.frameCount();
  if (!v.begun) {
    v.begun = true;
    if (v.start >= from) {
      out += (v.start - from) * kChannels;
      from = v.start;
    } else {
      // Late: as far into the clip as it would be by now.
      v.pos = static_cast<double>(from - v.start) * Step(v.live, v);
      if (shaping.declick) {
        v.env = 0;
        v.envStep = 1.f / kDeclickFrames;
      }
      if (v.pos >= static_cast<double>(frames)) {
        if (!v.live.loop) {
          v.ended = true;
          return;
        }
        v.pos = std::fmod(v.pos, static_cast<double>(frames));
      }
    }
  }
  if (v.livePaused) return;
  const double step = Step(v.live, v);
  if (step <= 0) return;
  const int ch = clip.channels;
  const int16_t* s = clip.samples.data();
  const float chanScale = ch == 1 ? kMonoGain : ch == 2 ? 1.f : 1.f / ch;
  auto frameAt = [&](long long i, float& l, float& r) {
    const int16_t* p = s + i * ch;
    if (ch == 2) {
      l = p[0];
      r = p[1];
    } else if (ch == 1) {
      l = r = p[0];
    } else {
      float sum = 0;
      for (int c = 0; c < ch; ++c) sum += p[c];
      l = r = sum;
    }
  };
  for (long long f = from; f < to; ++f, out += kChannels) {
    if (v.ramp > 0) {
      // Dividing what is left by the frames left gives even steps: 1 to 0 over 4 frames goes 0.75,
      // 0.5, 0.25, 0.
      v.gain += (v.target - v.gain) / static_cast<float>(v.ramp);
      if (--v.ramp == 0) v.gain = v.target;
    }
    const long long i = static_cast<long long>(v.pos);
    const double frac = v.pos - static_cast<double>(i);
    float l, r;
    frameAt(i, l, r);
    // Linear interpolation: pos 10.25 takes 3/4 of frame 10 and 1/4 of frame 11. Past the last
    // frame a loop blends into frame 0, a one-shot into silence.
    if (frac > 0) {
      float l2 = 0, r2 = 0;
      if (i + 1 < frames) {
        frameAt(i + 1, l2, r2);
      } else if (v.live.loop) {
        frameAt(0, l2, r2);
      }
      const auto t = static_cast<float>(frac);
      l += (l2 - l) * t;
      r += (r2 - r) * t;
    }
    float g = v.gain * chanScale * (1.f / AudioClip::kFullScale);
    if (v.ownPower > 0) g *= BandAt(f);
    if (v.envStep != 0) {
      v.env += v.envStep;
      if (v.env >= 1) {
        v.env = 1;
        v.envStep = 0;
      } else if (v.env <= 0) {
        v.envStep = 0;
        if (v.pausing) {
          v.pausing = false;
          v.livePaused = true;
          v.env = 0;
          v.pos = v.pausePos;
        } else {
          v.ended = true;
        }
        return;
      }
      g *= v.env;
    }
    out[0] += l * g;
    out[1] += r * g;
    v.pos += step;
    if (v.pos >= static_cast<double>(frames)) {
      if (!v.live.loop) {
        v.ended = true;
        return;
      }
      // Subtracting keeps the fraction, so the loop stays in phase. fmod is needed only when one
      // step spans more than the clip: length 10, pos 9, step 25 gives 34, then 24, then 4.
      v.pos -= static_cast<double>(frames);
      if (v.pos >= static_cast<double>(frames)) v.pos = std::fmod(v.pos, static_cast<double>(frames));
    }
  }
}

// Judged by where the voice is heading: one fading out is already out, and one due at this frame
// is in although MixVoice has not begun it yet.
bool MixStage::InBand(const Voice& v, long long at) const {
  return v.ownPower > 0 && !v.ended && (v.begun || v.start <= at) && !v.livePaused && v.envStep >= 0 &&
         v.target > 0 && Step(v.live, v) > 0;
}

void MixStage::Reband(long long at) {
  // The band's block powers over one pass from here, each voice on its own phase.
  size_t blocks = 0;
  int members = 0;
  double alone = 0;
  for (const Voice& v : voices_)
    if (InBand(v, at)) blocks = std::max(blocks, v.clip->blockPowers.size()), ++members;
  float to = 1;
  // A lone voice keeps gain 1, as there is nothing to add up with.
  if (members >= 2) {
    std::fill(bandBlocks_.begin(), bandBlocks_.begin() + static_cast<long>(blocks), 0.f);
    for (const Voice& v : voices_) {
      if (!InBand(v, at)) continue;
      const std::vector<float>& p = v.clip->blockPowers;
      const double clipFrames = v.begun ? v.pos : static_cast<double>(at - v.start) * Step(v.live, v);
      const size_t phase = static_cast<size_t>(std::max(0.0, clipFrames) * loudness::kBlocksPerSecond / v.clip->frequency);
      const float g2 = v.target * v.target;
      alone += g2 * v.ownPower;
      // Power goes with the square of the gain. Shorter clips wrap round: 3 blocks from phase 2
      // are read 2, 0, 1, 2 and so on.
      for (size_t k = 0; k < blocks; ++k) bandBlocks_[k] += g2 * p[(phase + k) % p.size()];
    }
    const double together = loudness::GatedPower(bandBlocks_.data(), blocks);
    // The root turns a power ratio into a gain: alone 0.02 and together 0.08 give sqrt(0.25) =
    // 0.5.
    if (together > 0) to = std::clamp(static_cast<float>(std::sqrt(alone / together)), kMinBandGain, kMaxBandGain);
  }
  if (to == bandTo_) return;
  // Read before bandTo_ and bandRampAt_ change, since BandAt uses both; the new ramp then starts
  // from the gain now sounding, without a jump.
  bandFrom_ = BandAt(at);
  bandTo_ = to;
  bandRampAt_ = at;
}

void MixStage::Render(float* out, int frames) {
  if (frames <= 0) return;
  std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.f);
  const long long end = clock_ + frames;
  long long at = clock_;
  size_t next = 0;
  // From clock 1000 with 512 frames and a command at 1200, the pieces are 1000 to 1200 and 1200 to
  // 1512. Commands and starts due by `at` are dealt with first, so until lies beyond it and the
  // loop moves on.
  while (at < end) {
    bool changed = false;
    while (next < commands_.size() && commands_[next].at <= at) Apply(commands_[next++]), changed = true;
    // The band is weighed again where it changes: on a command's frame or a member's first.
    long long until = next < commands_.size() ? std::min(end, commands_[next].at) : end;
    for (const Voice& v : voices_) {
      if (v.ownPower <= 0 || v.begun || v.ended) continue;
      if (v.start <= at) changed = true;
      else until = std::min(until, v.start);
    }
    if (changed) Reband(at);
    float* block = out + (at - clock_) * kChannels;
    for (Voice& v : voices_) MixVoice(v, block, at, until);
    at = until;
  }
  commands_.erase(commands_.begin(), commands_.begin() + static_cast<long>(next));
  // Moved only after the loop, which measures its offsets into out from the old clock.
  clock_ = end;
  // A voice that ran out by itself stays until it is stopped, so its id still answers Position.
  std::erase_if(voices_, [](const Voice& v) { return v.stopped && v.ended; });
  if (limiterEnabled) limiter_.Process(out, frames);
}

// Voices never begin here, so a stop takes Apply's immediate branch and the voice is swept in the
// same call. A command on frame `end` waits for the next call, as in Render.
void MixStage::Skip(long long frames) {
  if (frames <= 0) return;
  const long long end = clock_ + frames;
  size_t next = 0;
  while (next < commands_.size() && commands_[next].at < end) Apply(commands_[next++]);
  commands_.erase(commands_.begin(), commands_.begin() + static_cast<long>(next));
  clock_ = end;
  std::erase_if(voices_, [](const Voice& v) { return v.stopped && v.ended; });
}

}  // namespace engine
