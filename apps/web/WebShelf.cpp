/*
 * Keeps a folder of the in-memory file system and a browser database in step, and hands files to
 * the browser for download or sharing. OpenShelf makes the folder and passes control to
 * JavaScript, which fills it from storage and then polls it on a timer. Both directions share
 * shelf.known, a map from file name to a size and time stamp; what differs from it counts as a
 * change made in this tab. InstallFileOffer does not depend on the shelf: it registers callbacks
 * that read a file by its path.
 */
#include "apps/web/WebShelf.h"

#include <emscripten/emscripten.h>

#include <sys/stat.h>

#include "engine/platform/FileOffer.h"

namespace {

// Stored as { name, data (the file's bytes), modified (ms) } in the object store "files".
// A name is a file name only: no slash, no leading dot or blank, no control character,
// ending in ".wav"; a stored entry with any other name, or over the bound, is left alone.
EM_JS(void, JsShelfOpen, (const char* folder, double budget), {
  var dir = UTF8ToString(folder);
  var good = function(n) {
    if (typeof n !== 'string' || n.length < 5 || n.length > 124 || n.slice(-4) !== '.wav') return false;
    // The index n.length - 5 is the character just before the ending: in "a .wav" it is n[1], a
    // blank, so the name is refused.
    if (n[0] === '.' || n[0] === ' ' || n[n.length - 5] === ' ') return false;
    for (var i = 0; i < n.length; i++) {
      var c = n.charCodeAt(i);
      if (c < 32 || c === 127 || c === 47 || c === 92) return false;  // controls, slash, backslash
    }
    return true;
  };
  var shelf = { dir: dir, known: new Map(), ready: false, db: null, chan: null, stored: 0 };
  Module.glimboShelf = shelf;
  var done = function(why) {
    if (why) console.warn('glimbo: the shelf is kept for this visit only: ' + why);
    // Set after a failure too; when the database never opened, the timer stays idle because it
    // also asks for shelf.db.
    shelf.ready = true;
    console.log('glimbo: shelf ' + shelf.known.size + ' files');
  };
  if (typeof indexedDB === 'undefined') return done('no storage here');
  var open;
  try { open = indexedDB.open('glimbo-mixes', 1); } catch (e) { return done(e); }
  open.onupgradeneeded = function() { open.result.createObjectStore('files', { keyPath: 'name' }); };
  open.onerror = function() { done(open.error); };
  var size = function(p) { try { var st = FS.stat(p); return FS.isFile(st.mode) ? st.size : -1; } catch (e) { return -1; } };
  var mtime = function(p) { try { return FS.stat(p).mtime.getTime(); } catch (e) { return 0; } };
  // One stored entry into the folder (a newer one of the same name replaces it).
  var place = function(v) {
    if (!v || !good(v.name) || !(v.data instanceof Uint8Array)) return false;
    var p = dir + '/' + v.name;
    try {
      FS.writeFile(p, v.data);
      FS.utime(p, v.modified || Date.now(), v.modified || Date.now());
    } catch (e) { return false; }
    // The stamp is read back from the file just written, so the timer finds it unchanged.
    // Otherwise a file that came from storage or another tab would be stored and announced again.
    shelf.known.set(v.name, v.data.length + ':' + mtime(p));
    return true;
  };
  var tell = function(m) { if (shelf.chan) shelf.chan.postMessage(m); };
  open.onsuccess = function() {
    shelf.db = open.result;
    var all = shelf.db.transaction('files').objectStore('files').getAll();
    all.onerror = function() { done(all.error); };
    all.onsuccess = function() {
      var used = 0;
      // Newest first, so recent files get the room. One that does not fit is skipped and smaller,
      // older ones are still tried: with 64 MB, sizes 40, 30 and 20 place the 40 and the 20.
      all.result.sort(function(a, b) { return (b.modified || 0) - (a.modified || 0); }).forEach(function(v) {
        if (v && v.data && used + v.data.length <= budget && place(v)) used += v.data.length;
      });
      shelf.stored = used;
      if (typeof BroadcastChannel !== 'undefined') {
        shelf.chan = new BroadcastChannel('glimbo-mixes');
        shelf.chan.onmessage = function(e) {
          var m = e.data || {};
          if (!good(m.name)) return;
          if (m.op === 'delete') {
            // The file and its entry in known go together, or the timer would take the missing
            // file for a deletion made here.
            try { FS.unlink(dir + '/' + m.name); } catch (x) {}
            shelf.known.delete(m.name);
          } else if (m.op === 'put') {
            // The message carries just the name. The bytes are already in the store, since the
            // sender posts once its transaction is complete.
            var get = shelf.db.transaction('files').objectStore('files').get(m.name);
            get.onsuccess = function() { place(get.result); };
          }
        };
      }
      done('');
    };
  };
  // What changed in the folder since the last look is stored or dropped; the other tabs hear.
  setInterval(function() {
    if (!shelf.ready || !shelf.db) return;
    var names;
    try { names = FS.readdir(dir); } catch (e) { return; }
    var seen = new Set();
    names.forEach(function(n) {
      if (!good(n)) return;
      var p = dir + '/' + n, s = size(p);
      if (s < 0) return;
      seen.add(n);
      var stamp = s + ':' + mtime(p);
      if (shelf.known.get(n) === stamp) return;
      shelf.known.set(n, stamp);
      var data;
      try { data = FS.readFile(p); } catch (e) { return; }
      var tx = shelf.db.transaction('files', 'readwrite');
      tx.objectStore('files').put({ name: n, data: data, modified: mtime(p) });
      tx.oncomplete = function() { console.log('glimbo: stored ' + n); tell({ op: 'put', name: n }); };
      tx.onerror = function() { console.warn('glimbo: not stored: ' + n + ': ' + tx.error); };
    });
    // A rename shows up as a new name stored above and the old one dropped here. An entry skipped
    // for the budget was never in known, so its absence from the folder does not delete it from
    // storage.
    shelf.known.forEach(function(stamp, n) {
      if (seen.has(n)) return;
      shelf.known.delete(n);
      var tx = shelf.db.transaction('files', 'readwrite');
      tx.objectStore('files').delete(n);
      tx.oncomplete = function() { console.log('glimbo: dropped ' + n); tell({ op: 'delete', name: n }); };
    });
  }, 500);
});

// Returns 1 once the click is made, not when the file is saved; 0 means it could not be read. The
// URL outlives the call because the browser may still be reading from it.
EM_JS(int, JsDownload, (const char* path, const char* name), {
  var data;
  try { data = FS.readFile(UTF8ToString(path)); } catch (e) { return 0; }
  var url = URL.createObjectURL(new Blob([data], { type: 'audio/wav' }));
  var a = document.createElement('a');
  a.href = url;
  a.download = UTF8ToString(name);
  a.rel = 'noopener';
  document.body.appendChild(a);
  a.click();
  document.body.removeChild(a);
  setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  console.log('glimbo: download ' + a.download + ' (' + data.length + ' bytes)');
  return 1;
});

// Probes with a tiny dummy file, since a browser may share text or links but not files.
EM_JS(int, JsCanShareFiles, (), {
  try {
    return navigator.share && navigator.canShare &&
      navigator.canShare({ files: [new File([new Uint8Array(4)], 'a.wav', { type: 'audio/wav' })] }) ? 1 : 0;
  } catch (e) { return 0; }
});

// The result says that sharing was asked for; how it ended arrives later and is just logged. The
// title drops the last four characters: "mix.wav" becomes "mix".
EM_JS(int, JsShareFile, (const char* path, const char* name), {
  var data;
  try { data = FS.readFile(UTF8ToString(path)); } catch (e) { return 0; }
  var n = UTF8ToString(name);
  var file = new File([data], n, { type: 'audio/wav' });
  navigator.share({ files: [file], title: n.slice(0, -4) }).then(function() {
    console.log('glimbo: shared ' + n);
  }, function(e) { console.log('glimbo: share ended: ' + e.name); });
  return 1;
});

}  // namespace

namespace webpage {

void OpenShelf() {
  // The parent comes first, as mkdir makes one level at a time.
  mkdir(kMusicDir, 0755);
  mkdir(kShelfDir, 0755);
  // Returns before the stored files are in place, because the database answers through callbacks.
  JsShelfOpen(kShelfDir, static_cast<double>(kShelfBytes));
}

void InstallFileOffer() {
  engine::FileOffer::SetDownloader(
      [](const std::string& path, const std::string& name) { return JsDownload(path.c_str(), name.c_str()) == 1; });
  if (JsCanShareFiles() == 1)
    engine::FileOffer::SetSharer(
        [](const std::string& path, const std::string& name) { return JsShareFile(path.c_str(), name.c_str()) == 1; });
}

}  // namespace webpage
