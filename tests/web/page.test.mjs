// The browser build as players meet it, in headless Chromium: what our server sends, a
// first visit on a desktop browser, a phone held sideways and upright, and a visit offline.
//   GLIMBO_WEB_SHOTS (default build/web-test): screenshots and each page's console.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  webDir, pageChecks, openAndStart, openPage, waitReady, locate, waitFor, waitGone, waitLine, click, drag,
  touchDrag, tap, pngVariety, audioTap, answerAge,
} from './harness.mjs';

const checks = pageChecks();
const { shots: shotDir, keepConsole } = checks;
const kWireBudget = 400 * 1000;  // bytes of a whole first load
const kTouchTarget = 44;         // CSS pixels a finger needs

function get(pathname, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(checks.site.url.replace(/\/$/, '') + pathname, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

function decode(res) {
  const enc = res.headers['content-encoding'];
  return enc === 'br' ? zlib.brotliDecompressSync(res.body) : enc === 'gzip' ? zlib.gunzipSync(res.body) : res.body;
}

test('the server sends the precompressed copy the browser takes, typed and revalidated', async () => {
  const raw = fs.readFileSync(path.join(webDir, 'glimbo.wasm'));
  const cases = [
    { accept: 'gzip, deflate, br', encoding: 'br' },
    { accept: 'gzip', encoding: 'gzip' },
    { accept: 'br;q=0, gzip', encoding: 'gzip' },
    { accept: 'identity', encoding: undefined },
    { accept: undefined, encoding: undefined },
  ];
  for (const c of cases) {
    const res = await get('/glimbo.wasm', c.accept ? { 'Accept-Encoding': c.accept } : {});
    assert.equal(res.status, 200, c.accept);
    assert.equal(res.headers['content-encoding'], c.encoding, c.accept);
    assert.equal(res.headers['content-type'], 'application/wasm');
    assert.equal(res.headers.vary, 'Accept-Encoding');
    assert.equal(res.headers['cache-control'], 'no-cache');
    assert.ok(decode(res).equals(raw), `the program arrives whole (${c.accept})`);
    const again = await get('/glimbo.wasm', { 'Accept-Encoding': c.accept || '', 'If-None-Match': res.headers.etag });
    assert.equal(again.status, 304, `a current copy is not sent again (${c.accept})`);
  }
  for (const [file, type] of [['/', 'text/html'], ['/glimbo.js', 'text/javascript'], ['/sw.js', 'text/javascript'],
    ['/manifest.webmanifest', 'application/manifest+json']])
    assert.ok((await get(file, { 'Accept-Encoding': 'gzip' })).headers['content-type'].startsWith(type), file);
  // Only the page's own files: no compressed copies by name, no build files, no way out.
  for (const file of ['/glimbo.wasm.br', '/CMakeCache.txt', '/build.ninja', '/fonts/DejaVuSans.ttf', '/%2e%2e/dev',
    '/../CMakeLists.txt', '/nothing.js'])
    assert.equal((await get(file)).status, 404, file);
});

test('a first visit on a desktop browser', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: checks.site.url });
  await context.addInitScript(() => {
    window.glimboVibrations = [];
    navigator.vibrate = (p) => { window.glimboVibrations.push(p); return true; };
  });
  const first = checks.site.sent.length;
  try {
    await page.goto(checks.site.url);
    // Not 16:9 (3:2): the canvas takes the window's shape.
    await page.click('#start');
    await waitReady(page);
    assert.ok(await page.locator('#start').isHidden(), 'the start overlay goes on the tap');
    await waitLine(lines, 'glimbo: sound running');

    // A first run: the age question over the menu, answered with its default.
    await answerAge(page);
    await page.waitForTimeout(1000);
    const menu = await page.screenshot({ path: path.join(shotDir, 'menu.png') });
    assert.ok(pngVariety(menu) > 0.2, 'the menu is drawn');

    // The whole first load over the wire, in either compression.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(500);
    const load = checks.site.sent.slice(first);
    const paths = [...new Set(load.filter((s) => s.status === 200).map((s) => s.path))].sort();
    for (const f of ['/', '/glimbo.js', '/glimbo.wasm', '/sw.js', '/manifest.webmanifest', '/privacy.html'])
      assert.ok(paths.includes(f), `${f} is part of the page`);
    const sent = load.reduce((n, s) => n + s.bytes, 0);
    const sizes = {};
    for (const accept of ['br', 'gzip']) {
      sizes[accept] = 0;
      for (const p of paths) sizes[accept] += (await get(p, { 'Accept-Encoding': accept })).body.length;
      assert.ok(sizes[accept] <= kWireBudget, `${sizes[accept]} bytes over the wire with ${accept}`);
    }
    assert.ok(sent <= kWireBudget, `${sent} bytes sent: ${JSON.stringify(load)}`);
    console.log(`first load: ${sent} bytes sent (${paths.join(' ')}); brotli ${sizes.br}, gzip ${sizes.gzip}`);

    // Sharing without a share sheet: the text is copied and the player told.
    await click(page, 'ShareButton');
    await waitLine(lines, 'Notice => Copied to the clipboard');
    assert.match(await page.evaluate(() => navigator.clipboard.readText()), /Glimbo/i);

    // A link opens in a new tab that cannot reach back: the privacy page, served beside the game.
    await click(page, 'InfoButton');
    const links = await waitFor(page, 'LinksText');
    const [tab] = await Promise.all([
      context.waitForEvent('page'),
      (async () => {
        await page.mouse.move(links.x, links.y);
        await page.mouse.down();
        await page.waitForTimeout(50);
        await page.mouse.up();
      })(),
    ]);
    await tab.waitForLoadState();
    assert.equal(tab.url(), checks.site.url + 'privacy.html');
    assert.match(await tab.title(), /privacy/i);
    assert.equal(await tab.evaluate(() => window.opener), null, 'no opener');
    await tab.close();
    await click(page, 'InformationPanel/CloseButton');

    // A desktop browser cannot buzz (its call does nothing): the settings offer no switch.
    await click(page, 'SettingsButton');
    await waitFor(page, 'MasterVolumeSlider');
    await page.waitForTimeout(800);
    assert.equal(await locate(page, 'VibrationButton'), null, 'no vibration switch on a desktop');
    await click(page, 'SettingsPanel/CloseButton');
    await waitGone(page, 'MasterVolumeSlider');

    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1000);
    const stage = await page.screenshot({ path: path.join(shotDir, 'stage1.png') });
    assert.ok(pngVariety(stage) > 0.2, 'the stage is drawn');

    // A sound dragged onto a performer: pointer mapping through the letterbox, and sound.
    await drag(page, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(shotDir, 'stage1-playing.png') });
    const playing = await page.evaluate(() => glimboPage.memory());
    assert.ok(playing.audioBuffers > 0, 'the drop plays through Web Audio');

    // The keyboard plays in the browser too: Escape leaves the stage, as on the desktop.
    // Leaving the stage lets its sounds go: no Web Audio copies of them stay behind.
    await page.keyboard.press('Escape');
    await waitFor(page, 'Stage2Button');
    await page.waitForTimeout(1500);
    const left = await page.evaluate(() => glimboPage.memory());
    assert.ok(left.audio <= Math.max(playing.audio, 1 << 20), `Web Audio after leaving: ${left.audio} bytes`);
    console.log(`wasm memory ${(playing.wasm / (1 << 20)).toFixed(1)} MB; Web Audio playing ${playing.audio} bytes, after leaving ${left.audio}`);

    // The answer to the age question is stored: after a reload the menu comes without it.
    await page.reload();
    await page.click('#start');
    await waitReady(page);
    await waitFor(page, 'Stage1Button');
    await page.waitForTimeout(500);
    assert.equal(await locate(page, 'AcceptButton'), null, 'the age question comes only once');
  } finally {
    keepConsole('desktop', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('a phone: a tap starts the sound, touch plays, targets fit a finger, upright asks to turn', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, {
    viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  await context.addInitScript(() => {
    navigator.share = (data) => { window.glimboShared = data; return Promise.resolve(); };
    window.glimboVibrations = [];
    navigator.vibrate = (p) => { window.glimboVibrations.push(p); return true; };
  });
  const cdp = await context.newCDPSession(page);
  const small = [];
  const measure = async (names) => {
    for (const n of names) {
      const r = await waitFor(page, n);
      if (Math.min(r.width, r.height) < kTouchTarget) small.push(`${n} ${r.width.toFixed(0)}x${r.height.toFixed(0)}`);
    }
  };
  try {
    await page.goto(checks.site.url);
    // Nothing evaluated in the page before the tap: that would count as a gesture.
    await waitLine(lines, 'glimbo: sound suspended', 60000);
    // A real touch on the overlay, through the input domain: its own handler resumes the sound.
    await page.touchscreen.tap(422, 195);
    await waitLine(lines, 'glimbo: sound running');
    await waitReady(page);
    assert.ok(await page.locator('#start').isHidden(), 'the overlay goes on the tap');
    assert.ok(await page.locator('#rotate').isHidden(), 'held sideways: no turn screen');
    const buffer = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(buffer, [844 * 2, 390 * 2], 'the drawing buffer at two device pixels per CSS pixel');

    await measure(['AcceptButton']);
    await answerAge(page, { touch: true });
    await page.waitForTimeout(800);
    await page.screenshot({ path: path.join(shotDir, 'phone-menu.png') });
    await measure(['Stage1Button', 'Stage2Button', 'Stage3Button', 'Stage4Button', 'ShareButton', 'InfoButton',
      'SettingsButton']);

    // Sharing where the browser has a share sheet.
    await tap(page, 'ShareButton');
    await page.waitForFunction(() => window.glimboShared, null, { timeout: 5000 });
    assert.match(await page.evaluate(() => window.glimboShared.text), /Glimbo/i);

    // Vibration where the phone can: switched off, then on again, which vibrates.
    await tap(page, 'SettingsButton');
    await waitFor(page, 'VibrationButton');
    await page.waitForTimeout(800);
    await measure(['VibrationButton']);
    await tap(page, 'VibrationButton');
    await tap(page, 'VibrationButton');
    assert.ok((await page.evaluate(() => window.glimboVibrations.length)) >= 1, 'the phone vibrated');
    await tap(page, 'SettingsPanel/CloseButton');
    await waitGone(page, 'VibrationButton');

    await tap(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1000);
    const icons = Array.from({ length: 20 }, (_, i) => `LoopIcon ${i + 1}`);
    await measure([...icons, 'IdleGuy 1', 'IdleGuy 2', 'ExitButton', 'StopAllLoopButton']);
    await touchDrag(page, cdp, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await page.waitForTimeout(1200);
    await page.screenshot({ path: path.join(shotDir, 'phone-stage.png') });

    // The performer's popup, opened by a tap.
    const performer = await page.evaluate(() => {
      for (let id = 1; id <= 20; id++)
        if (Module.ccall('glimbo_locate', 'number', ['string'], [`Beatboxer ${id}(Clone)`])) return `Beatboxer ${id}(Clone)`;
      return null;
    });
    assert.ok(performer, 'a performer stands on the stage');
    await measure([performer]);
    await tap(page, performer);
    await waitFor(page, 'MuteButton');
    await page.waitForTimeout(600);
    await measure(['MuteButton', 'SoloButton', 'StopButton', 'LoopControlPopup/CloseButton']);
    await page.screenshot({ path: path.join(shotDir, 'phone-popup.png') });
    assert.deepEqual(small, [], `smaller than ${kTouchTarget} CSS px in 844 x 390`);

    // Held upright: the turn screen covers the game.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(300);
    assert.ok(await page.locator('#rotate').isVisible(), 'upright: the turn screen shows');
    await page.screenshot({ path: path.join(shotDir, 'phone-portrait.png') });
  } finally {
    keepConsole('phone', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('a small phone: every control on every screen fits a finger, sliders included, and no text is under 12 CSS px', { timeout: 300000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, {
    viewport: { width: 800, height: 360 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const small = [];
  // Hit boxes of the named controls, and every text shown, on the screen as it is now.
  const check = async (screen, names) => {
    for (const n of names) {
      const r = await waitFor(page, n);
      if (Math.min(r.width, r.height) < kTouchTarget - 0.05) small.push(`${screen}: ${n} ${r.width.toFixed(0)}x${r.height.toFixed(0)}`);
    }
    const texts = await page.evaluate(() => UTF8ToString(Module.ccall('glimbo_small_texts', 'number', ['number'], [12])));
    for (const t of texts.split('\n').filter(Boolean)) small.push(`${screen}: text ${t} CSS px`);
    await page.screenshot({ path: path.join(shotDir, `small-phone-${screen}.png`) });
  };
  try {
    await page.goto(checks.site.url);
    await waitLine(lines, 'glimbo: sound suspended', 60000);
    await page.touchscreen.tap(400, 180);
    await waitReady(page);
    await waitFor(page, 'AgeSlider');
    await page.waitForTimeout(800);
    await check('age', ['AgeSlider', 'AcceptButton']);
    await answerAge(page, { touch: true });
    await page.waitForTimeout(800);
    await check('menu', ['Stage1Button', 'Stage4Button', 'ShareButton', 'InfoButton', 'SettingsButton', 'PlayCodeButton',
      'MyMixesButton']);

    await tap(page, 'SettingsButton');
    await page.waitForTimeout(800);
    await check('settings', ['MasterVolumeSlider', 'MusicVolumeSlider', 'SfxVolumeSlider', 'VibrationButton',
      'AgeAnswerButton', 'SettingsPanel/CloseButton']);
    // A touch a little off the thin track still moves the slider.
    const music = await locate(page, 'MusicVolumeSlider');
    const before = await locate(page, 'MusicVolumeSlider/Handle');
    await page.touchscreen.tap(music.x - music.width * 0.3, music.y + 18);
    await page.waitForTimeout(300);
    const after = await locate(page, 'MusicVolumeSlider/Handle');
    assert.ok(after.x < before.x - music.width * 0.2, `18 px under the track moves the knob (${before.x} -> ${after.x})`);
    await tap(page, 'SettingsPanel/CloseButton');
    await waitGone(page, 'MusicVolumeSlider');

    await tap(page, 'InfoButton');
    await page.waitForTimeout(800);
    await check('about', ['LinksText', 'InformationPanel/CloseButton']);
    await tap(page, 'InformationPanel/CloseButton');
    await waitGone(page, 'LinksText');

    await tap(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1000);
    await check('stage', ['LoopIcon 1', 'LoopIcon 20', 'ExitButton', 'StopAllLoopButton', 'SaveMixButton', 'ShareMixButton',
      'RecordButton']);
    assert.deepEqual(small, [], 'too small on an 800 x 360 phone');
  } finally {
    keepConsole('small-phone', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('a small phone: the review question and a test ad come when they are due, fit a finger, answer and close to taps', { timeout: 300000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, {
    viewport: { width: 800, height: 360 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const cdp = await context.newCDPSession(page);
  const seen = (text) => lines.filter((l) => l.includes(text)).length;
  const waitSeen = async (text, n, timeout = 20000) => {
    const end = Date.now() + timeout;
    while (seen(text) < n) {
      if (Date.now() > end) throw new Error(`"${text}" seen ${seen(text)} times, not ${n}`);
      await page.waitForTimeout(100);
    }
  };
  // Each control a finger's size, and no text on the screen under 12 CSS px.
  const fits = async (names) => {
    await waitFor(page, names[0]);
    await page.waitForTimeout(800);  // the panel has grown in
    for (const n of names) {
      const r = await waitFor(page, n);
      assert.ok(Math.min(r.width, r.height) >= kTouchTarget - 0.05, `${n} is ${r.width.toFixed(1)} x ${r.height.toFixed(1)} CSS px`);
    }
    assert.equal(await page.evaluate(() => UTF8ToString(Module.ccall('glimbo_small_texts', 'number', ['number'], [12]))), '');
  };
  const startByTap = async () => {
    const before = seen('glimbo: sound suspended');
    await page.goto(checks.site.url);
    await waitSeen('glimbo: sound suspended', before + 1, 60000);
    await page.touchscreen.tap(400, 180);
    await waitReady(page);
  };
  // A sound dropped on a character, then stop-all: one finished mix.
  let mixes = 0;
  const mixAndStop = async () => {
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(300);
    await touchDrag(page, cdp, 'LoopIcon 1', 'IdleGuy 2');
    await waitSeen('Drop Loop 1 to  guy 2', mixes + 1);
    await tap(page, 'StopAllLoopButton');
    await waitSeen('GameManager => HandleAllLoopsStopedEvent', ++mixes);
    await waitGone(page, 'Beatboxer 1(Clone)');  // the performer leaves; its character is free again
  };
  try {
    await startByTap();
    await answerAge(page, { touch: true });
    // The developer switch, held open on the settings' title, turns the test ads on from the next start.
    await tap(page, 'SettingsButton');
    const title = await waitFor(page, 'SettingsPanel/Title');
    await page.waitForTimeout(800);
    const finger = [{ x: title.x, y: title.y, id: 1, radiusX: 10, radiusY: 10, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: finger });
    await page.waitForTimeout(2000);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await tap(page, 'DeveloperButton');
    await tap(page, 'SettingsPanel/CloseButton');
    await waitGone(page, 'DeveloperButton');

    // The fifth finished mix asks; an answer closes the question for good.
    await tap(page, 'Stage1Button');
    for (let i = 0; i < 4; i++) await mixAndStop();
    assert.equal(await locate(page, 'LikeButton'), null, 'no question before the fifth mix');
    await mixAndStop();
    await fits(['LikeButton', 'DislikeButton']);
    await page.screenshot({ path: path.join(shotDir, 'small-phone-review.png') });
    await tap(page, 'LikeButton');
    await waitGone(page, 'LikeButton');
    // A yes opens the store's review: stars and Submit answer it.
    await fits(['ReviewStar1', 'ReviewStar5', 'ReviewSubmitButton', 'ReviewNotNowButton']);
    await page.screenshot({ path: path.join(shotDir, 'small-phone-store-review.png') });
    await tap(page, 'ReviewStar5');
    await tap(page, 'ReviewSubmitButton');
    await waitLine(lines, 'ReviewService => review dialog closed with 5 stars');
    await waitGone(page, 'ReviewSubmitButton');
    await mixAndStop();
    await page.waitForTimeout(1500);
    assert.equal(await locate(page, 'LikeButton'), null, 'answered once, never asked again');
    await page.waitForTimeout(1500);  // the settings reach the browser's storage

    // The next start shows test ads: a full-screen one at a stage's start once 180 s of game
    // time have passed. The page's clock is moved on a tenth of a second (the longest step the
    // game takes) a frame, so the wait costs no real minutes.
    await startByTap();
    await waitFor(page, 'Stage1Button');
    await page.clock.install();
    const gameTime = () => page.evaluate(() => Module.ccall('glimbo_game_time', 'number', [], []));
    const from = await gameTime();
    while (await gameTime() < from + 182)
      for (let k = 0; k < 50; k++) await page.clock.fastForward(100);
    const card = await tap(page, 'Stage1Button');
    const close = await waitFor(page, 'AdCloseButton', 30000);
    await fits(['AdCloseButton']);
    // In the corner farthest from the tap that brought it.
    assert.ok((close.x - 400) * (card.x - 400) < 0 && (close.y - 180) * (card.y - 180) < 0,
      `Close at ${close.x.toFixed(0)},${close.y.toFixed(0)}, the tap at ${card.x.toFixed(0)},${card.y.toFixed(0)}`);
    await page.screenshot({ path: path.join(shotDir, 'small-phone-ad.png') });
    await tap(page, 'AdCloseButton');
    await waitGone(page, 'AdCloseButton');
    await waitFor(page, 'IdleGuy 2');
  } finally {
    keepConsole('small-phone-review-ad', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('after one visit the page loads and plays offline, answers and volumes kept', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 1280, height: 720 } });
  const prefs = () => page.evaluate(() => JSON.parse(FS.readFile('/prefs/glimbo-prefs.json', { encoding: 'utf8' })));
  try {
    await openAndStart(page, checks.site.url);
    await answerAge(page);
    await click(page, 'SettingsButton');
    await waitFor(page, 'MusicVolumeSlider');
    await page.waitForTimeout(1000);  // the panel has grown in
    const slider = await locate(page, 'MusicVolumeSlider');
    await page.mouse.click(slider.x - slider.width * 0.3, slider.y);
    await click(page, 'SettingsPanel/CloseButton');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 10000 });
    await page.waitForTimeout(1200);  // the stored file is written back within a second
    const music = (await prefs()).MusicVolume;
    assert.ok(music > 0.05 && music < 0.5, `the music volume follows the press (${music})`);

    await context.setOffline(true);
    lines.length = 0;
    await page.reload();
    await page.click('#start');
    await waitReady(page);
    await waitFor(page, 'Stage1Button');
    assert.equal(await locate(page, 'AcceptButton'), null, 'the age answer is kept');
    assert.equal((await prefs()).MusicVolume, music, 'the volume is kept');
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1000);
    await drag(page, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await page.waitForTimeout(800);
    await page.screenshot({ path: path.join(shotDir, 'offline-reload.png') });
  } finally {
    keepConsole('offline', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('the mix plays in an audio worklet; a hidden page rests, then plays on where it was', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 960, height: 540 } });
  await context.addInitScript(audioTap);
  const gameTime = () => page.evaluate(() => Module.ccall('glimbo_game_time', 'number', [], []));
  const soundTime = () => page.evaluate(() => Module.glimboAudio.ctx.currentTime);
  // What the browser does when the tab goes to the back or the phone switches apps.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  try {
    await openAndStart(page, checks.site.url);
    await waitLine(lines, 'glimbo: sound running');
    await answerAge(page);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(500);
    await drag(page, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await page.evaluate(() => glimboTapSend('start'));
    await page.waitForTimeout(1500);
    const taps = await page.evaluate(() => glimboTapRead());
    assert.equal(taps.length, 1, 'one sound context');
    assert.ok(taps[0].began, 'the destination hears the performer');
    assert.deepEqual([...new Set(await page.evaluate(() => glimboFeeds))], ['AudioWorkletNode'],
      'only the worklet feeds the speaker');
    assert.ok((await page.evaluate(() => glimboPage.memory())).audioBuffers > 0, 'the clips went to the worklet');

    lines.length = 0;
    await setHidden(true);
    await waitLine(lines, 'glimbo: sound suspended');
    await page.waitForTimeout(300);
    const [game, sound] = [await gameTime(), await soundTime()];
    await page.waitForTimeout(1500);
    assert.equal(await gameTime(), game, 'game time holds while hidden');
    assert.equal(await soundTime(), sound, 'the sound holds while hidden');

    lines.length = 0;
    await setHidden(false);
    await waitLine(lines, 'glimbo: sound running');
    await page.waitForTimeout(1000);
    const after = await gameTime();
    assert.ok(after > game && after < game + 1.5, `game time goes on from where it held (${game} -> ${after})`);
    assert.ok(await soundTime() > sound, 'the sound goes on');
  } finally {
    keepConsole('worklet', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('the worklet levels a band as one (every member\'s clip carries its block powers there), and a tap\'s change reaches it without waiting for a frame', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 960, height: 540 } });
  // The powers the page sent with each clip, those the worklet's mix holds for it, and the
  // band's gain there.
  const held = () => page.evaluate(async () => {
    const a = Module.glimboAudio, ids = [...a.sentPowers.keys()];
    const s = await a.stats(ids);
    return { bandGain: s.bandGain, voices: s.voices,
             clips: ids.map((id) => ({ id, sent: Array.from(a.sentPowers.get(id)), held: s.powers[id] })) };
  });
  try {
    await page.goto(checks.site.url);
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, 'glimbo: sound running');
    await answerAge(page);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(500);
    // Sounds with rests: apart, their levels sum to more than the plain mix of the three
    // (this band plays 1.17-1.19 times louder levelled; a gain of 1 is a band not levelled).
    for (const [icon, guy] of [[1, 2], [5, 3], [9, 5]]) {
      await drag(page, `LoopIcon ${icon}`, `IdleGuy ${guy}`);
      await waitLine(lines, `Drop Loop ${icon} to  guy ${guy}`);
    }
    // The later ones join on a boundary; the band's gain then ramps to where it is weighed.
    let s = await held();
    const gains = [];
    for (const t0 = Date.now(); Date.now() - t0 < 20000; s = await held()) {
      gains.push(s.bandGain);
      if (s.voices >= 3 && Math.abs(s.bandGain - 1) > 0.05) break;
      await page.waitForTimeout(200);
    }
    const band = s.clips.filter((c) => c.sent.length > 0);
    assert.ok(band.length >= 3, `the members' clips went with their powers: ${JSON.stringify(s.clips.map((c) => [c.id, c.sent.length]))}`);
    for (const c of band) assert.deepEqual(c.held, c.sent, `clip ${c.id}: the worklet holds the powers the game's clip carries`);
    assert.ok(Math.abs(s.bandGain - 1) > 0.05, `the band is levelled in the worklet (gains seen: ${gains.map((g) => g.toFixed(3)).join(' ')})`);
    assert.ok(s.bandGain >= 0.5 && s.bandGain <= 2, `within the band gain's clamp: ${s.bandGain}`);

    // A mute tapped while no animation frame comes (a long one elsewhere): the performer's
    // sounding voice is changed from the tap's own handler. The port keeps order, so what the
    // handler posted is in before the figures asked for after it.
    await click(page, 'Beatboxer 5(Clone)');
    await waitFor(page, 'MuteButton');
    await page.waitForTimeout(600);
    await page.evaluate(() => Module.pauseMainLoop());
    const stats = () => page.evaluate(() => Module.glimboAudio.stats([]));
    const before = await stats();
    await click(page, 'MuteButton');
    const after = await stats();
    await page.evaluate(() => Module.resumeMainLoop());
    const came = after.recent.slice(before.recent.length ? -(after.changes - before.changes) : 0);
    assert.ok(after.changes > before.changes && came.some((c) => c.kind === 1),
      `the mute reached a sounding voice before the next frame: ${JSON.stringify(came)}`);
    await waitLine(lines, 'Beatboxer 5(Clone) => Mute()');
  } finally {
    keepConsole('band-level', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('a loop queued a boundary ahead starts on its sample while the page is held across the boundary', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 960, height: 540 } });
  await context.addInitScript(audioTap);
  const stats = () => page.evaluate(() => glimboPage.workletStats());
  try {
    await openAndStart(page, checks.site.url);
    await waitLine(lines, 'glimbo: sound running');
    await answerAge(page);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(500);
    // A sound with no rest near a quarter second: a loop that did not start shows as one.
    await drag(page, 'LoopIcon 9', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 9 to  guy 2');
    // The first drop starts the clock at once; the performer's second loop waits in the
    // worklet for the next boundary. The page is then held from before that boundary (more
    // than the lead, so its own frames cannot have started the loop) to well after it.
    let held = null, before = null;
    for (let attempt = 0; attempt < 3 && !held; attempt++) {
      let s = await stats();
      for (const t0 = Date.now(); !s.ahead.length && Date.now() - t0 < 20000; s = await stats()) await page.waitForTimeout(100);
      assert.ok(s.ahead.length > 0, 'the next loop is queued in the worklet');
      const boundary = Math.min(...s.ahead), rate = s.sampleRate;
      while (boundary - s.clock > 1.5 * rate) {
        await page.waitForTimeout(100);
        s = await stats();
      }
      before = s;
      await page.evaluate(() => glimboTapSend('start'));
      const h = await page.evaluate(({ boundary, rate }) => {
        const ctx = Module.glimboAudio.ctx, t0 = performance.now();
        const from = ctx.currentTime * rate;
        while (ctx.currentTime * rate < boundary + rate && performance.now() - t0 < 30000) { /* held */ }
        return { from, to: ctx.currentTime * rate, boundary };
      }, { boundary, rate });
      // The page runs up to its lead and a block of its clock ahead of the context (under 4096 frames).
      if (h.from < h.boundary - 4096) held = h;  // else it may have reached the boundary first: the next one
    }
    assert.ok(held, 'the page was held across a boundary');
    assert.ok(held.to >= held.boundary + 44100, `held a second past the boundary (${JSON.stringify(held)})`);
    await page.waitForTimeout(1000);  // the page's frames go on: the loop keeps its level
    const after = await stats();
    const taps = await page.evaluate(() => glimboTapRead());
    assert.ok(taps[0].began, 'the destination hears the band');
    const rest = 250;  // ms: longer than any rest of the sound, shorter than the hold past the boundary
    assert.deepEqual(taps[0].gaps.filter((ms) => ms >= rest), [], 'no silence across the held boundary');
    assert.ok(taps[0].silentFor < taps[0].rate * rest / 1000, `still sounding (silent for the last ${taps[0].silentFor} frames)`);
    assert.equal(after.late, before.late, 'no start reached the worklet after its frame');
  } finally {
    keepConsole('queued-loop', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('sounds are made in workers and kept: a later visit prepares a stage from the cache, a damaged sound is made again', { timeout: 300000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 960, height: 540 } });
  const stats = () => page.evaluate(() => glimboPage.soundStats());
  const visitStage = async (firstRun = false) => {
    await page.click('#start');
    await waitReady(page);
    if (firstRun) await answerAge(page);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await waitReady(page);
    return stats();
  };
  // The workers store what they made after handing it over: wait for the stage to be kept.
  const waitStored = (wanted) => page.waitForFunction(async (n) => {
    const keys = await (await caches.open('glimbo sounds')).keys();
    return keys.filter((r) => /\/1-\d+$/.test(r.url)).length >= n;
  }, wanted, { timeout: 30000, polling: 200 });
  try {
    await page.goto(checks.site.url);
    const first = await visitStage(true);
    assert.equal(first.mainThread, 0, 'nothing made on the page\'s main thread');
    assert.ok(first.synthesized >= 26, `the interface and the stage made in workers: ${JSON.stringify(first)}`);
    await waitStored(20);

    const second = await (async () => { await page.reload(); return visitStage(); })();
    assert.deepEqual([second.synthesized, second.mainThread, second.damaged], [0, 0, 0], JSON.stringify(second));
    assert.ok(second.fromCache >= 26, JSON.stringify(second));

    // One stored sound damaged on disk: it is made again, and stored whole.
    const damaged = await page.evaluate(async () => {
      const cache = await caches.open('glimbo sounds');
      const key = (await cache.keys()).find((r) => r.url.endsWith('/1-5'));
      const bytes = new Uint8Array(await (await cache.match(key)).arrayBuffer());
      bytes[bytes.length >> 1] ^= 0x5a;
      await cache.put(key, new Response(bytes));
      return { url: key.url, byte: bytes[bytes.length >> 1] };
    });
    assert.ok(damaged.url, 'stage 1 sound 5 was stored');
    await page.reload();
    const third = await visitStage();
    // Made again where it was found damaged: once, or twice when the card pointed at and the
    // stage chosen both asked for it before the first was back (several jobs wait at a worker).
    assert.ok(third.damaged >= 1 && third.damaged <= 2 && third.synthesized === third.damaged && third.mainThread === 0,
      JSON.stringify(third));
    await page.waitForFunction(async (d) => {
      const bytes = new Uint8Array(await (await (await caches.open('glimbo sounds')).match(d.url)).arrayBuffer());
      return bytes[bytes.length >> 1] !== d.byte;
    }, damaged, { timeout: 30000, polling: 200 });
    await page.reload();
    const fourth = await visitStage();
    assert.equal(fourth.synthesized, 0, `the sound made again was stored whole: ${JSON.stringify(fourth)}`);
  } finally {
    keepConsole('sound-cache', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('a mix link opens its band, and the stage shares its own', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 1280, height: 720 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: checks.site.url });
  const code = '10003380000000E';  // Sunny Street: a beat on the second character, a bass on the third
  try {
    await page.goto(checks.site.url + '#mix=' + code.toLowerCase());
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, `MixCodePlayer => band rebuilt from ${code}`, 90000);
    for (const line of ['Drop Loop 1 to  guy 2', 'Drop Loop 13 to  guy 3'])
      assert.ok(lines.some((l) => l.includes(line)), line);
    await answerAge(page);
    await page.waitForTimeout(800);
    const shot = await page.screenshot({ path: path.join(shotDir, 'mix-link.png') });
    assert.ok(pngVariety(shot) > 0.2, 'the stage is drawn');
    // Share on the stage: the text carries the band's code and its link to this page.
    await click(page, 'ShareMixButton');
    await waitLine(lines, 'Notice => Copied to the clipboard');
    const shared = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(shared, /Mix code: 1[0-9A-HJKMNP-TV-Z]{14}/);
    assert.ok(shared.includes(checks.site.url + '#mix=1'), shared);
    assert.deepEqual(errors, []);
  } finally {
    keepConsole('mix-link', lines);
    await context.close();
  }
});

test('the page speaks the browser\'s language, and a language chosen in Settings outlives a reload', { timeout: 240000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 1280, height: 720 }, locale: 'de-DE' });
  const fetched = [];
  page.on('request', (r) => { if (r.url().endsWith('.catalog')) fetched.push(path.basename(new URL(r.url()).pathname)); });
  try {
    await page.goto(checks.site.url);
    // The page's own words before the program runs, from the catalog it fetched beside it.
    await page.waitForFunction(() => document.getElementById('tap').textContent === 'Tippen zum Starten');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, 'Language: de');
    await waitLine(lines, 'Catalog: de');
    await page.screenshot({ path: path.join(shotDir, 'language-de.png') });
    await answerAge(page);
    await click(page, 'SettingsButton');
    await waitFor(page, 'LanguageButton');
    await page.waitForTimeout(1000);  // the panel has grown in
    await click(page, 'LanguageButton');  // the next one after German
    await waitLine(lines, 'Language: pt_BR');
    await waitLine(lines, 'Catalog: pt_BR');
    await page.waitForFunction(() => document.getElementById('retry').textContent === 'Tentar de novo');
    await page.waitForTimeout(1200);  // the stored file is written back within a second
    await page.screenshot({ path: path.join(shotDir, 'language-chosen.png') });
    assert.deepEqual([...new Set(fetched)].sort(), ['de.catalog', 'pt_BR.catalog']);  // each once, no other
    lines.length = 0;
    await page.reload();
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, 'Language: pt_BR');
    await waitLine(lines, 'Catalog: pt_BR');
    await page.waitForFunction(() => document.getElementById('tap').textContent === 'Toque para começar');
  } finally {
    keepConsole('language', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});
