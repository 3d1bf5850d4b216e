// Debian's Chromium, headless, driven by puppeteer-core, for the browser tests and the web
// benchmark; and the built page served beside it.

import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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
  const page = await browser.newPage();
  await beforeLoad(page);
  await page.goto(`${url}${assetName('xterm.css')}`);
  await page.evaluate(async (module) => {
    const { openWinnersStore } = await import(`./${module}`);
    window.store = await openWinnersStore();
  }, assetName('winners-store.mjs'));
  return page;
}


// The browser on PATH (or RUK_CHROMIUM), never one downloaded by a test tool.
export function chromiumPath() {
  if (process.env.RUK_CHROMIUM) return process.env.RUK_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return null;
}

// A new empty profile folder, removed by `removeProfile`.
export function newProfile() {
  return mkdtempSync(join(tmpdir(), 'ruk-chromium-'));
}

export function removeProfile(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// Headless Chromium on `profile`. The flags keep it off the network, which here refuses every
// connection but loopback; the sandbox cannot work as root, and only there is it turned off.
export async function launch(profile) {
  const puppeteer = require('puppeteer-core');
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error('no chromium on PATH');
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // Tabs in the background keep their timers, as tabs side by side on a screen do.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath, args, headless: true, userDataDir: profile, pipe: true,
    defaultViewport: { width: 1100, height: 750 } });
}

// Runs `run(browser, profile)` in a browser of its own on a new profile, and closes and removes
// both afterwards (a browser that `run` closed itself included).
export async function withBrowser(run) {
  const profile = newProfile();
  const browser = await launch(profile);
  try {
    return await run(browser, profile);
  } finally {
    await browser.close().catch(() => {});
    removeProfile(profile);
  }
}

// Why the browser tests cannot run here, or null when they can: a browser that starts and a
// page that is built.
export async function unavailableReason() {
  if (!existsSync(join(siteDir, 'index.html'))) return `the page is not built (${siteDir})`;
  if (!chromiumPath()) return 'no chromium on PATH';
  const profile = newProfile();
  try {
    const browser = await launch(profile);
    await browser.close();
    return null;
  } catch (e) {
    return `chromium does not start: ${String(e.message).split('\n')[0]}`;
  } finally {
    removeProfile(profile);
  }
}
