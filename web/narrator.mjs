// What a sighted player reads on the screen, put in words for a screen reader: the whole screen
// when a new one has come, and after that what changed on it. The animation is never told: the
// logo and the signature are left out, a dissolve is never still long enough to be read, and a
// row that blinks is taken as shown. Its own words are in the game's language, Finnish or
// English. Pure: it is given the screen's rows and the time, and says its words and the
// on-screen keys' meanings through the callbacks it was made with.

const ROWS = 25;
const ALL_ROWS = 'all';
// A screen whose text stayed the same this long is read; a dissolve changes it all the time.
export const SETTLE_MS = 200;
// A new screen is read whole once it has been there longer than one phase of a blink, so that
// what blinks has been seen shown.
export const VISIT_MS = 600;
// A row that went blank stays read as it was this long: longer than a blink's hidden phase.
export const BLANK_MS = 1200;

const HIGHLIGHT_RGB = 0xff5555;  // the menu's chosen entry, colour 12
const PICTURE_GLYPHS = /[█▄▀■]|─+>?/g;  // blocks, the rules' pyramid picture, arrows
const SIGNATURE = ['VETTOLA STUDIOS', 'PRODUCTIONS', '1998'];
const SIGNATURE_COL = 28;
// The screens' own texts by which they are known, Finnish and English.
const STATUS = /^RUK - Vettola Studios productions 1998 - (VUOROSSA|TO MOVE) *: /;
const MENUS = [['ALOITA PELI', 'IDEA', 'MUITA VeK:N PELEJÄ', '10 VIIME VOITTAJAA', 'LOPETA'],
  ['START GAME', 'RULES', 'MORE VeK GAMES', 'LAST 10 WINNERS', 'QUIT']];
const WELCOME = ['Tervetuloa RUK-pelin pariin!', 'Welcome to the game of RUK!'];
const ASK_NAME = /^(?:Pelaaja|Player) ([12]), (?:kirjoita nimesi|enter your name):/;
const RULES = ['PELIN IDEA:', 'RULES OF THE GAME:'];
const COMING_GAMES = ['Vettola Studiosin tulevia pelejä:', 'Coming games from Vettola Studios:'];
const READ_THE_FILE = ['LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!', 'READ THE TEXT FILE! IT HAS USEFUL EXTRA INFO!'];
const MENU_FIRST_ROW = 12;
const MENU_COL = 27;
const PYRAMID = [[6, [38]], [8, [36, 40]], [10, [34, 38, 42]], [12, [32, 36, 40, 44]], [14, [30, 34, 38, 42, 46]]];
const LIST_NAMES = { first: 9, count: 10 };  // rows; nothing else stands on them
const KEY_NAMES = ['Up', 'Down', 'Esc', '1', '2', '3', '4', '5', 'a', 'y', 'n', 'Enter'];

