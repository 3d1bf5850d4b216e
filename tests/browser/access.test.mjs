// The page for a player who cannot see it or uses no mouse: a whole match played from what the
// live region says alone, and the keyboard that can leave the screen and come back.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { browserKind, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import {
  SCENE_MS, choose, isMenu, openGame, press, stays, waitFor, waitText,
} from './screen.mjs';

const skip = (await unavailableReason()) ?? false;

// Everything the live region says, gathered as it comes (the region itself keeps only the last).
const hearing = (page) => page.evaluateOnNewDocument(() => {
  window.heard = [];
  addEventListener('DOMContentLoaded', () => {
    new MutationObserver((changes) => {
      for (const c of changes) for (const line of c.addedNodes) window.heard.push(line.textContent);
    }).observe(document.getElementById('spoken'), { childList: true });
  });
});

// What each on-screen key is named and described as, by its name.
const keyMeanings = (page) => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.pad button')]
  .map((k) => [k.getAttribute('aria-label'), document.getElementById(k.getAttribute('aria-describedby')).textContent])));

// A listener to the live region: `next(pattern)` waits for the next line that matches, skipping
// the others; it gives the match.
function listener(page) {
  let seen = 0;
  const all = [];
  return {
    all,
    async next(pattern, what = String(pattern)) {
      const deadline = Date.now() + SCENE_MS;
      for (;;) {
        const heard = await page.evaluate(() => window.heard);
        while (seen < heard.length) {
          const line = heard[seen++];
          all.push(line);
          const found = line.match(pattern);
          if (found) return found;
        }
        if (Date.now() > deadline) throw new Error(`waited for ${what}; the region said:\n${all.join('\n')}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
  };
}

describe(`the page without sight or mouse in ${browserKind}`, () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('a whole match by the keyboard alone, every key chosen from what the live region says', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, hearing);
      const ear = listener(page);
      await ear.next(/Any key opens the menu\./);
      await press(page, 'Enter');
      let [, chosen] = await ear.next(/^Main menu: .* Chosen: .*, (\d) of 5\./);
      while (chosen !== '1') {
        await press(page, 'ArrowUp');
        [, chosen] = await ear.next(/^[^:]+, (\d) of 5\.$/, 'the menu\'s choice');
      }
      await press(page, 'Enter');
      await ear.next(/^Tervetuloa RUK-pelin pariin! Any key goes on\.$/);
      await press(page, 'Enter');
      for (const [n, name, remark] of [[1, 'Anna', 'Se on hyvä nimi!'], [2, 'Pekka', 'Sekin on hyvä nimi!']]) {
        await ear.next(new RegExp(`Pelaaja ${n}, kirjoita nimesi: ?Type the name, then Enter\\.$`));
        await page.keyboard.type(name);
        await press(page, 'Enter');
        await ear.next(new RegExp(`${remark} Any key goes on\\.$`));
        await press(page, 'Enter');
      }
      await ear.next(/^THANX 4 THE NAMEZ! Any key goes on\.$/);
      await press(page, 'Enter');
      await ear.next(/^TO THE GAME OF THE GAME OF THE GAME! Any key starts the match\.$/);
      await press(page, 'Enter');

      // Each turn: the last row that has blocks, taken whole.
      let mover = null;
      for (;;) {
        const [line, player, rows] = await ear.next(/VUOROSSA : (\S+)\. ((?:Row \d: [^.]+\. ?){5})|CONGRATULATIONS!!!/, 'a turn or the end');
        if (line.includes('CONGRATULATIONS!!!')) break;
        if (!mover) {
          const keys = await keyMeanings(page);
          assert.deepEqual([keys['3'], keys['5'], keys.Esc, keys.y], ['Row 3, 3 blocks', 'Row 5, 5 blocks', 'Back to the menu', '']);
        }
        mover = player;
        const counts = [...rows.matchAll(/Row \d: (\d+|empty)/g)].map((m) => (m[1] === 'empty' ? 0 : Number(m[1])));
        const row = counts.findLastIndex((c) => c > 0) + 1;
        await press(page, String(row));
        const [, standing, answers] = await ear.next(new RegExp(`^Row ${row}, (\\d+) blocks?: .*(\\[Y/N\\]|\\[1.\\d\\])`), 'the question');
        await press(page, answers === '[Y/N]' ? 'y' : standing);
      }
      const winner = mover === 'Anna' ? 'Pekka' : 'Anna';
      const victory = ear.all.at(-1);
      assert.match(victory, new RegExp(`Wow, ${winner.toUpperCase()}! You've beaten ${mover.toUpperCase()} in +R U K !`));
      assert.match(victory, /Would you like to see last 10 winners in RUK\? \[Y\/N\] y: yes, n: no\.$/);
      assert.deepEqual(Object.entries(await keyMeanings(page)).filter(([, m]) => m),
        [['y', 'Yes, the last 10 winners'], ['n', 'No']]);
      await press(page, 'y');
      const [, first] = await ear.next(/^LAST 10 WINNERS IN RUK: 1\. (\S+)\./);
      assert.equal(first, winner);
      await press(page, 'Enter');
      await ear.next(/^Main menu:/);

      // Nothing of the animation was said: no logo, no signature, no dissolve's remains.
      for (const line of ear.all) assert.doesNotMatch(line, /[█▄▀]|VETTOLA STUDIOS|PRODUCTIONS|1998/, line);
      assert.ok(ear.all.length < 40, `${ear.all.length} lines said:\n${ear.all.join('\n')}`);
      assert.deepEqual(page.errors, []);
    });
  });

  it('the game in English is read in English', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url, async (p) => {
        await hearing(p);
        await p.evaluateOnNewDocument(() => localStorage.setItem('ruk.language', 'en'));
      });
      const ear = listener(page);
      await ear.next(/Any key opens the menu\./);
      await press(page, 'Enter');
      await ear.next(/^Main menu: START GAME, RULES, MORE VeK GAMES, LAST 10 WINNERS, QUIT\. Chosen: START GAME, 1 of 5\./);
      await press(page, 'ArrowDown');
      await ear.next(/^RULES, 2 of 5\.$/);
      assert.equal(await page.$eval('#spoken', (e) => e.lang), 'en');
    });
  });

  it('Shift+Tab leaves the screen for the page\'s buttons, Tab comes back; not while a line is read', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      const focus = () => page.evaluate(() => {
        const at = document.activeElement;
        const ring = getComputedStyle(document.getElementById('screen-frame')).boxShadow;
        return { on: at === window.ruk.term.textarea ? 'screen' : at.id || at.tagName, ring: ring !== 'none' };
      });
      assert.deepEqual(await focus(), { on: 'screen', ring: true });
      await press(page, 'Shift+Tab');
      const left = await focus();
      assert.ok(['fullscreen', 'keys-toggle'].includes(left.on) && !left.ring, `Shift+Tab: ${JSON.stringify(left)}`);
      assert.ok(await stays(page, (s) => !isMenu(s), 500), 'Shift+Tab reached the game');
      await press(page, 'Tab');
      assert.deepEqual(await focus(), { on: 'screen', ring: true });
      await press(page, 'Enter');
      await waitFor(page, isMenu, 'the menu: the keys are the game\'s again', SCENE_MS);

      // While a name is typed, Tab is the line editor's, and Shift+Tab stays with the game too.
      await choose(page, 1);
      await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
      await press(page, 'Enter');
      await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
      await page.keyboard.type('Ab');
      await press(page, 'Shift+Tab', 'Tab');
      await page.keyboard.type('c');
      await waitText(page, 5, 39, 'Ab      c');
      assert.equal((await focus()).on, 'screen');
    });
  });
});
