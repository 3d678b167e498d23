// Figures of the browser build, from fresh browser contexts on our local server, at 1x and at
// 4x CPU (CDP throttling, a mid-range phone): bytes over the wire, first frame, ready, the
// longest task before the first frame, a stage shown after its tap, then a band of seven
// playing: long tasks, the game's script per frame, and silent stretches of what reaches the
// AudioContext's destination (recorded through an AudioWorklet tap). Memory as before.
// Not a test: timings depend on the machine.
//   node tests/web/measure.mjs [RUNS=1] [PLAY_SECONDS=60] [RATES=1,4]
import os from 'node:os';
import { startServer, launch, openPage, waitReady, waitFor, click, drag, locate, audioTap, answerAge } from './harness.mjs';

const runs = Number(process.argv[2] || 1);
const playSeconds = Number(process.argv[3] || 60);
const rates = (process.argv[4] || '1,4').split(',').map(Number);
const band = [[1, 1], [5, 2], [9, 3], [13, 4], [17, 5], [2, 6], [6, 7]];  // icon, idle character
const site = await startServer();
const browser = await launch();
const rows = [];
const mb = (b) => +(b / (1 << 20)).toFixed(1);

// Before the page: the time each animation frame's callbacks take (the game's script per
// frame), and the context frame of each release of the mouse (a tap's moment, from the event's
// own time); the tap on the sound's destination comes from the harness.
function instrument() {
  window.glimboFrames = { total: 0, count: 0, worst: 0, on: false };
  window.glimboTapFrames = [];
  window.addEventListener('mouseup', (e) => {
    const a = window.Module && Module.glimboAudio;
    if (!a || !a.ctx || a.ctx.state !== 'running') return;
    const rate = a.ctx.sampleRate;
    glimboTapFrames.push({ event: a.ctx.currentTime * rate - (performance.now() - e.timeStamp) * rate / 1000,
                           handled: a.ctx.currentTime * rate });
  }, true);
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const t0 = performance.now();
    try { cb(t); } finally {
      const d = performance.now() - t0;
      const f = window.glimboFrames;
      if (f.on) { f.total += d; f.count++; f.worst = Math.max(f.worst, d); }
    }
  });
}

