// The page around the game: xterm.js as its screen and keyboard, the browser's storage for its
// winners, a new start once the program has ended, the screen's text for a screen reader, the
// on-screen keys and the page's own controls laid out around the screen, and the choices of
// opponent and language that start the game anew.

import { Terminal } from './xterm.mjs';
import createRuk from './ruk.mjs';
import { drawOnCanvas } from './cell-renderer.mjs';
import { TURN_GAIN, planLayout, turnGain } from './layout.mjs';
import { Narrator } from './narrator.mjs';
import { openWinnersStore } from './winners-store.mjs';
import { WORDS, showWords } from './words.mjs';

const COLS = 80;
const ROWS = 25;
// Fonts that hold the block and line glyphs the screens are drawn with.
const FONTS = '"DejaVu Sans Mono", "Liberation Mono", "Cascadia Mono", Consolas, Menlo, "Noto Sans Mono", monospace';
// The game sends its colours as exact VGA values; the palette is set alike for anything else.
const VGA_THEME = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};
// As the game's own: blinking cells shown, then hidden, for this long each.
const BLINK_PHASE_MS = 500;
// More than any player types ahead or pastes; beyond it input is dropped rather than kept.
const MAX_PENDING_INPUT = 64 * 1024;
const BELL = '\x07';
const MIN_FONT_PX = 6;
const MAX_FONT_PX = 64;
const FONT_STEP_PX = 0.25;
// Where the room is taller than the font's own cells, rows are drawn taller, up to the shape
// of a screen of 4:3, which is how a VGA monitor showed its 80×25 text.
const TALLEST_SCREEN = 4 / 3;
// The line editor's beep, as a terminal's bell sounds: short, and quiet.
const BEEP = { hz: 750, seconds: 0.12, volume: 0.05 };
const SPOKEN_KEPT = 30;  // the live region keeps the last lines said, for reading back
// What the on-screen keys send: the bytes a terminal sends for those keys.
const KEY_BYTES = {
  Up: '\x1b[A', Down: '\x1b[B', Enter: '\r', Esc: '\x1b',
  1: '1', 2: '2', 3: '3', 4: '4', 5: '5', y: 'y', n: 'n', a: 'a',
};
const SETTING_KEYS = 'ruk.keys';      // "shown" or "hidden": the player's choice over the default
const SETTING_LEGEND = 'ruk.legend';  // "hidden" once the player closed the line of keys
const SETTING_SOUND = 'ruk.sound';    // "off" once the player muted the page
const SETTING_LANGUAGE = 'ruk.language';  // "fi" or "en": the language of the game's texts
const SETTING_OPPONENT = 'ruk.opponent';  // "people", "computer" or "easy": who plays player 2
const OPPONENT_ARGUMENTS = { people: [], computer: ['--computer'], easy: ['--computer=easy'] };
// The screens of a game that is in no match: a new start there loses nothing.
const OUTSIDE_A_MATCH = new Set(['title', 'menu', 'idea', 'games', 'list', 'decline', 'farewell', 'report']);

const room = document.getElementById('room');
const screenFrame = document.getElementById('screen-frame');
const screenBox = document.getElementById('screen');
const loading = document.getElementById('loading');
const endBox = document.getElementById('end');
const againButton = document.getElementById('again');
const note = document.getElementById('note');
const bar = document.getElementById('bar');
const turnHint = document.getElementById('turn-hint');
const legend = document.getElementById('legend');
const keysToggle = document.getElementById('keys-toggle');
const soundToggle = document.getElementById('sound');
const fullscreenToggle = document.getElementById('fullscreen');
const settingsToggle = document.getElementById('settings-toggle');
const settings = document.getElementById('settings');
const choiceGroups = { opponent: document.getElementById('opponent'), language: document.getElementById('language') };
const spoken = document.getElementById('spoken');
const padKeys = [...document.querySelectorAll('.pad button')];

const term = new Terminal({
  cols: COLS, rows: ROWS, scrollback: 0, fontFamily: FONTS, fontSize: 20, lineHeight: 1,
  cursorBlink: true, drawBoldTextInBrightColors: false, minimumContrastRatio: 1, theme: VGA_THEME,
});

