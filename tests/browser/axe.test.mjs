// axe-core on every screen of the game, on a desktop and on a phone held either way.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { browserKind, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, choose, isMenu, openGame, playToVictory, press, toMenu, waitFor, waitText } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
const root = fileURLToPath(new URL('../..', import.meta.url));
const AXE = createRequire(join(root, 'web', 'package.json')).resolve('axe-core/axe.min.js');
const SIZES = [['desktop', null], ['844×390', [844, 390]], ['390×844', [390, 844]]];

// The sizes side by side: each test waits on its screens more than it computes.
describe(`axe-core on the page in ${browserKind}`, { concurrency: SIZES.length }, () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  for (const [label, size] of SIZES) {
    const phone = size && browserKind === 'chromium';
    it(`nothing found on any screen at ${label}${size && !phone ? ' (no touch in Firefox)' : ''}`, { skip }, async () => {
      await withBrowser(async (browser) => {
        const page = await openGame(browser, url, async (p) => {
          if (size) await p.setViewport({ width: size[0], height: size[1], isMobile: phone, hasTouch: phone, deviceScaleFactor: 1 });
        });
        const found = [];
        const check = async (screen) => {
          if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
          // The screen's colours are the game's own VGA colours (doc/web.md): every rule but the
          // contrast of colours holds for the screen too; that one for the rest of the page.
          const violations = await page.evaluate(async () => {
            const found = await window.axe.run(document, { resultTypes: ['violations'], rules: { 'color-contrast': { enabled: false } } });
            const contrast = await window.axe.run({ exclude: [['#screen']] }, { resultTypes: ['violations'], runOnly: ['color-contrast'] });
            return [...found.violations, ...contrast.violations]
              .map((v) => `${v.id} (${v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary}`).join('; ')})`);
          });
          for (const v of violations) found.push(`${screen}: ${v}`);
        };
        await check('title');
        await toMenu(page);
        await check('menu');
        await choose(page, 2);
        await waitText(page, 3, 20, 'PELIN IDEA:', SCENE_MS);
        await check('idea');
        await press(page, 'Enter');
        await waitFor(page, isMenu, 'the menu', SCENE_MS);
        await choose(page, 3, 2);
        await waitText(page, 14, 10, 'Paina nappia A (ei mitä tahansa!!)', SCENE_MS);
        await check('coming games');
        await press(page, 'a');
        await waitFor(page, isMenu, 'the menu', SCENE_MS);
        let took = false;
        await playToVictory(page, 'Anna', 'Pekka', async () => {
          if (!took) await check('take dialog');
          took = true;
        }, { press: (...k) => press(page, ...k), type: async (t) => { await page.keyboard.type(t); if (t === 'Anna') await check('name'); } }, 3);
        await check('victory');
        await press(page, 'n');
        await waitText(page, 10, 30, 'Whatever ya say..', SCENE_MS);
        await check('decline');
        await press(page, 'Enter');
        await waitFor(page, isMenu, 'the menu', SCENE_MS);
        await choose(page, 4);
        await waitText(page, 22, 10, 'Paina Enteriä. Löydät sen avainpöydältäsi.. :)', SCENE_MS);
        await check('winners');
        await press(page, 'Enter');
        await waitFor(page, isMenu, 'the menu', SCENE_MS);
        await choose(page, 5, 4);
        await page.waitForFunction(() => window.ruk.state === 'ended', { timeout: SCENE_MS, polling: 50 });
        await check('farewell');
        assert.deepEqual(found, []);
      });
    });
  }
});
