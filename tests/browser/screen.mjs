// Reading the page's screen and typing into it. Rows and columns count from 1, as the game's
// do; every wait is bounded, and none is a plain sleep.

import { newTab } from './browser.mjs';

export const SCENE_MS = 15_000;  // a dissolve takes about a second, the title card's arrow two
export const WAIT_MS = 5_000;

// The VGA colours, as the page shows them (24-bit).
export const VGA = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];

export const MENU = {
  1: [12, '   ALOITA PELI'], 2: [13, '      IDEA'], 3: [14, 'MUITA VeK:N PELEJÄ'],
  4: [15, '10 VIIME VOITTAJAA'], 5: [16, '     LOPETA'],
};

// The 25 rows of the screen as text.
export function rows(page) {
  return page.evaluate(() => window.ruk.rows());
}

// Cells of row `row` from `col` on, `count` of them: glyph, colours (24-bit, or -1 where the
// terminal's own default shows) and the blink attribute.
export function cells(page, row, col, count) {
  return page.evaluate((row, col, count) => {
    const line = window.ruk.term.buffer.active.getLine(row - 1);
    return Array.from({ length: count }, (_, i) => {
      const cell = line.getCell(col - 1 + i);
      return {
        ch: cell.getChars() || ' ',
        fg: cell.isFgRGB() ? cell.getFgColor() : -1,
        bg: cell.isBgRGB() ? cell.getBgColor() : -1,
        blink: cell.isBlink() !== 0,
      };
    });
  }, row, col, count);
}

// Waits until `test(rows)` holds; gives the rows then. Fails naming `what` and the screen.
export async function waitFor(page, test, what, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  let screen;
  for (;;) {
    screen = await rows(page);
    if (test(screen)) return screen;
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}; the screen:\n${screen.join('\n')}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

// The looks a blinking cell takes within `ms`: "shown" while `isShown(cell)` holds, else
// "hidden"; sorted, and done as soon as both were seen.
export async function blinkLooks(page, row, col, isShown, ms = 2_000) {
  const looks = new Set();
  const deadline = Date.now() + ms;
  while (Date.now() < deadline && looks.size < 2) {
    const [cell] = await cells(page, row, col, 1);
    looks.add(isShown(cell) ? 'shown' : 'hidden');
    await new Promise((r) => setTimeout(r, 40));
  }
  return [...looks].sort();
}

export function textAt(screen, row, col, length) {
  return screen[row - 1].slice(col - 1, col - 1 + length);
}

export function waitText(page, row, col, text, ms = WAIT_MS) {
  return waitFor(page, (s) => textAt(s, row, col, text.length) === text, `"${text}" at ${row},${col}`, ms);
}

// Holds while `test(rows)` (which may be async) keeps holding for `ms`.
export async function stays(page, test, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (!(await test(await rows(page)))) return false;
    await new Promise((r) => setTimeout(r, 40));
  }
  return true;
}

export const isTitle = (s) => textAt(s, 14, 28, 13) === '  PRODUCTIONS';
export const isMenu = (s) => Object.values(MENU).every(([row, text]) => textAt(s, row, 27, text.length) === text);

// Keys by puppeteer's names; "Control+End" holds the modifier.
export async function press(page, ...keys) {
  for (const key of keys) {
    const parts = key.split('+');
    const main = parts.pop();
    for (const m of parts) await page.keyboard.down(m);
    await page.keyboard.press(main);
    for (const m of parts.reverse()) await page.keyboard.up(m);
  }
}

// Two ways to play: the keyboard (keys by puppeteer's names), and a touch device's: taps on the
// page's keys and text as the device's own keyboard inserts it. "x" stands for any key.
export const keyboard = (page) => ({
  press: (...keys) => press(page, ...keys),
  type: (text) => page.keyboard.type(text),
});

const TOUCH_NAMES = { ArrowUp: 'Up', ArrowDown: 'Down', Escape: 'Esc', x: 'Enter' };

export const touch = (page) => ({
  press: async (...keys) => {
    for (const key of keys) await page.tap(`button[aria-label="${TOUCH_NAMES[key] ?? key}"]`);
  },
  type: async (text) => {
    await page.waitForFunction(() => {
      const field = window.ruk.term.textarea;
      return document.activeElement === field && !field.readOnly;
    }, { timeout: WAIT_MS, polling: 40 });
    await page.keyboard.sendCharacter(text);  // Input.insertText, as a soft keyboard does
  },
});

