// The page before the game runs: a visible word while it loads, and a message with a way to try
// again when a file of the build does not come, never a silent black screen.

import assert from 'node:assert/strict';
import { copyFileSync, cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { assetName, newTab, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, WAIT_MS, isTitle, openGame, waitFor } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;

describe('the page while it loads', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('"Loading…" shows until the first frame, and then goes', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, (p) => p.evaluateOnNewDocument(() => {
        addEventListener('DOMContentLoaded', () => {
          const word = document.getElementById('loading');
          window.loadingAtFirst = word.checkVisibility() ? word.textContent : null;
        });
      }));
      assert.equal(await page.evaluate(() => window.loadingAtFirst), 'Loading…');
      assert.equal(await page.$eval('#loading', (e) => e.checkVisibility()), false);
    });
  });

  // A copy of the site without one of its files; the file comes back for the retry.
  for (const part of ['ruk.wasm', 'xterm.mjs']) {
    it(`without ${part}: a message and "Retry" within ${WAIT_MS / 1000} s, and Retry starts the game once it is back`, { skip }, async () => {
      const work = mkdtempSync(join(tmpdir(), 'ruk-site-'));
      const site = join(work, 'site');
      cpSync(siteDir, site, { recursive: true });
      const name = assetName(part);
      rmSync(join(site, name));
      const broken = await serve(site);
      try {
        await withBrowser(async (browser) => {
          const page = await newTab(browser);
          await page.goto(broken.url);
          await page.waitForFunction(() => document.getElementById('failed').checkVisibility()
            && document.activeElement === document.getElementById('retry'), { timeout: WAIT_MS, polling: 50 });
          const said = await page.$eval('#failed', (e) => e.innerText);
          assert.match(said, /^RUK cannot start: a file of the game did not come \((.+)\)\. The server may be down/);
          if (part === 'ruk.wasm') assert.ok(said.includes(`(${name})`), said);
          assert.equal(await page.$eval('#retry', (e) => e.textContent), 'Retry');
          assert.equal(await page.$eval('#loading', (e) => e.checkVisibility()), false);
          copyFileSync(join(siteDir, name), join(site, name));
          await Promise.all([page.waitForNavigation(), page.click('#retry')]);
          await waitFor(page, isTitle, 'the title after Retry', SCENE_MS);
        });
      } finally {
        broken.server.close();
        rmSync(work, { recursive: true, force: true });
      }
    });
  }
});
