// The page's canvas against xterm.js's buffer, pixel by pixel in a screenshot: every cell shows
// its glyph in its colours, block glyphs fill exactly their part of the cell so that block rows
// join without a gap, and the cursor shows under its cell during line input; also after a resize
// to a fractional pixel ratio and after the tab was hidden.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { browserKind, browserName, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, VGA, WAIT_MS, choose, openGame, toMenu, waitText } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
const logs = fileURLToPath(new URL('../../build-logs', import.meta.url));

// Every VGA colour on another background, as full, upper and lower blocks stacked in threes,
// left and right halves, and text with the screens' letters and lines.
function fixture() {
  const pen = (fg, bg) => `\x1b[38;2;${VGA[fg] >> 16};${(VGA[fg] >> 8) & 255};${VGA[fg] & 255};48;2;${VGA[bg] >> 16};${(VGA[bg] >> 8) & 255};${VGA[bg] & 255}m`;
  let out = '\x1b[0m\x1b[2J';
  for (let fg = 0; fg < 16; fg++) {
    const bg = (fg + 1) % 8;
    const col = 3 + fg * 4;
    for (const [row, text] of [[2, '▄█▀'], [3, '███'], [4, '▀▄█'], [5, '▌▐ '], [6, 'Wgä']]) {
      out += `\x1b[${row};${col}H${pen(fg, bg)}${text}`;
    }
  }
  out += `\x1b[9;3H${pen(14, 1)}Väinö ÄÖ ─── ■ PELAA MYÖS MUITA VeK:N PELEJÄ!!!`;
  out += `\x1b[10;3H${pen(15, 0)}${'▀'.repeat(20)}${pen(12, 0)}${'▄'.repeat(20)}`;
  out += `\x1b[11;3H${pen(12, 0)}${'▀'.repeat(20)}${pen(15, 0)}${'█'.repeat(20)}\x1b[0m`;
  return out;
}

// Holds back the game's output, so that what the buffer holds stays on the screen; the test
// writes through window.writeHeld. The page's controls, which may lie over a corner of the
// screen, are hidden: only the screen is compared.
function holdOutput(page) {
  return page.evaluate(() => {
    document.getElementById('keys-toggle')?.style.setProperty('visibility', 'hidden');
    const { term } = window.ruk;
    const write = term.write.bind(term);
    window.writeHeld = (data) => new Promise((resolve) => write(data, resolve));
    term.write = () => {};
  });
}

// A screenshot, and in the page at window.shot: its pixels (`rgbAt(x, y)`), its device pixels a
// CSS pixel, the canvas's box in CSS pixels, and how much the page stretches the screen's rows.
async function takeShot(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  await page.evaluate(async (png) => {
    const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
    const image = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    image.drawImage(bitmap, 0, 0);
    const pixels = image.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const rgbAt = (x, y) => {
      const i = (y * bitmap.width + x) * 4;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    };
    const box = document.querySelector('#screen .xterm-screen');
    window.shot = {
      rgbAt, scale: bitmap.width / innerWidth, grid: document.querySelector('#screen canvas').getBoundingClientRect(),
      stretch: box.getBoundingClientRect().height / box.offsetHeight,
    };
  }, png);
  return png;
}

