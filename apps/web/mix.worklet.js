// The game's mix on the browser's audio thread: the mix module (glimbo-mix.wasm, its bytes
// sent over the port) renders each block the output asks for, so a busy page never starves
// the speaker. The page sends clips once (their samples transferred) and the game's commands
// stamped with the context frame they take effect at.
'use strict';

class GlimboMix extends AudioWorkletProcessor {
  constructor() {
    super();
    this.mix = null;
    this.waiting = [];        // messages that came before the module
    this.voices = new Map();  // the page's voice ids to the module's
    this.base = 0;            // the context frame the module's frame 0 is
    this.late = 0;            // starts that arrived after their frame
    this.worstLate = 0;       // frames
    this.batches = 0;
    this.ahead = new Map();   // the page's voice to the context frame of a start sent well ahead
    // How long after the game stamped it (its stamp less the lead) each change took effect,
    // in whole milliseconds: what the worklet adds to the context's own output latency.
    this.added = new Uint32Array(501);
    // The last 64 changes: kind, the context frame it took effect at, the frame it came in at.
    this.recent = new Float64Array(3 * 64);
    this.recentCount = 0;
    // A take: buffers the page lends, filled block by block and sent back full; with none
    // left the take's frames are lost (the page's side sees the gap and ends the take).
    this.tapping = false;
    this.lent = [];
    this.filling = null;
    this.filled = 0;
    this.fillFrom = 0;
    this.port.onmessage = (e) => this.receive(e.data);
  }

  sendFilled() {
    if (!this.filling || this.filled === 0) return;
    const samples = this.filling;
    this.port.postMessage({ type: 'block', frame: this.fillFrom, frames: this.filled, samples }, [samples.buffer]);
    this.filling = null;
    this.filled = 0;
  }

  tapBlock(f32, from, n) {
    if (!this.filling) {
      this.filling = this.lent.pop() || null;
      this.filled = 0;
      this.fillFrom = currentFrame;
      if (!this.filling) return;
    }
    const room = this.filling.length / 2 - this.filled;
    const take = Math.min(room, n);
    this.filling.set(f32.subarray(from, from + 2 * take), 2 * this.filled);
    this.filled += take;
    if (this.filled * 2 === this.filling.length) this.sendFilled();
    if (take < n) {
      // The rest of the block starts the next buffer, its frame carried on.
      const next = this.lent.pop() || null;
      if (!next) return;
      this.filling = next;
      this.filled = 0;
      this.fillFrom = currentFrame + take;
      this.filling.set(f32.subarray(from + 2 * take, from + 2 * n), 0);
      this.filled = n - take;
    }
  }

  receive(m) {
    if (m.type === 'module') {
      WebAssembly.compile(m.bytes).then((module) => WebAssembly.instantiate(module, this.imports(module)))
        .then((instance) => {
        this.exports = instance.exports;
        if (this.exports._initialize) this.exports._initialize();
        this.exports.mix_init(sampleRate);
        this.base = currentFrame;
        this.mix = this.exports;
        const waiting = this.waiting;
        this.waiting = [];
        waiting.forEach((w) => this.receive(w));
        this.port.postMessage({ type: 'ready' });
      }, (err) => this.port.postMessage({ type: 'error', text: String(err) }));
      return;
    }
    if (m.type === 'tap') {
      if (m.on) {
        this.lent = m.buffers || [];
        this.filling = null;
        this.tapping = true;
      } else {
        this.sendFilled();
        this.tapping = false;
        this.lent = [];
        this.filling = null;
      }
      return;
    }
    if (m.type === 'tapBuffer') {
      if (this.tapping) this.lent.push(m.samples);
      return;
    }
    if (m.type === 'stats') {
      let n = 0, sum = 0, median = -1, max = 0;
      const clock = this.mix ? this.mix.mix_clock() : 0;
      this.added.forEach((c) => { n += c; });
      this.added.forEach((c, ms) => {
        if (!c) return;
        sum += c;
        if (median < 0 && sum * 2 >= n) median = ms;
        max = ms;
      });
      this.port.postMessage({ type: 'stats', late: this.late, worstLateMs: 1000 * this.worstLate / sampleRate,
        batches: this.batches, voices: this.mix ? this.mix.mix_voices() : 0, sampleRate,
        changes: n, addedMedianMs: median, addedMaxMs: max, clock: this.base + clock,
        bandGain: this.mix ? this.mix.mix_band_gain() : 1, recent: this.recentChanges(), powers: this.powersOf(m.clips || []),
        ahead: [...this.ahead.values()].filter((f) => f > this.base + clock) });
      if (m.reset) {  // figures from here on
        this.added.fill(0);
        this.late = 0;
        this.worstLate = 0;
      }
      return;
    }
    if (!this.mix) { this.waiting.push(m); return; }
    if (m.type === 'clip') {
      const samples = new Int16Array(m.samples);
      const at = this.mix.mix_clip(m.id, m.channels, m.frequency, samples.length / m.channels);
      if (at) new Int16Array(this.exports.memory.buffer, at, samples.length).set(samples);
      // A member of a band: its block powers, before any start of it, so the band is levelled as one.
      const powers = m.powers ? new Float32Array(m.powers) : null;
      const into = at && powers && powers.length ? this.mix.mix_clip_powers(m.id, powers.length) : 0;
      if (into) new Float32Array(this.exports.memory.buffer, into, powers.length).set(powers);
    } else if (m.type === 'release') {
      this.mix.mix_clip_release(m.id);
    } else if (m.type === 'commands') {
      this.batches++;
      this.apply(m.list, m.lead || 0);
    }
  }

