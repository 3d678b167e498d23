#include "apps/web/WorkletAudio.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace webpage {

namespace {

// Whether the page can play through a worklet; the context itself is made later (JsAudioBegin).
EM_JS(int, JsAudioOpen, (), {
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC || typeof AudioWorkletNode === 'undefined') return 0;
  var a = { ctx: null, node: null, queue: [], clips: new Map(), sentPowers: new Map(), bytes: 0, last: -1, lastAt: 0,
            held: false };
  Module.glimboAudio = a;
  a.post = function(m, transfer) {
    if (a.node) a.node.port.postMessage(m, transfer || []);
    else a.queue.push([m, transfer]);
  };
  // The worklet's figures; with `clips`, the block powers it holds for those clip ids.
  a.stats = function(clips) {
    return new Promise(function(resolve) {
      if (!a.node) return resolve(null);
      a.onStats = resolve;
      a.node.port.postMessage({ type: 'stats', clips: clips || [] });
    });
  };
  return 1;
});

// Making a context opens the sound device: a long task of its own (over 100 ms here), so it
// comes once the first frame is up. Until the worklet runs, the clock follows game time and
// what the game sends waits in the queue. A context that cannot run at the game's rate stays
// silent: the game's frames would drift from the worklet's.
EM_JS(void, JsAudioBegin, (int rate, int tapFrames), {
  var a = Module.glimboAudio;
  if (!a || a.ctx) return;
  var AC = window.AudioContext || window.webkitAudioContext;
  var ctx;
  try {
    ctx = new AC({ sampleRate: rate, latencyHint: 'interactive' });
  } catch (e) {
    return console.error('glimbo: no sound: no audio context at ' + rate + ' Hz: ' + e);
  }
  if (ctx.sampleRate !== rate) {
    ctx.close();
    return console.error('glimbo: no sound: the audio context runs at ' + ctx.sampleRate + ' Hz');
  }
  a.ctx = ctx;
  var bytes = fetch('glimbo-mix.wasm').then(function(r) {
    if (!r.ok) throw new Error('glimbo-mix.wasm: ' + r.status);
    return r.arrayBuffer();
  });
  Promise.all([ctx.audioWorklet.addModule('mix.worklet.js'), bytes]).then(function(got) {
    var node = new AudioWorkletNode(ctx, 'glimbo-mix', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    node.port.onmessage = function(e) {
      var m = e.data;
      if (m.type === 'block') {
        // A full buffer of a take: into the game's memory, then lent out again.
        var n = Math.min(m.frames, tapFrames);
        var at = Module.ccall('glimbo_take_buffer', 'number', [], []);
        if (at) {
          HEAPF32.set(m.samples.subarray(0, 2 * n), at >> 2);
          Module.ccall('glimbo_take_block', null, ['number', 'number'], [n, m.frame]);
        }
        if (a.tapping) node.port.postMessage({ type: 'tapBuffer', samples: m.samples }, [m.samples.buffer]);
        return;
      }
      if (m.type === 'stats' && a.onStats) { a.onStats(m); a.onStats = null; }
      else if (m.type === 'error') console.error('glimbo: the mix did not start: ' + m.text);
    };
    node.connect(ctx.destination);
    node.port.postMessage({ type: 'module', bytes: got[1] }, [got[1]]);
    a.node = node;
    a.queue.forEach(function(q) { node.port.postMessage(q[0], q[1] || []); });
    a.queue = [];
  }).catch(function(e) { console.error('glimbo: no sound: ' + e); });
  // The page starts it on the player's tap (or now, when the tap came first).
  if (window.glimboPage && glimboPage.soundOpened) glimboPage.soundOpened();
});

// The context frame the worklet renders now, or -1 while it does not run. currentTime moves
// in the device's blocks; between them it is carried on by the page's clock, a block at most.
EM_JS(double, JsAudioFrame, (), {
  var a = Module.glimboAudio;
  if (!a || !a.node || !a.ctx || a.ctx.state !== 'running') return -1;
  var now = performance.now(), t = a.ctx.currentTime;
  if (t !== a.last) { a.last = t; a.lastAt = now; }
  return (t + Math.min(now - a.lastAt, 40) / 1000) * a.ctx.sampleRate;
});

// One copy out of the game's memory, then moved (not copied again) to the audio thread; a
// band's clip takes its block powers along, so the worklet levels the band as the desktop does.
EM_JS(void, JsAudioClip, (int id, int channels, int frequency, const int16_t* samples, int count, const float* powers,
                          int blocks), {
  var a = Module.glimboAudio;
  if (!a) return;
  var copy = HEAP16.slice(samples >> 1, (samples >> 1) + count);
  var p = HEAPF32.slice(powers >> 2, (powers >> 2) + blocks);
  a.clips.set(id, copy.byteLength);
  a.bytes += copy.byteLength;
  a.sentPowers.set(id, p);
  var m = { type: 'clip', id: id, channels: channels, frequency: frequency, samples: copy.buffer };
  if (blocks > 0) m.powers = p.slice().buffer;
  a.post(m, m.powers ? [copy.buffer, m.powers] : [copy.buffer]);
});

EM_JS(void, JsAudioRelease, (int id), {
  var a = Module.glimboAudio;
  if (!a) return;
  a.bytes -= a.clips.get(id) || 0;
  a.clips.delete(id);
  a.sentPowers.delete(id);
  a.post({ type: 'release', id: id });
});

EM_JS(void, JsAudioCommands, (const double* data, int count, int lead), {
  var a = Module.glimboAudio;
  if (!a) return;
  // One flat copy a frame, moved to the audio thread: little for the collector.
  var list = HEAPF64.slice(data >> 3, (data >> 3) + 7 * count);
  a.post({ type: 'commands', list: list, lead: lead }, [list.buffer]);
});

// Suspends the context for the game (a hidden page), and resumes only what it suspended.
EM_JS(void, JsAudioHold, (int hold), {
  var a = Module.glimboAudio;
  if (!a || !a.ctx) return;
  if (hold) {
    if (a.ctx.state === 'running') { a.held = true; a.ctx.suspend(); }
  } else if (a.held) {
    a.held = false;
    a.ctx.resume();
  }
});

// A take begins: buffers lent to the worklet (about 4 s of sound in all), which fills them
// without allocating; it ends: the worklet sends what it holds and keeps no more.
EM_JS(void, JsAudioTap, (int on, int frames), {
  var a = Module.glimboAudio;
  if (!a) return;
  a.tapping = !!on;
  if (!on) return void a.post({ type: 'tap', on: false });
  var lent = [];
  for (var i = 0; i < 48; i++) lent.push(new Float32Array(2 * frames));
  a.post({ type: 'tap', on: true, buffers: lent }, lent.map(function(b) { return b.buffer; }));
});

engine::MixStage::Params ToMix(const engine::AudioBackend::VoiceParams& p) { return {p.gain, p.pitch, p.loop}; }

}  // namespace