// The narrator's own words beside the screen's, in the game's language.
const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;
const WORDS = {
  en: {
    anyKeyEnds: 'Any key ends the game.', endsTheGame: 'Ends the game',
    yesNo: 'y: yes, n: no.', yesTheWinners: 'Yes, the last 10 winners', no: 'No',
    emptyPlace: (k) => `${k}. empty.`, enterBack: 'Enter: back to the menu.', backToMenu: 'Back to the menu',
    mainMenu: 'Main menu:', chosen: 'Chosen:', entryOf: (n) => `${n} of 5.`, menuKeys: 'Up and Down choose, Enter opens.',
    previousEntry: 'Previous entry', nextEntry: 'Next entry', opens: (entry) => `Opens ${entry}`, opensTheEntry: 'Opens the entry',
    anyKeyGoesOn: 'Any key goes on.', goesOn: 'Goes on',
    typeTheName: 'Type the name, then Enter.', acceptsTheName: 'Accepts the name', erasesTheName: 'Erases the name',
    anyKeyStarts: 'Any key starts the match.', startsTheMatch: 'Starts the match',
    anyKeyBack: 'Any key: back to the menu.', aBack: 'a: back to the menu.',
    anyKeyOpensMenu: 'Any key opens the menu.', opensTheMenu: 'Opens the menu',
    blocks: (n) => (n ? plural(n, 'block', 'blocks') : 'empty'),
    rowHolds: (row, n) => `Row ${row}: ${WORDS.en.blocks(n)}.`,
    row: (row, n) => `Row ${row}, ${WORDS.en.blocks(n)}`,
    turnKeys: 'Keys 1 to 5 choose a row, Esc leaves the match.',
    tookFrom: (n, row) => `took ${plural(n, 'block', 'blocks')} from row ${row}.`,
    pressUpTo: (most) => `Press 1 to ${most}.`,
    yesTakeIt: 'Yes, take it', noChooseAgain: 'No, choose again', take: (n) => `Take ${n}`,
  },
  fi: {
    anyKeyEnds: 'Mikä tahansa näppäin lopettaa pelin.', endsTheGame: 'Lopettaa pelin',
    yesNo: 'y: kyllä, n: ei.', yesTheWinners: 'Kyllä, 10 viime voittajaa', no: 'Ei',
    emptyPlace: (k) => `${k}. tyhjä.`, enterBack: 'Enter: takaisin valikkoon.', backToMenu: 'Takaisin valikkoon',
    mainMenu: 'Päävalikko:', chosen: 'Valittuna:', entryOf: (n) => `kohta ${n} viidestä.`,
    menuKeys: 'Nuolet ylös ja alas valitsevat, Enter avaa.',
    previousEntry: 'Edellinen kohta', nextEntry: 'Seuraava kohta', opens: (entry) => `Avaa: ${entry}`, opensTheEntry: 'Avaa kohdan',
    anyKeyGoesOn: 'Mikä tahansa näppäin jatkaa.', goesOn: 'Jatkaa',
    typeTheName: 'Kirjoita nimi ja paina Enteriä.', acceptsTheName: 'Hyväksyy nimen', erasesTheName: 'Pyyhkii nimen',
    anyKeyStarts: 'Mikä tahansa näppäin aloittaa ottelun.', startsTheMatch: 'Aloittaa ottelun',
    anyKeyBack: 'Mikä tahansa näppäin: takaisin valikkoon.', aBack: 'a: takaisin valikkoon.',
    anyKeyOpensMenu: 'Mikä tahansa näppäin avaa valikon.', opensTheMenu: 'Avaa valikon',
    blocks: (n) => (n ? plural(n, 'palikka', 'palikkaa') : 'tyhjä'),
    rowHolds: (row, n) => `Rivi ${row}: ${WORDS.fi.blocks(n)}.`,
    row: (row, n) => `Rivi ${row}, ${WORDS.fi.blocks(n)}`,
    turnKeys: 'Näppäimet 1–5 valitsevat rivin, Esc jättää ottelun.',
    tookFrom: (n, row) => `otti ${n === 1 ? 'yhden palikan' : `${n} palikkaa`} riviltä ${row}.`,
    pressUpTo: (most) => (most === 2 ? 'Paina 1 tai 2.' : `Paina numeroa 1–${most}.`),
    yesTakeIt: 'Kyllä, ota se', noChooseAgain: 'Ei, valitse uudelleen', take: (n) => `Ota ${n}`,
  },
};

const said = (text) => ({ text });

// Row `row` (from 1) of `rows`, from column `col` (from 1) on, `length` long.
const at = (rows, row, col, length) => rows[row - 1].slice(col - 1, col - 1 + length);
const clean = (text) => text.replace(/\s+/g, ' ').trim();

// A row as read: a signature line and the pictures' glyphs taken out.
function readRow(row) {
  const signature = clean(row.slice(SIGNATURE_COL - 1, SIGNATURE_COL - 1 + 16));
  if (SIGNATURE.includes(signature) && !clean(row.slice(0, SIGNATURE_COL - 1)) && !clean(row.slice(SIGNATURE_COL + 15))) return '';
  return clean(row.replace(PICTURE_GLYPHS, ' '));
}

// The screen's rows as read.
export function readable(rows) {
  return rows.map(readRow);
}

