// A small server for the page's build folder: only the files the build listed, the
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
  '.catalog': 'application/octet-stream',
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

// What one client may hold open at once, and how long it may take to send its headers.
export const limits = { connectionsPerClient: 32, headersMs: 10000, requestMs: 30000, nameChars: 256 };

// The site's own files, as the build listed them (site.json): nothing else in the folder is
// served. Read again whenever a rebuild rewrites it.
function siteFiles(root) {
  const list = path.join(root, 'site.json');
  const stat = fs.statSync(list, { throwIfNoEntry: false });
  if (!stat?.isFile()) return new Set();
  if (siteFiles.cache?.root !== root || siteFiles.cache.mtimeMs !== stat.mtimeMs || siteFiles.cache.size !== stat.size) {
    const names = JSON.parse(fs.readFileSync(list, 'utf8'));
    siteFiles.cache = { root, mtimeMs: stat.mtimeMs, size: stat.size, names: new Set(names.filter((n) => typeof n === 'string')) };
  }
  return siteFiles.cache.names;
}

// The file's real path when it is a regular file inside the folder (links followed), else null.
function inside(realRoot, file) {
  let real;
  try {
    real = fs.realpathSync(file);
  } catch {
    return null;
  }
  if (!real.startsWith(realRoot + path.sep)) return null;
  return fs.statSync(real, { throwIfNoEntry: false })?.isFile() ? real : null;
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
}

function answer(root, realRoot, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const raw = String(req.url || '');
  if (raw.length > 4 * limits.nameChars || !raw.startsWith('/')) {
    res.writeHead(400).end();
    return;
  }
  let name;
  try {
    name = decodeURIComponent(new URL(raw, 'http://page').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  // No NUL, no control characters, no way out of the folder, no hidden or folder names.
  if (name.length > limits.nameChars || /[\x00-\x1f\x7f\\]/.test(name) || name.split('/').some((p) => p === '..')) {
    res.writeHead(400).end();
    return;
  }
  const relative = name === '/' ? 'index.html' : name.slice(1);
  const type = types[path.extname(relative)];
  if (!type || !siteFiles(root).has(relative)) {
    notFound(res);
    return;
  }
  const file = inside(realRoot, path.join(root, relative));
  if (!file) {
    notFound(res);
    return;
  }
  let [body, encoding] = pick(file, req.headers['accept-encoding']);
  let real = encoding ? inside(realRoot, body) : file;
  if (!real) [real, encoding] = [file, null];
  const stat = fs.statSync(real);
  const tag = '"' + crypto.createHash('sha1').update(`${real}:${stat.size}:${stat.mtimeMs}`).digest('hex').slice(0, 20) + '"';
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
  if (req.method === 'HEAD') {
    res.end();
    return;
  }
  const stream = fs.createReadStream(real);
  stream.on('error', () => res.destroy());
  stream.pipe(res);
}

export function createServer(dir) {
  const root = path.resolve(dir);
  const realRoot = fs.realpathSync(root);
  const server = http.createServer({ connectionsCheckingInterval: 1000 }, (req, res) => {
    // One bad request costs that request only: the server stays up for the rest.
    try {
      answer(root, realRoot, req, res);
    } catch {
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' }).end('server error\n');
      else res.destroy();
    }
  });
  server.headersTimeout = limits.headersMs;
  server.requestTimeout = limits.requestMs;
  // A client holding many connections open (slow or idle) cannot starve the others.
  const open = new Map();
  server.on('connection', (socket) => {
    const client = socket.remoteAddress || '';
    const count = open.get(client) || 0;
    if (count >= limits.connectionsPerClient) {
      socket.destroy();
      return;
    }
    open.set(client, count + 1);
    socket.once('close', () => {
      const left = (open.get(client) || 1) - 1;
      if (left > 0) open.set(client, left);
      else open.delete(client);
    });
  });
  server.on('clientError', (err, socket) => {
    // A connection whose time ran out is closed without an answer: the browser may have opened
    // it ahead and sends its request just then, and a connection closed unanswered is one it
    // asks again on, where a "400" would be taken as the answer.
    if (err.code === 'ERR_HTTP_REQUEST_TIMEOUT' || !socket.writable || socket.destroyed) socket.destroy();
    else socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
  });
  return server;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir = 'build/web/site', port = '8000', host = '127.0.0.1'] = process.argv.slice(2);
  createServer(dir).listen(Number(port), host, () => console.log(`glimbo web: http://${host}:${port}/ (from ${dir})`));
}
