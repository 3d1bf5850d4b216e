// Where the screen and the keys stand: the planner over every room from 320×480 up (nothing over
// the screen, every key a finger's size), and the page itself at six sizes of phones and tablets,
// each screenshot in build-logs/layout/ with its cell size printed.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { KEY_MIN_PX, TURN_GAIN, planLayout, turnGain } from '../../web/layout.mjs';
import { browserKind, serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, openGame, toMenu, waitFor } from './screen.mjs';

const skip = (await unavailableReason()) ?? false;
const shots = join(fileURLToPath(new URL('../..', import.meta.url)), 'build-logs', 'layout');
// DejaVu Sans Mono's grid, width over height, and rows drawn up to a 4:3 screen's.
const ASPECT = 1.655;
const MAX_STRETCH = ASPECT / (4 / 3);
const SIZES = [[320, 480], [390, 844], [844, 390], [640, 360], [768, 1024], [1024, 768]];

const overlaps = (a, b) => a.left < b.left + b.width - 0.5 && b.left < a.left + a.width - 0.5
  && a.top < b.top + b.height - 0.5 && b.top < a.top + a.height - 0.5;
const inside = (a, room) => a.left >= -0.5 && a.top >= -0.5 && a.left + a.width <= room.width + 0.5 && a.top + a.height <= room.height + 0.5;

describe('the layout planner', () => {
  it('every room from 320×480 up, keys or none: nothing over the screen, keys of a finger\'s size', () => {
    let rooms = 0;
    for (let width = 320; width <= 2000; width += 24) {
      for (let height = 320; height <= 1400; height += 24) {
        if (Math.max(width, height) < 480) continue;
        for (const [keys, controls, noteHeight] of [[true, 2, 0], [true, 3, 34], [false, 3, 0], [false, 3, 34]]) {
          const room = { width, height, keys, controls, aspect: ASPECT, maxStretch: MAX_STRETCH, barHeight: keys ? 44 : 58, noteHeight };
          const plan = planLayout(room);
          const where = `${width}×${height} ${plan.arrangement}`;
          const boxes = Object.entries(plan.keys);
          assert.equal(boxes.length, keys ? 12 : 0, where);
          assert.ok(plan.grid.width >= 0.5 * Math.min(width, (height - 200) * ASPECT), `${where}: a screen of ${plan.grid.width} px`);
          for (const box of [plan.screen, plan.bar, ...(plan.note ? [plan.note] : [])]) assert.ok(inside(box, room), where);
          assert.ok(!overlaps(plan.bar, plan.screen), `${where}: the line over the screen`);
          if (plan.note) assert.ok(!overlaps(plan.note, plan.screen) && !overlaps(plan.note, plan.bar), `${where}: the note`);
          for (const [name, box] of boxes) {
            assert.ok(box.width >= KEY_MIN_PX && box.height >= KEY_MIN_PX, `${where}: ${name} is ${box.width}×${box.height}`);
            assert.ok(inside(box, room) && !overlaps(box, plan.screen) && !overlaps(box, plan.bar), `${where}: ${name}`);
            for (const [other, b] of boxes) if (other !== name) assert.ok(!overlaps(box, b), `${where}: ${name} over ${other}`);
          }
          rooms++;
        }
      }
    }
    assert.ok(rooms > 4000);
  });

  it('the hint on turning only where turning makes the screen 25 % larger', () => {
    const room = (width, height) => ({ width, height, keys: true, controls: 2, aspect: ASPECT, maxStretch: MAX_STRETCH, barHeight: 44, noteHeight: 0 });
    const gains = Object.fromEntries(SIZES.map(([w, h]) => [`${w}×${h}`, turnGain(room(w, h)) >= TURN_GAIN]));
    assert.deepEqual(gains, { '320×480': false, '390×844': true, '844×390': false, '640×360': false, '768×1024': true, '1024×768': false });
  });
});

// Where things stand on the page, in CSS pixels: the grid as drawn (its rows' stretch in it).
function measure(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    };
    const shown = (e) => e.checkVisibility();
    return {
      width: innerWidth, height: innerHeight, layout: window.ruk.layout, font: window.ruk.term.options.fontSize,
      grid: box(document.querySelector('.xterm-screen')),
      keys: [...document.querySelectorAll('.pad button')].filter(shown).map((k) => ({ name: k.getAttribute('aria-label'), ...box(k) })),
      buttons: [...document.querySelectorAll('#bar button')].filter(shown).map((k) => ({ name: k.textContent, ...box(k) })),
      hint: shown(document.getElementById('turn-hint')),
    };
  });
}

describe(`the page's layout in ${browserKind}`, () => {
  let server;
  let url;
  before(async () => {
    ({ server, url } = await serve(siteDir));
    mkdirSync(shots, { recursive: true });
  });
  after(() => server?.close());

  // Firefox emulates no touch: there the page lays itself out as on a desktop of that size.
  const touch = browserKind === 'chromium';
  it(`six sizes of phones and tablets${touch ? '' : ', without touch'}: nothing covered, keys of 44 px, no wide black gap`, { skip }, async (t) => {
    await withBrowser(async (browser) => {
      for (const [width, height] of SIZES) {
        const page = await openGame(browser, url, (p) => p.setViewport({ width, height, isMobile: touch, hasTouch: touch, deviceScaleFactor: 1 }));
        await toMenu(page);
        await waitFor(page, (s) => s.slice(0, 3).some((r) => r.includes('█')), 'the menu\'s logo', SCENE_MS);
        const l = await measure(page);
        const where = `${width}×${height}`;
        const file = join(shots, `${browserKind}-${width}x${height}.png`);
        await page.screenshot({ path: file });
        const cell = { width: l.grid.width / 80, height: l.grid.height / 25 };
        t.diagnostic(`${where}: cell ${cell.width.toFixed(2)}×${cell.height.toFixed(2)} px (font ${l.font} px, ${l.layout}), `
          + `the screen ${(100 * l.grid.height / height).toFixed(0)} % of the height; ${relative(process.cwd(), file)}`);
        for (const k of [...l.keys, ...l.buttons]) {
          assert.ok(!overlaps(k, l.grid), `${where}: ${k.name} covers the screen`);
          assert.ok(inside(k, l), `${where}: ${k.name} outside the window`);
        }
        if (touch) {
          assert.equal(l.keys.length, 12, where);
          const smallest = Math.min(...l.keys.map((k) => Math.min(k.width, k.height)));
          assert.ok(smallest >= KEY_MIN_PX, `${where}: a key of ${smallest} px`);
          // Black above the screen, and between it and what stands under it, less than a key.
          const keyHeight = Math.min(...l.keys.map((k) => k.height));
          const under = Math.min(height, ...[...l.keys, ...l.buttons].filter((k) => k.top >= l.grid.top + l.grid.height).map((k) => k.top));
          assert.ok(l.grid.top < keyHeight && under - (l.grid.top + l.grid.height) < keyHeight, `${where}: black gaps`);
          assert.equal(l.hint, width === 390 || width === 768, `${where}: the hint on turning`);
        }
        if (width === 1024) assert.ok(l.grid.height >= 0.85 * height, `${where}: the screen takes ${l.grid.height} px`);
        assert.deepEqual(page.errors, []);
        await page.close();
      }
    });
  });
});
