// The web page's running costs next to their budgets: the size of what a browser loads (and
// gzipped, as a web server sends it), the time from navigation to the first frame on a first
// visit, a repeat visit, with a server that never answers and with no network, the bytes a
// repeat visit moves, and the CPU share of all Chromium processes on the animated title (drawn by
// the page's canvas, by xterm.js's DOM renderer from the same bytes, and the least a page pays for
// as many frames) and on a static screen, with the page's main thread split into the game,
// xterm.js, the page's canvas and the browser's own work.
//   node bench/web_bench.mjs [seconds-per-CPU-figure]   (default 20; scripts/web build first)

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:net';

import { assetName, serve, siteDir, unavailableReason, withBrowser } from '../tests/browser/browser.mjs';
import { choose, isMenu, isTitle, press, toMenu, waitFor, waitText } from '../tests/browser/screen.mjs';

const seconds = Number(process.argv[2] ?? 20);
const KB = 1024;
const FIRST_FRAME_RUNS = 7;
const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString());
const SETTLE_MS = 2000;  // what the browser does right after a load or a change of screen
// Chromium's kinds of process: the page's, the compositor's (in software here), the browser's, the rest.
const PROCESSES = ['renderer', 'gpu-process', 'browser', 'other'];
const WARM_MS = 30_000;  // the title's first half minute, in which the browser compiles the game's hot code
const SPLIT = '  the page\'s main thread: the game / xterm.js / the canvas / style and layout / other (paint, tasks)';

const settle = () => new Promise((r) => setTimeout(r, SETTLE_MS));
const pct = (share) => `${share.toFixed(2)} %`;

const rowsOut = [];
const row = (figure, measured, budget = '') => rowsOut.push([figure, measured, budget]);

// --- sizes -------------------------------------------------------------------------------------
const sizes = {};
for (const name of readdirSync(siteDir)) {
  const bytes = readFileSync(join(siteDir, name));
  sizes[name] = { raw: bytes.length, gz: gzipSync(bytes).length };
}
const sum = (names) => names.reduce((a, n) => ({ raw: a.raw + sizes[n].raw, gz: a.gz + sizes[n].gz }), { raw: 0, gz: 0 });
const kb = ({ raw, gz }) => `${(raw / KB).toFixed(1)} KB / ${(gz / KB).toFixed(1)} KB`;
// assets.json is the build's list, for tools; the screenshots only an install dialog loads.
const shots = Object.keys(sizes).filter((n) => n.startsWith('screenshot-'));
const all = Object.keys(sizes).filter((n) => n !== 'assets.json' && !shots.includes(n));
const js = all.filter((n) => n.endsWith('.mjs'));
row('Page size, raw / gzipped: wasm (ruk.wasm)', kb(sum([assetName('ruk.wasm')])));
row('  js: the game\'s loader (ruk.mjs)', kb(sum([assetName('ruk.mjs')])));
row('  js: xterm.js (xterm.mjs)', kb(sum([assetName('xterm.mjs')])));
row('  js: all (with the page\'s own)', kb(sum(js)));
row('  icons, manifest, service worker', kb(sum(all.filter((n) => /\.(png|webmanifest)$|^sw\.js$/.test(n)))));
row('  total (with index.html, xterm.css)', kb(sum(all)), '< 300 KB gzipped');
row('  the manifest\'s screenshots, for an install dialog only', kb(sum(shots)));

// --- the browser -------------------------------------------------------------------------------
const skip = await unavailableReason();
if (skip) {
  row('First frame, CPU shares', `skipped: ${skip}`);
  print();
  process.exit(0);
}
const { server, url, bytesSent } = await serve(siteDir);
try {
  await firstFrames();
  await titleShares();
  await cpuShares();
  await visitsAgain();
} finally {
  server.close();
  server.closeAllConnections();
}
print();

function median(list) {
  return [...list].sort((a, b) => a - b)[list.length >> 1];
}

function worst(list) {
  return Math.max(...list);
}

async function firstFrameOf(page, navigate) {
  await navigate();
  await page.waitForFunction(() => window.ruk?.firstFrame, { timeout: 10_000, polling: 10 });
  return page.evaluate(() => window.ruk.firstFrame);
}