  // The last changes, oldest first: { kind (5: a change to a voice not yet begun), frame (of
  // effect), came (the frame it arrived at) }.
  recentChanges() {
    const out = [], n = Math.min(64, this.recentCount);
    for (let k = this.recentCount - n; k < this.recentCount; k++) {
      const r = 3 * (k % 64);
      out.push({ kind: this.recent[r], frame: this.recent[r + 1], came: this.recent[r + 2] });
    }
    return out;
  }

  // The block powers the module holds for these clips (for the page's checks).
  powersOf(ids) {
    if (!this.mix) return {};
    const out = {};
    for (const id of ids) {
      const n = this.mix.mix_clip_power_count(id), at = this.mix.mix_clip_power_data(id);
      out[id] = at ? Array.from(new Float32Array(this.exports.memory.buffer, at, n)) : [];
    }
    return out;
  }

  // Seven numbers a command: kind, voice, frame, clip, gain, pitch, loop; kinds 0 start,
  // 1 update, 2 stop, 3 pause, 4 resume.
  apply(list, lead) {
    const mix = this.mix, clock = mix.mix_clock();
    for (let at = 0; at + 7 <= list.length; at += 7) {
      const c = list.subarray(at, at + 7);
      const frame = c[2] - this.base;
      const added = Math.round(1000 * (Math.max(frame, clock) - (frame - lead)) / sampleRate);
      this.added[Math.min(500, Math.max(0, added))]++;
      const r = 3 * (this.recentCount++ % 64), effect = this.base + Math.max(frame, clock);
      // A change to a voice still waiting for its boundary is heard only then.
      const waits = this.ahead.has(c[1]) && this.ahead.get(c[1]) > effect;
      this.recent[r] = c[0] === 1 && waits ? 5 : c[0];
      this.recent[r + 1] = effect;
      this.recent[r + 2] = currentFrame;
      if (c[0] === 0) {
        if (frame < clock) {
          this.late++;
          this.worstLate = Math.max(this.worstLate, clock - frame);
        } else if (frame > clock + lead) {
          for (const [v, f] of this.ahead) if (f <= this.base + clock) this.ahead.delete(v);
          this.ahead.set(c[1], c[2]);
        }
        this.voices.set(c[1], mix.mix_start(c[3], c[4], c[5], c[6], frame));
        continue;
      }
      const voice = this.voices.get(c[1]);
      if (voice === undefined) continue;
      if (c[0] === 1) mix.mix_update(voice, c[4], c[5], c[6], frame);
      else if (c[0] === 2) { mix.mix_stop(voice, frame); this.voices.delete(c[1]); this.ahead.delete(c[1]); }
      else mix.mix_pause(voice, c[0] === 3 ? 1 : 0, frame);
    }
  }

  // The module asks for no more than a standalone C library does; none of it is reached in play.
  imports(module) {
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) {
      if (i.kind !== 'function') continue;
      (imports[i.module] = imports[i.module] || {})[i.name] = () => 0;
    }
    return imports;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    if (!this.mix || !out || out.length === 0) return true;
    const n = out[0].length;
    const at = this.mix.mix_render(n);
    if (!at) return true;
    // A view made again only when the module's memory has grown: nothing allocated per block.
    if (this.heap !== this.exports.memory.buffer) {
      this.heap = this.exports.memory.buffer;
      this.f32 = new Float32Array(this.heap);
    }
    const f32 = this.f32, from = at >> 2;
    const left = out[0], right = out[1] || out[0];
    for (let i = 0; i < n; i++) {
      left[i] = f32[from + 2 * i];
      right[i] = f32[from + 2 * i + 1];
    }
    if (this.tapping) this.tapBlock(f32, from, n);
    return true;
  }
}

registerProcessor('glimbo-mix', GlimboMix);