// Each screen: how it is known (from rows that never blink), what its facts are, and how they
// are said whole and as a change, in the words `w`. `rows` are the rows as read, blinking ones
// as shown. `pictures`: the rows on which pictures alone (rows that read as nothing) can change
// what is said, or ALL_ROWS; elsewhere they are the animation, and a change of them is not looked at.
const SCENES = [
  {
    id: 'report',
    is: (raw) => raw.some((r) => / in module RUK {5}at address [0-9A-F]{4}:[0-9A-F]{4}/.test(r) || r.includes('*Break*')),
    facts: (view) => ({ lines: lines(view.rows), waits: view.raw.some((r) => r.startsWith('Hit any key to return to system')) }),
    say: (f, before, w) => [...changedLines(f.lines, before?.lines), ...(f.waits && !before?.waits ? [said(w.anyKeyEnds)] : [])],
    keys: (f, w) => (f.waits ? everyKey(w.endsTheGame) : {}),
  },
  {
    id: 'turn',
    is: (raw) => STATUS.test(raw[0]),
    pictures: PYRAMID.map(([row]) => row),
    facts: turnFacts,
    say: sayTurn,
    keys: turnKeys,
  },
  {
    id: 'victory',
    is: (raw) => raw[14].includes('Would you like to see last 10 winners in RUK? [Y/N]'),
    facts: (view) => ({ lines: lines(view.rows) }),
    say: (f, before, w) => (before ? changedLines(f.lines, before.lines) : [...f.lines.map((l) => said(l.text)), said(w.yesNo)]),
    keys: (f, w) => ({ y: w.yesTheWinners, n: w.no }),
  },
  {
    id: 'list',
    is: (raw) => at(raw, 6, 10, 18) === 'LAST 10 WINNERS IN',
    facts: (view) => ({
      names: view.rows.slice(LIST_NAMES.first - 1, LIST_NAMES.first - 1 + LIST_NAMES.count),
      hint: clean(view.rows[21]),
    }),
    say: (f, before, w) => (before ? [] : [said('LAST 10 WINNERS IN RUK:'),
      ...f.names.map((n, k) => said(n ? `${k + 1}. ${n}.` : w.emptyPlace(k + 1))), said(f.hint), said(w.enterBack)]),
    keys: (f, w) => ({ Enter: w.backToMenu }),
  },
  {
    id: 'menu',
    is: (raw) => menuOf(raw) !== undefined,
    facts: (view) => {
      const menu = menuOf(view.raw);
      const chosen = menu.findIndex((_, i) => view.fg(MENU_FIRST_ROW + i, firstLetter(view.raw, MENU_FIRST_ROW + i)) === HIGHLIGHT_RGB) + 1;
      return { menu, chosen };
    },
    say: (f, before, w) => {
      const chosen = f.chosen ? [said(`${f.menu[f.chosen - 1]},`), said(w.entryOf(f.chosen))] : [];
      if (before) return f.chosen !== before.chosen ? chosen : [];
      return [said(w.mainMenu), said(`${f.menu.join(', ')}.`), said(w.chosen), ...chosen, said(w.menuKeys)];
    },
    keys: (f, w) => ({ Up: w.previousEntry, Down: w.nextEntry, Enter: f.chosen ? w.opens(f.menu[f.chosen - 1]) : w.opensTheEntry }),
  },
  {
    id: 'greeting',
    is: (raw) => WELCOME.includes(clean(raw[10])),
    ...plainScreen('anyKeyGoesOn', (w) => everyKey(w.goesOn)),
  },
  {
    id: 'names',
    is: (raw) => ASK_NAME.test(clean(raw[4])),
    // The second name's screen is a new one, though no dissolve comes between.
    variant: (raw) => clean(raw[4]).match(ASK_NAME)[1],
    facts: (view) => ({ lines: lines(view.rows), typing: view.cursorShown }),
    say: (f, before, w) => {
      const changed = changedLines(f.lines, before?.lines);
      if (f.typing) return f.typing !== before?.typing ? [...changed, said(w.typeTheName)] : changed;
      return changed.length ? [...changed, said(w.anyKeyGoesOn)] : [];
    },
    keys: (f, w) => (f.typing ? { Enter: w.acceptsTheName, Esc: w.erasesTheName } : everyKey(w.goesOn)),
  },
  {
    id: 'card',
    is: (raw) => at(raw, 10, 10, 36) === 'TO THE GAME OF THE GAME OF THE GAME!',
    // What the dissolve left of the screen before is not read.
    facts: () => ({ lines: ['TO THE GAME OF THE GAME OF THE GAME!'] }),
    say: (f, before, w) => (before ? [] : [said(f.lines[0]), said(w.anyKeyStarts)]),
    keys: (f, w) => everyKey(w.startsTheMatch),
  },
  {
    id: 'idea',
    is: (raw) => RULES.includes(clean(raw[2])),
    ...plainScreen('anyKeyBack', (w) => everyKey(w.backToMenu)),
  },
  {
    id: 'games',
    is: (raw) => COMING_GAMES.includes(clean(raw[2])),
    ...plainScreen('aBack', (w) => ({ a: w.backToMenu })),
  },
  {
    id: 'decline',
    is: (raw) => at(raw, 10, 30, 17) === 'Whatever ya say..',
    ...plainScreen('anyKeyBack', (w) => everyKey(w.backToMenu)),
  },
  {
    id: 'farewell',
    is: (raw) => raw.some((r) => READ_THE_FILE.some((text) => r.includes(text))),
    ...plainScreen(null, () => ({})),
  },
  {
    id: 'title',
    is: (raw) => readable(raw).every((r) => !r) && raw.slice(9, 15).some((r) => r.trim()),
    facts: () => ({}),
    say: (f, before, w) => (before ? [] : [said('RUK.'), said(w.anyKeyOpensMenu)]),
    keys: (f, w) => everyKey(w.opensTheMenu),
  },
  {
    id: 'blank',
    is: (raw) => raw.every((r) => !r.trim()),
    pictures: ALL_ROWS,
    facts: () => ({}),
    say: () => [],
    keys: () => ({}),
  },
  {
    id: 'screen',
    is: () => true,
    pictures: ALL_ROWS,
    ...plainScreen(null, () => ({})),
  },
];

