// The site as it is published and met: the folder holds only the site and works from a plain
// static host, a new build reaches players at their next start or from the menu's notice,
// a failed load says so and offers another try, a key starts the game like a tap, and the
// canvas fills screens from 4:3 to 21:9.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {
  root, webDir, startServer, startPlainServer, packageSite, launch, openPage, waitReady, locate, waitFor, waitGone,
  waitLine, click, decodePng, blackShare, answerAge,
} from './harness.mjs';
import { createServer } from '../../apps/web/serve.mjs';

const shotDir = path.resolve(root, process.env.GLIMBO_WEB_SHOTS || 'build/web-test');
const kTouchTarget = 44;

let browser;
before(async () => {
  fs.mkdirSync(shotDir, { recursive: true });
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

function keepConsole(name, lines) {
  fs.writeFileSync(path.join(shotDir, `${name}.console.log`), lines.join('\n') + '\n');
}

// Waits for `fn` to hold in the page, across the page's own reloads.
async function until(page, fn, arg, timeout = 30000, why = async () => '') {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      if (await page.evaluate(fn, arg)) return;
    } catch { /* the page is being replaced */ }
    if (Date.now() > end) throw new Error(`timed out: ${fn} ${await why()}`);
    await page.waitForTimeout(200);
  }
}

// Copies of the site go when the file's tests end, also after a failed one.
const copies = [];
after(() => copies.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));
function copySite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glimbo-site-'));
  copies.push(dir);
  fs.cpSync(webDir, dir, { recursive: true });
  return dir;
}

test('the published folder holds the site and nothing else', () => {
  const names = fs.readdirSync(webDir);
  const sw = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
  const offline = JSON.parse(sw.match(/var offline = (\{.*\});/)[1]);
  const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
  const firstLoad = new Set(['index.html', 'sw.js', ...offline.files.filter((f) => f !== './'),
    ...manifest.icons.map((i) => i.src)]);
  // Each language's catalog and pages beside them, fetched by the players who read it.
  const served = new Set([...firstLoad, ...offline.extras]);
  assert.ok(offline.extras.includes('de.catalog') && offline.extras.includes('privacy.de.html'), offline.extras.join());
  // Beside them only the list of files our page server serves (it serves nothing else).
  for (const name of names.filter((n) => n !== 'site.json')) {
    const stat = fs.statSync(path.join(webDir, name));
    assert.ok(stat.isFile(), `${name} is a file`);
    const base = name.replace(/\.(br|gz)$/, '');
    assert.ok(served.has(base), `${name} is something the page loads`);
  }
  for (const f of served) {
    assert.ok(names.includes(f), `${f} is published`);
    if (!f.endsWith('.png')) for (const ext of ['.br', '.gz']) assert.ok(names.includes(f + ext), `${f}${ext}`);
  }
  // Nothing of the machine it was built on.
  for (const name of names.filter((n) => /\.(html|js|webmanifest)$/.test(n)))
    assert.ok(!fs.readFileSync(path.join(webDir, name), 'utf8').includes(root), `${name} names no local path`);
  // A host that does not compress still sends at most a megabyte.
  const wasm = fs.statSync(path.join(webDir, 'glimbo.wasm')).size;
  const plain = [...firstLoad].filter((f) => !manifest.icons.some((i) => i.src === f))
    .reduce((n, f) => n + fs.statSync(path.join(webDir, f)).size, 0);
  console.log(`uncompressed: the program ${wasm} bytes, the whole first load ${plain}`);
  assert.ok(plain <= 1 << 20, `${plain} bytes uncompressed`);
});

