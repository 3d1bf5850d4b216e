// The choices beside the screen: who plays player 2 (two players, the computer, the computer
// playing easy) and the language of the game and of the page. Each is kept in the browser and
// starts the game anew with it; in a match, only once the player agrees to leave it.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { texts } from './game_texts.mjs';
import { SCENE_MS, choose, isMenu, isTitle, openGame, press, rows, stays, textAt, toMenu, waitFor, waitText } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
const STATUS = 'RUK - Vettola Studios productions 1998 - VUOROSSA : ';
const PYRAMID_ROWS = [1, 2, 3, 4, 5];
const isEnglishMenu = (s) => texts('kMenuEntries', 'en').every((t, k) => textAt(s, 12 + k, 27, t.length) === t);

// The blocks standing in each row of the pyramid, as the screen shows them.
const board = (s) => PYRAMID_ROWS.map((r) => PYRAMID_ROWS.slice(0, r).filter((i) => s[3 + 2 * r][35 - 2 * r + 4 * i] === '█').length);
const turnOf = (s) => (s[0].startsWith(STATUS) ? s[0].slice(STATUS.length).trimEnd() : null);
const waitingForRow = (s, name) => turnOf(s) === name && textAt(s, 15, 26, 14 + name.length).startsWith(`Valitse rivi, ${name.toUpperCase()}`)
  && !s[15].trim();
const isVictory = (s) => s[14].includes('Would you like to see last 10 winners in RUK? [Y/N]');

// What the page keeps, what its choices show, and how many times the game has started.
const kept = (page) => page.evaluate(() => ({
  opponent: localStorage.getItem('ruk.opponent'),
  language: localStorage.getItem('ruk.language'),
  shown: [...document.querySelectorAll('#settings input:checked')].map((i) => i.value),
  starts: window.ruk.starts,
}));

// The option `value` of the choice `name`, by the keyboard: Shift+Tab from the screen back to the
// choice, then its arrow keys; and back to the screen with Tab.
async function chooseByKeyboard(page, name, value) {
  const at = () => page.evaluate(() => {
    const e = document.activeElement;
    return e === window.ruk.term.textarea ? 'screen' : (e.name ?? e.id);
  });
  for (let i = 0; i < 12 && await at() !== name; i++) await press(page, 'Shift+Tab');
  assert.equal(await at(), name, 'Shift+Tab did not reach the choice');
  for (let i = 0; i < 3 && await page.evaluate((n) => document.querySelector(`input[name="${n}"]:checked`).value, name) !== value; i++) {
    await press(page, 'ArrowDown');
  }
  for (let i = 0; i < 12 && await at() !== 'screen'; i++) await press(page, 'Tab');
  assert.equal(await at(), 'screen', 'Tab did not come back to the screen');
}

// A click on a choice gives the keys back to the screen once it is made.
const clickChoice = async (page, selector) => {
  await page.click(selector);
  await page.waitForFunction(() => document.activeElement === window.ruk.term.textarea, { timeout: SCENE_MS, polling: 20 });
};

// From the menu through the setup to the first turn, the computer typing its own name.
async function setupAgainstComputer(page) {
  await choose(page, 1);
  await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
  await press(page, 'x');
  await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
  await page.keyboard.type('Anna');
  await waitText(page, 5, 39, 'Anna');
  await press(page, 'Enter');
  await waitText(page, 7, 10, 'Se on hyvä nimi!');
  await press(page, 'x');
  await waitText(page, 5, 10, 'Pelaaja 2, kirjoita nimesi:', SCENE_MS);
  // The computer types its name and gives it.
  await waitText(page, 7, 10, 'Sekin on hyvä nimi!', SCENE_MS);
  assert.equal(textAt(await rows(page), 5, 39, 5), 'KONE ');
}

