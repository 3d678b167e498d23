#include "apps/web/WorkerSounds.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/SoundBank.h"
#include "engine/audio/AudioClip.h"

namespace webpage {

namespace {

content::SoundBank* bank = nullptr;
// Where the page puts a sound's samples for glimbo_sound_deliver: left unfilled (a stage's
// sounds are megabytes, and a phone's main thread fills them slowly); its clips' block powers
// (a band's sound) follow in a room of their own.
std::unique_ptr<int16_t[]> room;
size_t roomSize = 0;
std::vector<float> powersRoom;

// In a worker: the sound last made, held until the next.
sounds::SoundLoops made;
int32_t madeClip[7];

EM_JS(void, JsSoundsStart, (), {
  var build = typeof offline !== 'undefined' && offline ? offline.name : "";
  var s = { workers: [], waiting: [], build: build, next: 1,
            stats: { fromCache: 0, synthesized: 0, damaged: 0, mainThread: 0 } };
  Module.glimboSounds = s;
  var count = typeof Worker === 'undefined' ? 0 : Math.max(1, Math.min(2, (navigator.hardwareConcurrency || 2) - 1));
  function here(job) {
    s.stats.mainThread++;
    Module.ccall('glimbo_sound_make_here', null, ['number', 'number'], [job.stage, job.index]);
  }
  s.here = here;
  function done(w, m) {
    w.jobs = w.jobs.filter(function(j) { return j.stage !== m.stage || j.index !== m.index; });
    if (m.type === 'sound') {
      if (m.fromCache) s.stats.fromCache++; else s.stats.synthesized++;
      if (m.damaged) s.stats.damaged++;
      var total = 0, blocks = 0;
      m.clips.forEach(function(c) { total += c.samples.length; blocks += c.powers.length; });
      var at = Module.ccall('glimbo_sound_room', 'number', ['number', 'number'], [total, blocks]) >> 1;
      var offset = at;
      m.clips.forEach(function(c) { HEAP16.set(c.samples, offset); offset += c.samples.length; });
      var p = Module.ccall('glimbo_sound_powers_room', 'number', [], []) >> 2;
      m.clips.forEach(function(c) { HEAPF32.set(c.powers, p); p += c.powers.length; });
      var c1 = m.clips[0], c2 = m.clips[1];
      Module.ccall('glimbo_sound_deliver', null,
        ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number', 'string', 'string'],
        [m.stage, m.index, c1.channels, c1.frequency, c1.samples.length, c2 ? c2.samples.length : 0,
         c1.powers.length, c2 ? c2.powers.length : 0, c1.name, c2 ? c2.name : ""]);
    } else {
      here(m);  // the worker could not make it
    }
  }
  for (var k = 0; k < count; k++) {
    var w;
    try { w = new Worker('sound.worker.js'); } catch (e) { break; }
    w.jobs = [];
    w.onmessage = (function(w) { return function(e) { done(w, e.data); }; })(w);
    w.onerror = (function(w) {
      return function(e) {
        console.warn('glimbo: a sound worker failed: ' + (e.message || e));
        w.dead = true;
        var jobs = w.jobs;
        w.jobs = [];
        jobs.forEach(here);
      };
    })(w);
    s.workers.push(w);
  }
  // Sounds of older builds are let go.
  if (build && self.caches) {
    caches.open('glimbo sounds').then(function(c) {
      return c.keys().then(function(keys) {
        keys.forEach(function(r) { if (r.url.indexOf('/sound-cache/' + build + '/') < 0) c.delete(r); });
      });
    }).catch(function() {});
  }
});

// Jobs the workers can take now (with none at all, one: it is made here). A few wait at each
// worker, so that a slow frame (a phone's) does not hold back the next sounds.
EM_JS(int, JsSoundsFree, (int perWorker), {
  var s = Module.glimboSounds, free = 0, alive = 0;
  s.workers.forEach(function(w) { if (!w.dead) { alive++; free += Math.max(0, perWorker - w.jobs.length); } });
  return alive ? free : 1;
});

// To the worker with the fewest jobs.
EM_JS(void, JsSoundJob, (int stage, int index), {
  var s = Module.glimboSounds, job = { stage: stage, index: index, build: s.build }, w = null;
  s.workers.forEach(function(x) {
    if (!x.dead && (!w || x.jobs.length < w.jobs.length)) w = x;
  });
  if (!w) return s.here(job);
  w.jobs.push(job);
  w.postMessage(job);
});


}  // namespace

void StartWorkerSounds(content::SoundBank& b) {
  bank = &b;
  bank->StartOutside();
  JsSoundsStart();
}

void PumpWorkerSounds() {
  if (!bank) return;
  content::SoundBank::Ticket t;
  constexpr int kJobsPerWorker = 3;
  for (int free = JsSoundsFree(kJobsPerWorker); free > 0 && bank->TakeJob(t); --free) JsSoundJob(t.stage, t.index);
}

}  // namespace webpage

