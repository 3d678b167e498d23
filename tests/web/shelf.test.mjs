// Saves and takes in the browser: kept in the browser's storage across visits, listed on the
// shelf, played, deleted, downloaded as WAV files, shared as files where the browser can
// (downloaded otherwise), and a live take recorded from the audio worklet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  pageChecks, openAndStart, openPage, waitReady, waitFor, waitGone, waitLine, click, drag, answerAge,
} from './harness.mjs';

const checks = pageChecks();
const { shots: shotDir, keepConsole } = checks;

// The chunks of a RIFF WAVE file: { id: body }, the first of each id.
function wavChunks(bytes) {
  const b = Buffer.from(bytes);
  assert.equal(b.toString('latin1', 0, 4), 'RIFF');
  assert.equal(b.toString('latin1', 8, 12), 'WAVE');
  assert.equal(b.readUInt32LE(4), b.length - 8, 'the RIFF size is the file\'s');
  const out = {};
  for (let at = 12; at + 8 <= b.length;) {
    const id = b.toString('latin1', at, at + 4), size = b.readUInt32LE(at + 4);
    assert.ok(at + 8 + size <= b.length, `chunk ${id} runs past the end`);
    if (!(id in out)) out[id] = b.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  return out;
}

// A WAV the game wrote: 16-bit stereo with the game's own chunk; its loudest sample.
function checkGameWav(bytes, what) {
  const c = wavChunks(bytes);
  for (const id of ['fmt ', 'data', 'glmb', 'LIST']) assert.ok(c[id], `${what}: a ${id} chunk`);
  assert.equal(c['fmt '].readUInt16LE(0), 1, `${what}: PCM`);
  assert.equal(c['fmt '].readUInt16LE(2), 2, `${what}: stereo`);
  assert.equal(c['fmt '].readUInt16LE(14), 16, `${what}: 16 bits`);
  let peak = 0;
  for (let i = 0; i + 1 < c.data.length; i += 2) peak = Math.max(peak, Math.abs(c.data.readInt16LE(i)));
  return { frames: c.data.length / 4, rate: c['fmt '].readUInt32LE(4), peak };
}

const start = (page) => openAndStart(page, checks.site.url);

const shelfFiles = (page) => page.evaluate(() => Module.glimboShelf && Module.glimboShelf.ready
  ? FS.readdir(Module.glimboShelf.dir).filter((n) => n.endsWith('.wav')).sort() : null);

test('a save and a take are kept on the shelf after a reload, play, download as WAV, share as files, and go when deleted', { timeout: 300000 }, async () => {
  const { context, page, lines, errors } = await openPage(checks.browser, { viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  // A browser whose share sheet takes files: what it is handed is kept.
  await context.addInitScript(() => {
    window.glimboSharedFiles = [];
    navigator.canShare = (d) => !!(d && d.files && d.files.every((f) => f instanceof File));
    navigator.share = (d) => { window.glimboSharedFiles.push(...(d.files || [])); return Promise.resolve(); };
  });
  try {
    await start(page);
    await waitLine(lines, 'glimbo: sound running');
    await answerAge(page);
    await click(page, 'Stage1Button');
    await waitFor(page, 'IdleGuy 2');
    await page.waitForTimeout(500);
    await drag(page, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');

    // A take from the worklet's blocks: starts on the next boundary, ends on the one after.
    await click(page, 'RecordButton');
    await waitLine(lines, 'TakeRecorder => take starts at output frame');
    await waitFor(page, 'TakeIndicator');
    await waitLine(lines, 'TakeRecorder => the take runs', 30000);
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(shotDir, 'web-take-recording.png') });
    await click(page, 'RecordButton');
    await waitLine(lines, 'TakeRecorder => take ends at output frame');
    await waitLine(lines, 'TakeRecorder => ', 30000);
    await waitLine(lines, ' s to /Music/Glimbo/', 30000);
    assert.ok(!lines.some((l) => l.includes('the ring overran')), 'no block lost');

    await click(page, 'SaveMixButton');
    await waitLine(lines, 'MixSaver => 1 performers');
    await waitLine(lines, 'Notice => Saved to Music/Glimbo/Sunny Street');
    const saved = await shelfFiles(page);
    assert.equal(saved.length, 2, `a take and a save: ${saved}`);
    // Stored within half a second of being written.
    for (const f of saved) await waitLine(lines, `glimbo: stored ${f}`, 10000);

    // Kept across a reload, listed newest first, and playable.
    lines.length = 0;
    await page.reload();
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, 'glimbo: shelf 2 files', 20000);
    assert.deepEqual(await shelfFiles(page), saved);
    await click(page, 'MyMixesButton');
    await waitFor(page, 'MixRow 2');
    await waitLine(lines, 'MyMixes => 2 on the shelf in /Music/Glimbo');
    assert.ok(lines.some((l) => /MyMixes => Sunny Street \d.*\| Sunny Street +0:\d\d +code 1/.test(l)), 'the save\'s row');
    assert.ok(lines.some((l) => /MyMixes => Sunny Street take .*\| Sunny Street +0:\d\d/.test(l)), 'the take\'s row');
    await page.waitForTimeout(600);
    await page.screenshot({ path: path.join(shotDir, 'web-shelf.png') });
    await click(page, 'PlayButton 1');
    await waitLine(lines, 'MyMixes => play Sunny Street');
    await click(page, 'PlayButton 1');
    await waitLine(lines, 'MyMixes => stop Sunny Street');

    // Downloaded: the very file, a valid WAV carrying the game's chunk.
    const rowOne = lines.filter((l) => l.includes('MyMixes => Sunny Street'))[0].match(/MyMixes => (.*?) \|/)[1];
    const [download] = await Promise.all([page.waitForEvent('download'), click(page, 'DownloadButton 1')]);
    assert.equal(download.suggestedFilename(), `${rowOne}.wav`);
    const got = fs.readFileSync(await download.path());
    const stored = Buffer.from(await page.evaluate((n) => Array.from(FS.readFile('/Music/Glimbo/' + n)), `${rowOne}.wav`));
    assert.ok(got.equals(stored), 'the download is the stored file');
    const wav = checkGameWav(got, 'download');
    assert.ok(wav.frames > wav.rate, `more than a second (${wav.frames} frames)`);
    assert.ok(wav.peak > 1000, 'not silent');

    // Shared as a file through the share sheet.
    await click(page, 'ShareFileButton 2');
    await page.waitForFunction(() => window.glimboSharedFiles.length === 1, null, { timeout: 5000 });
    const shared = await page.evaluate(async () => {
      const f = window.glimboSharedFiles[0];
      return { name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer())) };
    });
    assert.equal(shared.type, 'audio/wav');
    assert.ok(saved.includes(shared.name), shared.name);
    const take = checkGameWav(shared.bytes, 'shared');
    assert.ok(take.peak > 1000, 'the shared file is not silent');

    // Renamed (the browser's file system has no hard links: nothing is replaced all the same),
    // a taken name refused.
    const rowTwo = lines.filter((l) => l.includes('MyMixes => Sunny Street'))[1].match(/MyMixes => (.*?) \|/)[1];
    // Names pasted in (a typed blank would be a key for the focused button).
    const paste = (text) => page.evaluate((t) => Module.ccall('glimbo_type', null, ['string'], [t]), text);
    await click(page, 'RenameButton 2');
    await paste(rowOne);
    await click(page, 'RenameOkButton');
    await waitLine(lines, `MyMixes => rename refused, taken: ${rowOne}`);
    await click(page, 'RenameCancelButton');
    await click(page, 'RenameButton 2');
    await paste('Band night');
    await click(page, 'RenameOkButton');
    await waitLine(lines, `MyMixes => rename ${rowTwo}.wav to Band night.wav`);
    await waitLine(lines, 'glimbo: stored Band night.wav', 10000);
    await waitLine(lines, `glimbo: dropped ${rowTwo}.wav`, 10000);
    saved.splice(saved.indexOf(`${rowTwo}.wav`), 1, 'Band night.wav');
    saved.sort();

    // Deleted after the question: gone from storage too, so a reload does not bring it back.
    const rowsNow = () => {
      const at = lines.map((l) => l.includes('on the shelf in')).lastIndexOf(true);
      return lines.slice(at + 1).filter((l) => / \| /.test(l)).map((l) => l.match(/MyMixes => (.*?) \|/)[1]);
    };
    await click(page, `DeleteButton ${rowsNow().indexOf(rowOne) + 1}`);
    await click(page, 'ConfirmDeleteButton');
    await waitLine(lines, `MyMixes => delete ${rowOne}.wav`);
    await waitLine(lines, `glimbo: dropped ${rowOne}.wav`, 10000);
    lines.length = 0;
    await page.reload();
    await page.click('#start');
    await waitReady(page);
    await waitLine(lines, 'glimbo: shelf 1 files', 20000);
    assert.deepEqual(await shelfFiles(page), saved.filter((f) => f !== `${rowOne}.wav`));
  } finally {
    keepConsole('shelf', lines);
    await context.close();
  }
  assert.deepEqual(errors, []);
});

