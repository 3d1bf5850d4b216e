// The page's words for a screen reader, from screens made here: what is said when a screen comes,
// what when it changes, and that the animation, a dissolve and a blink say nothing. The
// narrator's own words are in the game's language: Finnish beside the Finnish screens, English
// beside the English ones.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { BLANK_MS, Narrator, SETTLE_MS, VISIT_MS } from '../../web/narrator.mjs';

const RED = 0xaa0000;
const LIGHT_RED = 0xff5555;
const LOGO = ['█▀▀▄ █  █ █ ▄▀', '█▀▀▄ █  █ ██  ', '▀  ▀ ▀▀▀▀ ▀ ▀▀'];
const STATUS = 'RUK - Vettola Studios productions 1998 - VUOROSSA : ';
const MENU = ['   ALOITA PELI', '      IDEA', 'MUITA VeK:N PELEJÄ', '10 VIIME VOITTAJAA', '     LOPETA'];

// A screen of `items`: [row, col, text, rgb]; the cursor shown at `cursor` (row) if given.
function screen(items, cursor = null) {
  const rows = Array.from({ length: 25 }, () => Array(80).fill(' '));
  const colors = new Map();
  for (const [row, col, text, rgb = 0xaaaaaa] of items) {
    [...text].forEach((ch, i) => {
      rows[row - 1][col - 1 + i] = ch;
      colors.set(`${row},${col + i}`, rgb);
    });
  }
  return {
    rows: rows.map((r) => r.join('')),
    fg: (row, col) => colors.get(`${row},${col}`) ?? -1,
    cursor: { shown: cursor !== null, row: cursor ?? 1 },
  };
}

const logo = (top, lit = true) => (lit ? LOGO.map((text, i) => [top + i, 30, text]) : []);
const signature = (top) => [[top, 28, 'VETTOLA STUDIOS'], [top + 1, 28, '  PRODUCTIONS'], [top + 2, 28, '     1998']];
const menu = (chosen) => [[9, 25, '        R U K'], [10, 25, '       M E N U'],
  ...MENU.map((text, i) => [12 + i, 27, text, i + 1 === chosen ? LIGHT_RED : RED])];
const PYRAMID = [[6, [38]], [8, [36, 40]], [10, [34, 38, 42]], [12, [32, 36, 40, 44]], [14, [30, 34, 38, 42, 46]]];
const turn = (name, counts, question = null, hiddenRow = null) => [
  [1, 1, STATUS + name],
  ...PYRAMID.flatMap(([row, cols], i) => cols.slice(0, i + 1 === hiddenRow ? 0 : counts[i]).map((c) => [row, c, '█'])),
  ...[1, 2, 3, 4, 5].map((r) => [4 + 2 * r, 25, `${r} ──>`]),
  [15, 26, `Valitse rivi, ${name.toUpperCase()}...`],
  ...(question ? [[16, 20, question]] : []),
  ...logo(17),
];

// A narrator looked at as the page does: at every change, and again when it asks.
function watch(language = 'fi') {
  const said = [];
  const keys = [];
  let now = 0;
  let wake = null;
  const narrator = new Narrator({
    say: (parts) => said.push(parts.map((p) => p.text).join(' ')),
    describeKeys: (map) => keys.push(map),
    language,
  });
  // `s` stays on the screen for `ms`, with a look at each frame of the logo (0.1 s).
  const show = (s, ms = 1000) => {
    const end = now + ms;
    for (; now < end; now += 100) {
      wake = narrator.look(s, now);
      while (wake !== null && wake < Math.min(now + 100, end)) wake = narrator.look(s, wake);
    }
  };
  return { said, keys, show, narrator, take: () => said.splice(0) };
}