// From the navigation's start to the first of the game's output drawn, on a first visit (a new
// browser context each time: nothing kept), with what it moves.
function firstFrames() {
  return withBrowser(async (browser) => {
    const firsts = [];
    const moved = [];
    for (let i = 0; i < FIRST_FRAME_RUNS; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const before = bytesSent();
      firsts.push(await firstFrameOf(page, () => page.goto(url)));
      await page.waitForFunction(kept, { timeout: 15_000, polling: 50 });
      moved.push(bytesSent() - before);
      await context.close();
    }
    row(`First visit: navigation to first frame, median / worst of ${FIRST_FRAME_RUNS}`,
      `${median(firsts).toFixed(0)} / ${worst(firsts).toFixed(0)} ms`, '< 300 ms');
    row('  bytes sent by the server, the worker\'s copy included (median)', `${(median(moved) / KB).toFixed(1)} KB`);
  });
}

// The service worker has the page, and has kept the build.
async function kept() {
  return navigator.serviceWorker.controller && (await caches.keys()).length === 1;
}

// Once the page has been open: repeat visits, what they move, and the start with no network.
function visitsAgain() {
  return withBrowser(async (browser) => {
    const page = await browser.newPage();
    await page.goto(url);
    await page.waitForFunction(kept, { timeout: 15_000, polling: 50 });
    const firsts = [];
    const moved = [];
    for (let i = 0; i < FIRST_FRAME_RUNS; i++) {
      const before = bytesSent();
      firsts.push(await firstFrameOf(page, () => page.reload()));
      moved.push(bytesSent() - before);
    }
    row(`Repeat visit: navigation to first frame, median / worst of ${FIRST_FRAME_RUNS}`,
      `${median(firsts).toFixed(0)} / ${worst(firsts).toFixed(0)} ms`);
    row('  bytes sent by the server, median / most', `${median(moved)} / ${worst(moved)} B`, '< 10 KB');

    server.close();
    server.closeAllConnections();
    // A network that connects and never answers: the kept build starts all the same.
    const hanging = createServer(() => {});
    await new Promise((done) => hanging.listen(Number(new URL(url).port), '127.0.0.1', done));
    const stalled = [];
    for (let i = 0; i < FIRST_FRAME_RUNS; i++) stalled.push(await firstFrameOf(page, () => page.reload({ waitUntil: 'domcontentloaded' })));
    hanging.close();
    row(`Server hanging: navigation to first frame, median / worst of ${FIRST_FRAME_RUNS}`,
      `${median(stalled).toFixed(0)} / ${worst(stalled).toFixed(0)} ms`, '< 1000 ms');
    await page.setOfflineMode(true);
    const offline = [];
    for (let i = 0; i < FIRST_FRAME_RUNS; i++) offline.push(await firstFrameOf(page, () => page.reload()));
    row(`No network: navigation to first frame, median / worst of ${FIRST_FRAME_RUNS}`,
      `${median(offline).toFixed(0)} / ${worst(offline).toFixed(0)} ms`, '< 300 ms');
  });
}

