// Where the page's main thread spends the start: a CPU profile from the page's load to its
// first frame (and, with PLAY, a few seconds of a band playing), each long task with the
// functions that took most of it. Build with --profiling-funcs for the program's names.
//   node tests/web/profile-start.mjs [RATE=1] [PLAY_SECONDS=0]
import { startServer, launch, openPage, waitReady, waitFor, drag, answerAge } from './harness.mjs';

const rate = Number(process.argv[2] || 1);
const playSeconds = Number(process.argv[3] || 0);
const site = await startServer();
const browser = await launch();
try {
  const { context, page } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.goto(site.url);
  await page.click('#start');
  await waitReady(page, 300000);
  let from = 0;
  if (playSeconds > 0) {
    await answerAge(page);
    await page.waitForTimeout(1000);
    const s = await waitFor(page, 'Stage1Button');
    await page.mouse.click(s.x, s.y);
    await page.waitForFunction(() => Module.ccall('glimbo_ready', 'number', [], []) === 1, null, { timeout: 60000 });
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(1000);  // the characters come in first: a drop before lands on the wrong one
    for (const [icon, guy] of [[1, 1], [5, 2], [9, 3], [13, 4], [17, 5], [2, 6], [6, 7]]) {
      await drag(page, `LoopIcon ${icon}`, `IdleGuy ${guy}`);
      await page.waitForTimeout(300);
    }
    await page.waitForTimeout(2000);
    from = await page.evaluate(() => performance.now());
    await page.waitForTimeout(playSeconds * 1000);
  }
  const { profile } = await cdp.send('Profiler.stop');
  const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])));
  const tasks = await page.evaluate(() => glimboLongTasks);
  // Sample times (microseconds, the profiler's clock) to the page's clock (ms).
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  let t = profile.startTime;
  const samples = profile.samples.map((id, k) => { t += profile.timeDeltas[k]; return { id, t }; });
  // The profiler's clock and the page's differ: line up on the navigation's start (the
  // profile's start is just before it); task bounds are then right within a few ms.
  const navStart = (await page.evaluate(() => performance.getEntriesByType('navigation')[0].startTime));
  const shift = samples.length ? profile.startTime / 1000 - (navStart - 5) : 0;
  const name = (n) => `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}`;
  function top(lo, hi, k = 12) {
    const self = new Map(), total = new Map();
    let count = 0;
    for (const s of samples) {
      const ms = s.t / 1000 - shift;
      if (ms < lo || ms > hi) continue;
      count++;
      const n = nodes.get(s.id);
      self.set(name(n), (self.get(name(n)) || 0) + 1);
      const seen = new Set();
      for (let id = s.id; id !== undefined; id = parent.get(id)) {
        const nm = name(nodes.get(id));
        if (seen.has(nm)) continue;
        seen.add(nm);
        total.set(nm, (total.get(nm) || 0) + 1);
      }
    }
    const us = (c) => ((c * profile.timeDeltas.reduce((a, b) => a + b, 0)) / profile.samples.length / 1000).toFixed(1);
    const fmt = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, k).map(([f, c]) => `    ${us(c).padStart(7)} ms  ${f.slice(0, 150)}`).join('\n');
    return `  self:\n${fmt(self)}\n  total:\n${fmt(total)}`;
  }
  console.log('marks', JSON.stringify(marks));
  const ff = marks['glimbo-first-frame'] ?? Infinity;
  for (const task of tasks.filter((x) => x.start < ff || (from && x.start >= from))) {
    console.log(`task at ${Math.round(task.start)} for ${Math.round(task.duration)} ms`);
    console.log(top(task.start, task.start + task.duration));
  }
  if (from) {
    console.log(`play from ${Math.round(from)} for ${playSeconds} s (all samples):`);
    console.log(top(from, from + playSeconds * 1000, 40));
  }
  await context.close();
} finally {
  await browser.close();
  site.server.close();
}
