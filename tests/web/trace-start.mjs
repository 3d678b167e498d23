// The page's start in the browser's own trace: each main-thread task over 50 ms before the
// first frame, with the trace events it spent its time in (script, compile, GPU waits).
//   node tests/web/trace-start.mjs [RATE=1] [OUT=build/web-test/start-trace.json]
import fs from 'node:fs';
import { startServer, launch, openPage, waitReady } from './harness.mjs';

const rate = Number(process.argv[2] || 1);
const out = process.argv[3] || 'build/web-test/start-trace.json';
const site = await startServer();
const browser = await launch();
try {
  const { context, page } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await browser.startTracing(page, { path: out, categories: ['devtools.timeline', 'v8', 'v8.wasm', 'disabled-by-default-v8.compile', 'blink.user_timing', 'gpu', 'toplevel'] });
  await page.goto(site.url);
  await page.click('#start');
  await waitReady(page, 300000);
  await page.waitForTimeout(500);
  await browser.stopTracing();
  await context.close();
} finally {
  await browser.close();
  site.server.close();
}
const events = JSON.parse(fs.readFileSync(out, 'utf8')).traceEvents;
const main = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' &&
  events.some((x) => x.pid === e.pid && x.tid === e.tid && x.name === 'glimbo-first-frame'));
const mine = events.filter((e) => e.pid === main.pid && e.tid === main.tid);
const ff = mine.find((e) => e.name === 'glimbo-first-frame').ts;
const nav = Math.min(...mine.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask').map((e) => e.ts));
const marks = mine.filter((e) => e.name.startsWith('glimbo-')).map((e) => `${e.name} ${Math.round((e.ts - nav) / 1000)}`);
console.log(marks.join(', '));
const tasks = mine.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask' && e.dur > 50000 && e.ts < ff + 1);
for (const t of tasks) {
  const inside = mine.filter((e) => e.ph === 'X' && e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur);
  const by = new Map();
  for (const e of inside) by.set(e.name, (by.get(e.name) || 0) + (e.dur || 0));
  const topList = [...by].sort((a, b) => b[1] - a[1]).slice(0, 14).map(([n, d]) => `${n} ${(d / 1000).toFixed(1)}`);
  const calls = inside.filter((e) => e.name === 'FunctionCall' || e.name === 'TimerFire' || e.name === 'EventDispatch')
    .map((e) => `${e.name}:${e.args?.data?.functionName || e.args?.data?.type || ''}@${(e.args?.data?.url || '').split('/').pop()}:${(e.dur / 1000).toFixed(0)}`).slice(0, 6);
  console.log(`task at ${Math.round((t.ts - nav) / 1000)} for ${(t.dur / 1000).toFixed(0)} ms: ${topList.join(', ')}\n   ${calls.join(' ')}`);
}