// The animated title's CPU share, each in a browser of its own, all three open at once and
// measured over the same window, so that the machine's load weighs alike on each: drawn by the
// page's canvas, by xterm.js's DOM renderer from the same bytes (the page with "?renderer=dom"),
// and a page of nothing but a canvas that changes as many times a second as the title's frames,
// which is what the browser takes for the frames alone, whoever draws them. The window begins
// once the title has run a while: the browser compiles the game's hot code in its first half
// minute, once.
async function titleShares() {
  const title = async (browser, query) => {
    const page = await browser.newPage();
    await page.goto(`${url}${query}`);
    await waitFor(page, isTitle, 'the title', 10_000);
    await page.evaluate(() => {
      window.benchFrames = 0;
      window.ruk.term.onRender(() => { window.benchFrames += 1; });
    });
    return page;
  };
  const frameRate = async (page) => {
    const { renderer, frames, size } = await page.evaluate(() => {
      const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
      return { renderer: window.ruk.renderer, frames: window.benchFrames, size: [box.width, box.height].map((v) => Math.round(v * devicePixelRatio)) };
    });
    return { renderer, frames, size };
  };
  const measured = await withBrowsers(3, async ([canvasBrowser, domBrowser, floorBrowser]) => {
    const canvasPage = await title(canvasBrowser, '');
    const domPage = await title(domBrowser, '?renderer=dom');
    await new Promise((r) => setTimeout(r, WARM_MS));
    // The floor changes as often as the canvas's title has drawn so far.
    const warm = await frameRate(canvasPage);
    const floorPage = await floorBrowser.newPage();
    await floorPage.goto('about:blank');
    await floorPage.evaluate((ms, [width, height]) => {
      const screen = document.createElement('canvas');
      Object.assign(screen, { width, height });
      document.body.append(screen);
      // Drawn as the page's canvas is: desynchronized where the browser offers it.
      const desynchronized = screen.getContext('2d', { alpha: false, desynchronized: true }).getContextAttributes().desynchronized;
      const ctx = desynchronized ? screen.getContext('2d') : screen.transferControlToOffscreen().getContext('2d', { alpha: false });
      let n = 0;
      setInterval(() => {
        ctx.fillStyle = n++ % 2 ? '#aaaaaa' : '#ffffff';
        ctx.fillRect(0, 0, 130, 60);
      }, ms);
    }, WARM_MS / Math.max(1, warm.frames), warm.size);
    await settle();
    const before = await Promise.all([canvasPage, domPage].map(frameRate));
    const [canvas, dom, floor] = await Promise.all([canvasBrowser, domBrowser, floorBrowser].map(cpuShare));
    const after = await Promise.all([canvasPage, domPage].map(frameRate));
    const rates = after.map((a, i) => (a.frames - before[i].frames) / seconds);
    const renderers = after.map((a) => a.renderer);
    await watchLogoCycle(canvasPage);
    const split = await mainThreadSplit(canvasPage);
    const cycle = await logoCycle(canvasPage);
    return { canvas, dom, floor, rates, renderers, split, cycle };
  });
  const { canvas, dom, floor, rates, renderers, split, cycle } = measured;
  if (renderers[0] !== 'canvas' || renderers[1] !== 'dom') throw new Error(`drawn by ${renderers.join(' and ')}`);
  row(`CPU, animated title (all Chromium processes, ${seconds} s, the three at once): the page's canvas`, pct(canvas.share), '< 2 %');
  row('  the same bytes drawn by xterm.js\'s DOM renderer', pct(dom.share));
  row('  the canvas\'s share of the DOM renderer\'s', (canvas.share / dom.share).toFixed(2), '< 0.25');
  row(`  frames a second (canvas / DOM renderer)`, `${rates[0].toFixed(1)} / ${rates[1].toFixed(1)}`);
  row('  a page of one canvas changing as often, and nothing else', pct(floor.share));
  row(`  by process, canvas / DOM renderer / one canvas: ${PROCESSES.join(' / ')}`,
    [canvas, dom, floor].map((m) => PROCESSES.map((p) => m.by[p].toFixed(2)).join(' / ')).join(',  '));
  row(SPLIT, split);
  row('Title logo cycle (26 passes), median', cycle, 'about 2.7 s, as in a terminal');
}

// Runs `run(browsers)` with `count` browsers of its own at once, each on a new profile.
function withBrowsers(count, run, browsers = []) {
  if (browsers.length === count) return run(browsers);
  return withBrowser((browser) => withBrowsers(count, run, [...browsers, browser]));
}

function cpuShares() {
  return withBrowser(async (browser) => {
    const page = await browser.newPage();
    await page.goto(url);
    await waitFor(page, isTitle, 'the title', 10_000);
    await watchLogoCycle(page);  // for the dissolve's times
    await toMenu(page);
    await choose(page, 3);
    await waitText(page, 14, 10, 'Paina nappia A (ei mitä tahansa!!)', 15_000);
    row('Dissolve: Enter on the menu to the next screen drawn', await page.evaluate(() =>
      `${((window.benchDrawn - window.benchEnter) / 1000).toFixed(2)} s`), 'about 1 s, as in a terminal');
    await settle();
    row(`CPU, static screen (coming games; all Chromium processes, ${seconds} s)`, pct((await cpuShare(browser)).share), '< 1 %');
    row(SPLIT, await mainThreadSplit(page));
    await press(page, 'a');
    await waitFor(page, isMenu, 'the menu', 15_000);
  });
}

// CPU time of the browser process and everything under it, in clock ticks, in all and by the
// kind of process: the page's (renderer), the one that puts the frames together (gpu-process,
// in software here), the browser's own, and the rest (network, storage).
function chromiumTicks(rootPid) {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(pid), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch { /* gone */ }
  }
  const within = (pid) => {
    for (let p = pid; p > 1; p = procs.get(p)?.ppid ?? 0) if (p === rootPid) return true;
    return false;
  };
  const by = Object.fromEntries(PROCESSES.map((p) => [p, 0]));
  let ticks = 0;
  for (const [pid, p] of procs) {
    if (!within(pid)) continue;
    ticks += p.ticks;
    let kind = 'browser';
    try {
      kind = readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([\w-]+)/)?.[1] ?? 'browser';
    } catch { /* gone */ }
    by[PROCESSES.includes(kind) ? kind : 'other'] += p.ticks;
  }
  return { ticks, by };
}

