// What a sighted player reads on the screen, put in words for a screen reader: the whole screen
// when a new one has come, and after that what changed on it. The animation is never told: the
// logo and the signature are left out, a dissolve is never still long enough to be read, and a
// row that blinks is taken as shown. Pure: it is given the screen's rows and the time, and says
// its words and the on-screen keys' meanings through the callbacks it was made with.

const ROWS = 25;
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

// The page's own words, as opposed to the screen's: they are marked as English.
const en = (text) => ({ text, lang: 'en' });
const fi = (text) => ({ text });

// Row `row` (from 1) of `rows`, from column `col` (from 1) on, `length` long.
const at = (rows, row, col, length) => rows[row - 1].slice(col - 1, col - 1 + length);
const clean = (text) => text.replace(/\s+/g, ' ').trim();
const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// The screen's rows as read: the signature lines and the pictures' glyphs taken out.
export function readable(rows) {
  return rows.map((row) => {
    let text = row;
    const signature = clean(text.slice(SIGNATURE_COL - 1, SIGNATURE_COL - 1 + 16));
    if (SIGNATURE.includes(signature) && !clean(text.slice(0, SIGNATURE_COL - 1)) && !clean(text.slice(SIGNATURE_COL + 15))) text = '';
    return clean(text.replace(PICTURE_GLYPHS, ' '));
  });
}