// The menu entries drawn in the highlight's colour (12).
export async function highlighted(page) {
  const found = [];
  for (const [entry, [row, text]] of Object.entries(MENU)) {
    const first = 27 + text.length - text.trimStart().length;
    const [cell] = await cells(page, row, first, 1);
    if (cell.fg === VGA[12]) found.push(Number(entry));
  }
  return found;
}

export async function waitHighlight(page, entry) {
  const deadline = Date.now() + WAIT_MS;
  let now;
  while (JSON.stringify(now = await highlighted(page)) !== JSON.stringify([entry])) {
    if (Date.now() > deadline) throw new Error(`menu entry ${entry} not highlighted alone: ${now}`);
    await new Promise((r) => setTimeout(r, 40));
  }
}

// A new tab on the page, at its title screen; `page.errors` gathers what the page reports.
// `beforeLoad(page)` runs before the page loads; `open(browser)` makes the tab.
export async function openGame(browser, url, beforeLoad = async () => {}, open = newTab) {
  const page = await open(browser);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.errors = errors;
  await beforeLoad(page);
  await page.goto(url);
  await waitFor(page, isTitle, 'the title screen', SCENE_MS);
  return page;
}

export async function toMenu(page, input = keyboard(page)) {
  await waitFor(page, isTitle, 'the title screen', SCENE_MS);
  await input.press('x');
  await waitFor(page, isMenu, 'the menu', SCENE_MS);
}

// From the highlighted entry `from`, Down to `entry` and Enter.
export async function choose(page, entry, from = 1, input = keyboard(page)) {
  for (let i = 0; i < (entry - from + 5) % 5; i++) await input.press('ArrowDown');
  await waitHighlight(page, entry);
  await input.press('Enter');
}

const STATUS = 'RUK - Vettola Studios productions 1998 - VUOROSSA : ';

// From the menu (its highlight at `from`) through setup and a whole match to the victory
// question: `second` wins. `onTake(row)` runs while each take dialog waits for its answer.
export async function playToVictory(page, first, second, onTake = async () => {}, input = keyboard(page), from = 1) {
  await choose(page, 1, from, input);
  await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
  await input.press('x');
  for (const [player, name, remark] of [[1, first, 'Se on hyvä nimi!'], [2, second, 'Sekin on hyvä nimi!']]) {
    await waitText(page, 5, 10, `Pelaaja ${player}, kirjoita nimesi: `, SCENE_MS);
    await input.type(name);
    await waitText(page, 5, 39, name);
    await input.press('Enter');
    await waitText(page, 7, 10, remark);
    await input.press('x');
  }
  await waitText(page, 8, 1, 'THANX 4 THE NAMEZ!', SCENE_MS);
  await input.press('x');
  await waitText(page, 10, 10, 'TO THE GAME OF THE GAME OF THE GAME!', SCENE_MS);
  await input.press('x');
  // Each row taken whole, bottom up: the first player takes rows 5, 3 and the last block.
  const moves = [[first, '5', '5', '[1-5]'], [second, '4', '4', '[1-4]'], [first, '3', '3', '[1-3]'],
    [second, '2', '2', '[1/2]'], [first, '1', 'y', '[Y/N]']];
  for (const [name, row, answer, question] of moves) {
    await waitText(page, 1, 1, STATUS + name, SCENE_MS);
    await input.press(row);
    await waitFor(page, (s) => s[15].includes(question), `the question ${question}`);
    await onTake(Number(row));
    await input.press(answer);
    await waitFor(page, (s) => !s[15].includes(question), 'the take');
  }
  await waitText(page, 10, 20, 'CONGRATULATIONS!!!', SCENE_MS);
  await waitText(page, 15, 10, 'Would you like to see last 10 winners in RUK? [Y/N]', SCENE_MS);
}

// The winners list from the menu (entry 4, highlight at `from`): the ten names.
export async function winnersList(page, from = 1, input = keyboard(page)) {
  await choose(page, 4, from, input);
  await waitText(page, 6, 10, 'LAST 10 WINNERS IN', SCENE_MS);
  const s = await waitText(page, 22, 10, 'Paina Enteriä. Löydät sen avainpöydältäsi.. :)', SCENE_MS);
  return s.slice(8, 18).map((r) => r.slice(19).trimEnd());
}