using webpage::bank;
using webpage::room;
using webpage::roomSize;
using webpage::powersRoom;

extern "C" EMSCRIPTEN_KEEPALIVE int16_t* glimbo_sound_room(int samples, int blocks) {
  roomSize = static_cast<size_t>(samples > 0 ? samples : 0);
  room.reset(new int16_t[std::max<size_t>(roomSize, 1)]);
  powersRoom.assign(static_cast<size_t>(std::max(blocks, 0)), 0.f);
  return room.get();
}
extern "C" EMSCRIPTEN_KEEPALIVE float* glimbo_sound_powers_room() { return powersRoom.data(); }

// The sound in the rooms: loop_1's samples, then loop_2's (none for an interface sound), and
// so their block powers (none for a sound that plays on its own).
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_sound_deliver(int stage, int index, int channels, int frequency,
                                                          int samples1, int samples2, int blocks1, int blocks2,
                                                          const char* name1, const char* name2) {
  if (!bank || !room || samples1 <= 0 || samples2 < 0 || static_cast<size_t>(samples1) + samples2 > roomSize) return;
  if (blocks1 < 0 || blocks2 < 0 || static_cast<size_t>(blocks1) + blocks2 != powersRoom.size()) return;
  auto clip = [&](const char* name, size_t from, int count, size_t powersFrom, int blocks) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->channels = channels;
    c->frequency = frequency;
    const int16_t* at = room.get() + from;
    c->samples.assign(at, at + count);  // from pointers: one block copy
    c->blockPowers.assign(powersRoom.begin() + static_cast<long>(powersFrom),
                          powersRoom.begin() + static_cast<long>(powersFrom) + blocks);
    return c;
  };
  sounds::SoundLoops loops;
  loops.loop_1 = clip(name1, 0, samples1, 0, blocks1);
  if (samples2 > 0) loops.loop_2 = clip(name2, static_cast<size_t>(samples1), samples2, static_cast<size_t>(blocks1), blocks2);
  bank->Deliver({stage, index}, std::move(loops));
  room.reset();
  roomSize = 0;
  powersRoom = {};
}

// Where no worker can: the sound made on this thread.
extern "C" EMSCRIPTEN_KEEPALIVE void glimbo_sound_make_here(int stage, int index) {
  if (bank) bank->Deliver({stage, index}, content::SoundBank::Make({stage, index}));
}

// ---- in a sound worker (the same program, its main never run)

// Makes a sound; returns how many clips it has (0: nothing known by that number).
extern "C" EMSCRIPTEN_KEEPALIVE int glimbo_synth(int stage, int index) {
  webpage::made = content::SoundBank::Make({stage, index});
  return webpage::made.loop_2 ? 2 : webpage::made.loop_1 ? 1 : 0;
}

// Clip k of the sound made: samples address, sample count, channels, frequency, name address,
// block powers address and count.
extern "C" EMSCRIPTEN_KEEPALIVE const int32_t* glimbo_synth_clip(int k) {
  const engine::AudioClipRef& c = k == 0 ? webpage::made.loop_1 : webpage::made.loop_2;
  if (!c) return nullptr;
  int32_t* out = webpage::madeClip;
  out[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(c->samples.data()));
  out[1] = static_cast<int32_t>(c->samples.size());
  out[2] = c->channels;
  out[3] = c->frequency;
  out[4] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(c->name.c_str()));
  out[5] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(c->blockPowers.data()));
  out[6] = static_cast<int32_t>(c->blockPowers.size());
  return out;
}
