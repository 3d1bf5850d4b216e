// The page around the game: xterm.js as its screen and keyboard, the browser's storage for its
// winners, and a new start once the program has ended.

import { Terminal } from './xterm.mjs';
import createRuk from './ruk.mjs';
import { drawOnCanvas } from './cell-renderer.mjs';
import { openWinnersStore } from './winners-store.mjs';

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
const MAX_FONT_PX = 48;
const FONT_STEP_PX = 0.25;
const LINE_GAP_PX = 8;  // the gap between the screen and a line under it (index.html)
// Upright with the keys, the screen may take this much of the height; the keys get the rest.
const UPRIGHT_SCREEN_SHARE = 0.55;
// What the on-screen keys send: the bytes a terminal sends for those keys.
const KEY_BYTES = {
  Up: '\x1b[A', Down: '\x1b[B', Enter: '\r', Esc: '\x1b',
  1: '1', 2: '2', 3: '3', 4: '4', 5: '5', y: 'y', n: 'n', a: 'a',
};
const SETTING_KEYS = 'ruk.keys';      // "shown" or "hidden": the player's choice over the default
const SETTING_LEGEND = 'ruk.legend';  // "hidden" once the player closed the line of keys

const screenBox = document.getElementById('screen');
const endBox = document.getElementById('end');
const againButton = document.getElementById('again');
const note = document.getElementById('note');
const screenArea = document.getElementById('screen-box');
const turnHint = document.getElementById('turn-hint');
const legend = document.getElementById('legend');
const keysToggle = document.getElementById('keys-toggle');

const term = new Terminal({
  cols: COLS, rows: ROWS, scrollback: 0, fontFamily: FONTS, fontSize: 20, lineHeight: 1,
  cursorBlink: true, drawBoldTextInBrightColors: false, minimumContrastRatio: 1, theme: VGA_THEME,
});

// Keys the browser would act on itself (F5, F1, Esc, Ctrl+End, Tab) are the game's while it has
// the focus: xterm.js cancels the browser's default for every key it turns into input.

// What the game's module calls (src/platform/web/web_terminal.cpp, web_winners.cpp).
class PageSide {
  constructor(store) {
    this.store = store;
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

  write(bytes) {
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
    if (this.pendingBytes > 0) return Promise.resolve();
    return new Promise((resolve) => {
      // Whole milliseconds, rounded up: a timer that fires a fraction early costs another,
      // which browsers make wait at least 4 ms.
      const timer = ms >= 0 ? setTimeout(() => this.wake(), Math.ceil(ms)) : null;
      this.wake = () => { clearTimeout(timer); this.wake = null; resolve(); };
    });
  }

  loadWinners(supplied) { return this.store.load(supplied); }
  storeWinners(bytes) { return this.store.save(bytes); }
  lockWinners(ms) { return this.store.lock(ms); }
  unlockWinners() { this.store.unlock(); }

  ended(status) {
    this.input.dispose();
    this.binary.dispose();
    this.store.unlock();  // nothing the program held outlives it
    window.ruk.state = 'ended';
    window.ruk.status = status;
    document.body.classList.add('ended');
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
function followCursorForTypedText() {
  const field = term.textarea;
  const cursorMode = (shown) => (params) => {
    if (params.includes(25)) {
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
  }
});

// The grid as large as its room allows, black around it. Cells come in whole pixels, so the
// largest font size that fits is searched for, in quarter pixels, by measuring.
function fit() {
  const room = roomForScreen();
  if (!room.width || !room.height || !gridBox().width) return;
  const fits = (size) => {
    term.options.fontSize = size;
    const grid = gridBox();
    return grid.width <= room.width && grid.height <= room.height;
  };
  let lo = MIN_FONT_PX;  // fits, or is the least there is
  let hi = MAX_FONT_PX + FONT_STEP_PX;  // does not fit
  while (hi - lo > FONT_STEP_PX) {
    const mid = Math.round((lo + hi) / 2 / FONT_STEP_PX) * FONT_STEP_PX;
    if (fits(mid)) lo = mid; else hi = mid;
  }
  term.options.fontSize = lo;
}

function gridBox() {
  return term.element.querySelector('.xterm-screen').getBoundingClientRect();
}

// The screen's area less the lines under the screen (the hint on turning, the line of keys).
// Upright with the keys shown, the screen takes the width and leaves the keys most of the height.
function roomForScreen() {
  const upright = keysShown() && matchMedia('(orientation: portrait)').matches;
  let height = upright ? innerHeight * UPRIGHT_SCREEN_SHARE : screenArea.clientHeight;
  for (const line of [turnHint, legend]) {
    const box = line.getBoundingClientRect();
    if (box.height) height -= box.height + LINE_GAP_PX;
  }
  return { width: screenArea.clientWidth, height };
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

// Compiled once: a new start loads nothing more, so a page runs the build it came with whole,
// whatever has reached the server or the kept files since.
let compiled = null;
function instantiateWasm(imports, done) {
  compiled ??= WebAssembly.compileStreaming(fetch(new URL('ruk.wasm', import.meta.url)));
  compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
    .catch((e) => console.error('ruk: the game cannot be loaded:', e));
  return {};  // the exports come through `done`
}

async function start() {
  clearInterval(blinking);
  endBox.hidden = true;
  document.body.classList.remove('ended');
  term.reset();
  term.textarea.readOnly = true;
  term.focus();
  window.ruk.state = 'running';
  window.ruk.status = null;
  window.ruk.starts += 1;
  await createRuk({
    rukPage: new PageSide(store),
    instantiateWasm,
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
  });
}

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

// --- the on-screen keys and the line of keys ----------------------------------------------------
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
  fit();
}

for (const button of document.querySelectorAll('.pad button')) {
  const bytes = KEY_BYTES[button.getAttribute('aria-label')];
  // The focus stays where it is: in the field while a line is read, so its keyboard stays up.
  button.addEventListener('pointerdown', (e) => e.preventDefault());
  button.addEventListener('mousedown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    if (window.ruk.state === 'running') term.input(bytes, true);
  });
}

keysToggle.addEventListener('click', () => {
  showKeys(!keysShown());
  remember(SETTING_KEYS, keysShown() ? 'shown' : 'hidden');
  term.focus();
});

document.getElementById('legend-close').addEventListener('click', () => {
  legend.hidden = true;
  remember(SETTING_LEGEND, 'hidden');
  fit();
  term.focus();
});

window.ruk = {
  term, renderer: null, state: 'loading', status: null, firstFrame: null, starts: 0, storage: null, lock: null,
  build: document.querySelector('meta[name="ruk-build"]').content,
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
const canvas = new URLSearchParams(location.search).get('renderer') === 'dom' ? { drawing: false } : drawOnCanvas(term);
term.open(screenBox);
window.ruk.renderer = canvas.drawing ? 'canvas' : 'dom';
followCursorForTypedText();
document.body.classList.toggle('touch', touchDevice);
legend.hidden = touchDevice || setting(SETTING_LEGEND) === 'hidden';
showKeys(setting(SETTING_KEYS) ? setting(SETTING_KEYS) === 'shown' : touchDevice);
new ResizeObserver(() => fit()).observe(screenArea);
addEventListener('resize', fit);
store = await openWinnersStore();
window.ruk.storage = store.kind;
window.ruk.lock = store.locks.kind;
if (store.notice) {
  note.textContent = store.notice;
  note.hidden = false;
}
keepForOffline();
await start();
