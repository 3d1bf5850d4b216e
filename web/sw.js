// The page's service worker: it keeps every file of one build, so the game starts and plays with
// no network once the page has been open. Every file but the page carries its content's hash in
// its name, so a page only ever asks for the files of its own build. The page comes from the
// network while there is one (a new build is taken at the next visit, whole) and from the kept
// build where there is none. A new build's worker keeps the new files and then drops the old.

// Filled in by the build (build-site.mjs): its name and the files it keeps.
const SITE = { build: '', files: [] };
const CACHE = `ruk-${SITE.build}`;
// A network that neither answers nor fails is no better than none.
const NETWORK_PATIENCE_MS = 4000;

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
  try {
    const answer = await fetchWithin(request, NETWORK_PATIENCE_MS);
    if (answer.status < 500) return answer;
  } catch {
    // no network: the kept page
  }
  return (await caches.match('./', { cacheName: CACHE })) ?? (await caches.match('./')) ?? Response.error();
}

async function fileFor(request) {
  return (await caches.match(request)) ?? fetch(request);
}

function fetchWithin(request, ms) {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ms);
  return fetch(request, { signal: abort.signal }).finally(() => clearTimeout(timer));
}