// Times when the title's top logo row turns bright white (frame 4, going down and coming back),
// and of the menu's Enter and the coming-games screen after it.
function watchLogoCycle(page) {
  return page.evaluate(() => {
    const { term } = window.ruk;
    window.benchWhite = [];
    let white = false;
    term.onWriteParsed(() => {
      const line = term.buffer.active.getLine(9);
      let now = false;
      for (let x = 29; x < 41; x++) {
        const cell = line.getCell(x);
        if (cell.getChars().trim() && cell.isFgRGB() && cell.getFgColor() === 0xffffff) now = true;
      }
      if (now && !white) window.benchWhite.push(performance.now());
      white = now;
      const third = term.buffer.active.getLine(2).translateToString();
      if (window.benchEnter && !window.benchDrawn && third.includes('Vettola Studiosin tulevia')) window.benchDrawn = performance.now();
    });
    term.textarea.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') window.benchEnter = performance.now();
    }, true);
  });
}

// A cycle spans every other bright-white moment.
async function logoCycle(page) {
  const times = await page.evaluate(() => window.benchWhite);
  const cycles = times.slice(2).map((t, i) => t - times[i]).sort((a, b) => a - b);
  if (!cycles.length) return 'not seen';
  return `${(cycles[cycles.length >> 1] / 1000).toFixed(2)} s over ${cycles.length}`;
}

// The share of one core that Chromium as a whole takes over `seconds`, nothing else watching,
// and that of each kind of its processes.
async function cpuShare(browser) {
  const pid = browser.process().pid;
  const t0 = process.hrtime.bigint();
  const before = chromiumTicks(pid);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = chromiumTicks(pid);
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const share = (ticks) => (100 * ticks) / CLOCK_TICKS / wall;
  return { share: share(after.ticks - before.ticks), by: Object.fromEntries(PROCESSES.map((p) => [p, share(after.by[p] - before.by[p])])) };
}

// Where the page's main thread spends its time, in shares of a core over `seconds`: script by
// whose it is (sampled by the profiler, which costs time of its own, so this is a second
// window), style and layout, and the rest of its tasks.
async function mainThreadSplit(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metric();
  await cdp.send('Profiler.start');
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const { profile: cpu } = await cdp.send('Profiler.stop');
  const after = await metric();
  await cdp.detach();

  const byNode = new Map(cpu.nodes.map((n) => [n.id, n]));
  const owner = (frame) => {
    if (frame.url.startsWith('wasm://') || /\/ruk\.[0-9a-f]+\.(mjs|wasm)$/.test(frame.url)) return 'game';
    if (/\/xterm\.[0-9a-f]+\.mjs$/.test(frame.url)) return 'xterm';
    if (/\/cell-renderer\.[0-9a-f]+\.mjs$/.test(frame.url)) return 'canvas';
    return 'other';
  };
  const script = { game: 0, xterm: 0, canvas: 0, other: 0 };
  cpu.samples.forEach((id, i) => {
    const frame = byNode.get(id).callFrame;
    if (['(idle)', '(program)', '(garbage collector)', '(root)'].includes(frame.functionName)) return;
    script[owner(frame)] += (cpu.timeDeltas[i + 1] ?? cpu.timeDeltas[i]) / 1e6;
  });
  const d = (name) => after[name] - before[name];
  const styleLayout = d('RecalcStyleDuration') + d('LayoutDuration');
  const rest = Math.max(0, d('TaskDuration') - script.game - script.xterm - script.canvas - styleLayout);
  const share = (sec) => pct((100 * sec) / wall);
  return [script.game, script.xterm, script.canvas, styleLayout, rest].map(share).join(' / ');
}

function print() {
  const w0 = Math.max(...rowsOut.map((r) => r[0].length));
  const w1 = Math.max(...rowsOut.map((r) => r[1].length));
  for (const [a, b, c] of rowsOut) console.log(`${a.padEnd(w0)}  ${b.padEnd(w1)}  ${c}`);
}
