// The game in its web page, in a headless browser: the screens, the keys the browser would
// take for itself, the program end, and the winners kept in the browser's storage.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { browserName, launch, serve, siteDir, storePage, unavailableReason, withBrowser } from './browser.mjs';
import { texts } from './game_texts.mjs';
import {
  SCENE_MS, VGA, blinkLooks, cells, choose, isMenu, isTitle, openGame, playToVictory, press, rows, stays, textAt,
  WAIT_MS, toMenu, waitFor, waitHighlight, waitText, winnersList,
} from './screen.mjs';

const SUPPLIED = ['Väinö', 'Aino', 'Ilmari', 'Kyllikki', 'Lemminkäinen', 'Joukahainen', 'Marjatta', 'Sampsa',
  'Tuulikki', 'Ahti'];
const FAREWELL_REQUEST = '    LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!';
// Any of them may be drawn.
const FAREWELL_LINES = texts('kFarewellLines');

// Where the browser cannot start, each test says it is skipped, and why.
const skip = (await unavailableReason()) ?? false;

// The program has ended: its last screen stays, with no cursor, and the page offers a new
// start, focused.
async function waitEnded(page) {
  await page.waitForFunction(() => window.ruk.state === 'ended', { timeout: SCENE_MS, polling: 40 });
  return page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    await frame();
    await frame();  // what the last output drew is on the screen
    return {
      status: window.ruk.status,
      offered: !document.getElementById('end').hidden,
      focused: document.activeElement === document.getElementById('again'),
      cursor: document.querySelectorAll('#screen .xterm-cursor').length,
    };
  });
}

// Answers "Hit any key to return to system". Keys of the report's first moments are dropped on
// purpose, so the key is pressed until the program ends.
async function endReport(page) {
  await waitFor(page, (s) => s.some((r) => r.startsWith('Hit any key to return to system')), 'the report\'s last line');
  for (let i = 0; i < 20 && await page.evaluate(() => window.ruk.state) === 'running'; i++) {
    await press(page, 'Enter');
    await new Promise((r) => setTimeout(r, 300));
  }
}

