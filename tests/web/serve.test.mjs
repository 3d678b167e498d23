// The page server against requests a visited page or a stranger could send: each one gets
// its answer and the server stays up.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { createServer, limits } from '../../apps/web/serve.mjs';

// The sites go when the file's tests end, also after a failed one.
const sites = [];
after(() => sites.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));
function site() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'glimbo-serve-'));
  sites.push(dir);
  fs.writeFileSync(path.join(dir, 'index.html'), '<p>page</p>');
  fs.writeFileSync(path.join(dir, 'a.js'), 'js();');
  fs.mkdirSync(path.join(dir, 'a.js.br'));  // a folder where a compressed copy would be
  fs.writeFileSync(path.join(dir, 'secret.html'), 'not listed');
  fs.writeFileSync(path.join(dir, 'outside.txt'), 'x');
  fs.symlinkSync('/etc/hostname', path.join(dir, 'link.js'));
  fs.writeFileSync(path.join(dir, 'site.json'), JSON.stringify(['index.html', 'a.js', 'link.js']));
  return dir;
}

async function listen(dir) {
  const server = createServer(dir);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

// The status line of one raw request, or 'closed' when the server ends the connection.
function raw(port, text, localAddress = '127.0.0.1') {
  return new Promise((resolve) => {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress });
    let got = '';
    socket.on('data', (d) => { got += d; });
    socket.on('error', () => {});
    socket.on('close', () => resolve(got ? got.split('\r\n')[0] : 'closed'));
    socket.on('connect', () => socket.write(text));  // the server closes it (Connection: close)
  });
}

const get = (port, target, headers = '') => raw(port, `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n${headers}\r\n`);

test('every request gets its answer and the server stays up', async () => {
  const dir = site();
  const server = await listen(dir);
  const { port } = server.address();
  const cases = [
    ['/', 'HTTP/1.1 200 OK'],
    ['/a.js', 'HTTP/1.1 200 OK'],
    ['/index.html%00.js', 'HTTP/1.1 400 Bad Request'],
    ['/%E0%A4%A', 'HTTP/1.1 400 Bad Request'],
    ['/' + 'x'.repeat(5000) + '.js', 'HTTP/1.1 400 Bad Request'],
    ['/index.html/x.js', 'HTTP/1.1 404 Not Found'],
    ['/secret.html', 'HTTP/1.1 404 Not Found'],   // in the folder, not in the build's list
    ['/site.json', 'HTTP/1.1 404 Not Found'],
    ['/link.js', 'HTTP/1.1 404 Not Found'],       // listed, but its real file is elsewhere
    ['/../outside.txt', 'HTTP/1.1 404 Not Found'],
    ['/%2e%2e/%2e%2e/etc/hostname', 'HTTP/1.1 404 Not Found'],
    ['/a%5c..%5csecret.html', 'HTTP/1.1 400 Bad Request'],
    ['*', 'HTTP/1.1 400 Bad Request'],
  ];
  for (const [target, status] of cases) assert.equal(await get(port, target), status, target);
  // A folder where the compressed copy would be: the plain file is sent.
  assert.equal(await get(port, '/a.js', 'Accept-Encoding: br\r\n'), 'HTTP/1.1 200 OK');
  assert.equal(await raw(port, 'POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'),
    'HTTP/1.1 405 Method Not Allowed');
  assert.equal(await raw(port, 'GARBAGE\r\n\r\n'), 'HTTP/1.1 400 Bad Request');
  assert.equal(await get(port, '/'), 'HTTP/1.1 200 OK');
  server.close();
  fs.rmSync(dir, { recursive: true });
});

test('one client holding many connections does not starve another, and slow headers time out', async () => {
  const dir = site();
  limits.headersMs = 2000;
  const server = await listen(dir);
  const { port } = server.address();
  // Connections that never finish their headers.
  const idle = [];
  for (let i = 0; i < limits.connectionsPerClient + 10; ++i) {
    const s = net.connect({ port, host: '127.0.0.1' });
    s.on('error', () => {});
    s.answer = '';
    s.on('data', (d) => (s.answer += d));  // reads what the server sends, so its closing is seen
    s.write('GET / HTTP/1.1\r\n');
    idle.push(s);
  }
  await Promise.all(idle.map((s) => new Promise((r) => s.once('connect', r).once('close', r))));
  // The same client is refused beyond its share; another one is served at once.
  assert.equal(await get(port, '/'), 'closed');
  assert.equal(await raw(port, 'GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n', '127.0.0.2'), 'HTTP/1.1 200 OK');
  // The slow ones are ended by the header timeout, and their share is free again.
  await Promise.all(idle.map((s) => new Promise((r) => (s.destroyed ? r() : s.once('close', r)))));
  const answered = idle.map((s) => s.answer).filter((a) => a.startsWith('HTTP/1.1 4'));
  while (await new Promise((r) => server.getConnections((e, n) => r(n))) > 0) await new Promise((r) => setTimeout(r, 10));
  assert.equal(await get(port, '/'), 'HTTP/1.1 200 OK');
  server.close();
  fs.rmSync(dir, { recursive: true });
  // Closed unanswered: a browser asks again on a connection closed so, never on an error answer.
  assert.deepEqual(answered, []);
});
