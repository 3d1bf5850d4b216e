// The page before the game runs: a visible word while it loads, and a message with a way to try
// again when a file of the build does not come, never a silent black screen; in the language
// chosen in the browser.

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

  // The language chosen in the page ("fi", "en"; none: the page's words in the browser's own
  // where it is Finnish, else in English), or "browser-fi": nothing chosen, a Finnish browser.
  const inLanguage = (language) => (p) => p.evaluateOnNewDocument((l) => {
    if (l === 'browser-fi') Object.defineProperty(navigator, 'languages', { get: () => ['fi-FI', 'en'] });
    else if (l) localStorage.setItem('ruk.language', l);
  }, language);

  it('"Loading…" shows until the first frame, and then goes; in Finnish where chosen or where the browser is Finnish', { skip }, async () => {
    await withBrowser(async (browser) => {
      for (const [language, word] of [[null, 'Loading…'], ['fi', 'Ladataan…'], ['browser-fi', 'Ladataan…']]) {
        const page = await openGame(browser, url, async (p) => {
          await inLanguage(language)(p);
          await p.evaluateOnNewDocument(() => addEventListener('DOMContentLoaded', () => {
            const shown = document.getElementById('loading');
            window.loadingAtFirst = shown.checkVisibility() ? shown.innerText : null;
          }));
        });
        assert.equal(await page.evaluate(() => window.loadingAtFirst), word);
        assert.equal(await page.$eval('#loading', (e) => e.checkVisibility()), false);
        await page.close();
      }
    });
  });

  // A copy of the site without one of its files; the file comes back for the retry.
  const MISSING = [
    ['ruk.wasm', null, /^RUK cannot start: a file of the game did not come \((.+)\)\. The server may be down/, 'Retry'],
    ['xterm.mjs', 'fi', /^RUK ei käynnisty: pelin tiedosto jäi tulematta \((.+)\)\. Palvelin voi olla poissa/, 'Yritä uudelleen'],
  ];
  for (const [part, language, message, retry] of MISSING) {
    it(`without ${part}: a message and "${retry}" within ${WAIT_MS / 1000} s, and it starts the game once the file is back`, { skip }, async () => {
      const work = mkdtempSync(join(tmpdir(), 'ruk-site-'));
      const site = join(work, 'site');
      cpSync(siteDir, site, { recursive: true });
      const name = assetName(part);
      rmSync(join(site, name));
      const broken = await serve(site);
      try {
        await withBrowser(async (browser) => {
          const page = await newTab(browser);
          await inLanguage(language)(page);
          await page.goto(broken.url);
          await page.waitForFunction(() => document.getElementById('failed').checkVisibility()
            && document.activeElement === document.getElementById('retry'), { timeout: WAIT_MS, polling: 50 });
          const said = await page.$eval('#failed', (e) => e.innerText);
          assert.match(said, message);
          if (part === 'ruk.wasm') assert.ok(said.includes(`(${name})`), said);
          assert.equal(await page.$eval('#retry', (e) => e.innerText), retry);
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