describe('the choices beside the screen', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('the computer chosen by the keyboard plays player 2, its presses seen; still chosen after a reload', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      assert.deepEqual(await kept(page), { opponent: null, language: null, shown: ['people', 'fi'], starts: 1 });
      await chooseByKeyboard(page, 'opponent', 'computer');
      // On the title screen the game simply starts anew.
      assert.deepEqual(await kept(page), { opponent: 'computer', language: null, shown: ['computer', 'fi'], starts: 2 });
      await toMenu(page);
      await setupAgainstComputer(page);
      await press(page, 'x');
      await waitText(page, 8, 1, 'THANX 4 THE NAMEZ!', SCENE_MS);
      await press(page, 'x');
      await waitText(page, 10, 10, 'TO THE GAME OF THE GAME OF THE GAME!', SCENE_MS);
      await press(page, 'x');

      // One block from the first row that has one, each turn: the computer plays to win.
      let seenPressing = false;
      for (;;) {
        const s = await waitFor(page, (t) => waitingForRow(t, 'Anna') || isVictory(t), 'the player\'s turn', SCENE_MS);
        if (isVictory(s)) break;
        const row = board(s).findIndex((n) => n > 0) + 1;
        await press(page, String(row));
        await waitFor(page, (t) => t[15].trim(), `the take dialog of row ${row}`);
        await press(page, board(s)[row - 1] === 1 ? 'y' : '1');
        // The computer's turn: after its think its row key opens the take dialog under its
        // name, and its count takes.
        const next = await waitFor(page, (t) => (turnOf(t) === 'KONE' && t[15].trim()) || waitingForRow(t, 'Anna') || isVictory(t),
          'the computer pressing its row', SCENE_MS);
        if (turnOf(next) === 'KONE') seenPressing = true;
      }
      assert.ok(seenPressing, 'no take dialog of the computer\'s was seen');
      await waitText(page, 12, 10, 'Wow, KONE! You\'ve beaten ANNA in  R U K !', SCENE_MS);
      await press(page, 'n');
      await waitText(page, 10, 30, 'Whatever ya say..', SCENE_MS);
      await press(page, 'x');
      await waitFor(page, isMenu, 'the menu after the match', SCENE_MS);

      await page.reload();
      await waitFor(page, isTitle, 'the title after the reload', SCENE_MS);
      assert.deepEqual(await kept(page), { opponent: 'computer', language: null, shown: ['computer', 'fi'], starts: 1 });
      await toMenu(page);
      await setupAgainstComputer(page);
      assert.deepEqual(page.errors, []);
    });
  });

  it('English chosen with the mouse: the game and the page in English, also after a reload', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      await toMenu(page);
      await clickChoice(page, '#language label[lang="en"]');
      // From the menu, too, the game simply starts anew, and the screen has the keys again.
      await waitFor(page, isTitle, 'the title in English', SCENE_MS);
      assert.deepEqual(await kept(page), { opponent: null, language: 'en', shown: ['people', 'en'], starts: 2 });
      for (const visit of ['chosen', 'after a reload']) {
        if (visit !== 'chosen') {
          await page.reload();
          await waitFor(page, isTitle, 'the title after the reload', SCENE_MS);
        }
        await press(page, 'x');
        const s = await waitFor(page, isEnglishMenu, `the menu in English (${visit})`, SCENE_MS);
        assert.ok(!s.join('\n').includes('ALOITA PELI'), visit);
        const words = await page.evaluate(() => ({
          lang: document.documentElement.lang,
          opponent: document.getElementById('opponent-name').textContent,
          options: [...document.querySelectorAll('#opponent label')].map((l) => l.textContent),
          sound: document.getElementById('sound').textContent,
          legend: document.getElementById('legend').checkVisibility() ? document.getElementById('legend').innerText.slice(0, 10) : null,
        }));
        assert.deepEqual(words, {
          lang: 'en', opponent: 'Opponent', options: ['two players', 'computer', 'computer, easy'], sound: 'Sound', legend: '↑ ↓ choose',
        }, visit);
        // What is chosen already starts nothing anew, and the keys are the screen's again.
        await clickChoice(page, '#opponent label:first-of-type');
        assert.equal((await kept(page)).starts, visit === 'chosen' ? 2 : 1, visit);
        await press(page, 'Enter');
        await waitText(page, 11, 28, texts('kWelcome', 'en')[0], SCENE_MS);
      }
      assert.deepEqual(page.errors, []);
    });
  });

  it('in a match a choice asks first: declined, the match goes on; agreed, the game starts anew with it', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      const asked = [];
      let answer = false;
      page.on('dialog', (d) => {
        asked.push(d.message());
        (answer ? d.accept() : d.dismiss()).catch(() => {});
      });
      await toMenu(page);
      await choose(page, 1);
      await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
      await press(page, 'x');
      await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
      await page.keyboard.type('Ann');

      await clickChoice(page, '#opponent label:last-of-type');
      assert.deepEqual(asked, ['The game starts anew, and the match in progress is abandoned. Start anew?']);
      assert.deepEqual(await kept(page), { opponent: null, language: null, shown: ['people', 'fi'], starts: 1 });
      // The name goes on where it was, the keys the screen's again.
      await page.keyboard.type('a');
      await waitText(page, 5, 39, 'Anna');

      answer = true;
      await clickChoice(page, '#opponent label:last-of-type');
      await waitFor(page, isTitle, 'the title, started anew', SCENE_MS);
      assert.equal(asked.length, 2);
      assert.deepEqual(await kept(page), { opponent: 'easy', language: null, shown: ['easy', 'fi'], starts: 2 });
      assert.ok(await stays(page, (s) => !s[4].includes('Anna'), 500), 'the left game went on drawing');
      await toMenu(page);
      assert.deepEqual(page.errors, []);
    });
  });
});