std::unique_ptr<WorkletAudio> WorkletAudio::Open() {
  if (!JsAudioOpen()) return nullptr;
  return std::unique_ptr<WorkletAudio>(new WorkletAudio(kSampleRate));
}

void WorkletAudio::BeginOutput() { JsAudioBegin(rate_, kTapFrames); }

WorkletAudio::WorkletAudio(int rate) : rate_(rate), view_(rate) { pending_.reserve(7 * 64); }

WorkletAudio::~WorkletAudio() {
  if (&AudioBackend::Current() == this) AudioBackend::Install(nullptr);
}

void WorkletAudio::Post(Kind kind, int voice, long long frame, int clip, const VoiceParams& p) {
  const double c[7] = {static_cast<double>(kind), static_cast<double>(voice), static_cast<double>(frame),
                       static_cast<double>(clip), p.gain, p.pitch, p.loop ? 1.0 : 0.0};
  pending_.insert(pending_.end(), c, c + 7);
  // A frame that has run long (or input handled between frames) sends what it makes as it
  // goes: waiting for the frame's end would only make it later.
  if (emscripten_get_now() - advancedAtMs_ > kPostAfterMs) Flush();
}

int WorkletAudio::ClipId(const engine::AudioClipRef& clip) {
  if (!clip || clip->frameCount() <= 0 || clip->channels <= 0 || clip->frequency <= 0) return 0;
  auto it = clips_.find(clip.get());
  if (it != clips_.end() && !it->second.clip.expired()) return it->second.id;
  if (it != clips_.end()) {  // another clip where a dropped one lived
    JsAudioRelease(it->second.id);
    clips_.erase(it);
  }
  const int id = nextClip_++;
  clips_.emplace(clip.get(), SentClip{clip, id});
  JsAudioClip(id, clip->channels, clip->frequency, clip->samples.data(), static_cast<int>(clip->samples.size()),
              clip->blockPowers.data(), static_cast<int>(clip->blockPowers.size()));
  return id;
}

