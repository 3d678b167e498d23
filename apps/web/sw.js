// The page's own cache: every file of one build, so the next visits load (and play) without
// the network. The page fills it once it runs (its files are then in the browser's cache);
// whatever is missing is fetched here, revalidated. A new build is a new cache and a new
// worker, which waits until the page takes it (at its next start, or from the menu's notice),
// so a running game never meets another build's files; its activation drops the old cache.
'use strict';
var offline = null;  // the build writes { name, files } here

// The files of one language (its catalog and pages) that an earlier copy kept, kept again.
function keptExtras() {
  return caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('glimbo-') === 0 && k !== offline.name; })
      .map(function (k) {
        return caches.open(k).then(function (old) {
          return Promise.all(offline.extras.map(function (f) {
            return old.match(f).then(function (hit) { return hit ? f : null; });
          }));
        });
      }));
  }).then(function (lists) {
    return [].concat.apply([], lists).filter(function (f, i, all) { return f && all.indexOf(f) === i; });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(Promise.all([caches.open(offline.name), keptExtras()]).then(function (both) {
    var cache = both[0];
    return Promise.all(offline.files.concat(both[1]).map(function (f) {
      return cache.match(f).then(function (hit) { return hit || cache.add(new Request(f, { cache: 'no-cache' })); });
    }));
  }));
});

self.addEventListener('message', function (event) {
  if (event.data === 'take') self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('glimbo-') === 0 && k !== offline.name; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(offline.name).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (hit) { return hit || fetch(request); });
  }));
});