function everyKey(meaning) {
  return Object.fromEntries(KEY_NAMES.map((k) => [k, meaning]));
}

// A screen read as its lines: whole at first with the words named `hint` after it, then its
// changed lines.
function plainScreen(hint, keys) {
  return {
    facts: (view) => ({ lines: lines(view.rows) }),
    say: (f, before, w) => (before ? changedLines(f.lines, before.lines) : [...f.lines.map((l) => said(l.text)), ...(hint ? [said(w[hint])] : [])]),
    keys: (f, w) => keys(w),
  };
}

function lines(rows) {
  return rows.map((text, i) => ({ row: i + 1, text })).filter((l) => l.text);
}

// The lines that are new or read otherwise than `before`; all of them when there is no before.
function changedLines(now, before) {
  const was = new Map((before ?? []).map((l) => [l.row, l.text]));
  return now.filter((l) => was.get(l.row) !== l.text).map((l) => said(l.text));
}

// The menu's entries in the language the screen shows them, if it shows the menu.
function menuOf(raw) {
  return MENUS.find((menu) => menu.every((text, i) => clean(at(raw, MENU_FIRST_ROW + i, MENU_COL, 20)) === text));
}

function firstLetter(raw, row) {
  const text = raw[row - 1];
  return text.length - text.trimStart().length + 1;
}

// --- the turn screen and its take dialogs ------------------------------------------------------

