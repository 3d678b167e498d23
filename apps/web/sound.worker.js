// Makes the game's sounds off the page's main thread: the game's own program, instantiated
// here on its own (its main never runs), synthesizes a sound; a sound of this build made
// before comes from the browser's sound cache instead, checked by its checksum (a damaged one
// is made again and stored anew). The samples go to the page moved, not copied.
'use strict';

var pending = [], running = false;
var kMagic = 0x32534c47;  // "GLS2": the clips' block powers kept too

self.Module = {
  noInitialRun: true,
  print: function () {},
  printErr: function (text) { console.warn('glimbo sound worker: ' + text); },
  instantiateWasm: function (imports, receive) {
    fetch('glimbo.wasm').then(function (r) {
      if (!r.ok) throw new Error('glimbo.wasm: ' + r.status);
      return WebAssembly.instantiateStreaming ? WebAssembly.instantiateStreaming(r, imports)
        : r.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
    }).then(function (out) { receive(out.instance, out.module); }, function (e) {
      console.warn('glimbo sound worker: the program did not load: ' + e);
      fail();
    });
    return {};
  },
  onRuntimeInitialized: function () {
    running = true;
    var waiting = pending;
    pending = [];
    waiting.forEach(take);
  },
};

var failed = false;
function fail() {
  failed = true;
  pending.forEach(function (job) { postMessage({ type: 'failed', stage: job.stage, index: job.index }); });
  pending = [];
}

self.onmessage = function (e) {
  if (failed) postMessage({ type: 'failed', stage: e.data.stage, index: e.data.index });
  else if (!running) pending.push(e.data);
  else take(e.data);
};

importScripts('glimbo.js');

function keyOf(job) { return 'sound-cache/' + job.build + '/' + job.stage + '-' + job.index; }

// FNV-1a over the bytes after the header's first eight.
function checksum(bytes) {
  var h = 0x811c9dc5;
  for (var i = 8; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619);
  return h >>> 0;
}

function pad4(n) { return (n + 3) & ~3; }

// magic, checksum, clip count; per clip: channels, frequency, samples, name length, block
// powers, the name (padded to 4 bytes), the samples (padded to 4 bytes), the powers (floats).
function encode(clips) {
  var names = clips.map(function (c) { return new TextEncoder().encode(c.name); });
  var size = 12;
  clips.forEach(function (c, k) { size += 20 + pad4(names[k].length) + pad4(c.samples.byteLength) + c.powers.byteLength; });
  var buf = new ArrayBuffer(size), u32 = new DataView(buf), bytes = new Uint8Array(buf), at = 12;
  u32.setUint32(0, kMagic, true);
  u32.setUint32(8, clips.length, true);
  clips.forEach(function (c, k) {
    u32.setUint32(at, c.channels, true);
    u32.setUint32(at + 4, c.frequency, true);
    u32.setUint32(at + 8, c.samples.length, true);
    u32.setUint32(at + 12, names[k].length, true);
    u32.setUint32(at + 16, c.powers.length, true);
    at += 20;
    bytes.set(names[k], at);
    at += pad4(names[k].length);
    bytes.set(new Uint8Array(c.samples.buffer, c.samples.byteOffset, c.samples.byteLength), at);
    at += pad4(c.samples.byteLength);
    bytes.set(new Uint8Array(c.powers.buffer, c.powers.byteOffset, c.powers.byteLength), at);
    at += c.powers.byteLength;
  });
  u32.setUint32(4, checksum(bytes), true);
  return buf;
}

// The clips, or null when the entry is not whole.
function decode(buf) {
  var bytes = new Uint8Array(buf), v = new DataView(buf);
  if (buf.byteLength < 12 || v.getUint32(0, true) !== kMagic || v.getUint32(4, true) !== checksum(bytes)) return null;
  var count = v.getUint32(8, true), at = 12, clips = [];
  if (count < 1 || count > 2) return null;
  for (var k = 0; k < count; k++) {
    if (at + 20 > buf.byteLength) return null;
    var channels = v.getUint32(at, true), frequency = v.getUint32(at + 4, true);
    var samples = v.getUint32(at + 8, true), nameLength = v.getUint32(at + 12, true), blocks = v.getUint32(at + 16, true);
    at += 20;
    if (at + pad4(nameLength) + pad4(samples * 2) + blocks * 4 > buf.byteLength) return null;
    var name = new TextDecoder().decode(bytes.subarray(at, at + nameLength));
    at += pad4(nameLength);
    var clipSamples = new Int16Array(buf.slice(at, at + samples * 2));
    at += pad4(samples * 2);
    clips.push({ channels: channels, frequency: frequency, name: name, samples: clipSamples,
                 powers: new Float32Array(buf.slice(at, at + blocks * 4)) });
    at += blocks * 4;
  }
  return clips;
}

function send(job, clips, fromCache, damaged) {
  postMessage({ type: 'sound', stage: job.stage, index: job.index, clips: clips, fromCache: fromCache, damaged: damaged },
    clips.flatMap(function (c) { return [c.samples.buffer, c.powers.buffer]; }));
}

function synthesize(job) {
  var n = Module._glimbo_synth(job.stage, job.index), clips = [];
  for (var k = 0; k < n; k++) {
    var p = Module._glimbo_synth_clip(k) >> 2;
    var at = HEAP32[p], count = HEAP32[p + 1], name = HEAP32[p + 4], end = name;
    var powers = HEAP32[p + 5], blocks = HEAP32[p + 6];
    while (HEAPU8[end]) end++;
    clips.push({ channels: HEAP32[p + 2], frequency: HEAP32[p + 3],
                 name: new TextDecoder().decode(HEAPU8.slice(name, end)), samples: HEAP16.slice(at >> 1, (at >> 1) + count),
                 powers: HEAPF32.slice(powers >> 2, (powers >> 2) + blocks) });
  }
  return clips;
}

function take(job) {
  var cache = job.build && self.caches ? caches.open('glimbo sounds').catch(function () { return null; }) : Promise.resolve(null);
  cache.then(function (c) {
    if (!c) return { c: null, hit: null };
    return c.match(keyOf(job)).then(function (r) { return r ? r.arrayBuffer() : null; })
      .then(function (buf) { return { c: c, hit: buf }; }, function () { return { c: c, hit: null }; });
  }).then(function (got) {
    var clips = got.hit ? decode(got.hit) : null;
    if (clips) { send(job, clips, true, false); return; }
    clips = synthesize(job);
    if (!clips.length) { postMessage({ type: 'failed', stage: job.stage, index: job.index }); return; }
    var entry = got.c ? encode(clips) : null;
    send(job, clips, false, got.hit !== null);
    if (entry) got.c.put(keyOf(job), new Response(entry)).catch(function () {});
  }).catch(function (e) {
    console.warn('glimbo sound worker: ' + e);
    postMessage({ type: 'failed', stage: job.stage, index: job.index });
  });
}
