// Serves the built page from a folder on 127.0.0.1 and prints its address.
//   node serve.mjs [folder] [port]   (default: ../build-web/site, 8480; a port in use gives a free one)
// Also imported by the browser tests and the benchmark, which serve on a free port.

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Only the folder's own files: no listing, no path out of it, nothing but GET and HEAD.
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
  try {
    if (!(await stat(file)).isFile()) throw new Error('not a file');
    const body = await readFile(file);
    // A rebuilt page must be taken at the next load.
    res.writeHead(200, { 'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-cache' });
    res.end(req.method === 'HEAD' ? undefined : body);
  } catch {
    res.writeHead(404).end();
  }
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

// Starts serving `folder`; resolves to { server, url } once listening.
export async function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer((req, res) => {
    respond(root, req, res).catch(() => res.destroy());
  });
  try {
    await listen(server, port);
  } catch (e) {
    if (e.code !== 'EADDRINUSE' || port === 0) throw e;
    await listen(server, 0);
  }
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = fileURLToPath(new URL('.', import.meta.url));
  const folder = process.argv[2] ?? join(here, '..', 'build-web', 'site');
  const { url } = await serve(folder, Number(process.argv[3] ?? 8480));
  console.log(`RUK is served at ${url}  (Ctrl+C stops)`);
}
