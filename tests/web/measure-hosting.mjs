// What a first visit costs on the project's server (precompressed copies) and on a plain
// static host (files as they are), on this machine's network and on Slow 4G (CDP: 1.6 Mbps
// down, 750 kbps up, 150 ms round trip): bytes sent and the page's ready time.
// Not a test: timings depend on the machine.
//   node tests/web/measure-hosting.mjs [SITE_DIR=build/web/site] [RUNS=1]
import path from 'node:path';
import { createServer } from '../../apps/web/serve.mjs';
import { root, startPlainServer, launch, openPage } from './harness.mjs';

const dir = path.resolve(root, process.argv[2] || 'build/web/site');
const runs = Number(process.argv[3] || 1);
const slow4g = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };

async function projectServer() {
  const sent = [];
  const server = createServer(dir);
  server.on('request', (req, res) => {
    let bytes = 0;
    const write = res.write.bind(res), end = res.end.bind(res);
    res.write = (chunk, ...rest) => { if (chunk) bytes += Buffer.byteLength(chunk); return write(chunk, ...rest); };
    res.end = (chunk, ...rest) => {
      if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk);
      return end(chunk, ...rest);
    };
    res.on('finish', () => sent.push({ bytes }));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, sent, url: `http://127.0.0.1:${server.address().port}/` };
}

const browser = await launch();
const rows = [];
try {
  for (const [host, start] of [['project server', projectServer], ['plain static host', () => startPlainServer(dir)]]) {
    const site = await start();
    for (const [network, conditions] of [['local', null], ['Slow 4G', slow4g]]) {
      for (let i = 0; i < runs; i++) {
        const { context, page } = await openPage(browser, { viewport: { width: 1280, height: 720 } });
        const cdp = await context.newCDPSession(page);
        if (conditions) {
          await cdp.send('Network.enable');
          await cdp.send('Network.emulateNetworkConditions', conditions);
        }
        const first = site.sent.length;
        await page.goto(site.url);
        await page.waitForFunction(() => performance.getEntriesByName('glimbo-ready').length > 0, null,
          { timeout: 120000, polling: 100 });
        const readyMs = await page.evaluate(() => Math.round(performance.getEntriesByName('glimbo-ready')[0].startTime));
        await page.waitForTimeout(500);
        const bytes = site.sent.slice(first).reduce((n, s) => n + s.bytes, 0);
        rows.push({ host, network, bytes, readyMs });
        await context.close();
      }
    }
    site.server.close();
  }
} finally {
  await browser.close();
}
console.table(rows);
