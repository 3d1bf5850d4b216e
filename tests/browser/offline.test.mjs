// The page as a game one installs: its manifest and icons, its files kept by the service worker
// so that it starts and records winners with no network and at once with a network that hangs,
// a new build looked for in the background and taken whole at the visit after, and a repeat
// visit that moves almost nothing.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:net';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';

import { serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, WAIT_MS, isTitle, openGame, playToVictory, press, textAt, toMenu, waitFor, winnersList } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
const root = fileURLToPath(new URL('../..', import.meta.url));
const REPEAT_VISIT_BUDGET = 10 * 1024;
const SUPPLIED_HEAD = ['Väinö', 'Aino', 'Ilmari', 'Kyllikki', 'Lemminkäinen', 'Joukahainen', 'Marjatta', 'Sampsa', 'Tuulikki'];

const buildOf = (site) => JSON.parse(readFileSync(join(site, 'assets.json'), 'utf8')).build;

// Once the worker has taken the page and kept every file of the build `build`, and nothing else.
function waitKept(page, build) {
  return page.waitForFunction(async (build) => {
    if (!navigator.serviceWorker.controller) return false;
    const keys = await caches.keys();
    if (keys.join() !== `ruk-${build}`) return false;
    const kept = await (await caches.open(keys[0])).keys();
    return kept.length > 5;
  }, { timeout: SCENE_MS, polling: 100 }, build);
}

// Serving stops: no connection is answered any more, kept-alive ones included.
function stop(server) {
  return new Promise((done) => {
    server.close(done);
    server.closeAllConnections();
  });
}

// The files the page loaded, by name.
function loaded(page) {
  return page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)));
}

describe('the page installed and offline', () => {
  it('manifest and icons; offline a reload starts it and a match records a winner; a repeat visit moves little', { skip }, async () => {
    await withBrowser(async (browser) => {
      let { server, url, bytesSent } = await serve(siteDir);
      const port = new URL(url).port;
      try {
        const page = await openGame(browser, url);
        await waitKept(page, buildOf(siteDir));

        const manifest = await page.evaluate(async () => {
          const link = document.querySelector('link[rel="manifest"]').href;
          const m = await (await fetch(link)).json();
          const icons = await Promise.all(m.icons.map(async (icon) => {
            const answer = await fetch(new URL(icon.src, link));
            const picture = await createImageBitmap(await answer.blob());
            return { purpose: icon.purpose, sizes: icon.sizes, type: answer.headers.get('content-type'), drawn: `${picture.width}x${picture.height}` };
          }));
          return { ...m, icons };
        });
        assert.deepEqual(
          [manifest.id, manifest.name, manifest.short_name, manifest.display, manifest.display_override, manifest.orientation,
            manifest.theme_color, manifest.background_color],
          ['./', 'RUK', 'RUK', 'standalone', ['fullscreen', 'standalone'], 'landscape', '#000000', '#000000']);
        assert.ok(manifest.description);
        assert.deepEqual(manifest.icons, ['any', 'any', 'maskable', 'maskable'].map((purpose, i) => {
          const side = i % 2 ? '512x512' : '192x192';
          return { purpose, sizes: side, type: 'image/png', drawn: side };
        }));
        assert.deepEqual(manifest.screenshots.map((s) => [s.form_factor, s.sizes, s.type]),
          [['wide', '1688x780', 'image/png'], ['narrow', '780x1688', 'image/png']]);

        const before = bytesSent();
        const again = await openGame(browser, url);
        const repeat = bytesSent() - before;
        assert.ok(repeat < REPEAT_VISIT_BUDGET, `a repeat visit moved ${repeat} bytes`);
        await again.close();

        await stop(server);
        await page.setOfflineMode(true);
        await page.reload();
        await waitFor(page, isTitle, 'the title with no network', SCENE_MS);
        await toMenu(page);
        await playToVictory(page, 'Anna', 'Offline');
        await press(page, 'y');
        await waitFor(page, (s) => textAt(s, 9, 20, 8) === 'Offline ', 'the winner recorded with no network', SCENE_MS);
        assert.deepEqual(page.errors, []);

        ({ server } = await serve(siteDir, Number(port)));
        await page.setOfflineMode(false);
        const online = await openGame(browser, url);
        await toMenu(online);
        assert.deepEqual(await winnersList(online), ['Offline', ...SUPPLIED_HEAD]);
      } finally {
        await stop(server);
      }
    });
  });

  it('a network that hangs costs a kept build nothing: the title comes with no answer from it', { skip }, async () => {
    await withBrowser(async (browser) => {
      let { server, url } = await serve(siteDir);
      const port = Number(new URL(url).port);
      let answered = true;
      try {
        const page = await openGame(browser, url);
        await waitKept(page, buildOf(siteDir));
        await page.close();
        await stop(server);
        // Takes every connection, reads what comes and never answers.
        const asked = [];
        server = createServer((socket) => socket.on('data', (d) => asked.push(d.toString().split('\r\n')[0])));
        await new Promise((done) => server.listen(port, '127.0.0.1', done));
        const again = await openGame(browser, url);
        const firstFrame = await again.evaluate(() => window.ruk.firstFrame);
        answered = false;
        // What the browser asked the hanging server for: no more than the worker's own update.
        assert.ok(asked.every((line) => / \/sw\.js /.test(line)), `asked for: ${asked.join(', ')}`);
        console.log(`# second visit, the server hanging: first frame ${firstFrame.toFixed(0)} ms after navigating`);
        await toMenu(again);
        assert.deepEqual(again.errors, []);
      } finally {
        if (answered) await stop(server);
        else server.close();
      }
    });
  });

  it('a new build is looked for in the background and taken whole at the visit after', { skip }, async () => {
    // The second build: the same parts but one, which changes its name and the page's.
    const work = mkdtempSync(join(tmpdir(), 'ruk-build-'));
    const parts = join(work, 'parts');
    const second = join(work, 'site');
    cpSync(join(dirname(siteDir), 'site-parts'), parts, { recursive: true });
    appendFileSync(join(parts, 'xterm.css'), '\n/* the second build */\n');
    execFileSync(process.execPath, [join(root, 'web', 'build-site.mjs'), parts, second]);
    const [first, next] = [buildOf(siteDir), buildOf(second)];
    assert.notEqual(first, next);
    const secondFiles = new Set(Object.values(JSON.parse(readFileSync(join(second, 'assets.json'), 'utf8')).files));

    try {
      await withBrowser(async (browser) => {
        let { server, url } = await serve(siteDir);
        const port = Number(new URL(url).port);
        const page = await openGame(browser, url);
        await waitKept(page, first);
        await stop(server);

        ({ server } = await serve(second, port));
        try {
          // The kept build starts at once, and meanwhile the second build's worker keeps it.
          await page.reload();
          await waitFor(page, isTitle, 'the title of the kept build', SCENE_MS);
          assert.equal(await page.evaluate(() => window.ruk.build), first);
          await waitKept(page, next);
          await page.reload();
          await waitFor(page, isTitle, 'the title of the second build', SCENE_MS);
          assert.equal(await page.evaluate(() => window.ruk.build), next);
          const names = (await loaded(page)).filter((n) => n !== 'sw.js');
          assert.ok(names.length >= 5 && names.every((n) => secondFiles.has(n)), `files of another build: ${names}`);
        } finally {
          await stop(server);
        }
        // With no network, the kept build is the second one.
        await page.reload();
        await waitFor(page, isTitle, 'the title with no network', SCENE_MS);
        assert.equal(await page.evaluate(() => window.ruk.build), next);
        assert.deepEqual(page.errors, []);
      });
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
});
