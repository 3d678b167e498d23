// Figures of the browser build, from fresh browser contexts on our local server: bytes over
// the wire, time to the first frame and to input (and when a stage is chosen), long tasks
// after the first frame, and the page's memory figures (wasm memory, Web Audio copies).
// Not a test: timings depend on the machine.  node tests/web/measure.mjs [RUNS=5]
import { startServer, launch, openPage, waitReady, waitFor, click, drag, waitLine } from './harness.mjs';

const runs = Number(process.argv[2] || 5);
const site = await startServer();
const browser = await launch();
const rows = [];
const mb = (b) => +(b / (1 << 20)).toFixed(1);
try {
  for (let i = 0; i < runs; i++) {
    const { context, page, lines } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
    const first = site.sent.length;
    await page.goto(site.url);
    await waitReady(page);
    await page.waitForFunction(() => performance.getEntriesByName('glimbo-ready').length > 0);
    const marks = await page.evaluate(() => Object.fromEntries(
      ['glimbo-first-frame', 'glimbo-ready'].map((n) => [n, performance.getEntriesByName(n)[0]?.startTime])));
    const menuMemory = await page.evaluate(() => glimboPage.memory());
    await page.click('#start');
    await click(page, 'AcceptButton');
    const t0 = Date.now();
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    const stageMs = Date.now() - t0;
    await page.waitForTimeout(1000);
    await drag(page, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await page.waitForTimeout(1500);
    const stageMemory = await page.evaluate(() => glimboPage.memory());
    await click(page, 'ExitButton');
    await waitFor(page, 'Stage2Button');
    await page.waitForTimeout(1500);
    const leftMemory = await page.evaluate(() => glimboPage.memory());
    const tasks = await page.evaluate((ff) => glimboLongTasks.filter((t) => t.start > ff), marks['glimbo-first-frame']);
    rows.push({
      bytes: site.sent.slice(first).reduce((n, s) => n + s.bytes, 0),
      firstFrameMs: Math.round(marks['glimbo-first-frame']),
      readyMs: Math.round(marks['glimbo-ready']),
      stageReadyMs: stageMs,
      longTasks: tasks.length,
      longestTaskMs: Math.round(Math.max(0, ...tasks.map((t) => t.duration))),
      wasmMB: mb(stageMemory.wasm),
      webAudioMenuMB: mb(menuMemory.audio),
      webAudioStageMB: mb(stageMemory.audio),
      webAudioAfterLeavingMB: mb(leftMemory.audio),
    });
    await context.close();
  }
} finally {
  await browser.close();
  site.server.close();
}
console.table(rows);
const stat = (k) => {
  const v = rows.map((r) => r[k]).sort((a, b) => a - b);
  return `${k}: min ${v[0]}, median ${v[Math.floor(v.length / 2)]}, max ${v[v.length - 1]}`;
};
for (const k of Object.keys(rows[0])) console.log(stat(k));