try {
  for (const rate of rates) {
    for (let i = 0; i < runs; i++) {
      const { context, page } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
      await context.addInitScript(instrument);
      await context.addInitScript(audioTap);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate });
      const first = site.sent.length;
      await page.goto(site.url);
      await page.click('#start');
      await waitReady(page, 300000);
      await page.waitForFunction(() => performance.getEntriesByName('glimbo-ready').length > 0);
      const marks = await page.evaluate(() => Object.fromEntries(
        ['glimbo-start', 'glimbo-start-renderer', 'glimbo-start-drawing', 'glimbo-start-game', 'glimbo-first-frame', 'glimbo-ready']
          .map((n) => [n, performance.getEntriesByName(n)[0]?.startTime])));
      const before = await page.evaluate((ff) => glimboLongTasks.filter((t) => t.start < ff), marks['glimbo-first-frame']);
      const menuMemory = await page.evaluate(() => glimboPage.memory());
      await answerAge(page);
      await page.waitForTimeout(1500);
      const stageButton = await waitFor(page, 'Stage1Button');
      await page.mouse.move(stageButton.x, stageButton.y);
      await page.mouse.down();
      await page.mouse.up();
      const t0 = Date.now();
      // Shown: the stage's characters on screen and its sounds ready.
      for (;;) {
        const ready = await page.evaluate(() => Module.ccall('glimbo_ready', 'number', [], []) === 1);
        if (ready && await locate(page, 'IdleGuy 2')) break;
        await page.waitForTimeout(20);
      }
      const stageMs = Date.now() - t0;
      await page.waitForTimeout(1000);
      for (const [icon, guy] of band) {
        await drag(page, `LoopIcon ${icon}`, `IdleGuy ${guy}`);
        await page.waitForTimeout(300);
      }
      await page.waitForTimeout(2000);  // every performer in
      // The worklet's figures of the start, the stage and the drops; then counted again for the play.
      const setup = await page.evaluate(() => Module.glimboAudio.stats([]));
      const playStart = await page.evaluate(() => {
        glimboFrames.on = true;
        glimboTapSend('start');
        Module.glimboAudio.node.port.postMessage({ type: 'stats', reset: true });
        return performance.now();
      });
      // Taps while the band plays: a performer's popup, then its mute (or unmute) button;
      // from the button's release to the first change the worklet applies after it.
      const tapMs = [], handledMs = [];  // from the event's time; from its handler
      const performer = 'Beatboxer 5(Clone)';
      const playEnd = Date.now() + playSeconds * 1000;
      while (Date.now() < playEnd - 6000) {
        await page.waitForTimeout(1500);
        await click(page, performer);
        const mute = await waitFor(page, 'MuteButton').catch(() => null);
        if (!mute) continue;
        await page.waitForTimeout(700);
        await page.evaluate(() => { glimboTapFrames.length = 0; });
        await click(page, 'MuteButton');
        await page.waitForTimeout(1000);
        const got = await page.evaluate(async () => {
          const s = await glimboPage.workletStats();
          const at = glimboTapFrames[0];
          const c = at === undefined ? null : s.recent.find((r) => r.kind === 1 && r.came >= at.event - 128);
          return c ? [1000 * (c.frame - at.event) / s.sampleRate, 1000 * (c.frame - at.handled) / s.sampleRate] : null;
        });
        if (got !== null) tapMs.push(got[0]), handledMs.push(got[1]);
      }
      await page.waitForTimeout(Math.max(0, playEnd - Date.now()));
      const play = await page.evaluate(async (from) => ({
        frames: { ...glimboFrames },
        tasks: glimboLongTasks.filter((t) => t.start >= from),
        taps: await glimboTapRead(),
        worklet: window.glimboPage.workletStats ? await glimboPage.workletStats() : null,
        latency: window.Module.glimboAudio
          ? { baseMs: 1000 * Module.glimboAudio.ctx.baseLatency, outputMs: 1000 * Module.glimboAudio.ctx.outputLatency } : null,
      }), playStart);
      const stageMemory = await page.evaluate(() => glimboPage.memory());
      const gaps = play.taps.flatMap((t) => t.gaps);
      rows.push({
        cpu: `${rate}x`,
        bytes: site.sent.slice(first).reduce((n, s) => n + s.bytes, 0),
        firstFrameMs: Math.round(marks['glimbo-first-frame']),
        readyMs: Math.round(marks['glimbo-ready']),
        longestBeforeFirstMs: Math.round(Math.max(0, ...before.map((t) => t.duration))),
        stageShownMs: stageMs,
        playLongTasks: play.tasks.length,
        playLongestMs: Math.round(Math.max(0, ...play.tasks.map((t) => t.duration))),
        scriptPerFrameMs: +(play.frames.total / Math.max(1, play.frames.count)).toFixed(2),
        fps: +(play.frames.count / playSeconds).toFixed(1),
        tapSeconds: +Math.max(0, ...play.taps.map((t) => t.frames / t.rate)).toFixed(1),
        taps: tapMs.length,
        tapMedianMs: tapMs.length ? Math.round(tapMs.slice().sort((a, b) => a - b)[tapMs.length >> 1]) : null,
        tapWorstMs: tapMs.length ? Math.round(Math.max(...tapMs)) : null,
        handledMedianMs: handledMs.length ? Math.round(handledMs.slice().sort((a, b) => a - b)[handledMs.length >> 1]) : null,
        handledWorstMs: handledMs.length ? Math.round(Math.max(...handledMs)) : null,
        silentStretches: gaps.length,
        silentMs: gaps.reduce((a, b) => a + b, 0),
        silentAtEndMs: Math.round(Math.max(0, ...play.taps.map((t) => 1000 * t.silentFor / t.rate))),
        wasmMB: mb(stageMemory.wasm),
        webAudioMenuMB: mb(menuMemory.audio),
        webAudioStageMB: mb(stageMemory.audio),
      });
      const brief = (w) => JSON.stringify({ ...w, recent: undefined, powers: undefined, ahead: undefined });
      console.log(`${rate}x worklet, start to play: ${brief(setup)}`);
      if (play.worklet) console.log(`${rate}x worklet, play: ${brief(play.worklet)}`);
      console.log(`${rate}x context latency: ${JSON.stringify(play.latency)}`);
      const ms = (t) => Math.round(t);
      console.log(`${rate}x start marks: ${Object.entries(marks).map(([k, v]) => `${k} ${ms(v)}`).join(', ')}; ` +
        `long tasks before the first frame: ${before.map((t) => `${ms(t.start)}+${ms(t.duration)}`).join(' ')}`);
      console.log(`${rate}x tap to effect (ms, from the event; from its handler): ${tapMs.map((t, k) => `${t.toFixed(1)};${handledMs[k].toFixed(1)}`).join(' ')}`);
      if (gaps.length) console.log(`${rate}x silent stretches (ms): ${gaps.join(' ')}`);
      await context.close();
    }
  }
} finally {
  await browser.close();
  site.server.close();
}
console.table(rows);
console.log(`load average at the end (1, 5, 15 min): ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`);
