// The site, alone in one folder ready to upload: the page with the program's size (for its
// progress bar), the offline worker with this build's file list and version, the program,
// icons and pages, and every text or program file precompressed as .gz and .br beside it.
// Nothing else stays in the folder.
//   node package.mjs SOURCE_DIR BUILD_DIR SITE_DIR [PAGE...]   (pages and catalogs: served beside the game, kept offline)
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [src, build, out, ...pages] = process.argv.slice(2);
if (!src || !build || !out) {
  console.error('usage: node package.mjs SOURCE_DIR BUILD_DIR SITE_DIR [PAGE...]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const read = (f) => fs.readFileSync(path.join(out, f));
const write = (f, data) => {
  const file = path.join(out, f);
  // Untouched files keep their time, so the build does not redo what depends on them.
  if (fs.existsSync(file) && fs.readFileSync(file).equals(Buffer.from(data))) return;
  fs.writeFileSync(file, data);
};

const wasmBytes = fs.statSync(path.join(build, 'glimbo.wasm')).size;
const page = fs.readFileSync(path.join(src, 'index.html'), 'utf8');
write('manifest.webmanifest', fs.readFileSync(path.join(src, 'manifest.webmanifest')));
const scripts = ['mix.worklet.js', 'sound.worker.js'];
for (const f of scripts) write(f, fs.readFileSync(path.join(src, f)));

const icons = JSON.parse(read('manifest.webmanifest')).icons.map((i) => i.src).filter((f) => fs.existsSync(path.join(build, f)));
for (const p of pages) write(path.basename(p), fs.readFileSync(p));
const threads = fs.existsSync(path.join(build, 'glimbo.worker.js')) ? ['glimbo.worker.js'] : [];
const files = ['index.html', 'glimbo.js', ...threads, 'glimbo.wasm', 'mix.worklet.js', 'glimbo-mix.wasm', 'sound.worker.js', 'manifest.webmanifest', 'icon-48.png', ...icons,
  ...pages.map((p) => path.basename(p))];
// What the build made, as it is.
const fromSource = new Set(['index.html', 'manifest.webmanifest', ...scripts, ...pages.map((p) => path.basename(p))]);
for (const f of files) if (!fromSource.has(f)) write(f, fs.readFileSync(path.join(build, f)));
// What the offline copy holds: the page by its folder's name and its small icon; not the
// home-screen icons, fetched only when the page is installed.
// Nor the other languages' catalogs and pages: the page keeps those of the player's language
// (see index.html), and a new build's worker fetches again those the last copy held.
const perLanguage = (f) => f.endsWith('.catalog') || /^privacy\.[a-zA-Z_]+\.html$/.test(f);
const offline = ['./', ...files.filter((f) => f !== 'index.html' && !icons.includes(f) && !perLanguage(f))];
const extras = files.filter(perLanguage);
const hash = crypto.createHash('sha256').update(page);
for (const f of files.slice(1)) hash.update(f).update(read(f));
const version = hash.digest('hex').slice(0, 16);
const cache = JSON.stringify({ name: `glimbo-${version}`, files: offline, extras });
// The languages whose catalogs lie beside the page.
const catalogs = pages.filter((p) => p.endsWith('.catalog')).map((p) => path.basename(p, '.catalog'));
write('index.html', page.replace('var wasmBytes = 0;', `var wasmBytes = ${wasmBytes};`)
  .replace('var catalogs = [];', `var catalogs = ${JSON.stringify(catalogs)};`)
  .replace('var offline = null;', `var offline = ${cache};`));
write('sw.js', fs.readFileSync(path.join(src, 'sw.js'), 'utf8').replace('var offline = null;', `var offline = ${cache};`));

// Zopfli's gzip is a twentieth smaller than zlib's best; zlib where it is missing.
function gzip(file, data) {
  const z = spawnSync('zopfli', ['-c', path.join(out, file)], { maxBuffer: 1 << 28 });
  return z.status === 0 && z.stdout.length > 0 ? z.stdout : zlib.gzipSync(data, { level: 9 });
}

for (const f of [...files.filter((f) => !f.endsWith('.png')), 'sw.js']) {
  const data = read(f);
  write(f + '.gz', gzip(f, data));
  write(f + '.br', zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
      [zlib.constants.BROTLI_PARAM_MODE]: f.endsWith('.wasm') ? zlib.constants.BROTLI_MODE_GENERIC : zlib.constants.BROTLI_MODE_TEXT,
    },
  }));
}
// The files the page server may serve; nothing else in the folder is.
write('site.json', JSON.stringify([...files, 'sw.js']));
// Whatever an earlier build left that this one does not serve goes.
const kept = new Set(['site.json', ...[...files, 'sw.js'].flatMap((f) => [f, f + '.gz', f + '.br'])]);
for (const f of fs.readdirSync(out))
  if (!kept.has(f)) fs.rmSync(path.join(out, f), { recursive: true, force: true });
console.log(`glimbo web: ${files.length + 1} files in ${out}, version ${version}`);