// Keys the browser would act on itself (F5, F1, Esc, Ctrl+End, Tab) are the game's while it has
// the focus: xterm.js cancels the browser's default for every key it turns into input. Only
// Shift+Tab leaves, where no line is read (leaveByShiftTab).

// What the game's module calls (src/platform/web/web_terminal.cpp, web_winners.cpp).
class PageSide {
  constructor(store) {
    this.store = store;
    this.stopped = false;  // left for a new start: it hears and shows nothing more
    this.pending = [];
    this.pendingBytes = 0;
    this.overflowed = false;  // the input waiting has lost bytes, and the player heard it
    this.wake = null;
    this.encoder = new TextEncoder();
    this.input = term.onData((data) => this.typed(this.encoder.encode(data)));
    this.binary = term.onBinary((data) => this.typed(Uint8Array.from(data, (c) => c.charCodeAt(0) & 0xff)));
  }

  // A paste comes as one chunk: what fits is kept, cut where a character begins, and the rest
  // is lost with one beep, as the game's own type-ahead does, until the game has caught up.
  typed(bytes) {
    let room = MAX_PENDING_INPUT - this.pendingBytes;
    if (bytes.length > room) {
      while (room > 0 && (bytes[room] & 0xc0) === 0x80) room--;
      bytes = bytes.subarray(0, room);
      if (!this.overflowed) term.write(BELL);
      this.overflowed = true;
    }
    if (!bytes.length) return;
    this.pending.push(bytes);
    this.pendingBytes += bytes.length;
    if (this.wake) this.wake();
  }

  // Parsed at once, in the game's own task, as xterm.js parses the echo of a key, rather than in
  // a task of its own a moment later: each frame costs the page one task less.
  write(bytes) {
    if (this.stopped) return;
    term._core?._writeBuffer?.handleUserInput?.();
    if (window.ruk.firstFrame === null && !this.firstWritten) {
      this.firstWritten = true;
      term.write(bytes, () => { firstFrameDue = true; });
    } else {
      term.write(bytes);
    }
  }

  takeInput(capacity) {
    const out = new Uint8Array(Math.min(capacity, this.pendingBytes));
    let filled = 0;
    while (filled < out.length) {
      const head = this.pending[0];
      const n = Math.min(head.length, out.length - filled);
      out.set(head.subarray(0, n), filled);
      filled += n;
      if (n === head.length) this.pending.shift(); else this.pending[0] = head.subarray(n);
    }
    this.pendingBytes -= filled;
    if (this.pendingBytes === 0) this.overflowed = false;
    return out;
  }

  waitInput(ms) {
    if (this.stopped) return new Promise(() => {});
    if (this.pendingBytes > 0) return Promise.resolve();
    return new Promise((resolve) => {
      // Whole milliseconds, rounded up: a timer that fires a fraction early costs another,
      // which browsers make wait at least 4 ms.
      const timer = ms >= 0 ? setTimeout(() => this.wake(), Math.ceil(ms)) : null;
      this.wake = () => { clearTimeout(timer); this.wake = null; resolve(); };
      this.sleeping = timer;
    });
  }

  // The game is left where it waits next, for good: its next wait for a key never ends, so it
  // does nothing more. A record under way finishes first, as its steps wait for no key, and
  // gives the winners' lock back.
  stop() {
    this.stopped = true;
    this.input.dispose();
    this.binary.dispose();
    clearTimeout(this.sleeping);
    this.wake = null;
  }

  loadWinners(supplied) { return this.store.load(supplied); }
  async storeWinners(bytes) {
    await this.store.save(bytes);
    keepStorage();
  }
  lockWinners(ms) { return this.store.lock(ms); }
  unlockWinners() { this.store.unlock(); }

