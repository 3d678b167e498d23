/*
 * Works out where each voice would be from game time alone, without rendering anything. A voice
 * stores the clip seconds played up to a moment plus that moment, and readers add the time since
 * then multiplied by its rate. Anything that changes the rate must therefore call Fold first, so
 * the time already passed is counted at the old rate.
 */
#include "engine/audio/SilentAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace engine {

namespace {
// Game time is summed from float steps; an end that is this close counts as reached, as
// timed waits do.
constexpr double kEndEpsilon = 1e-5;
}  // namespace

SilentAudioBackend& SilentAudioBackend::Default() {
  static SilentAudioBackend silent;
  return silent;
}

double SilentAudioBackend::Now() { return World::HasCurrent() ? World::Current().time() : 0.0; }

// At pitch 2, 1.5 s since the last change add 3 s; looping a 2 s clip, that wraps to 1 s. A voice
// scheduled for later keeps its start time untouched.
void SilentAudioBackend::Fold(Voice& v) const {
  double now = Now();
  if (now <= v.since) return;  // not begun yet
  v.played += (now - v.since) * Rate(v);
  v.since = now;
  // A loop that is switched off finishes its current pass, not an earlier one.
  if (v.params.loop && v.length > 0) v.played = std::fmod(v.played, v.length);
}

// Binary search, which needs voices_ in rising id order; Start keeps that by appending.
SilentAudioBackend::Voice* SilentAudioBackend::Find(int voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  return it != voices_.end() && it->id == voice ? &*it : nullptr;
}

const SilentAudioBackend::Voice* SilentAudioBackend::Find(int voice) const {
  return const_cast<SilentAudioBackend*>(this)->Find(voice);
}

int SilentAudioBackend::Start(const AudioClipRef& clip, const VoiceParams& params, double at) {
  int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;
  Voice v;
  v.id = id;
  v.clip = clip;
  // No clip gives length 0, which never counts as playing. The floor of 1 avoids dividing by a
  // zero frequency.
  v.length = clip ? static_cast<double>(clip->frameCount()) / std::max(1, clip->frequency) : 0.0;
  v.params = params;
  v.since = std::isfinite(at) ? at : Now();
  voices_.push_back(std::move(v));
  return id;
}

void SilentAudioBackend::Update(int voice, const VoiceParams& params) {
  if (Voice* v = Find(voice)) {
    Fold(*v);
    v->params = params;
  }
}

void SilentAudioBackend::Stop(int voice) {
  auto it = std::lower_bound(voices_.begin(), voices_.end(), voice,
                             [](const Voice& v, int id) { return v.id < id; });
  if (it != voices_.end() && it->id == voice) voices_.erase(it);
}

void SilentAudioBackend::SetPaused(int voice, bool paused) {
  if (Voice* v = Find(voice)) {
    Fold(*v);
    v->paused = paused;
  }
}

// A paused voice reports false but is still held, so it can resume.
bool SilentAudioBackend::IsPlaying(int voice) const {
  const Voice* v = Find(voice);
  if (!v || v->paused || v->length <= 0) return false;
  return v->params.loop || Played(*v) + kEndEpsilon < v->length;
}

float SilentAudioBackend::Position(int voice) const {
  const Voice* v = Find(voice);
  if (!v || v->length <= 0) return 0;
  double p = Played(*v);
  p = v->params.loop ? std::fmod(p, v->length) : std::min(p, v->length);
  return static_cast<float>(p);
}

const AudioBackend::VoiceParams* SilentAudioBackend::Params(int voice) const {
  const Voice* v = Find(voice);
  return v ? &v->params : nullptr;
}

}  // namespace engine