describe(`the page in ${browserName}`, () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('title, menu highlight, browser keys given to the game, Ctrl+C and a new start', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      const first = await page.evaluate(() => window.ruk.firstFrame);
      assert.ok(first > 0, 'the first frame was seen');
      assert.ok(await stays(page, (s) => !isMenu(s), 500), 'the title left by itself');
      // F5 would reload the page: here it is the title's "any key".
      await page.evaluate(() => { window.notReloaded = true; });
      await press(page, 'F5');
      await waitFor(page, isMenu, 'the menu after F5');
      assert.equal(await page.evaluate(() => window.notReloaded), true, 'F5 reloaded the page');
      await waitHighlight(page, 1);
      const entry2 = await cells(page, 13, 33, 4);
      assert.deepEqual(entry2.map((c) => [c.ch, c.fg, c.bg]),
        [['I', VGA[4], VGA[0]], ['D', VGA[4], VGA[0]], ['E', VGA[4], VGA[0]], ['A', VGA[4], VGA[0]]]);
      await press(page, 'ArrowDown');
      await waitHighlight(page, 2);
      await press(page, 'ArrowUp', 'ArrowUp');
      await waitHighlight(page, 5);
      await press(page, 'ArrowDown');
      await waitHighlight(page, 1);

      // The line editor's keys that browsers also use: Ctrl+End, Esc, Tab, F1.
      await press(page, 'Enter');
      await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
      await press(page, 'x');
      await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
      await page.keyboard.type('Annabel');
      await press(page, 'ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'Control+End', 'F1');
      await waitFor(page, (s) => textAt(s, 5, 39, 8) === 'Anna    ', 'Ctrl+End erasing to the end');
      await press(page, 'Tab');
      await page.keyboard.type('x');
      await waitText(page, 5, 39, 'Anna    x');
      await press(page, 'Escape');
      await waitFor(page, (s) => textAt(s, 5, 38, 12) === '            ', 'Esc erasing the line');
      await page.keyboard.type('Pekka');
      await press(page, 'Control+c');
      await waitText(page, 5, 39, 'Pekka*Break*');
      const s = await waitText(page, 6, 1, 'Hit any key to return to system');
      const waiting = async (now) => now.join('\n') === s.join('\n') && await page.evaluate(() => window.ruk.state) === 'running';
      assert.ok(await stays(page, waiting, 400), 'the report changed or ended before the key');
      await endReport(page);
      assert.deepEqual(await waitEnded(page), { status: 0, offered: true, focused: true, cursor: 0 });
      assert.deepEqual((await rows(page)).slice(0, 6), s.slice(0, 6), 'the last screen stayed');

      // Enter on the offered button starts the game again from its title.
      await press(page, 'Enter');
      await waitFor(page, isTitle, 'the title of the new start', SCENE_MS);
      assert.equal(await page.evaluate(() => window.ruk.starts), 2);
      await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'));
      await toMenu(page);
      assert.deepEqual(page.errors, []);
    });
  });

  it('a paste larger than the page holds: what fits reaches the game, with one beep a burst', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      const bells = (n) => page.waitForFunction((n) => window.bells === n, { timeout: WAIT_MS, polling: 40 }, n);
      // A key, then more than the page holds of a sequence that is no key, so that only the
      // page can beep; a second paste before the game has read is the same burst.
      await page.evaluate(() => {
        window.bells = 0;
        window.ruk.term.onBell(() => { window.bells += 1; });
        window.noKeys = '\x1b[99~'.repeat(14_000);
        window.ruk.term.input(`x${window.noKeys}`, true);
        window.ruk.term.input(window.noKeys, true);
      });
      await waitFor(page, isMenu, 'the menu: the paste\'s first key reached the game', SCENE_MS);
      await bells(1);
      // Once the game has read it all, keys come through again, and the next overflow beeps.
      await page.evaluate(() => window.ruk.term.input(`\x1b[B${window.noKeys}`, true));
      await waitHighlight(page, 2);
      await bells(2);
      assert.deepEqual(page.errors, []);
    });
  });

  it('the line editor\'s beep is a short tone, and none once the page\'s sound is off', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      await page.evaluate(() => {
        window.bells = 0;
        window.ruk.term.onBell(() => { window.bells += 1; });
      });
      await toMenu(page);
      await choose(page, 1);
      await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
      await press(page, 'x');
      await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
      const heard = () => page.evaluate(() => [window.bells, window.ruk.beeps]);
      // A character with no byte of the game's code page is refused with the beep.
      await page.keyboard.sendCharacter('€');
      await page.waitForFunction(() => window.bells === 1, { timeout: WAIT_MS, polling: 40 });
      assert.deepEqual(await heard(), [1, 1]);
      assert.equal(await page.$eval('#sound', (b) => b.getAttribute('aria-pressed')), 'true');
      await page.click('#sound');
      assert.equal(await page.$eval('#sound', (b) => b.getAttribute('aria-pressed')), 'false');
      await page.keyboard.sendCharacter('€');
      await page.waitForFunction(() => window.bells === 2, { timeout: WAIT_MS, polling: 40 });
      assert.deepEqual(await heard(), [2, 1]);
      // The choice holds at the next visit.
      await page.reload();
      assert.equal(await page.$eval('#sound', (b) => b.getAttribute('aria-pressed')), 'false');
      assert.deepEqual(page.errors, []);
    });
  });

  it('the farewell leaves its last screen', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      await toMenu(page);
      await choose(page, 5);
      assert.deepEqual(await waitEnded(page), { status: 0, offered: true, focused: true, cursor: 0 });
      const standing = (await rows(page)).map((r) => r.trimEnd());
      assert.equal(standing[2], FAREWELL_REQUEST);
      assert.ok(FAREWELL_LINES.includes(standing[4].slice(4)), `row 5: ${standing[4]}`);
      assert.equal(standing[22], `${' '.repeat(17)}PELAA MYÖS MUITA VeK:N PELEJÄ!!!`);
      // Its last line blinks on, drawn by the page now that the game has ended.
      assert.deepEqual(await blinkLooks(page, 23, 18, (c) => c.ch === 'P' && c.fg === VGA[11]), ['hidden', 'shown']);
      assert.ok(await stays(page, (s) => s.slice(0, 22).map((r) => r.trimEnd()).join() === standing.slice(0, 22).join(), 500),
        'the last screen changed');
      assert.deepEqual(page.errors, []);
    });
  });

  it('a failure report leaves its last screen: a stored winners file of nine names', { skip }, async () => {
    await withBrowser(async (browser) => {
      const store = await storePage(browser, url);
      await store.evaluate((nine) => window.store.save(new TextEncoder().encode(nine)),
        SUPPLIED.slice(0, 9).map((n) => `${n}\r\n`).join(''));
      const page = await openGame(browser, url);
      await toMenu(page);
      await choose(page, 4);
      const s = await waitFor(page, (s) => /^Input past end of file in module RUK {6}at address [0-9A-F]{4}:[0-9A-F]{4} *$/.test(s[1]) &&
        s[3].startsWith('Hit any key to return to system'), 'the report', SCENE_MS);
      assert.ok(!s.some((r) => r.includes('LAST 10 WINNERS')), 'the list was drawn');
      await endReport(page);
      assert.deepEqual(await waitEnded(page), { status: 0, offered: true, focused: true, cursor: 0 });
      assert.deepEqual(await rows(page), s, 'the last screen stayed');
    });
  });

  it('without IndexedDB the page says the winners last only while it is open, and plays on', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, (p) => p.evaluateOnNewDocument(() => { delete window.indexedDB; }));
      assert.equal(await page.evaluate(() => window.ruk.storage), 'memory');
      assert.match(await page.$eval('#note', (n) => (n.hidden ? '' : n.textContent)), /the winners are kept only until it is closed/);
      await toMenu(page);
      assert.deepEqual(await winnersList(page), SUPPLIED);
    });
  });

  it('the language kept in the browser, English, is the game\'s command line', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, (p) => p.evaluateOnNewDocument(() => {
        localStorage.setItem('ruk.language', 'en');
      }));
      await press(page, 'x');
      const entries = texts('kMenuEntries', 'en');
      await waitFor(page, (s) => entries.every((t, k) => textAt(s, 12 + k, 27, t.length) === t), 'the menu in English');
      await press(page, 'Enter');
      await waitText(page, 11, 28, texts('kWelcome', 'en')[0], SCENE_MS);
      assert.deepEqual(page.errors, []);
    });
  });

  it('a whole match to the winners list, the winner kept over a reload and a browser restart', { skip }, async () => {
    await withBrowser(async (browser, profile) => {
      // The browser is asked to keep the storage once a winner is recorded; asked here, not
      // answered, as a real Firefox would ask its user.
      let page = await openGame(browser, url, (p) => p.evaluateOnNewDocument(() => {
        window.persistAsked = 0;
        StorageManager.prototype.persisted = async () => false;
        StorageManager.prototype.persist = async () => { window.persistAsked += 1; return true; };
      }));
      await toMenu(page);
      let blink;
      await playToVictory(page, 'Anna', 'Pöllö', async (row) => {
        // The chosen row blinks: its blocks shown and hidden in turn, drawn by the game.
        if (row === 5) blink = await blinkLooks(page, 14, 30, (c) => c.ch === '█' && c.fg === VGA[13]);
      });
      assert.deepEqual(blink, ['hidden', 'shown'], 'the take dialog\'s row blinking');
      assert.equal(await page.evaluate(() => window.persistAsked), 0, 'asked before a winner was recorded');
      await press(page, 'y');
      await waitText(page, 6, 10, 'LAST 10 WINNERS IN', SCENE_MS);
      assert.equal(await page.evaluate(() => window.persistAsked), 1);
      const listed = await waitFor(page, (s) => textAt(s, 9, 20, 6) === 'Pöllö ', 'the new winner on top', SCENE_MS);
      assert.deepEqual(listed.slice(8, 18).map((r) => r.slice(19).trimEnd()), ['Pöllö', ...SUPPLIED.slice(0, 9)]);
      await press(page, 'Enter');
      await waitFor(page, isMenu, 'the menu after the list');

      await page.reload();
      await toMenu(page);
      assert.deepEqual(await winnersList(page), ['Pöllö', ...SUPPLIED.slice(0, 9)], 'after a reload');

      await browser.close();
      const again = await launch(profile);
      try {
        page = await openGame(again, url);
        await toMenu(page);
        assert.deepEqual(await winnersList(page), ['Pöllö', ...SUPPLIED.slice(0, 9)], 'after a browser restart');
        assert.deepEqual(page.errors, []);
      } finally {
        await again.close();
      }
    });
  });
});
