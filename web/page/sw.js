// The page's service worker: it keeps the whole site (the page, the core
// and our demo set) so that the page opens and plays offline once it has
// been opened. Every request goes to the network first, so a new build is
// taken as soon as it is reachable, and what came back is kept; the copy
// kept answers only when the network does not.

const kCache = 'quelvan-site';
const kSite = [
    './', 'index.html', 'style.css', 'main.js', 'core.js', 'input.js', 'zip.js', 'slots.js', 'touch.js', 'keys.js',
    'quelvan-core.js', 'quelvan-core.wasm', 'demo-roms.zip', 'manifest.webmanifest', 'icons/quelvan.svg',
    'icons/quelvan-128.png', 'icons/quelvan-256.png',
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kSite)).then(() => self.skipWaiting()));
});

// The page that registered the worker is served by it from now on, not
// only after its next load.
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

async function networkFirst(request) {
    const cache = await caches.open(kCache);
    try {
        const response = await fetch(request);
        if (response.ok) await cache.put(request, response.clone());
        return response;
    } catch (error) {
        const kept = await cache.match(request, { ignoreSearch: true });
        if (kept) return kept;
        throw error;
    }
}

self.addEventListener('fetch', (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
    event.respondWith(networkFirst(event.request));
});