function turnFacts(view, before) {
  const question = clean(view.raw[15]);
  const [status, label] = view.raw[0].match(STATUS);
  const player = view.raw[0].slice(status.length).trimEnd() || clean(view.raw[1]);
  const seen = PYRAMID.map(([row, cols]) => cols.filter((c) => view.raw[row - 1][c - 1] === '█').length);
  const sameTurn = before && before.player === player && question;
  // While a dialog waits its row blinks: the counts are those from before it opened, and the
  // row is the one seen without its blocks, or the row key typed last.
  const counts = sameTurn ? before.counts : seen;
  let chosen = sameTurn ? before.chosen : null;
  if (question && !chosen) {
    const hidden = seen.findIndex((n, i) => n !== counts[i]);
    if (hidden >= 0) chosen = hidden + 1;
    else if (view.lastRowKey && counts[view.lastRowKey - 1]) chosen = view.lastRowKey;
  }
  return { label, player, counts, question, chosen, prompt: clean(view.raw[14]) };
}

function sayTurn(f, before, w) {
  const whole = () => [said(`${f.label} : ${f.player}.`),
    said(f.counts.map((n, i) => w.rowHolds(i + 1, n)).join(' ')), said(f.prompt), said(w.turnKeys)];
  if (!before) return whole();
  const taken = f.counts.map((n, i) => before.counts[i] - n);
  const row = taken.findIndex((n) => n > 0);
  if (row >= 0) return [said(before.player), said(w.tookFrom(taken[row], row + 1)), ...whole()];
  if (f.question && !before.question) {
    const where = f.chosen ? [said(`${w.row(f.chosen, f.counts[f.chosen - 1])}:`)] : [];
    const answers = f.question.endsWith('[Y/N]') ? w.yesNo : w.pressUpTo(Number(f.question.match(/\[1.(\d)\]$/)?.[1] ?? 2));
    return [...where, said(f.question), said(answers)];
  }
  if (!f.question && before.question) return whole();
  return [];
}

function turnKeys(f, w) {
  if (f.question) {
    if (f.question.endsWith('[Y/N]')) return { y: w.yesTakeIt, n: w.noChooseAgain };
    const most = Number(f.question.match(/\[1.(\d)\]$/)?.[1] ?? 0);
    return Object.fromEntries(Array.from({ length: most }, (_, i) => [String(i + 1), w.take(i + 1)]));
  }
  const keys = { Esc: w.backToMenu };
  f.counts.forEach((n, i) => { keys[String(i + 1)] = w.row(i + 1, n); });
  return keys;
}

// --- the narrator ----------------------------------------------------------------------------

// `say(parts)`: words to announce, each part { text }. `describeKeys(map)`: what each on-screen
// key does now, by its name ("" where nothing). `language`: "fi" or "en", the game's.
export class Narrator {
  constructor({ say, describeKeys, language = 'fi' }) {
    this.sayParts = say;
    this.describeKeys = describeKeys;
    this.language = language;
    this.lastKey = null;
    this.changedAt = 0;
    this.visit = null;
    this.editBase = null;  // the row of a line being read, as it was when the reading began
    this.lastRowKey = null;
    this.seen = null;  // each row at the last whole look: { text, read, fg }, and the cursor then
    this.wake = null;  // the time the last whole look asked to look again at
    this.shown = null;  // the rows at the last look
  }

  // The words it says in, from now on.
  set language(language) { this.words = WORDS[language] ?? WORDS.fi; }

  // The screen last read: the id of its scene ("title", "menu", "turn", …), or null before one.
  get scene() { return this.visit?.scene.id ?? null; }

  // The screen shown at the last look, as far as its rows tell at once, before it is read: the id
  // of its scene, or null before a look.
  get sceneShown() {
    return this.shown ? SCENES.find((s) => s.is(this.shown)).id : null;
  }

  // The player typed `data` (for the row a dialog is about while its row blinks).
  typed(data) {
    if (/^[1-5]$/.test(data)) this.lastRowKey = Number(data);
  }

