// What the browser checks share: our page server, headless Chromium from the machine,
// and ways to find, press, drag and touch the game's objects as a player would.
//   GLIMBO_WEB_DIR (default build/web/site), CHROMIUM (default /usr/bin/chromium).
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { createServer, types } from '../../apps/web/serve.mjs';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.resolve(root, process.env.GLIMBO_WEB_DIR || 'build/web/site');
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';

// The page server, counting the body bytes it sends per path.
export async function startServer() {
  assert.ok(fs.existsSync(path.join(webDir, 'glimbo.wasm')), `no build in ${webDir}: run ./dev web`);
  const sent = [];
  const server = createServer(webDir);
  server.on('request', (req, res) => {
    let bytes = 0;
    const write = res.write.bind(res), end = res.end.bind(res);
    res.write = (chunk, ...rest) => {
      if (chunk) bytes += Buffer.byteLength(chunk);
      return write(chunk, ...rest);
    };
    res.end = (chunk, ...rest) => {
      if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk);
      return end(chunk, ...rest);
    };
    res.on('finish', () => sent.push({ path: new URL(req.url, 'http://x').pathname, status: res.statusCode, bytes }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, sent, url: `http://127.0.0.1:${server.address().port}/` };
}

export function launch() {
  return chromium.launch({
    executablePath,
    headless: true,
    // The browser's own sandbox, except as root, where Chromium refuses to start with it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
}

// A fresh context whose page keeps its console lines and errors; long tasks are recorded
// from the start of the page.
export async function openPage(browser, options = {}) {
  const context = await browser.newContext(options);
  await context.addInitScript(() => {
    window.glimboLongTasks = [];
    try {
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.glimboLongTasks.push({ start: e.startTime, duration: e.duration });
      }).observe({ type: 'longtask', buffered: true });
    } catch (e) { /* no long task timing */ }
  });
  const page = await context.newPage();
  const lines = [], errors = [];
  page.on('console', (m) => {
    lines.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e.stack || e)));
  return { context, page, lines, errors };
}

// What a file of page checks shares: our server and one browser, started before its checks and
// closed after them, and the folder its screenshots and console lines go to
// (GLIMBO_WEB_SHOTS, default build/web-test).
export function pageChecks() {
  const checks = { shots: path.resolve(root, process.env.GLIMBO_WEB_SHOTS || 'build/web-test'), site: null, browser: null };
  // Every console line of a page, kept with the screenshots.
  checks.keepConsole = (name, lines) =>
    fs.writeFileSync(path.join(checks.shots, `${name}.console.log`), lines.join('\n') + '\n');
  before(async () => {
    fs.mkdirSync(checks.shots, { recursive: true });
    checks.site = await startServer();
    checks.browser = await launch();
  });
  after(async () => {
    await checks.browser?.close();
    checks.site?.server.close();
  });
  return checks;
}

// Opens the page and taps its start; back when the game is ready.
export async function openAndStart(page, url) {
  await page.goto(url);
  await page.click('#start');
  await waitReady(page);
}

export async function waitReady(page, timeout = 120000) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
    Module.ccall('glimbo_ready', 'number', [], []) === 1, null, { timeout, polling: 100 });
}

// Where an object is shown: centre and size in page CSS pixels, or null.
export async function locate(page, name) {
  return page.evaluate((n) => {
    const p = Module.ccall('glimbo_locate', 'number', ['string'], [n]);
    if (!p) return null;
    const box = Module.canvas.getBoundingClientRect(), f = Module.HEAPF32, i = p >> 2;
    return { x: box.left + f[i], y: box.top + f[i + 1], width: f[i + 2], height: f[i + 3] };
  }, name);
}

export async function waitFor(page, name, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const p = await locate(page, name);
    if (p) return p;
    if (Date.now() > end) throw new Error(`${name} did not show`);
    await page.waitForTimeout(100);
  }
}

export async function waitGone(page, name, timeout = 20000) {
  const end = Date.now() + timeout;
  while (await locate(page, name)) {
    if (Date.now() > end) throw new Error(`${name} did not go`);
    await page.waitForTimeout(100);
  }
}