void WorkletAudio::ReleaseDroppedClips() {
  for (auto it = clips_.begin(); it != clips_.end();) {
    if (it->second.clip.expired()) {
      JsAudioRelease(it->second.id);
      it = clips_.erase(it);
    } else {
      ++it;
    }
  }
}

int WorkletAudio::Start(const engine::AudioClipRef& clip, const VoiceParams& params, double at) {
  const long long frame = std::isfinite(at) ? std::llround(at * rate_) : now_;
  const int voice = view_.Start(clip, ToMix(params), frame);
  Post(kStart, voice, frame, ClipId(clip), params);
  return voice;
}

void WorkletAudio::Update(int voice, const VoiceParams& params) {
  view_.Update(voice, ToMix(params), now_);
  Post(kUpdate, voice, now_, 0, params);
}

void WorkletAudio::Stop(int voice) {
  view_.Stop(voice, now_);
  Post(kStop, voice, now_, 0, {});
}

void WorkletAudio::SetPaused(int voice, bool paused) {
  view_.SetPaused(voice, paused, now_);
  Post(paused ? kPause : kResume, voice, now_, 0, {});
}

bool WorkletAudio::IsPlaying(int voice) const { return view_.IsPlaying(voice, now_); }

float WorkletAudio::Position(int voice) const { return static_cast<float>(view_.Position(voice, now_)); }

void WorkletAudio::SetOutputPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  JsAudioHold(paused ? 1 : 0);
}

void WorkletAudio::Advance(double seconds) {
  if (paused_) return;
  Flush();  // what the last frame did
  view_.Skip(now_ - view_.clock());
  advancedAtMs_ = emscripten_get_now();
  const double frame = JsAudioFrame();
  if (frame >= 0) {
    const long long audio = std::llround(frame) + kLeadFrames;
    if (!anchored_) {
      shift_ = now_ - audio;
      anchored_ = true;
    }
    heldFor_ = 0;
    now_ = std::max(now_, audio + shift_);  // never back: a block's jitter only slows it
  } else if (seconds > 0 && std::isfinite(seconds)) {
    heldFor_ += seconds;
    // The context not running yet (no tap), or gone for good: game time carries the clock.
    if (!anchored_ || heldFor_ > kHoldSeconds) {
      anchored_ = false;
      now_ += std::llround(seconds * rate_);
    }
  }
  ReleaseDroppedClips();
}

void WorkletAudio::SetBlockTap(engine::BlockTap* tap) {
  if (tap == tap_) return;
  if (tap && tapBuffer_.empty()) tapBuffer_.resize(2 * kTapFrames);
  tap_ = tap;
  tapNext_ = -1;
  JsAudioTap(tap ? 1 : 0, kTapFrames);
}

void WorkletAudio::DeliverBlock(int frames, double contextFrame) {
  if (!tap_ || frames <= 0 || frames > kTapFrames || !anchored_) return;
  const long long at = std::llround(contextFrame);
  if (tapNext_ >= 0 && at > tapNext_) tap_->OnLost(tapNext_ + shift_);
  tapNext_ = at + frames;
  // The context's frames to the game's, as the commands were stamped.
  tap_->OnBlock(tapBuffer_.data(), frames, at + shift_);
}

void WorkletAudio::Flush() {
  if (pending_.empty() || !anchored_) return;
  // Game frames to the context's.
  for (size_t i = 2; i < pending_.size(); i += 7) pending_[i] -= static_cast<double>(shift_);
  JsAudioCommands(pending_.data(), static_cast<int>(pending_.size() / 7), kLeadFrames);
  pending_.clear();
}

}  // namespace webpage