test('a new build is offered on the menu, never on a stage, and taken at once from its notice', { timeout: 300000 }, async () => {
  // A plain static host, as the README describes it: the folder copied, nothing else.
  const dir = copySite();
  const site = await startPlainServer(dir);
  const { context, page, lines, errors } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  const version = () => page.evaluate(() => offline.name);
  const glimboCaches = () => page.evaluate(() => caches.keys().then((k) => k.filter((n) => n.startsWith('glimbo-'))));
  const start = async () => {
    await page.waitForSelector('#start');
    await page.click('#start');
    await waitReady(page);
    await waitFor(page, 'Stage1Button');
  };
  const noticeShown = () => page.locator('#update').isVisible();
  try {
    await page.goto(site.url);
    await start();
    await answerAge(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });
    const first = await version();

    // Build two arrives while the player is away; this start runs build one (from the
    // page's cache) and finds two: a notice on the menu, none on a stage.
    packageSite(dir, 'build two');
    await page.reload();
    await start();
    assert.equal(await version(), first, 'the running game is not replaced under the player');
    await page.waitForFunction(() => document.documentElement.classList.contains('update'), null, { timeout: 20000 });
    const notice = await page.locator('#update').boundingBox();
    assert.ok(notice.height >= kTouchTarget, `the notice is ${notice.height} px high`);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(600);
    assert.equal(await noticeShown(), false, 'no notice in the middle of a stage');
    await click(page, 'ExitButton');
    await waitFor(page, 'Stage1Button');
    await page.waitForFunction(() => document.documentElement.classList.contains('update'), null, { timeout: 5000 });

    // Taken at once from the notice; the old build's files go.
    await page.click('#update');
    await until(page, (v) => typeof offline !== 'undefined' && offline.name !== v && document.readyState === 'complete', first);
    await start();
    const second = await version();
    assert.notEqual(second, first);
    await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });
    await until(page, (v) => caches.keys().then((k) => k.filter((n) => n.startsWith('glimbo-')).join() === v), second);
    assert.ok(site.sent.some((s) => s.path === '/sw.js' && s.status === 200), 'the worker is fetched from the host');

    await page.screenshot({ path: path.join(shotDir, 'updated.png') });
  } finally {
    keepConsole('update', lines);
    await context.close();
    site.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
});

test('a new build found in one visit is taken at the next start, before the game begins', { timeout: 300000 }, async () => {
  const dir = copySite();
  const site = await startPlainServer(dir);
  const { context, page: first, lines, errors } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  const version = (p) => p.evaluate(() => offline.name);
  const start = async (p) => {
    await p.waitForSelector('#start');
    await p.click('#start');
    await waitReady(p);
    await waitFor(p, 'Stage1Button');
  };
  let next = null;
  const linesNext = [];
  try {
    await first.goto(site.url);
    await start(first);
    await answerAge(first);
    await first.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });
    const one = await version(first);

    // Build two arrives; a visit of build one finds it waiting and stays open on the menu
    // without taking it (so the browser keeps build one's worker in charge).
    packageSite(dir, 'build two');
    await first.reload();
    await start(first);
    assert.equal(await version(first), one);
    await first.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.waiting)), null,
      { timeout: 30000, polling: 250 });

    // The next start, in another tab: build two runs, and no game of build one began there.
    next = await context.newPage();
    next.on('console', (m) => linesNext.push(`${m.type()}: ${m.text()}`));
    next.on('pageerror', (e) => errors.push(String(e)));
    await next.goto(site.url);
    await until(next, (v) => typeof offline !== 'undefined' && offline.name !== v && document.readyState === 'complete' &&
      navigator.serviceWorker.controller, one, 90000, () => next.evaluate(() => navigator.serviceWorker.getRegistration()
      .then((r) => JSON.stringify({ offline: offline.name, active: r && r.active && r.active.scriptURL,
        waiting: r && r.waiting && r.waiting.scriptURL, installing: r && r.installing && r.installing.scriptURL,
        controller: navigator.serviceWorker.controller && navigator.serviceWorker.controller.scriptURL }))));
    await start(next);
    const two = await version(next);
    assert.notEqual(two, one);
    assert.equal(linesNext.filter((l) => l.includes('glimbo: sounds ready')).length, 1, 'one game started, of build two');
    await until(next, (v) => caches.keys().then((k) => k.filter((n) => n.startsWith('glimbo-')).join() === v), two);
  } finally {
    keepConsole('next-start', lines.concat(['--- next start'], linesNext));
    await context.close();
    site.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
});