describe('the narrator', () => {
  it('a screen is read once it is still; the logo\'s cycle, a dissolve and the menu\'s highlight', () => {
    const w = watch();
    w.show(screen([]), 500);
    for (let frame = 0; frame < 6; frame++) w.show(screen([...logo(10, frame % 2 === 0), ...(frame > 2 ? signature(13) : [])]), 300);
    assert.deepEqual(w.take(), ['RUK. Mikä tahansa näppäin avaa valikon.']);

    // A dissolve: a few more cells black at every look, never still.
    const cells = Array.from({ length: 60 }, (_, i) => [1 + (i % 23), 1 + ((i * 7) % 80), 'x']);
    for (let i = 0; i < 10; i++) w.show(screen(cells.slice(i * 6)), 60);
    assert.deepEqual(w.take(), []);

    w.show(screen([...logo(1), ...menu(1)]));
    assert.deepEqual(w.take(), ['Päävalikko: ALOITA PELI, IDEA, MUITA VeK:N PELEJÄ, 10 VIIME VOITTAJAA, LOPETA. Valittuna: ALOITA PELI, '
      + 'kohta 1 viidestä. Nuolet ylös ja alas valitsevat, Enter avaa.']);
    w.show(screen([...logo(1, false), ...signature(4), ...menu(2)]));
    assert.deepEqual(w.take(), ['IDEA, kohta 2 viidestä.']);
    assert.equal(w.keys.at(-1).Enter, 'Avaa: IDEA');
  });

  it('the title is said once, however often its logo fades out to a black screen and back', () => {
    const w = watch();
    const parts = [...logo(10), ...signature(13)];
    for (let cycle = 0; cycle < 5; cycle++) {
      for (const shown of [1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1]) w.show(screen(parts.slice(0, shown)), 100);
      w.show(screen([]), 300);
    }
    assert.deepEqual(w.take(), ['RUK. Mikä tahansa näppäin avaa valikon.']);
    assert.equal(w.keys.at(-1).Enter, 'Avaa valikon');
    // A change of words on the rows of the logo is read all the same.
    w.show(screen([...logo(1), ...menu(1)]));
    assert.match(w.take()[0], /^Päävalikko: /);
  });

  it('a turn, its dialog while the row blinks, and the take', () => {
    const w = watch();
    const full = [1, 2, 3, 4, 5];
    w.show(screen(turn('Anna', full)));
    assert.deepEqual(w.take(), ['VUOROSSA : Anna. Rivi 1: 1 palikka. Rivi 2: 2 palikkaa. Rivi 3: 3 palikkaa. Rivi 4: 4 palikkaa. '
      + 'Rivi 5: 5 palikkaa. Valitse rivi, ANNA... Näppäimet 1–5 valitsevat rivin, Esc jättää ottelun.']);
    assert.equal(w.keys.at(-1)['3'], 'Rivi 3, 3 palikkaa');
    assert.equal(w.keys.at(-1).Esc, 'Takaisin valikkoon');

    const question = 'Montako tältä riviltä otetaan pois? [1-5]';
    w.narrator.typed('5');
    for (let phase = 0; phase < 4; phase++) w.show(screen(turn('Anna', full, question, phase % 2 ? 5 : null)), 500);
    assert.deepEqual(w.take(), [`Rivi 5, 5 palikkaa: ${question} Paina numeroa 1–5.`]);
    assert.equal(w.keys.at(-1)['2'], 'Ota 2');

    w.show(screen(turn('Pekka', [1, 2, 3, 4, 3])));
    const [took] = w.take();
    assert.match(took, /^Anna otti 2 palikkaa riviltä 5\. VUOROSSA : Pekka\. .* Rivi 5: 3 palikkaa\./);

    // A confirmation declined: the same turn again.
    w.narrator.typed('1');
    w.show(screen(turn('Pekka', [1, 2, 3, 4, 3], 'Haluatko varmasti ottaa tämän pois? [Y/N]', 1)));
    assert.deepEqual(w.take(), ['Rivi 1, 1 palikka: Haluatko varmasti ottaa tämän pois? [Y/N] y: kyllä, n: ei.']);
    w.show(screen(turn('Pekka', [1, 2, 3, 4, 3])));
    assert.match(w.take()[0], /^VUOROSSA : Pekka\./);
  });

  it('the screens in English are known as well, and read in English', () => {
    const w = watch('en');
    const menuEn = ['   START GAME', '      RULES', '  MORE VeK GAMES', ' LAST 10 WINNERS', '      QUIT'];
    w.show(screen(menuEn.map((text, i) => [12 + i, 27, text, i === 3 ? LIGHT_RED : RED])));
    assert.deepEqual(w.take(), ['Main menu: START GAME, RULES, MORE VeK GAMES, LAST 10 WINNERS, QUIT. Chosen: LAST 10 WINNERS, 4 of 5. '
      + 'Up and Down choose, Enter opens.']);
    w.show(screen([[1, 1, 'RUK - Vettola Studios productions 1998 - TO MOVE  : Anna'], [6, 38, '█'], [15, 26, 'Choose a row, ANNA...']]));
    assert.match(w.take()[0], /^TO MOVE : Anna\. Row 1: 1 block\. Row 2: empty\./);
    assert.equal(w.keys.at(-1)['1'], 'Row 1, 1 block');
    w.show(screen([[1, 1, 'RUK - Vettola Studios productions 1998 - TO MOVE  : Eero'], [15, 26, 'Choose a row, EERO...']]));
    assert.match(w.take()[0], /^Anna took 1 block from row 1\. TO MOVE : Eero\. Row 1: empty\./);
    w.show(screen([[5, 10, 'Player 2, enter your name:']], 5));
    assert.deepEqual(w.take(), ['Player 2, enter your name: Type the name, then Enter.']);
  });

  it('what blinks is read as shown: the newest winner, also when the list comes in its hidden phase', () => {
    const w = watch();
    const names = ['Pöllö', 'Väinö', 'Aino', '', 'Kyllikki', 'Sampsa', 'Ahti', 'Tuulikki', 'Ilmari', 'Marjatta'];
    const list = (shown) => screen([[6, 10, 'LAST 10 WINNERS IN'], [6, 44, ':'], ...logo(5),
      ...names.map((n, k) => [9 + k, 20, k === 0 && !shown ? '' : n]), [22, 10, 'Paina Enteriä. Löydät sen avainpöydältäsi.. :)']]);
    for (let phase = 0; phase < 6; phase++) w.show(list(phase % 2 === 1), 500);
    assert.deepEqual(w.take(), ['LAST 10 WINNERS IN RUK: 1. Pöllö. 2. Väinö. 3. Aino. 4. tyhjä. 5. Kyllikki. 6. Sampsa. 7. Ahti. '
      + '8. Tuulikki. 9. Ilmari. 10. Marjatta. Paina Enteriä. Löydät sen avainpöydältäsi.. :) Enter: takaisin valikkoon.']);
  });

  it('a name being typed is left to the screen reader\'s echo; the line is read once given', () => {
    const w = watch();
    const prompt = [5, 10, 'Pelaaja 1, kirjoita nimesi: ', 0xaa0000];
    w.show(screen([prompt], 5));
    for (const typed of ['A', 'An', 'Ann', 'Anna']) w.show(screen([prompt, [5, 39, typed]], 5), 300);
    assert.deepEqual(w.take(), ['Pelaaja 1, kirjoita nimesi: Kirjoita nimi ja paina Enteriä.']);
    w.show(screen([prompt, [5, 39, 'Anna'], [7, 10, 'Se on hyvä nimi!']]));
    assert.deepEqual(w.take(), ['Pelaaja 1, kirjoita nimesi: Anna Se on hyvä nimi! Mikä tahansa näppäin jatkaa.']);
    // The second name's screen is a new screen, without what stood on the first.
    w.show(screen([[4, 10, 'Psst! 1:sen nimi oli ANNA!'], [5, 10, 'Pelaaja 2, kirjoita nimesi:']], 5));
    assert.deepEqual(w.take(), ['Psst! 1:sen nimi oli ANNA! Pelaaja 2, kirjoita nimesi: Kirjoita nimi ja paina Enteriä.']);
    assert.equal(w.keys.at(-1).Enter, 'Hyväksyy nimen');
  });

  it('a row gone blank for good is read as gone, and a row that comes back unchanged says nothing', () => {
    const w = watch();
    const lines = [[3, 20, 'PELIN IDEA:'], [5, 1, 'Peli on kaksinpeli.']];
    w.show(screen([...lines, [10, 1, 'Blinking']]));
    assert.deepEqual(w.take(), ['PELIN IDEA: Peli on kaksinpeli. Blinking Mikä tahansa näppäin: takaisin valikkoon.']);
    w.show(screen(lines), BLANK_MS - 200);
    w.show(screen([...lines, [10, 1, 'Blinking']]), 300);
    assert.deepEqual(w.take(), []);
    w.show(screen(lines), BLANK_MS + SETTLE_MS + VISIT_MS);
    w.show(screen([...lines, [10, 1, 'Blinking']]), 300);
    assert.deepEqual(w.take(), ['Blinking']);
  });
});