  ended(status) {
    if (this.stopped) return;
    this.input.dispose();
    this.binary.dispose();
    this.store.unlock();  // nothing the program held outlives it
    window.ruk.state = 'ended';
    window.ruk.status = status;
    document.body.classList.add('ended');
    speak(words().ended);
    // A terminal shows its cursor again when a program ends; here no prompt follows, and a
    // cursor beside the last screen's text belongs to nothing.
    term.write('\x1b[?25l', blinkLeftCells);  // once the last output is on the screen
    offerNewStart();
  }
}

// A focused text field has the browser blink its caret, which costs a still screen about half
// its CPU. xterm.js reads keys through such a field; it takes typed text (and with it accents
// and input methods) only while the game reads a line, which is when its cursor shows. Only a
// writable field brings up a touch device's own keyboard: with the on-screen keys, the field
// takes the focus while a line is read, and the keyboard goes once it is read-only again.
let lineBeingRead = false;
function followCursorForTypedText() {
  const field = term.textarea;
  const cursorMode = (shown) => (params) => {
    if (params.includes(25)) {
      lineBeingRead = shown;
      field.readOnly = !shown;
      if (shown && keysShown()) term.focus();
    }
    return false;  // xterm.js still shows or hides its cursor
  };
  term.parser.registerCsiHandler({ prefix: '?', final: 'h' }, cursorMode(true));
  term.parser.registerCsiHandler({ prefix: '?', final: 'l' }, cursorMode(false));
  field.readOnly = true;
}

// The first frame: the first of the game's output on the screen.
let firstFrameDue = false;
term.onRender(() => {
  if (firstFrameDue) {
    firstFrameDue = false;
    window.ruk.firstFrame = performance.now();
    loading.hidden = true;
  }
});

// --- the screen and the keys around it ---------------------------------------------------------

const naturalGrid = () => {
  const grid = term.element.querySelector('.xterm-screen');
  return { width: grid.offsetWidth, height: grid.offsetHeight };
};

// The largest font whose grid fits `box`; cells come in whole pixels, so it is searched for, in
// quarter pixels, by measuring. Then the rows are drawn taller where the box is taller.
function fitGrid(box) {
  canvas.stretchRows(1);  // measured at the font's own height
  const fits = (size) => {
    term.options.fontSize = size;
    const grid = naturalGrid();
    return grid.width <= box.width && grid.height <= box.height;
  };
  let lo = MIN_FONT_PX;  // fits, or is the least there is
  let hi = MAX_FONT_PX + FONT_STEP_PX;  // does not fit
  while (hi - lo > FONT_STEP_PX) {
    const mid = Math.round((lo + hi) / 2 / FONT_STEP_PX) * FONT_STEP_PX;
    if (fits(mid)) lo = mid; else hi = mid;
  }
  term.options.fontSize = lo;
  const grid = naturalGrid();
  const stretch = Math.max(1, Math.min(box.height / grid.height, maxStretch()));
  if (canvas.drawing) canvas.stretchRows(stretch);  // a transform would have it scaled at every frame
  else screenBox.style.transform = stretch > 1 ? `scaleY(${stretch})` : '';
}

// The font's own shape of the whole grid, width over height, measured at a large size.
let aspect = null;
function gridAspect() {
  if (aspect === null) {
    const size = term.options.fontSize;
    term.options.fontSize = 32;
    const grid = naturalGrid();
    aspect = grid.width / grid.height;
    term.options.fontSize = size;
  }
  return aspect;
}
const maxStretch = () => Math.max(1, gridAspect() / TALLEST_SCREEN);