// A server whose answer for one file waits until `open` is called: a tap lands before the
// failure comes.
async function gatedServer(dir, file) {
  const inner = createServer(dir);
  let open;
  const gate = new Promise((resolve) => { open = resolve; });
  const server = http.createServer(async (req, res) => {
    if (new URL(req.url, 'http://x').pathname === `/${file}`) await gate;
    inner.emit('request', req, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, open, url: `http://127.0.0.1:${server.address().port}/` };
}

test('a failed load says so and offers another try, before or after the tap', { timeout: 300000 }, async () => {
  const breaks = {
    'the program missing': (dir) => ['', '.br', '.gz'].forEach((e) => fs.rmSync(path.join(dir, 'glimbo.wasm' + e))),
    'the program cut short': (dir) => {
      const f = path.join(dir, 'glimbo.wasm');
      fs.writeFileSync(f, fs.readFileSync(f).subarray(0, 50000));
      ['.br', '.gz'].forEach((e) => fs.rmSync(f + e));
    },
    'glimbo.js missing': (dir) => ['', '.br', '.gz'].forEach((e) => fs.rmSync(path.join(dir, 'glimbo.js' + e))),
  };
  for (const [what, breakIt] of Object.entries(breaks)) {
    for (const tapFirst of [true, false]) {
      const label = `${what}, ${tapFirst ? 'tapped before' : 'tapped after'}`;
      const dir = copySite();
      breakIt(dir);
      const file = what.startsWith('glimbo.js') ? 'glimbo.js' : 'glimbo.wasm';
      const site = await gatedServer(dir, file);
      const { context, page, lines } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
      try {
        await page.goto(site.url, { waitUntil: 'commit' });
        await page.waitForSelector('#start');
        if (tapFirst) await page.click('#start');
        site.open();
        await page.waitForSelector('#failed', { state: 'visible', timeout: 30000 });
        if (!tapFirst) await page.mouse.click(640, 360);
        assert.match(await page.locator('#failed').innerText(), /could not load/i, label);
        assert.ok(await page.locator('#retry').isVisible(), `${label}: Try again`);
        assert.equal(await page.locator('#tap').isVisible(), false, `${label}: no "Tap to start"`);
        const retry = await page.locator('#retry').boundingBox();
        assert.ok(retry.width >= kTouchTarget && retry.height >= kTouchTarget, `${label}: the button fits a finger`);
        if (what === 'the program missing' && tapFirst) {
          await page.screenshot({ path: path.join(shotDir, 'failed-load.png') });
          // Put right on the host, the next try plays.
          for (const e of ['', '.br', '.gz'])
            fs.copyFileSync(path.join(webDir, 'glimbo.wasm' + e), path.join(dir, 'glimbo.wasm' + e));
          await page.click('#retry');
          await page.waitForSelector('#start');
          await page.click('#start');
          await waitReady(page);
          await waitFor(page, 'AcceptButton');
        }
      } finally {
        keepConsole(`failed-${what.replace(/\W+/g, '-')}-${tapFirst ? 'before' : 'after'}`, lines);
        await context.close();
        site.server.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  }
});

test('a key starts the sound and the game as a tap does, and goes no further', { timeout: 240000 }, async () => {
  const site = await startServer();
  const { context, page, lines, errors } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  try {
    await page.goto(site.url);
    // Nothing evaluated in the page before the key: that would count as a gesture.
    await waitLine(lines, 'glimbo: sounds ready', 60000);
    await waitLine(lines, 'glimbo: sound suspended');
    for (const key of ['Shift', 'Control', 'Escape']) await page.keyboard.press(key);
    await page.waitForTimeout(500);
    assert.ok(!lines.some((l) => l.includes('glimbo: sound running')), 'a modifier or Escape starts nothing');
    assert.ok(await page.locator('#start').isVisible(), 'the start screen stays');
    await page.keyboard.press('Tab');
    await waitLine(lines, 'glimbo: sound running');
    assert.ok(await page.locator('#start').isHidden(), 'the key dismissed the start screen');
    // The keys after it reach the game: Tab shows the focus ring.
    await page.keyboard.press('Tab');
    await waitFor(page, 'FocusRing', 5000);
  } finally {
    keepConsole('key-start', lines);
    await context.close();
    site.server.close();
  }
  assert.deepEqual(errors, []);
});

test('the canvas fills the screen from 4:3 to 21:9, controls on screen', { timeout: 300000 }, async () => {
  const site = await startServer();
  try {
    for (const [name, width, height] of [['4x3', 1024, 768], ['16x9', 1280, 720], ['21x9', 1680, 720]]) {
      const { context, page, lines, errors } = await openPage(browser, { viewport: { width, height } });
      try {
        await page.goto(site.url);
        await page.click('#start');
        await waitReady(page);
        await answerAge(page);
        await waitGone(page, 'AcceptButton');
        await page.waitForTimeout(800);
        const shots = [['menu', await page.screenshot({ path: path.join(shotDir, `screen-${name}-menu.png`) })]];
        await click(page, 'Stage1Button');
        await waitFor(page, 'IdleGuy 7');
        await page.waitForTimeout(1500);
        shots.push(['stage', await page.screenshot({ path: path.join(shotDir, `screen-${name}-stage.png`) })]);
        for (const [what, png] of shots) {
          const img = decodePng(png);
          const edge = 4;
          const bands = { left: [0, 0, edge, img.height], right: [img.width - edge, 0, img.width, img.height],
            top: [0, 0, img.width, edge], bottom: [0, img.height - edge, img.width, img.height] };
          for (const [side, b] of Object.entries(bands))
            assert.ok(blackShare(img, ...b) < 0.5, `${name} ${what}: no bar at the ${side}`);
        }
        for (const n of ['ExitButton', 'StopAllLoopButton', 'LoopIcon 1', 'LoopIcon 20', 'IdleGuy 1', 'IdleGuy 7']) {
          const r = await locate(page, n);
          assert.ok(r, `${name}: ${n} shown`);
          assert.ok(r.x - r.width / 2 >= 0 && r.x + r.width / 2 <= width && r.y - r.height / 2 >= 0 &&
            r.y + r.height / 2 <= height, `${name}: ${n} on screen (${JSON.stringify(r)})`);
        }
        // The corner controls sit at the corners, wherever the screen's edges are.
        const exit = await locate(page, 'ExitButton');
        assert.ok(exit.x < width * 0.15, `${name}: the exit button at the left edge (${exit.x})`);
        const stop = await locate(page, 'StopAllLoopButton');
        assert.ok(stop.x > width * 0.85, `${name}: stop-all at the right edge (${stop.x})`);
        assert.deepEqual(errors, []);
      } finally {
        keepConsole(`screen-${name}`, lines);
        await context.close();
      }
    }
  } finally {
    site.server.close();
  }
});

test('two tabs, both ways: each takes up the other\'s change, sliders too, and its own save keeps it', { timeout: 300000 }, async () => {
  const site = await startServer();
  const { context, page: a, lines, errors } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  const b = await context.newPage();
  const linesB = [];
  b.on('console', (m) => { linesB.push(`${m.type()}: ${m.text()}`); if (m.type() === 'error') errors.push(m.text()); });
  b.on('pageerror', (e) => errors.push(String(e)));
  const stored = (p) => p.evaluate(() => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })));
  const press = async (p, name, fraction) => {
    const s = await locate(p, name);
    await p.mouse.click(s.x - s.width / 2 + s.width * fraction, s.y);
  };
  // Where a slider's knob stands, 0 at its left end and 1 at its right.
  const knob = async (p, name) => {
    const s = await locate(p, name), h = await locate(p, `${name}/Handle`);
    return (h.x - (s.x - s.width / 2)) / s.width;
  };
  const open = async (p) => {
    await p.goto(site.url);
    await p.click('#start');
    await waitReady(p);
  };
  try {
    await open(a);
    await answerAge(a);
    await a.waitForTimeout(1500);  // the answer is stored
    await open(b);
    await waitFor(b, 'Stage1Button');
    // B has its settings open while A changes the music volume.
    await click(b, 'SettingsButton');
    await waitFor(b, 'MusicVolumeSlider');
    await click(a, 'SettingsButton');
    await waitFor(a, 'MusicVolumeSlider');
    await a.waitForTimeout(1000);  // the panels have grown in
    const before = await knob(b, 'MusicVolumeSlider');
    await press(a, 'MusicVolumeSlider', 0.3);
    await until(a, () => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).MusicVolume < 0.6);
    const music = (await stored(a)).MusicVolume;
    await until(b, (m) => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).MusicVolume === m, music);
    await b.waitForTimeout(300);
    const after = await knob(b, 'MusicVolumeSlider');
    assert.ok(after < before - 0.3, `B's music slider follows A (${before.toFixed(2)} -> ${after.toFixed(2)})`);

    // B's own save keeps A's music volume.
    const sfxBefore = await knob(a, 'SfxVolumeSlider');
    await press(b, 'SfxVolumeSlider', 0.7);
    await until(b, () => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).SfxVolume < 0.9);
    assert.equal((await stored(b)).MusicVolume, music, "B keeps A's music volume");

    // And the other way: A takes up B's change, its slider following, and keeps it in its own next save.
    const sfx = (await stored(b)).SfxVolume;
    await until(a, (v) => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).SfxVolume === v, sfx,
      30000, async () => JSON.stringify(await stored(a)));
    await a.waitForTimeout(300);
    const sfxAfter = await knob(a, 'SfxVolumeSlider');
    assert.ok(sfxAfter < sfxBefore - 0.2, `A's effects slider follows B (${sfxBefore.toFixed(2)} -> ${sfxAfter.toFixed(2)})`);
    await press(a, 'MusicVolumeSlider', 0.9);
    await until(a, (m) => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).MusicVolume > m, music);
    assert.equal((await stored(a)).SfxVolume, sfx, "A's save keeps B's effects volume");
    await until(b, (v) => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).SfxVolume === v &&
      JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })).MusicVolume > 0.8, sfx, 30000,
      async () => JSON.stringify(await stored(b)));
  } finally {
    keepConsole('tabs-a', lines);
    keepConsole('tabs-b', linesB);
    await context.close();
    site.server.close();
  }
  assert.deepEqual(errors, []);
});
