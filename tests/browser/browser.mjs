// The browser the tests run in, headless, driven by puppeteer-core: Debian's Chromium (over the
// DevTools protocol) or, with RUK_BROWSER=firefox, Debian's Firefox ESR (over WebDriver BiDi);
// and the built page served beside it. A test that fails leaves a screenshot and the console
// output of each of its tabs in build-logs/browser/, and its failure names them.

import { createRequire } from 'node:module';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));
const require = createRequire(join(root, 'web', 'package.json'));

export const siteDir = process.env.RUK_SITE ?? join(root, 'build-web', 'site');
export const { serve } = await import(join(root, 'web', 'serve.mjs'));

// The name a part of the page has in the built site: its content's hash in it.
export function assetName(part, site = siteDir) {
  return JSON.parse(readFileSync(join(site, 'assets.json'), 'utf8')).files[part];
}

// A page of the site without the game, with the site's winners store at window.store.
export async function storePage(browser, url, beforeLoad = async () => {}) {
  const page = await newTab(browser);
  await beforeLoad(page);
  await page.goto(`${url}${assetName('xterm.css')}`);
  await page.evaluate(async (module) => {
    const { openWinnersStore } = await import(`./${module}`);
    window.store = await openWinnersStore();
  }, assetName('winners-store.mjs'));
  return page;
}


export const browserKind = process.env.RUK_BROWSER === 'firefox' ? 'firefox' : 'chromium';
export const browserName = browserKind === 'firefox' ? 'Firefox' : 'Chromium';

const BROWSERS = {
  chromium: { setting: 'RUK_CHROMIUM', names: ['chromium', 'chromium-browser'] },
  firefox: { setting: 'RUK_FIREFOX', names: ['firefox-esr', 'firefox'] },
};

// The browser on PATH (or in RUK_CHROMIUM, RUK_FIREFOX), never one downloaded by a test tool.
export function browserPath(kind = browserKind) {
  const { setting, names } = BROWSERS[kind];
  if (process.env[setting]) return process.env[setting];
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of names) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return null;
}

// A new empty profile folder, removed by `removeProfile`.
export function newProfile() {
  return mkdtempSync(join(tmpdir(), `ruk-${browserKind}-`));
}

export function removeProfile(dir) {
  rmSync(dir, { recursive: true, force: true });
}

const VIEWPORT = { width: 1100, height: 750 };

// The browser, headless, on `profile`, in English whatever the machine's locale (the page's
// own words follow the browser's language). Chromium's flags keep it off the network, which
// here refuses every connection but loopback (puppeteer's profile for Firefox does the same);
// the sandbox cannot work as root, and only there is it turned off.
export async function launch(profile) {
  const puppeteer = require('puppeteer-core');
  const executablePath = browserPath();
  if (!executablePath) throw new Error(`no ${browserKind} on PATH`);
  if (browserKind === 'firefox') {
    return puppeteer.launch({ browser: 'firefox', executablePath, headless: true, userDataDir: profile,
      defaultViewport: VIEWPORT, extraPrefsFirefox: { 'intl.accept_languages': 'en-US' } });
  }
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--lang=en-US',
    // Tabs in the background keep their timers, as tabs side by side on a screen do.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, args, headless: true, userDataDir: profile, pipe: true,
    defaultViewport: VIEWPORT });
}

// A new tab. Firefox slows down the timers of a tab behind another: there each is a window of
// its own, as tabs side by side on a screen are.
export function newTab(browser) {
  return browserKind === 'firefox' ? browser.newPage({ type: 'window' }) : browser.newPage();
}

const tracesDir = join(root, 'build-logs', 'browser');
let runs = 0;

// Runs `run(browser, profile)` in a browser of its own on a new profile, and closes and removes
// both afterwards (a browser that `run` closed itself included). On a failure each tab's
// screenshot and console output go to build-logs/browser/, named after the test file.
export async function withBrowser(run) {
  const caller = new Error().stack.split('\n').map((l) => l.match(/\/([\w.-]+\.test\.mjs):/)?.[1]).find(Boolean) ?? 'browser';
  const name = `${browserKind}.${basename(caller, '.mjs')}.${++runs}`;
  const profile = newProfile();
  const browser = await launch(profile);
  const tabs = new Map();  // page: its console lines
  const watch = async (target) => {
    const page = await target.page().catch(() => null);
    if (!page || tabs.has(page)) return;
    const lines = [];
    tabs.set(page, lines);
    page.on('console', (m) => lines.push(`${m.type()}: ${m.text()}`));
    page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  };
  browser.on('targetcreated', watch);
  try {
    return await run(browser, profile);
  } catch (e) {
    const left = await leaveTraces(name, tabs);
    if (left.length && e instanceof Error) e.message += `\n    screenshots and console output: ${left.join(' ')}`;
    throw e;
  } finally {
    await browser.close().catch(() => {});
    removeProfile(profile);
  }
}

async function leaveTraces(name, tabs) {
  mkdirSync(tracesDir, { recursive: true });
  const left = [];
  let n = 0;
  for (const [page, lines] of tabs) {
    const base = join(tracesDir, `${name}.tab${++n}`);
    if (!page.isClosed() && await page.screenshot({ path: `${base}.png` }).then(() => true, () => false)) left.push(`${base}.png`);
    writeFileSync(`${base}.console.log`, lines.length ? `${lines.join('\n')}\n` : '(nothing)\n');
    left.push(`${base}.console.log`);
  }
  return left.map((f) => relative(root, f));
}

// Why the browser tests cannot run here, or null when they can: a browser that starts and a
// page that is built.
export async function unavailableReason() {
  if (!existsSync(join(siteDir, 'index.html'))) return `the page is not built (${siteDir})`;
  if (!browserPath()) return `no ${browserKind} on PATH`;
  const profile = newProfile();
  try {
    const browser = await launch(profile);
    await browser.close();
    return null;
  } catch (e) {
    return `${browserKind} does not start: ${String(e.message).split('\n')[0]}`;
  } finally {
    removeProfile(profile);
  }
}