// Each screen: how it is known (from rows that never blink), what its facts are, and how they
// are said whole and as a change. `rows` are the rows as read, blinking ones as shown.
const SCENES = [
  {
    id: 'report',
    is: (raw) => raw.some((r) => / in module RUK {5}at address [0-9A-F]{4}:[0-9A-F]{4}/.test(r) || r.includes('*Break*')),
    facts: (view) => ({ lines: lines(view.rows), waits: view.raw.some((r) => r.startsWith('Hit any key to return to system')) }),
    say: (f, before) => [...changedLines(f.lines, before?.lines), ...(f.waits && !before?.waits ? [en('Any key ends the game.')] : [])],
    keys: (f) => (f.waits ? everyKey('Ends the game') : {}),
  },
  {
    id: 'turn',
    is: (raw) => STATUS.test(raw[0]),
    facts: turnFacts,
    say: sayTurn,
    keys: turnKeys,
  },
  {
    id: 'victory',
    is: (raw) => raw[14].includes('Would you like to see last 10 winners in RUK? [Y/N]'),
    facts: (view) => ({ lines: lines(view.rows) }),
    say: (f, before) => (before ? changedLines(f.lines, before.lines) : [...f.lines.map((l) => fi(l.text)), en('y: yes, n: no.')]),
    keys: () => ({ y: 'Yes, the last 10 winners', n: 'No' }),
  },
  {
    id: 'list',
    is: (raw) => at(raw, 6, 10, 18) === 'LAST 10 WINNERS IN',
    facts: (view) => ({
      names: view.rows.slice(LIST_NAMES.first - 1, LIST_NAMES.first - 1 + LIST_NAMES.count),
      hint: clean(view.rows[21]),
    }),
    say: (f, before) => (before ? [] : [fi('LAST 10 WINNERS IN RUK:'),
      ...f.names.map((n, k) => (n ? fi(`${k + 1}. ${n}.`) : en(`${k + 1}. empty.`))), fi(f.hint), en('Enter: back to the menu.')]),
    keys: () => ({ Enter: 'Back to the menu' }),
  },
  {
    id: 'menu',
    is: (raw) => menuOf(raw) !== undefined,
    facts: (view) => {
      const menu = menuOf(view.raw);
      const chosen = menu.findIndex((_, i) => view.fg(MENU_FIRST_ROW + i, firstLetter(view.raw, MENU_FIRST_ROW + i)) === HIGHLIGHT_RGB) + 1;
      return { menu, chosen };
    },
    say: (f, before) => {
      const chosen = f.chosen ? [fi(`${f.menu[f.chosen - 1]},`), en(`${f.chosen} of 5.`)] : [];
      if (before) return f.chosen !== before.chosen ? chosen : [];
      return [en('Main menu:'), fi(`${f.menu.join(', ')}.`), en('Chosen:'), ...chosen, en('Up and Down choose, Enter opens.')];
    },
    keys: (f) => ({ Up: 'Previous entry', Down: 'Next entry', Enter: f.chosen ? `Opens ${f.menu[f.chosen - 1]}` : 'Opens the entry' }),
  },
  {
    id: 'greeting',
    is: (raw) => WELCOME.includes(clean(raw[10])),
    ...plainScreen('Any key goes on.', everyKey('Goes on')),
  },
  {
    id: 'names',
    is: (raw) => ASK_NAME.test(clean(raw[4])),
    // The second name's screen is a new one, though no dissolve comes between.
    variant: (raw) => clean(raw[4]).match(ASK_NAME)[1],
    facts: (view) => ({ lines: lines(view.rows), typing: view.cursorShown }),
    say: (f, before) => {
      const changed = changedLines(f.lines, before?.lines);
      if (f.typing) return f.typing !== before?.typing ? [...changed, en('Type the name, then Enter.')] : changed;
      return changed.length ? [...changed, en('Any key goes on.')] : [];
    },
    keys: (f) => (f.typing ? { Enter: 'Accepts the name', Esc: 'Erases the name' } : everyKey('Goes on')),
  },
  {
    id: 'card',
    is: (raw) => at(raw, 10, 10, 36) === 'TO THE GAME OF THE GAME OF THE GAME!',
    // What the dissolve left of the screen before is not read.
    facts: () => ({ lines: ['TO THE GAME OF THE GAME OF THE GAME!'] }),
    say: (f, before) => (before ? [] : [fi(f.lines[0]), en('Any key starts the match.')]),
    keys: () => everyKey('Starts the match'),
  },
  {
    id: 'idea',
    is: (raw) => RULES.includes(clean(raw[2])),
    ...plainScreen('Any key: back to the menu.', everyKey('Back to the menu')),
  },
  {
    id: 'games',
    is: (raw) => COMING_GAMES.includes(clean(raw[2])),
    ...plainScreen('a: back to the menu.', { a: 'Back to the menu' }),
  },
  {
    id: 'decline',
    is: (raw) => at(raw, 10, 30, 17) === 'Whatever ya say..',
    ...plainScreen('Any key: back to the menu.', everyKey('Back to the menu')),
  },
  {
    id: 'farewell',
    is: (raw) => raw.some((r) => READ_THE_FILE.some((text) => r.includes(text))),
    ...plainScreen(null, {}),
  },
  {
    id: 'title',
    is: (raw) => readable(raw).every((r) => !r) && raw.slice(9, 15).some((r) => r.trim()),
    facts: () => ({}),
    say: (f, before) => (before ? [] : [fi('RUK.'), en('Any key opens the menu.')]),
    keys: () => everyKey('Opens the menu'),
  },
  {
    id: 'blank',
    is: (raw) => raw.every((r) => !r.trim()),
    facts: () => ({}),
    say: () => [],
    keys: () => ({}),
  },
  {
    id: 'screen',
    is: () => true,
    ...plainScreen(null, {}),
  },
];

function everyKey(meaning) {
  return Object.fromEntries(KEY_NAMES.map((k) => [k, meaning]));
}

// A screen read as its lines: whole at first with `hint` after it, then its changed lines.
function plainScreen(hint, keys) {
  return {
    facts: (view) => ({ lines: lines(view.rows) }),
    say: (f, before) => (before ? changedLines(f.lines, before.lines) : [...f.lines.map((l) => fi(l.text)), ...(hint ? [en(hint)] : [])]),
    keys: () => keys,
  };
}

function lines(rows) {
  return rows.map((text, i) => ({ row: i + 1, text })).filter((l) => l.text);
}