// What differs between the screenshot and the buffer: a line for each cell that shows other
// than it holds, and the grid's cell size in device pixels. Colours are exact where a cell
// shows only its colours (blocks, blanks); a glyph's pixels lie between its background and its
// foreground (its edges are blends of the two), and some reach the foreground. Where two block
// cells above each other meet in one colour, the line down through their meeting is that colour
// throughout: no gap. A grid between device pixels is drawn from the one nearest, either way:
// both are tried. At a fractional pixel ratio, and where the page stretches the rows, the browser
// scales the canvas by a hair and may drop, repeat or blend one line of its pixels, so `margin`
// pixels along each cell's edges and halves are left out there.
// With `cursorShows`, the foot of the cursor's cell is left to the cursor's own check.
function differences(page, margin, cursorShows) {
  return page.evaluate((margin, cursorShows) => {
    const { rgbAt, scale, grid, stretch } = window.shot;
    // Columns are as wide as the font's advance, rows as high as the font (stretched as the page
    // asks), each ending on a whole pixel: on a screen of whole pixels, each cell's pixels are
    // known exactly.
    const width = grid.width * scale;
    const height = grid.height * scale;
    if (!margin && (Math.abs(width - Math.round(width)) > 0.01 || Math.abs(height - Math.round(height)) > 0.01)) {
      return { cell: [width / 80, height / 25], found: [`a canvas of ${width}×${height} pixels: not whole pixels`] };
    }
    const edges = (cells, size) => Array.from({ length: cells + 1 }, (_, i) => Math.round((i * size) / cells));
    const columns = edges(80, Math.round(width));
    const rows = edges(25, Math.round(height));
    const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
    const hex = (c) => `#${c.map((v) => v.toString(16).padStart(2, '0')).join('')}`;
    // How far a pixel lies from the nearest blend of two colours, per channel at most.
    const offBlend = (p, a, b) => {
      const d = a.map((v, k) => b[k] - v);
      const length = d.reduce((sum, v) => sum + v * v, 0);
      const t = length ? Math.min(1, Math.max(0, d.reduce((sum, v, k) => sum + v * (p[k] - a[k]), 0) / length)) : 0;
      return Math.max(...p.map((v, k) => Math.abs(v - (a[k] + d[k] * t))));
    };
    // What each block covers, in halves of the cell: [left, top, right, bottom].
    const BLOCKS = { ' ': [0, 0, 0, 0], '█': [0, 0, 2, 2], '▀': [0, 0, 2, 1], '▄': [0, 1, 2, 2], '▌': [0, 0, 1, 2], '▐': [1, 0, 2, 2] };
    const buffer = window.ruk.term.buffer.active;
    const split = (v) => [v >> 16, (v >> 8) & 255, v & 255];
    const cells = Array.from({ length: 25 }, (_, y) => Array.from({ length: 80 }, (_, x) => {
      const cell = buffer.getLine(y).getCell(x);
      return {
        ch: cell.getChars() || ' ',
        fg: split(cell.isFgRGB() ? cell.getFgColor() : 0xaaaaaa),
        bg: split(cell.isBgRGB() ? cell.getBgColor() : 0x000000),
      };
    }));
    // Near an edge or a half line by fewer than `margin` pixels (an odd-sized cell's half line
    // may go either way).
    const nearLine = (at, size) => Math.min(at, size - 1 - at, Math.abs(2 * at + 1 - size) >> 1) < margin ||
      (size % 2 === 1 && 2 * at + 1 === size);
    const cursor = cursorShows ? buffer.cursorY * 80 + buffer.cursorX : -1;

    const cellDiffers = (left, top, x, y) => {
      const { ch, fg, bg } = cells[y][x];
      const block = BLOCKS[ch];
      const w = columns[x + 1] - columns[x];
      const h = rows[y + 1] - rows[y];
      const drawn = y * 80 + x === cursor ? h - Math.max(1, Math.round(scale * stretch)) : h;
      let reached = Boolean(block) || same(fg, bg);
      for (let py = 0; py < drawn; py++) {
        for (let px = 0; px < w; px++) {
          const p = rgbAt(left + columns[x] + px, top + rows[y] + py);
          if (block) {
            if (nearLine(px, w) || nearLine(py, h)) continue;
            const inside = px * 2 >= block[0] * w && px * 2 < block[2] * w && py * 2 >= block[1] * h && py * 2 < block[3] * h;
            if (!same(p, inside ? fg : bg)) return `${hex(p)} at ${px},${py} for ${hex(inside ? fg : bg)}`;
          } else {
            if (Math.min(px, w - 1 - px, py, h - 1 - py) < margin) continue;
            if (offBlend(p, bg, fg) > 24) return `${hex(p)} at ${px},${py}, not between ${hex(bg)} and ${hex(fg)}`;
            if (Math.max(...p.map((v, k) => Math.abs(v - fg[k]))) <= 48) reached = true;
          }
        }
      }
      return reached ? null : `no pixel in its colour ${hex(fg)}`;
    };
    const gapUnder = (left, top, x, y) => {
      const upper = cells[y][x];
      const lower = cells[y + 1][x];
      if (!'█▄'.includes(upper.ch) || !'█▀'.includes(lower.ch) || !same(upper.fg, lower.fg)) return null;
      const h = Math.min(rows[y + 1] - rows[y], rows[y + 2] - rows[y + 1]);
      const meeting = top + rows[y + 1];
      for (let py = meeting - (h >> 2); py < meeting + (h >> 2); py++) {
        const p = rgbAt(left + ((columns[x] + columns[x + 1]) >> 1), py);
        if (!same(p, upper.fg)) return `${hex(p)} where rows ${y + 1} and ${y + 2} meet, ${py - meeting} from their edge, for ${hex(upper.fg)}`;
      }
      return null;
    };
    const compare = (left, top) => {
      const found = [];
      for (let y = 0; y < 25; y++) {
        for (let x = 0; x < 80; x++) {
          const wrong = cellDiffers(left, top, x, y) ?? (y < 24 ? gapUnder(left, top, x, y) : null);
          if (wrong) found.push(`row ${y + 1}, column ${x + 1} ("${cells[y][x].ch}"): ${wrong}`);
        }
      }
      return found;
    };
    let best = null;
    const near = (at) => [Math.floor(at) - 1, Math.floor(at), Math.ceil(at), Math.ceil(at) + 1];
    for (const left of new Set(near(grid.left * scale))) {
      for (const top of new Set(near(grid.top * scale))) {
        const found = compare(left, top);
        if (!best || found.length < best.length) best = found;
      }
    }
    return { cell: [width / 80, height / 25], found: best };
  }, margin, cursorShows);
}