const place = (element, box) => Object.assign(element.style, {
  left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px`,
});

// Everything placed anew for the room's size (layout.mjs): the screen, the page's line, the
// keys, the hint on turning only where turning would make the screen larger by TURN_GAIN.
function layOut() {
  if (!room.clientWidth || !room.clientHeight || !term.element) return;
  const keys = keysShown();
  const fitting = {
    width: room.clientWidth, height: room.clientHeight, keys, aspect: gridAspect(), maxStretch: maxStretch(),
    // With the keys the sound's button gives its place to the one that shows it and the choices.
    controls: [keysToggle, soundToggle, fullscreenToggle].filter((c) => !c.hidden).length, noteHeight: 0, barHeight: 0,
  };
  if (!note.hidden) {
    Object.assign(note.style, { width: `${fitting.width}px`, height: '' });
    fitting.noteHeight = note.offsetHeight;
  }
  // The line's height as it stands in a row across the room, with and without the hint.
  const measureBar = () => {
    bar.classList.remove('column');
    Object.assign(bar.style, { width: `${fitting.width}px`, height: '' });
    return bar.offsetHeight;
  };
  turnHint.hidden = true;
  fitting.barHeight = measureBar();
  turnHint.hidden = !keys || !touchDevice || turnGain(fitting) < TURN_GAIN;
  if (!turnHint.hidden) fitting.barHeight = measureBar();
  const plan = planLayout(fitting);
  if (plan.barFlow === 'column') turnHint.hidden = true;
  bar.classList.toggle('column', plan.barFlow === 'column');
  place(bar, plan.bar);
  if (keys) {
    place(settings, { ...plan.end, left: plan.end.left - plan.bar.left, top: plan.end.top - plan.bar.top });
  } else {
    showSettings(false);
    settings.removeAttribute('style');
  }
  place(screenFrame, plan.screen);
  place(endBox, plan.end);
  if (plan.note) place(note, plan.note);
  for (const key of padKeys) {
    const box = plan.keys[key.getAttribute('aria-label')];
    if (box) place(key, box);
  }
  fitGrid(plan.grid);
  window.ruk.layout = plan.arrangement;
  document.body.classList.add('laid-out');
}

// The last screen goes out with the terminal's blink attribute, since the game is no longer
// there to draw the blink, and xterm.js draws no blink: the page blinks those cells itself,
// in the game's phase, until a new start.
let blinking = null;
function blinkLeftCells() {
  const buffer = term.buffer.active;
  const cells = [];
  for (let y = 0; y < ROWS; y++) {
    const line = buffer.getLine(y);
    for (let x = 0; x < COLS; x++) {
      const cell = line.getCell(x);
      if (!cell.isBlink()) continue;
      const rgb = (value, base) => `${base};2;${(value >> 16) & 255};${(value >> 8) & 255};${value & 255}`;
      const fg = cell.isFgRGB() ? rgb(cell.getFgColor(), 38) : '39';
      const bg = cell.isBgRGB() ? rgb(cell.getBgColor(), 48) : '49';
      cells.push({ at: `\x1b[${y + 1};${x + 1}H`, pen: `\x1b[0;5;${fg};${bg}m`, ch: cell.getChars() || ' ' });
    }
  }
  if (!cells.length) return;
  let shown = true;
  blinking = setInterval(() => {
    shown = !shown;
    // Saved and restored around it: the cursor and the pen where the game left them.
    term.write(`\x1b7${cells.map((c) => c.at + c.pen + (shown ? c.ch : ' ')).join('')}\x1b8`);
  }, BLINK_PHASE_MS);
}

let store = null;
let game = null;  // the page's side of the game running now

// Compiled once: a new start loads nothing more, so a page runs the build it came with whole,
// whatever has reached the server or the kept files since.
let compiled = null;
function instantiateWasm(imports, done) {
  compiled ??= WebAssembly.compileStreaming(fetch(new URL('ruk.wasm', import.meta.url)));
  compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
    .catch((e) => {
      console.error('ruk: the game cannot be loaded:', e);
      window.rukFailed('ruk.wasm');
    });
  return {};  // the exports come through `done`
}

async function start({ focus = true } = {}) {
  game?.stop();
  clearInterval(blinking);
  endBox.hidden = true;
  document.body.classList.remove('ended');
  term.reset();
  lineBeingRead = false;
  term.textarea.readOnly = true;
  if (focus) term.focus();
  window.ruk.state = 'running';
  window.ruk.status = null;
  window.ruk.starts += 1;
  game = new PageSide(store);
  await createRuk({
    rukPage: game,
    instantiateWasm,
    arguments: gameArguments(),
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
  });
}

// The game's command line: the opponent and the language chosen in this browser, if they were.
function gameArguments() {
  return [...OPPONENT_ARGUMENTS[choices.opponent], ...(choices.language === 'en' ? ['--language=en'] : [])];
}

// --- who plays, and in which language ------------------------------------------------------------

// What this browser keeps, or the game's defaults; kept here too where the storage is off.
const choices = {
  language: setting(SETTING_LANGUAGE) === 'en' ? 'en' : 'fi',
  languageChosen: ['fi', 'en'].includes(setting(SETTING_LANGUAGE)),
  opponent: Object.hasOwn(OPPONENT_ARGUMENTS, setting(SETTING_OPPONENT)) ? setting(SETTING_OPPONENT) : 'people',
};
// The page's own words: in the language chosen here for the game, else in the browser's own where
// that is Finnish, else in English (the game itself speaks Finnish until English is chosen).
function pageLanguage() {
  if (choices.languageChosen) return choices.language;
  const preferred = navigator.languages?.length ? navigator.languages : [navigator.language];
  return preferred.some((l) => /^fi\b/i.test(l)) ? 'fi' : 'en';
}
const words = () => WORDS[pageLanguage()];

// The choices as they stand, and the page's words.
function showChoices() {
  document.documentElement.lang = pageLanguage();
  showWords(document, pageLanguage());
  term.textarea.setAttribute('aria-label', words().screen);
  spoken.lang = pageLanguage();
  narrator.language = pageLanguage();
  for (const [name, group] of Object.entries(choiceGroups)) {
    for (const option of group.querySelectorAll('input')) option.checked = option.value === choices[name];
  }
  layOut();
}

// A choice is kept and starts the game anew with it; in a match, only once the player agrees to
// leave it. True when it was taken.
function choose(name, value) {
  // The screen shown tells, where it is one the narrator knows; in a dissolve or a black moment
  // the screen last read does.
  const shown = narrator.sceneShown;
  const scene = shown === 'screen' || shown === 'blank' ? narrator.scene : shown;
  const inMatch = window.ruk.state === 'running' && scene !== null && !OUTSIDE_A_MATCH.has(scene);
  if (inMatch && !confirm(words().askAbandon)) {
    showChoices();  // the controls back as they were
    return false;
  }
  choices[name] = value;
  if (name === 'language') choices.languageChosen = true;
  remember(name === 'language' ? SETTING_LANGUAGE : SETTING_OPPONENT, value);
  showChoices();
  start({ focus: false });
  return true;
}
for (const [name, group] of Object.entries(choiceGroups)) {
  group.addEventListener('change', (e) => choose(name, e.target.value));
  // Chosen with the mouse or a finger (a click that counts clicks), the game takes the keys
  // again once the choice is made; by the keyboard the focus stays, as each arrow key is a
  // choice of its own.
  group.addEventListener('click', (e) => {
    if (e.detail === 0) return;
    showSettings(false);
    setTimeout(() => term.focus());
  });
}

// With the on-screen keys the choices and the sound stand behind a button of their own, in the
// keys' place while it is pressed.
function showSettings(open) {
  bar.classList.toggle('settings-open', open);
  settingsToggle.setAttribute('aria-expanded', String(open));
}
settingsToggle.addEventListener('click', (e) => {
  showSettings(!bar.classList.contains('settings-open'));
  backToGame(e);
});

function offerNewStart() {
  endBox.hidden = false;
  armed = false;
  againButton.focus();
}

// A key that ended the program (the report's "any key") must not also start the next one
// when it comes up over the button: only a key pressed on the button counts.
let armed = false;
againButton.addEventListener('keydown', () => { armed = true; });
againButton.addEventListener('click', (e) => {
  if (e.detail === 0 && !armed) return;  // detail 0: clicked by a key, not the mouse
  start();
});

screenBox.addEventListener('mousedown', () => setTimeout(() => term.focus()));

// --- the on-screen keys, the line of keys and the page's buttons --------------------------------
const touchDevice = matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches;

function setting(name) {
  try { return localStorage.getItem(name); } catch { return null; }  // storage may be off
}

function remember(name, value) {
  try { localStorage.setItem(name, value); } catch { /* kept for this visit only */ }
}

function keysShown() {
  return document.body.classList.contains('keys');
}

function showKeys(shown) {
  document.body.classList.toggle('keys', shown);
  keysToggle.setAttribute('aria-pressed', String(shown));
  layOut();
}

for (const button of padKeys) {
  const bytes = KEY_BYTES[button.getAttribute('aria-label')];
  // The focus stays where it is: in the field while a line is read, so its keyboard stays up.
  button.addEventListener('pointerdown', (e) => e.preventDefault());
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    if (window.ruk.state === 'running') term.input(bytes, true);
  });
}

// A button clicked with the mouse or a finger gives the focus back to the game; one pressed
// with a key keeps it, as the keyboard's user is among the buttons.
const backToGame = (e) => {
  if (e.detail !== 0) term.focus();
};

keysToggle.addEventListener('click', (e) => {
  showKeys(!keysShown());
  remember(SETTING_KEYS, keysShown() ? 'shown' : 'hidden');
  backToGame(e);
});

document.getElementById('legend-close').addEventListener('click', () => {
  legend.hidden = true;
  remember(SETTING_LEGEND, 'hidden');
  layOut();
  term.focus();
});

// Shift+Tab, unless a line is being read (where Tab is the line editor's), leaves the screen for
// the page's buttons before it; Tab from the last of them comes back. Every other key is the
// game's while the screen has the focus.
function leaveByShiftTab() {
  term.attachCustomKeyEventHandler((e) => !(e.key === 'Tab' && e.shiftKey && !lineBeingRead));
}

fullscreenToggle.addEventListener('click', async (e) => {
  try {
    if (document.fullscreenElement) await document.exitFullscreen();
    else await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
  } catch (error) {
    console.warn('ruk: no fullscreen:', error);
  }
  backToGame(e);
});
document.addEventListener('fullscreenchange', () => {
  fullscreenToggle.setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
});

// --- the beep ------------------------------------------------------------------------------------

function showSound(on) {
  soundToggle.setAttribute('aria-pressed', String(on));
}
const soundOn = () => soundToggle.getAttribute('aria-pressed') === 'true';

soundToggle.addEventListener('click', (e) => {
  showSound(!soundOn());
  remember(SETTING_SOUND, soundOn() ? 'on' : 'off');
  backToGame(e);
});

// The terminal's bell as a short tone; the page's audio starts with the first one, which always
// follows a key, as browsers let a page sound only after the player has acted.
let audio = null;
function beep() {
  if (!soundOn() || typeof AudioContext === 'undefined') return;
  audio ??= new AudioContext();
  if (audio.state === 'suspended') audio.resume();
  const tone = audio.createOscillator();
  const volume = audio.createGain();
  const at = audio.currentTime;
  tone.type = 'square';
  tone.frequency.value = BEEP.hz;
  volume.gain.setValueAtTime(BEEP.volume, at);
  volume.gain.exponentialRampToValueAtTime(BEEP.volume / 100, at + BEEP.seconds);
  tone.connect(volume).connect(audio.destination);
  tone.start(at);
  tone.stop(at + BEEP.seconds);
  window.ruk.beeps += 1;
}

// --- what a screen reader says -------------------------------------------------------------------

// A line for the live region, of `parts` ({ text }) or of one text.
function speak(parts) {
  const line = document.createElement('p');
  line.textContent = typeof parts === 'string' ? parts : parts.map((part) => part.text).join(' ');
  spoken.append(line);
  while (spoken.childElementCount > SPOKEN_KEPT) spoken.firstElementChild.remove();
}

// Each on-screen key is named by its key and described by what it does on this screen.
const meanings = new Map(padKeys.map((key, i) => {
  const meaning = document.createElement('span');
  meaning.id = `key-meaning-${i}`;
  document.getElementById('key-meanings').append(meaning);
  key.setAttribute('aria-describedby', meaning.id);
  return [key.getAttribute('aria-label'), meaning];
}));

function describeKeys(map) {
  for (const [name, meaning] of meanings) meaning.textContent = map[name] ?? '';
}

// The screen as the narrator reads it: the rows of xterm.js's buffer, their colours, and
// whether a line is being read. `read(first, last)` reads those rows (from 0) again, the
// others as they were.
function screenReader() {
  const rows = Array(ROWS).fill('');
  const cell = term.buffer.active.getNullCell();
  const screen = {
    rows,
    fg: (row, col) => (term.buffer.active.getLine(row - 1)?.getCell(col - 1, cell)?.isFgRGB() ? cell.getFgColor() : -1),
    cursor: { shown: false, row: 1 },
    changed: [1, 0],
  };
  return (first, last) => {
    const buffer = term.buffer.active;
    for (let y = first; y <= last; y++) rows[y] = buffer.getLine(y)?.translateToString(false) ?? '';
    screen.cursor.shown = lineBeingRead;
    screen.cursor.row = buffer.cursorY + 1;
    screen.changed = [first + 1, last + 1];
    return screen;
  };
}

// The narrator looks at the rows each frame drew, and again at the time it asks for.
let narrator = null;
function narrate() {
  narrator = new Narrator({ say: speak, describeKeys, language: pageLanguage() });
  const read = screenReader();
  let again = null;
  let due = null;
  const look = (first, last) => {
    const next = narrator.look(read(first, last), performance.now());
    if (next === due) return;
    clearTimeout(again);
    due = next;
    if (next !== null) again = setTimeout(() => { due = null; look(0, -1); }, Math.max(0, next - performance.now()));
  };
  look(0, ROWS - 1);
  term.onRender(({ start, end }) => look(start, end));
  term.onData((data) => narrator.typed(data));
}

// Asked when a winner is first recorded: the browser may otherwise clear the winners with the
// rest of the site's storage when space runs short.
let storageAsked = false;
function keepStorage() {
  if (storageAsked || !navigator.storage?.persist) return;
  storageAsked = true;
  navigator.storage.persisted()
    .then((kept) => kept || navigator.storage.persist())
    .then((kept) => { window.ruk.storageKept = kept; })
    .catch(() => {});
}

window.ruk = {
  term, renderer: null, state: 'loading', status: null, firstFrame: null, starts: 0, storage: null, lock: null,
  build: document.querySelector('meta[name="ruk-build"]').content, beeps: 0, storageKept: null,
  // The 25 rows as the text they show, whichever renderer draws them.
  rows: () => Array.from({ length: ROWS }, (_, y) => term.buffer.active.getLine(y).translateToString(false)),
};

// Keeps the site's files for playing with no network (sw.js); only where the browser offers it,
// which is over HTTPS and from localhost.
function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('ruk: no offline copy:', e));
}

// The page's canvas draws the screen; "?renderer=dom" leaves it to xterm.js's DOM renderer.
const canvas = new URLSearchParams(location.search).get('renderer') === 'dom'
  ? { drawing: false, stretchRows: () => {} } : drawOnCanvas(term);
term.open(screenBox);
window.ruk.renderer = canvas.drawing ? 'canvas' : 'dom';
followCursorForTypedText();
narrate();
showChoices();
leaveByShiftTab();
term.onBell(beep);
document.body.classList.toggle('touch', touchDevice);
keysToggle.hidden = touchDevice;
legend.hidden = touchDevice || setting(SETTING_LEGEND) === 'hidden';
showSound(setting(SETTING_SOUND) !== 'off');
fullscreenToggle.hidden = !document.fullscreenEnabled;
showKeys(setting(SETTING_KEYS) ? setting(SETTING_KEYS) === 'shown' : touchDevice);
new ResizeObserver(() => layOut()).observe(room);
addEventListener('resize', layOut);
store = await openWinnersStore();
window.ruk.storage = store.kind;
window.ruk.lock = store.locks.kind;
if (store.kind === 'memory') {
  note.dataset.word = 'noStorage';
  note.hidden = false;
  showChoices();
}
keepForOffline();
await start();