// The lines that are new or read otherwise than `before`; all of them when there is no before.
function changedLines(now, before) {
  const was = new Map((before ?? []).map((l) => [l.row, l.text]));
  return now.filter((l) => was.get(l.row) !== l.text).map((l) => fi(l.text));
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

function sayTurn(f, before) {
  const whole = () => [fi(`${f.label} : ${f.player}.`),
    en(f.counts.map((n, i) => `Row ${i + 1}: ${n ? plural(n, 'block', 'blocks') : 'empty'}.`).join(' ')),
    fi(f.prompt), en('Keys 1 to 5 choose a row, Esc leaves the match.')];
  if (!before) return whole();
  const taken = f.counts.map((n, i) => before.counts[i] - n);
  const row = taken.findIndex((n) => n > 0);
  if (row >= 0) return [fi(before.player), en(`took ${plural(taken[row], 'block', 'blocks')} from row ${row + 1}.`), ...whole()];
  if (f.question && !before.question) {
    const standing = f.chosen ? f.counts[f.chosen - 1] : null;
    const where = f.chosen ? [en(`Row ${f.chosen}, ${plural(standing, 'block', 'blocks')}:`)] : [];
    const answers = f.question.endsWith('[Y/N]') ? 'y: yes, n: no.' : `Press 1 to ${f.question.match(/\[1.(\d)\]$/)?.[1] ?? 2}.`;
    return [...where, fi(f.question), en(answers)];
  }
  if (!f.question && before.question) return whole();
  return [];
}

function turnKeys(f) {
  if (f.question) {
    if (f.question.endsWith('[Y/N]')) return { y: 'Yes, take it', n: 'No, choose again' };
    const most = Number(f.question.match(/\[1.(\d)\]$/)?.[1] ?? 0);
    return Object.fromEntries(Array.from({ length: most }, (_, i) => [String(i + 1), `Take ${i + 1}`]));
  }
  const keys = { Esc: 'Back to the menu' };
  f.counts.forEach((n, i) => { keys[String(i + 1)] = `Row ${i + 1}, ${n ? plural(n, 'block', 'blocks') : 'empty'}`; });
  return keys;
}

// --- the narrator ----------------------------------------------------------------------------

// `say(parts)`: words to announce, each part { text, lang? }. `describeKeys(map)`: what each
// on-screen key does now, by its name ("" where nothing).
export class Narrator {
  constructor({ say, describeKeys }) {
    this.sayParts = say;
    this.describeKeys = describeKeys;
    this.lastKey = null;
    this.changedAt = 0;
    this.visit = null;
    this.editBase = null;  // the row of a line being read, as it was when the reading began
    this.lastRowKey = null;
  }

  // The player typed `data` (for the row a dialog is about while its row blinks).
  typed(data) {
    if (/^[1-5]$/.test(data)) this.lastRowKey = Number(data);
  }

  // A look at the screen: `screen` is { rows (25 strings), fg(row, col) (24-bit or -1),
  // cursor: { shown, row } }. Gives the time at which it wants to look again, or null.
  look(screen, now) {
    const rows = this.withoutTyping(screen);
    const read = readable(rows);
    const key = `${read.join('\n')}\n${read.map((r, i) => (r ? screen.fg(i + 1, firstLetter(rows, i + 1)) : '')).join()}\n${screen.cursor.shown}`;
    if (key !== this.lastKey) {
      this.lastKey = key;
      this.changedAt = now;
    }
    if (now - this.changedAt < SETTLE_MS) return this.changedAt + SETTLE_MS;
    return this.settled(screen, rows, read, now);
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
    const parts = scene.say(facts, before).filter((p) => p.text);
    if (parts.length) this.sayParts(parts);
    const keys = Object.fromEntries(KEY_NAMES.map((k) => [k, '']));
    this.describeKeys({ ...keys, ...scene.keys(facts) });
    return this.pendingBlank(visit, now);
  }

  // A row going blank is taken as gone only later: a look then.
  pendingBlank(visit, now) {
    const since = visit.rows.filter((r) => r?.blankSince != null).map((r) => r.blankSince);
    return since.length ? Math.min(...since) + BLANK_MS : null;
  }
}
