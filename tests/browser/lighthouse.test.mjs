// Lighthouse (the npm package, on the Chromium on PATH): accessibility 100, phone and desktop, and
// the page installable with a maskable icon (Lighthouse 11, the last with its PWA checks).

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { browserKind, browserPath, newProfile, removeProfile, serve, siteDir, unavailableReason } from './browser.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const require = createRequire(join(root, 'web', 'package.json'));
const skip = (await unavailableReason()) ?? (browserKind === 'chromium' ? false : 'Lighthouse runs in Chromium only');

// Lighthouse's report of `url` on a Chromium of its own, as a phone or a desktop.
async function audit(url, formFactor, categories) {
  const { default: lighthouse } = await import(require.resolve('lighthouse'));
  const chromeLauncher = await import(require.resolve('chrome-launcher'));
  const profile = newProfile();
  const chromeFlags = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
  const chrome = await chromeLauncher.launch({ chromePath: browserPath('chromium'), chromeFlags, userDataDir: profile, logLevel: 'silent' });
  try {
    const desktop = { mobile: false, width: 1350, height: 940, deviceScaleFactor: 1, disabled: false };
    const { lhr } = await lighthouse(url, {
      port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: categories, formFactor,
      ...(formFactor === 'desktop' ? { screenEmulation: desktop } : {}),
    });
    return lhr;
  } finally {
    await chrome.kill();
    removeProfile(profile);
  }
}

// The audits that fell short, by name, for the failure line.
const shortOf = (lhr, category) => lhr.categories[category].auditRefs.map((ref) => lhr.audits[ref.id])
  .filter((a) => a.score !== null && a.score < 1 && !['informative', 'notApplicable', 'manual'].includes(a.scoreDisplayMode))
  .map((a) => `${a.id} (${a.score})`);

describe('Lighthouse', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  it('accessibility 100 as a phone and a desktop; installable, with a maskable icon', { skip }, async (t) => {
    const phone = await audit(url, 'mobile', ['accessibility', 'best-practices', 'seo', 'pwa']);
    const desktop = await audit(url, 'desktop', ['accessibility']);
    for (const [what, lhr] of [['phone', phone], ['desktop', desktop]]) {
      const scores = Object.entries(lhr.categories).map(([id, c]) => `${id} ${Math.round(100 * c.score)}`).join(', ');
      t.diagnostic(`Lighthouse ${lhr.lighthouseVersion}, ${what}: ${scores}`);
      assert.equal(lhr.categories.accessibility.score, 1, `${what}: ${shortOf(lhr, 'accessibility')}`);
    }
    assert.equal(phone.audits['installable-manifest'].score, 1, JSON.stringify(phone.audits['installable-manifest'].details));
    assert.equal(phone.audits['maskable-icon'].score, 1);
  });
});
