// A small server for the page's build folder: only the page's own kinds of files, the
// precompressed copy the browser accepts (brotli, then gzip), revalidation through entity
// tags, so a visit after a rebuild never mixes old and new files, and the headers that make
// the page cross-origin isolated (shared memory for its threads).
//   node serve.mjs [DIR] [PORT] [HOST]     (defaults: build/web/site, 8000, 127.0.0.1)
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Which stored copy answers a request: [file, Content-Encoding or null].
function pick(file, acceptEncoding) {
  const accepted = new Set(String(acceptEncoding || '').split(',')
    .map((part) => part.trim().split(';'))
    .filter(([, q]) => !q || parseFloat(q.split('=')[1]) > 0)
    .map(([name]) => name.trim().toLowerCase()));
  for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']])
    if (accepted.has(encoding) && fs.existsSync(file + ext)) return [file + ext, encoding];
  return [file, null];
}

export function createServer(dir) {
  const root = path.resolve(dir);
  return http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://page').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    const type = types[path.extname(file)];
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    if (!file.startsWith(root + path.sep) || !type || !fs.statSync(file, { throwIfNoEntry: false })?.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const [body, encoding] = pick(file, req.headers['accept-encoding']);
    const stat = fs.statSync(body);
    const tag = '"' + crypto.createHash('sha1').update(`${body}:${stat.size}:${stat.mtimeMs}`).digest('hex').slice(0, 20) + '"';
    const headers = {
      'Content-Type': type,
      // Names stay the same from build to build: always ask whether the copy is current.
      'Cache-Control': 'no-cache',
      ETag: tag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
      // Cross-origin isolated: the program's worker threads share its memory.
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === tag) {
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') res.end();
    else fs.createReadStream(body).pipe(res);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir = 'build/web/site', port = '8000', host = '127.0.0.1'] = process.argv.slice(2);
  createServer(dir).listen(Number(port), host, () => console.log(`glimbo web: http://${host}:${port}/ (from ${dir})`));
}
