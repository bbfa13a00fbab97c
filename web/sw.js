// The page offline: the files it needs, kept in a cache named by the
// version and by their contents (the build fills in the name), so that a
// new build replaces the old files whole. The page's own files come from
// the cache first; whatever else the page asks for goes to the network.
'use strict';

const CACHE = '@CACHE_NAME@';
const FILES = [
  'index.html', 'page.css', 'page.js', 'zambrik.js', 'zambrik.wasm',
  'zambrik.html', 'manifest.webmanifest', 'icon.svg',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
                      .then((cache) => cache.addAll(FILES))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(
                                names.filter((name) => name.startsWith('zambrik-') &&
                                                       name !== CACHE)
                                    .map((name) => caches.delete(name))))
                      .then(() => self.clients.claim()));
});

// The file of the site that a request names, or null: the folder itself
// is index.html, and a query (?cmd=) does not matter.
function siteFile(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return null;
  }
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return FILES.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = siteFile(event.request);
  if (name === null) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(name);
    return kept || fetch(event.request);
  }));
});
