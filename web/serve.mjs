// Serves the built page from a folder on 127.0.0.1 and prints its address.
//   node serve.mjs [folder] [port]   (default: ../build-web/site, 8480)
// A port in use stops it: the browser keeps the winners per address, so another port would show
// another list. Also imported by the browser tests and the benchmark, which serve on a free port.

import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { basename, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const COMPRESSED = new Set(['.png']);  // gzip gains nothing on these
// A name that carries its content's hash (build-site.mjs) never changes its content: a browser
// may keep it a year without asking. Every other file is asked after at each use, and a 304
// answers when it has not changed.
const HASHED_NAME = /\.[0-9a-f]{10}\.[a-z]+$/;
const FOREVER = 'public, max-age=31536000, immutable';
const ASK_EACH_TIME = 'no-cache';

// Bodies by file, kept while the file's size and time stay: its tag and its gzipped form.
const known = new Map();

async function fileInfo(file) {
  const { size, mtimeMs, mtime } = await stat(file);
  const seen = known.get(file);
  if (seen && seen.size === size && seen.mtimeMs === mtimeMs) return seen;
  const body = await readFile(file);
  const info = {
    size, mtimeMs, body,
    tag: `"${createHash('sha256').update(body).digest('base64url').slice(0, 22)}"`,
    modified: mtime.toUTCString(),
    gzipped: null,
  };
  known.set(file, info);
  return info;
}

// If-None-Match wins over If-Modified-Since, as HTTP has it.
function unchanged(req, tag, modified) {
  const match = req.headers['if-none-match'];
  if (match) return match.split(',').some((t) => t.trim().replace(/^W\//, '') === tag || t.trim() === '*');
  const since = Date.parse(req.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Date.parse(modified) <= since;
}

// Only the folder's own files: no listing, no path out of it (also none through a link),
// nothing but GET and HEAD. `root` is the folder with its links resolved.
async function respond(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch {
    res.writeHead(400).end();
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = resolve(join(root, path));
  const type = TYPES[extname(file)];
  if (!file.startsWith(root + sep) || !type) {
    res.writeHead(404).end();
    return;
  }
  let info;
  try {
    const real = await realpath(file);
    if (!real.startsWith(root + sep) || !(await stat(real)).isFile()) throw new Error('not a file of the site');
    info = await fileInfo(real);
  } catch {
    res.writeHead(404).end();
    return;
  }
  const ext = extname(file);
  const gzip = !COMPRESSED.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] ?? '');
  const tag = gzip ? `${info.tag.slice(0, -1)}-gz"` : info.tag;
  const headers = {
    'Content-Type': type, ETag: tag, 'Last-Modified': info.modified, Vary: 'Accept-Encoding',
    'Cache-Control': HASHED_NAME.test(basename(file)) ? FOREVER : ASK_EACH_TIME,
  };
  if (unchanged(req, tag, info.modified)) {
    res.writeHead(304, headers).end();
    return;
  }
  let body = info.body;
  if (gzip) {
    info.gzipped ??= gzipSync(info.body);
    body = info.gzipped;
    headers['Content-Encoding'] = 'gzip';
  }
  headers['Content-Length'] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}

function listen(server, port) {
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
}

// Starts serving `folder`; resolves to { server, url, bytesSent() } once listening.
export async function serve(folder, port = 0) {
  const root = await realpath(resolve(folder));
  const server = createServer((req, res) => {
    respond(root, req, res).catch(() => res.destroy());
  });
  // What it has sent, headers included, for the tests and the benchmark.
  const open = new Set();
  let closedBytes = 0;
  server.on('connection', (socket) => {
    open.add(socket);
    socket.once('close', () => {
      open.delete(socket);
      closedBytes += socket.bytesWritten;
    });
  });
  const bytesSent = () => [...open].reduce((sum, s) => sum + s.bytesWritten, closedBytes);
  await listen(server, port);
  return { server, url: `http://127.0.0.1:${server.address().port}/`, bytesSent };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = fileURLToPath(new URL('.', import.meta.url));
  const folder = process.argv[2] ?? join(here, '..', 'build-web', 'site');
  const port = Number(process.argv[3] ?? 8480);
  try {
    const { url } = await serve(folder, port);
    console.log(`RUK is served at ${url}  (Ctrl+C stops)`);
  } catch (e) {
    if (e.code !== 'EADDRINUSE') throw e;
    console.error(`Port ${port} is taken (another server is on it), so RUK is not served.\n`
      + 'A browser keeps the winners per address: on another port the page shows another list.\n'
      + `To serve on another port all the same, name it: ./scripts/web ${port === 9000 ? 9001 : 9000}`);
    process.exit(1);
  }
}
