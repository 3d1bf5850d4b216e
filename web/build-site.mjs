// Makes the site from the page's parts: every file but the page itself and its service worker
// gets its content's hash in its name, so a browser may keep it for good and two builds never
// share a name; the references between the files follow; the manifest, the worker's list of the
// build's files (all but the screenshots, which only an install shows), and assets.json (which
// name each file has now) are written beside them.
//   node build-site.mjs PARTS SITE

import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { extname, join } from 'node:path';

const [parts, site] = process.argv.slice(2);
if (!parts || !site) {
  console.error('usage: node build-site.mjs PARTS SITE');
  process.exit(2);
}

const UNHASHED = ['index.html', 'sw.js'];  // their names are the site's entry points
const TEXT = new Set(['.html', '.mjs', '.js', '.css', '.webmanifest']);
const HASH_CHARS = 10;

const SCREENSHOTS = [
  { src: 'screenshot-wide.png', form_factor: 'wide', label: 'A turn on a phone held sideways' },
  { src: 'screenshot-narrow.png', form_factor: 'narrow', label: 'The menu on a phone held upright' },
];

const files = new Map();  // name in the parts: its bytes
for (const name of readdirSync(parts)) files.set(name, readFileSync(join(parts, name)));

// A PNG's width and height, from its header.
const pngSize = (bytes) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;

const MANIFEST = {
  id: './',
  name: 'RUK',
  short_name: 'RUK',
  description: 'Kaksinpeli palikoista: viimeisen palikan ottaja häviää.',
  lang: 'fi',
  start_url: './',
  scope: './',
  display: 'standalone',
  display_override: ['fullscreen', 'standalone'],
  orientation: 'landscape',
  background_color: '#000000',
  theme_color: '#000000',
  icons: [
    { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: 'icon-maskable-192.png', sizes: '192x192', type: 'image/png', purpose: 'maskable' },
    { src: 'icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
  screenshots: SCREENSHOTS.filter((shot) => files.has(shot.src))
    .map((shot) => ({ ...shot, sizes: pngSize(files.get(shot.src)), type: 'image/png' })),
};
files.set('manifest.webmanifest', Buffer.from(`${JSON.stringify(MANIFEST, null, 2)}\n`));

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex');
const hashedName = (name, bytes) => {
  const ext = extname(name);
  return `${name.slice(0, -ext.length)}.${hashOf(bytes).slice(0, HASH_CHARS)}${ext}`;
};

// A quoted name of a part ('ruk.wasm', "./page.mjs") in a text file.
function references(text, name) {
  const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return new RegExp(`(["'\`])(\\./)?${escaped}\\1`, 'g');
}

// A file's final bytes need the final names of what it refers to: names are given leaves first.
const final = new Map();  // part name: { name, bytes }
function finish(name, seen = []) {
  if (final.has(name)) return final.get(name);
  if (seen.includes(name)) throw new Error(`the parts refer to one another in a ring: ${[...seen, name].join(' → ')}`);
  let bytes = files.get(name);
  if (TEXT.has(extname(name))) {
    let text = bytes.toString('utf8');
    for (const other of files.keys()) {
      if (other === name || UNHASHED.includes(other) || !references(text, other).test(text)) continue;
      const target = finish(other, [...seen, name]).name;
      text = text.replace(references(text, other), (_, quote, dot = '') => `${quote}${dot}${target}${quote}`);
    }
    bytes = Buffer.from(text);
  }
  const done = { name: UNHASHED.includes(name) ? name : hashedName(name, bytes), bytes };
  final.set(name, done);
  return done;
}

for (const name of files.keys()) if (name !== 'sw.js') finish(name);
const kept = [...final.values()].map((f) => f.name).sort();
// The build is known by what it holds: the same parts give the same build.
const build = hashOf([...kept, final.get('index.html').bytes].join('\n')).slice(0, HASH_CHARS);
const page = final.get('index.html');
page.bytes = Buffer.from(page.bytes.toString('utf8').replace('<meta name="ruk-build" content="">', `<meta name="ruk-build" content="${build}">`));

// The worker names the build and lists every file it keeps: the page as "./", the rest by name.
const worker = files.get('sw.js').toString('utf8')
  .replace('const SITE = { build: \'\', files: [] };', `const SITE = ${JSON.stringify({ build, files: ['./', ...kept.filter((n) => n !== 'index.html' && !n.startsWith('screenshot-'))] })};`);

rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });
for (const { name, bytes } of final.values()) writeFileSync(join(site, name), bytes);
writeFileSync(join(site, 'sw.js'), worker);
const assets = Object.fromEntries([...final.entries()].map(([part, f]) => [part, f.name]));
writeFileSync(join(site, 'assets.json'), `${JSON.stringify({ build, files: assets }, null, 2)}\n`);