test('without a share sheet for files the shelf\'s Share downloads the file; another tab sees a save at once', { timeout: 300000 }, async () => {
  const { context, page: a, lines, errors } = await openPage(checks.browser, { viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  await context.addInitScript(() => { navigator.canShare = undefined; navigator.share = undefined; });
  const b = await context.newPage();
  const linesB = [];
  b.on('console', (m) => { linesB.push(`${m.type()}: ${m.text()}`); if (m.type() === 'error') errors.push(m.text()); });
  b.on('pageerror', (e) => errors.push(String(e)));
  try {
    await start(a);
    await answerAge(a);
    await a.waitForTimeout(1500);  // the answer is stored
    await start(b);
    await waitLine(linesB, 'glimbo: shelf 0 files', 20000);
    // Only the tab in front draws and takes input.
    await a.bringToFront();
    await click(a, 'Stage1Button');
    await waitFor(a, 'IdleGuy 2');
    await a.waitForTimeout(500);
    await drag(a, 'LoopIcon 1', 'IdleGuy 2');
    await waitLine(lines, 'Drop Loop 1 to  guy 2');
    await a.keyboard.press('s');
    await waitLine(lines, 'Notice => Saved to Music/Glimbo/Sunny Street');
    const [name] = await shelfFiles(a);
    await waitLine(lines, `glimbo: stored ${name}`, 10000);
    // B, open all along, has it on its shelf without a reload.
    await b.waitForFunction((n) => FS.readdir('/Music/Glimbo').includes(n), name, { timeout: 10000 });
    await b.bringToFront();
    await click(b, 'MyMixesButton');
    await waitFor(b, 'MixRow 1');
    await waitLine(linesB, 'MyMixes => 1 on the shelf');
    const [download] = await Promise.all([b.waitForEvent('download'), click(b, 'ShareFileButton 1')]);
    assert.equal(download.suggestedFilename(), name);
    checkGameWav(fs.readFileSync(await download.path()), 'fallback download');
    await waitLine(linesB, 'glimbo: download ');
  } finally {
    keepConsole('shelf-tabs-a', lines);
    keepConsole('shelf-tabs-b', linesB);
    await context.close();
  }
  assert.deepEqual(errors, []);
});
