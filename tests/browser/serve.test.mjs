// The bundled server: validators and 304s, how long a browser may keep each file, gzip, nothing
// served from outside its folder (through a link neither), and one port only.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { assetName, serve, siteDir } from './browser.mjs';

const skip = existsSync(join(siteDir, 'assets.json')) ? false : `the page is not built (${siteDir})`;

describe('the bundled server', { skip }, () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  const get = (path, headers = {}) => fetch(new URL(path, url), { headers });

  it('long caching only for names that carry their hash; a 304 to either validator', async () => {
    for (const [path, cache] of [['', 'no-cache'], ['sw.js', 'no-cache'], [assetName('ruk.wasm'), 'public, max-age=31536000, immutable'],
      [assetName('page.mjs'), 'public, max-age=31536000, immutable']]) {
      const first = await get(path);
      assert.equal(first.status, 200, path);
      assert.equal(first.headers.get('cache-control'), cache, path);
      await first.arrayBuffer();
      const tag = first.headers.get('etag');
      const modified = first.headers.get('last-modified');
      assert.ok(tag && modified, `${path}: no validators`);
      for (const ask of [{ 'If-None-Match': tag }, { 'If-Modified-Since': modified }]) {
        const again = await get(path, ask);
        assert.equal(again.status, 304, `${path} ${JSON.stringify(ask)}`);
        assert.equal((await again.arrayBuffer()).byteLength, 0);
      }
      // A tag of other content, or a time before the file's, gets the file.
      assert.equal((await get(path, { 'If-None-Match': '"other"', 'If-Modified-Since': modified })).status, 200, path);
      assert.equal((await get(path, { 'If-Modified-Since': new Date(Date.parse(modified) - 1000).toUTCString() })).status, 200, path);
    }
  });

  it('gzip where asked and worth it; the content the same either way', async () => {
    const name = assetName('xterm.mjs');
    // fetch() asks for gzip itself and unpacks it; the plain answer comes without the ask.
    const packed = await get(name);
    assert.equal(packed.headers.get('content-encoding'), 'gzip');
    const plain = await fetch(new URL(name, url), { headers: { 'Accept-Encoding': 'identity' } });
    assert.equal(plain.headers.get('content-encoding'), null);
    assert.notEqual(plain.headers.get('etag'), packed.headers.get('etag'));
    assert.deepEqual(Buffer.from(await packed.arrayBuffer()), Buffer.from(await plain.arrayBuffer()));
    assert.equal((await get(assetName('icon-512.png'))).headers.get('content-encoding'), null);
  });

  it('nothing outside the folder, nothing but GET and HEAD', async () => {
    for (const path of ['../CMakeCache.txt', '%2e%2e/CMakeCache.txt', 'nothing.mjs', 'site-parts/']) {
      assert.equal((await get(path)).status, 404, path);
    }
    assert.equal((await fetch(url, { method: 'POST' })).status, 405);
  });
});

describe('the bundled server and the world outside its folder', () => {
  const work = mkdtempSync(join(tmpdir(), 'ruk-serve-'));
  const site = join(work, 'site');
  let server;
  let url;
  before(async () => {
    mkdirSync(join(site, 'part'), { recursive: true });
    mkdirSync(join(work, 'elsewhere'));
    writeFileSync(join(site, 'index.html'), 'the page');
    writeFileSync(join(site, 'part', 'inside.mjs'), 'inside');
    writeFileSync(join(work, 'outside.mjs'), 'outside');
    writeFileSync(join(work, 'elsewhere', 'secret.mjs'), 'secret');
    symlinkSync(join(site, 'part', 'inside.mjs'), join(site, 'to-inside.mjs'));
    symlinkSync(join(work, 'outside.mjs'), join(site, 'to-outside.mjs'));
    symlinkSync(join(work, 'elsewhere'), join(site, 'elsewhere'));
    ({ server, url } = await serve(site));
  });
  after(() => {
    server?.close();
    rmSync(work, { recursive: true, force: true });
  });

  it('a link is followed only to a file inside the folder', async () => {
    const status = async (path) => (await fetch(new URL(path, url))).status;
    assert.deepEqual(
      await Promise.all(['', 'part/inside.mjs', 'to-inside.mjs', 'to-outside.mjs', 'elsewhere/secret.mjs'].map(status)),
      [200, 200, 200, 404, 404]);
    assert.equal(await (await fetch(new URL('to-inside.mjs', url))).text(), 'inside');
  });

  it('a port in use stops it with a word on why and on choosing another; never another port', async () => {
    const taken = createServer();
    await new Promise((done) => taken.listen(0, '127.0.0.1', done));
    const { port } = taken.address();
    try {
      const serveScript = fileURLToPath(new URL('../../web/serve.mjs', import.meta.url));
      const run = spawnSync(process.execPath, [serveScript, site, String(port)], { encoding: 'utf8', timeout: 10_000 });
      assert.equal(run.status, 1, run.stdout + run.stderr);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, new RegExp(`^Port ${port} is taken`));
      assert.match(run.stderr, /keeps the winners per address/);
      assert.match(run.stderr, /\.\/scripts\/web 9000/);
    } finally {
      taken.close();
    }
  });
});
