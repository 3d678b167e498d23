// The browser build in headless Chromium: the page starts, the game reaches its menu, a
// stage opens from a click, and nothing is logged as an error.
//   GLIMBO_WEB_DIR (default build/web), CHROMIUM (default /usr/bin/chromium),
//   GLIMBO_WEB_SHOTS (default build/web-test) for the screenshots.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.resolve(root, process.env.GLIMBO_WEB_DIR || 'build/web');
const shotDir = path.resolve(root, process.env.GLIMBO_WEB_SHOTS || 'build/web-test');
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Only the page's own files, from the build folder.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    const type = types[path.extname(file)];
    if (!file.startsWith(dir + path.sep) || !type || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': type });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Share of pixels that differ from the first one, from a PNG screenshot (8-bit RGB/RGBA,
// no interlace, as Chromium writes them).
function pngVariety(png) {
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
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  let first = null, differ = 0;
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
    for (let x = 0; x < width; x++) {
      const px = cur.readUIntBE(x * channels, 3);
      if (first === null) first = px;
      else if (px !== first) differ++;
    }
    cur.copy(prev);
  }
  return differ / (width * height);
}

async function locate(page, name) {
  return page.evaluate((n) => {
    const p = Module.ccall('glimbo_locate', 'number', ['string'], [n]);
    if (!p) return null;
    const box = Module.canvas.getBoundingClientRect();
    return { x: box.left + Module.HEAPF32[p >> 2], y: box.top + Module.HEAPF32[(p >> 2) + 1] };
  }, name);
}

async function waitFor(page, name, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const p = await locate(page, name);
    if (p) return p;
    if (Date.now() > end) throw new Error(`${name} did not show`);
    await page.waitForTimeout(100);
  }
}

async function clickObject(page, name) {
  const p = await waitFor(page, name);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.waitForTimeout(50);
  await page.mouse.up();
  return p;
}

test('the game plays in headless Chromium', { timeout: 240000 }, async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'glimbo.wasm')), `no build in ${webDir}: run ./dev web`);
  fs.mkdirSync(shotDir, { recursive: true });
  const server = await serve(webDir);
  const browser = await chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  const errors = [], lines = [];
  try {
    // Not 16:9: the canvas is letterboxed, with bars above and below.
    const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
    page.on('console', (m) => {
      lines.push(`${m.type()}: ${m.text()}`);
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(String(e.stack || e)));
    page.on('requestfailed', (r) => errors.push(`request failed: ${r.url()}`));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);

    await page.click('#start');
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
      Module.ccall('glimbo_ready', 'number', [], []) === 1, null, { timeout: 180000, polling: 200 });
    assert.ok(await page.locator('#start').isHidden(), 'the start overlay goes on the tap');

    // A first run: the age question over the menu, answered with its default.
    await clickObject(page, 'AcceptButton');
    await page.waitForTimeout(1000);
    const menu = await page.screenshot({ path: path.join(shotDir, 'menu.png') });
    assert.ok(pngVariety(menu) > 0.2, 'the menu is drawn');

    await clickObject(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1500);
    const stage = await page.screenshot({ path: path.join(shotDir, 'stage1.png') });
    assert.ok(pngVariety(stage) > 0.2, 'the stage is drawn');

    // A sound dragged onto a performer: pointer mapping through the letterbox, and sound.
    const from = await waitFor(page, 'LoopIcon 1'), to = await waitFor(page, 'IdleGuy 2');
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let k = 1; k <= 10; k++) {
      await page.mouse.move(from.x + ((to.x - from.x) * k) / 10, from.y + ((to.y - from.y) * k) / 10);
      await page.waitForTimeout(40);
    }
    await page.mouse.up();
    await page.waitForTimeout(1500);
    assert.ok(lines.some((l) => l.includes('Drop Loop 1 to  guy 2')), 'the drop reached the game');
    await page.screenshot({ path: path.join(shotDir, 'stage1-playing.png') });

    // The answer to the age question is stored: after a reload the menu comes without it.
    await page.reload();
    await page.click('#start');
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
      Module.ccall('glimbo_ready', 'number', [], []) === 1, null, { timeout: 180000, polling: 200 });
    await waitFor(page, 'Stage1Button');
    await page.waitForTimeout(500);
    assert.equal(await locate(page, 'AcceptButton'), null, 'the age question comes only once');
  } finally {
    fs.writeFileSync(path.join(shotDir, 'console.log'), lines.join('\n') + '\n');
    await browser.close();
    server.close();
  }
  assert.deepEqual(errors, []);
});