  // A look at the screen: `screen` is { rows (25 strings), fg(row, col) (24-bit or -1),
  // cursor: { shown, row }, changed: [first, last] (optional: the only rows, from 1, that may
  // differ from the last look's) }. Gives the time at which it wants to look again, or null.
  look(screen, now) {
    this.shown = screen.rows;
    if (this.onlyAnimated(screen) && (this.wake === null || now < this.wake)) return this.wake;
    const rows = this.withoutTyping(screen);
    const read = readable(rows);
    const fgs = read.map((r, i) => (r ? screen.fg(i + 1, firstLetter(rows, i + 1)) : ''));
    this.seen = { rows: screen.rows.map((text, i) => ({ text, read: read[i], fg: fgs[i] })), cursor: { ...screen.cursor } };
    const key = `${read.join('\n')}\n${fgs.join()}\n${screen.cursor.shown}`;
    if (key !== this.lastKey) {
      this.lastKey = key;
      this.changedAt = now;
    }
    this.wake = now - this.changedAt < SETTLE_MS ? this.changedAt + SETTLE_MS : this.settled(screen, rows, read, now);
    return this.wake;
  }

  // Whether all that changed since the last whole look are pictures on rows where the screen
  // being read shows its animation: then nothing said can change, and the screen stays as still
  // as it was.
  onlyAnimated(screen) {
    const { seen } = this;
    if (!seen || !this.visit) return false;
    const pictures = this.visit.scene.pictures ?? [];
    if (pictures === ALL_ROWS || screen.cursor.shown !== seen.cursor.shown || (screen.cursor.shown && screen.cursor.row !== seen.cursor.row)) return false;
    const [first, last] = screen.changed ?? [1, ROWS];
    const moved = [];
    for (let row = first; row <= last; row++) {
      const text = screen.rows[row - 1];
      const was = seen.rows[row - 1];
      if (text === was.text) {
        if (was.read && screen.fg(row, firstLetter(screen.rows, row)) !== was.fg) return false;
      } else if (was.read || pictures.includes(row) || readRow(text)) {
        return false;
      } else {
        moved.push(row);
      }
    }
    for (const row of moved) seen.rows[row - 1].text = screen.rows[row - 1];
    return true;
  }

  // While a line is read, its row is read as it was when the reading began: the player's own
  // typing is echoed by the screen reader itself, and read once the line is given.
  withoutTyping(screen) {
    if (!screen.cursor.shown) {
      this.editBase = null;
      return screen.rows;
    }
    const row = screen.cursor.row;
    if (this.editBase?.row !== row) this.editBase = { row, text: screen.rows[row - 1] };
    return screen.rows.map((r, i) => (i === row - 1 ? this.editBase.text : r));
  }

  settled(screen, raw, read, now) {
    const scene = SCENES.find((s) => s.is(raw));
    const id = scene.variant ? `${scene.id}:${scene.variant(raw)}` : scene.id;
    if (this.visit?.id !== id) this.visit = { id, scene, since: now, rows: [], facts: null };
    const visit = this.visit;
    for (let i = 0; i < ROWS; i++) {
      const kept = visit.rows[i];
      if (read[i]) visit.rows[i] = { text: read[i], blankSince: null };
      else if (kept?.text && kept.blankSince === null) kept.blankSince = now;
      else if (kept?.text && now - kept.blankSince >= BLANK_MS) visit.rows[i] = { text: '', blankSince: null };
    }
    if (visit.facts === null && now - visit.since < VISIT_MS) return visit.since + VISIT_MS;
    const view = {
      raw, fg: screen.fg, cursorShown: screen.cursor.shown, lastRowKey: this.lastRowKey,
      rows: Array.from({ length: ROWS }, (_, i) => visit.rows[i]?.text ?? ''),
    };
    const before = visit.facts;
    const facts = scene.facts(view, before);
    if (before && JSON.stringify(facts) === JSON.stringify(before)) return this.pendingBlank(visit, now);
    visit.facts = facts;
    const parts = scene.say(facts, before, this.words).filter((p) => p.text);
    if (parts.length) this.sayParts(parts);
    const keys = Object.fromEntries(KEY_NAMES.map((k) => [k, '']));
    this.describeKeys({ ...keys, ...scene.keys(facts, this.words) });
    return this.pendingBlank(visit, now);
  }

  // A row going blank is taken as gone only later: a look then.
  pendingBlank(visit, now) {
    const since = visit.rows.filter((r) => r?.blankSince != null).map((r) => r.blankSince);
    return since.length ? Math.min(...since) + BLANK_MS : null;
  }
}
