// The page on a phone and on a desktop: the on-screen keys, the device's own keyboard for the
// names, the layouts of both orientations, and the line of keys on a desktop.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { browserKind, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, WAIT_MS, isMenu, openGame, playToVictory, press, textAt, toMenu, touch, waitFor, waitText, winnersList } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
// A phone's screen and touch (isMobile, hasTouch) are emulated by Chromium alone.
const skipPhone = skip || (browserKind === 'chromium' ? false : 'a phone is emulated in Chromium only');
const KEY_NAMES = ['Up', 'Down', 'Esc', '1', '2', '3', '4', '5', 'a', 'y', 'n', 'Enter'];
const SUPPLIED_HEAD = ['Väinö', 'Aino', 'Ilmari', 'Kyllikki', 'Lemminkäinen', 'Joukahainen', 'Marjatta', 'Sampsa', 'Tuulikki'];
const phone = (width, height) => async (page) => page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });

// Where the grid, the keys and the hint stand, in CSS pixels, and which of them show.
function layout(page) {
  return page.evaluate((names) => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const keys = names.map((n) => document.querySelector(`button[aria-label="${n}"]`));
    return {
      width: innerWidth, height: innerHeight,
      grid: box(document.querySelector('.xterm-screen')),
      keys: keys.map((k) => ({ name: k.getAttribute('aria-label'), tag: k.tagName, shown: k.checkVisibility(), ...box(k) })),
      hint: document.getElementById('turn-hint').checkVisibility(),
      legend: document.getElementById('legend').checkVisibility(),
    };
  }, KEY_NAMES);
}

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

describe('the page on a phone', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('landscape: the screen the whole height beside the keys, legible, and a match by taps alone', { skip: skipPhone }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, phone(844, 390));
      const l = await layout(page);
      assert.deepEqual(l.keys.map((k) => [k.name, k.tag, k.shown]), KEY_NAMES.map((n) => [n, 'BUTTON', true]));
      for (const k of l.keys) assert.ok(!overlaps(k, l.grid), `the key ${k.name} covers the screen`);
      const cell = { width: l.grid.width / 80, height: l.grid.height / 25 };
      assert.ok(cell.height >= 14 && cell.width >= 6.5, `a cell of ${cell.width}×${cell.height} px`);
      assert.ok(l.grid.height >= l.height - cell.height, `the screen takes ${l.grid.height} of ${l.height} px`);
      assert.equal(l.hint, false);
      assert.equal(l.legend, false);

      const taps = touch(page);
      await toMenu(page, taps);
      await taps.press('Down', 'Up');
      let keptFocus = false;
      await playToVictory(page, 'Ann', 'Pöllö', async () => {}, {
        ...taps,
        // Part of the first name from the on-screen "a": the field keeps the focus, and with it
        // the device's keyboard stays up.
        type: async (name) => {
          await taps.type(name);
          if (name !== 'Ann') return;
          await waitText(page, 5, 39, 'Ann');
          await taps.press('a');
          keptFocus = await page.evaluate(() => document.activeElement === window.ruk.term.textarea);
          await waitText(page, 5, 39, 'Anna');
        },
      });
      assert.ok(keptFocus, 'a tap on a key took the focus from the field');
      assert.equal(await page.evaluate(() => window.ruk.term.textarea.readOnly), true, 'the field stayed writable after the names');
      await taps.press('y');
      await waitFor(page, (s) => textAt(s, 9, 20, 6) === 'Pöllö ', 'the new winner on top', SCENE_MS);
      await taps.press('Enter');
      await waitFor(page, isMenu, 'the menu after the list');

      await page.reload();
      await toMenu(page, taps);
      assert.deepEqual(await winnersList(page, 1, taps), ['Pöllö', ...SUPPLIED_HEAD]);
      assert.deepEqual(page.errors, []);
    });
  });

  it('portrait: the screen across the width, the keys under it, and the hint to turn', { skip: skipPhone }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, phone(390, 844));
      const l = await layout(page);
      assert.ok(l.grid.width > 0.95 * l.width, `the screen is ${l.grid.width} of ${l.width} px wide`);
      for (const k of l.keys) {
        assert.ok(k.shown && k.top >= l.grid.bottom && k.bottom <= l.height, `the key ${k.name} is not under the screen`);
      }
      assert.equal(l.hint, true);
      // Esc and the keys of the idea screen, tapped.
      const taps = touch(page);
      await toMenu(page, taps);
      await taps.press('Down', 'Enter');
      await waitText(page, 3, 20, 'PELIN IDEA:', SCENE_MS);
      await taps.press('Esc');
      await waitFor(page, isMenu, 'the menu after the idea screen', SCENE_MS);
    });
  });
});

describe('the page on a desktop', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('the keys hidden until called up; a line of keys that can be closed for good', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      let l = await layout(page);
      assert.ok(l.keys.every((k) => !k.shown), 'keys shown on a desktop');
      assert.equal(l.legend, true);
      const legend = await page.$eval('#legend', (e) => e.getBoundingClientRect().toJSON());
      assert.ok(legend.top >= l.grid.bottom && legend.top - l.grid.bottom < 40, 'the line of keys is not under the screen');
      assert.ok(legend.height < 40, `the line of keys is ${legend.height} px high`);

      await page.click('#keys-toggle');
      l = await layout(page);
      assert.ok(l.keys.every((k) => k.shown && !overlaps(k, l.grid)), 'the keys called up do not all show beside the screen');
      await page.click('button[aria-label="Enter"]');
      await waitFor(page, isMenu, 'the menu after a click on Enter', SCENE_MS);
      // The keyboard still plays: the focus went back to the game.
      await press(page, 'ArrowDown');
      await page.waitForFunction(() => document.activeElement === window.ruk.term.textarea, { timeout: WAIT_MS });
      await page.click('#keys-toggle');
      assert.ok((await layout(page)).keys.every((k) => !k.shown), 'the keys did not go');

      await page.click('#legend-close');
      await page.reload();
      await waitFor(page, (s) => s.some((r) => r.trim()), 'the title', SCENE_MS);
      l = await layout(page);
      assert.equal(l.legend, false, 'the closed line of keys came back');
      assert.ok(l.keys.every((k) => !k.shown), 'the keys sent away came back');
      assert.deepEqual(page.errors, []);
    });
  });
});