// Waits, within a bound, until the screen shows what the buffer holds; a screen that does not
// is left in build-logs/ with what differs.
async function showsBuffer(page, what, cursorShows = false) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const shot = await takeShot(page);
    const whole = await page.evaluate(() => Number.isInteger(devicePixelRatio) && window.shot.stretch === 1);
    const result = await differences(page, whole ? 0 : 2, cursorShows);
    if (!result.found.length) return result;
    if (Date.now() > deadline) {
      mkdirSync(logs, { recursive: true });
      const name = `canvas.${browserKind}.${what.replace(/\W+/g, '-')}`;
      writeFileSync(join(logs, `${name}.png`), Buffer.from(shot, 'base64'));
      const lines = `${result.found.length} cells, among them:\n${result.found.slice(0, 12).join('\n')}`;
      writeFileSync(join(logs, `${name}.txt`), `${lines}\n`);
      throw new Error(`${what}: the screen differs from the buffer in ${lines} (build-logs/${name}.png)`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

describe(`the page's canvas in ${browserName}`, () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('shows the buffer cell for cell: the menu, every colour and block, after a resize and a hidden tab', { skip }, async () => {
    await withBrowser(async (browser) => {
      // A tab of the window that the test's second tab opens in, so that it goes behind it.
      const page = await openGame(browser, url, async () => {}, (b) => b.newPage());
      assert.equal(await page.evaluate(() => window.ruk.renderer), 'canvas');
      await toMenu(page);
      await holdOutput(page);
      await showsBuffer(page, 'the menu');

      await page.evaluate((text) => window.writeHeld(text), fixture());
      const { cell } = await showsBuffer(page, 'the colours and blocks');
      // At a fractional pixel ratio cells of whole device pixels are no longer whole CSS pixels.
      await page.setViewport({ width: 900, height: 640, deviceScaleFactor: 1.5 });
      const resized = await showsBuffer(page, 'the colours and blocks at 900×640, 1.5 device pixels a pixel');
      assert.notDeepEqual(resized.cell, cell, 'the cells kept their size');

      const front = await browser.newPage();
      assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
      await page.evaluate(() => window.writeHeld('\x1b[2;3H\x1b[38;2;255;85;85;48;2;0;0;170m████\x1b[0m'));
      await page.bringToFront();
      await front.close();
      await showsBuffer(page, 'the tab in front again');
      assert.deepEqual(page.errors, []);
    });
  });

  it('shows the cursor under its cell while a line is read, and nowhere else', { skip }, async () => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, url);
      await toMenu(page);
      await choose(page, 1);
      await waitText(page, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
      await page.keyboard.press('x');
      await waitText(page, 5, 10, 'Pelaaja 1, kirjoita nimesi: ', SCENE_MS);
      await page.keyboard.type('Anna');
      await waitText(page, 5, 39, 'Anna');
      await holdOutput(page);
      await showsBuffer(page, 'the name being typed', true);
      // The cell behind the name: a blank with a line at its foot in one colour, not the
      // background's, and nothing above it.
      await takeShot(page);
      const foot = await page.evaluate(() => {
        const { rgbAt, scale, grid } = window.shot;
        const width = Math.round(grid.width * scale);
        const height = Math.round(grid.height * scale);
        const { cursorX, cursorY } = window.ruk.term.buffer.active;
        const x = Math.round(grid.left * scale) + Math.round(((cursorX + 0.5) * width) / 80);
        const top = Math.round(grid.top * scale) + Math.round((cursorY * height) / 25);
        const h = Math.round(((cursorY + 1) * height) / 25) - Math.round((cursorY * height) / 25);
        const lit = [];
        for (let py = 1; py < h + 1; py++) {
          const p = rgbAt(x, top + py).join();
          if (p !== '0,0,0') lit.push([h - py, p]);
        }
        return { at: [cursorY + 1, cursorX + 1], lit };
      });
      assert.deepEqual(foot.at, [5, 43]);
      assert.ok(foot.lit.length > 0, 'no cursor under the cell behind the name');
      assert.ok(foot.lit.every(([up, p]) => up <= 2 && p === foot.lit[0][1]), `the cursor is not one line at the cell's foot: ${JSON.stringify(foot.lit)}`);
    });
  });
});