export async function waitLine(lines, text, timeout = 20000) {
  const end = Date.now() + timeout;
  while (!lines.some((l) => l.includes(text))) {
    if (Date.now() > end) throw new Error(`no console line "${text}"`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function click(page, name) {
  const p = await waitFor(page, name);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.waitForTimeout(50);
  await page.mouse.up();
  return p;
}

export async function drag(page, fromName, toName) {
  const from = await waitFor(page, fromName), to = await waitFor(page, toName);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let k = 1; k <= 10; k++) {
    await page.mouse.move(from.x + ((to.x - from.x) * k) / 10, from.y + ((to.y - from.y) * k) / 10);
    await page.waitForTimeout(30);
  }
  await page.mouse.up();
}

// Touches through the browser's input domain, as a finger makes them.
export async function touchDrag(page, cdp, fromName, toName) {
  const from = await waitFor(page, fromName), to = await waitFor(page, toName);
  const point = (x, y) => [{ x, y, id: 1, radiusX: 10, radiusY: 10, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from.x, from.y) });
  for (let k = 1; k <= 10; k++) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove',
      touchPoints: point(from.x + ((to.x - from.x) * k) / 10, from.y + ((to.y - from.y) * k) / 10) });
    await page.waitForTimeout(30);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

export async function tap(page, name) {
  const p = await waitFor(page, name);
  await page.touchscreen.tap(p.x, p.y);
  return p;
}

// The pixels of a PNG screenshot (8-bit RGB/RGBA, no interlace, as Chromium writes them):
// { width, height, channels, data } with the rows one after another.
export function decodePng(png) {
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  let off = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (off < png.length) {
    const len = png.readUInt32BE(off);
    const type = png.toString('latin1', off + 4, off + 8);
    const data = png.subarray(off + 8, off + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      assert.equal(data[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[data[9]];
      assert.ok(channels, 'colour type');
    } else if (type === 'IDAT') idat.push(data);
    off += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = (line[i] + p) & 255;
    }
    cur.copy(out, y * stride);
    cur.copy(prev);
  }
  return { width, height, channels, data: out };
}

// Share of pixels that differ from the first one.
export function pngVariety(png) {
  const { width, height, channels, data } = decodePng(png);
  const first = data.readUIntBE(0, 3);
  let differ = 0;
  for (let k = 0; k < width * height; k++) if (data.readUIntBE(k * channels, 3) !== first) differ++;
  return differ / (width * height);
}

// Share of black pixels (all channels under 8) in a band of a screenshot: x0..x1, y0..y1.
export function blackShare(image, x0, y0, x1, y1) {
  const { width, channels, data } = image;
  let black = 0, all = 0;
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++, all++) {
      const i = (y * width + x) * channels;
      if (data[i] < 8 && data[i + 1] < 8 && data[i + 2] < 8) black++;
    }
  return all ? black / all : 0;
}

// A plain static host: files as they are, typed by name, no compression, no headers of ours.
export async function startPlainServer(dir) {
  const sent = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    const stat = file.startsWith(dir + path.sep) && fs.statSync(file, { throwIfNoEntry: false });
    if (!stat || !stat.isFile()) {
      res.writeHead(404).end();
      sent.push({ path: name, status: 404, bytes: 0 });
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length, 'Last-Modified': stat.mtime.toUTCString() });
    res.end(body);
    sent.push({ path: name, status: 200, bytes: body.length });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, sent, url: `http://127.0.0.1:${server.address().port}/` };
}

