// The page's service worker: it keeps every file of one build, so the game starts and plays with
// no network once the page has been open. Every file but the page carries its content's hash in
// its name, so a page only ever asks for the files of its own build. A kept build starts at
// once, whatever the network does; the browser meanwhile looks for a new worker, and a new
// build's worker keeps the new files and then drops the old, so the next visit takes the new
// build whole.

// Filled in by the build (build-site.mjs): its name and the files it keeps.
const SITE = { build: '', files: [] };
const CACHE = `ruk-${SITE.build}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(SITE.files);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith('ruk-') && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? pageFor(request) : fileFor(request));
});

async function pageFor(request) {
  const kept = (await caches.match('./', { cacheName: CACHE })) ?? (await caches.match('./'));
  return kept ?? fetch(request);
}

async function fileFor(request) {
  return (await caches.match(request)) ?? fetch(request);
}