// A build of the site with a page of its own (a new version, as a deploy brings), written
// into `dir`: the page's sources with `mark` added, packaged from this build's program.
export function packageSite(dir, mark = '') {
  const src = fs.mkdtempSync(path.join(os.tmpdir(), 'glimbo-src-'));
  let r;
  try {
    for (const f of ['index.html', 'sw.js', 'manifest.webmanifest', 'mix.worklet.js', 'sound.worker.js'])
      fs.copyFileSync(path.join(root, 'apps/web', f), path.join(src, f));
    if (mark) fs.appendFileSync(path.join(src, 'index.html'), `<!-- ${mark} -->\n`);
    r = spawnSync(process.execPath, [path.join(root, 'apps/web/package.mjs'), src, path.dirname(webDir), dir,
      path.join(root, 'content/pages/privacy.html')], { encoding: 'utf8' });
  } finally {
    fs.rmSync(src, { recursive: true, force: true });
  }
  assert.equal(r.status, 0, r.stderr);
}

// An init script: every node connected to a destination also feeds a tap (an AudioWorklet)
// that counts silent stretches (10 ms or more under -80 dBFS) once the sound has begun.
// window.glimboTapSend('start') begins a count, window.glimboTapRead() reads each context's
// { gaps, frames, began, rate }; window.glimboFeeds names what feeds the destinations.
export function audioTap() {
  const tapCode = `registerProcessor('glimbo-tap', class extends AudioWorkletProcessor {
    constructor() { super(); this.on = false; this.began = false; this.run = 0; this.gaps = []; this.frames = 0;
      this.port.onmessage = (e) => {
        if (e.data === 'start') { this.on = true; this.began = false; this.run = 0; this.gaps = []; this.frames = 0; }
        else if (e.data === 'read') this.port.postMessage({ gaps: this.gaps, frames: this.frames, began: this.began, rate: sampleRate, silentFor: this.run });
      }; }
    process(inputs) {
      if (!this.on) return true;
      const ch = inputs[0] || [];
      const n = ch.length ? ch[0].length : 128;
      let peak = 0;
      for (const c of ch) for (let i = 0; i < c.length; i++) peak = Math.max(peak, Math.abs(c[i]));
      this.frames += n;
      if (peak >= 1e-4) {
        if (this.began && this.run >= sampleRate / 100) this.gaps.push(Math.round(1000 * this.run / sampleRate));
        this.began = true; this.run = 0;
      } else if (this.began) this.run += n;
      return true;
    } });`;
  const taps = new Map();
  window.glimboFeeds = [];
  window.glimboTaps = taps;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest, ...rest) {
    const out = connect.call(this, dest, ...rest);
    if (dest instanceof AudioDestinationNode) {
      window.glimboFeeds.push(this.constructor.name);
      const ctx = dest.context;
      if (!taps.has(ctx)) {
        const url = URL.createObjectURL(new Blob([tapCode], { type: 'text/javascript' }));
        const pending = [];
        taps.set(ctx, { node: null, pending });
        ctx.audioWorklet.addModule(url).then(() => {
          const node = new AudioWorkletNode(ctx, 'glimbo-tap', { numberOfOutputs: 0 });
          taps.get(ctx).node = node;
          for (const src of pending) connect.call(src, node);
        });
      }
      const tap = taps.get(ctx);
      if (tap.node) connect.call(this, tap.node); else tap.pending.push(this);
    }
    return out;
  };
  window.glimboTapSend = (msg) => { for (const t of taps.values()) if (t.node) t.node.port.postMessage(msg); };
  window.glimboTapRead = () => Promise.all([...taps.values()].filter((t) => t.node).map((t) => new Promise((res) => {
    t.node.port.onmessage = (e) => res(e.data);
    t.node.port.postMessage('read');
  })));
}

// The first run's age question, answered as a player does: the slider is moved (the answer
// cannot be taken before), then "Let's play!".
export async function answerAge(page, { touch = false } = {}) {
  const s = await waitFor(page, 'AgeSlider');
  await page.waitForTimeout(600);  // the panel has grown in
  const at = await locate(page, 'AgeSlider');
  if (touch) await page.touchscreen.tap(at.x + at.width * 0.2, at.y);
  else await page.mouse.click(at.x + at.width * 0.2, at.y);
  await page.waitForTimeout(100);
  if (touch) await tap(page, 'AcceptButton');
  else await click(page, 'AcceptButton');
  await waitGone(page, 'AcceptButton');
  return s;
}
