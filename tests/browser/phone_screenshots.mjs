// Screenshots of the page on a phone, for the README: a turn in landscape, the menu upright.
//   node tests/browser/phone_screenshots.mjs FOLDER   (scripts/web screenshots)

import { join } from 'node:path';

import { serve, siteDir, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, choose, openGame, toMenu, touch, waitFor, waitText } from './screen.mjs';

const folder = process.argv[2] ?? 'doc/screenshots';
const reason = await unavailableReason();
if (reason) {
  console.error(`no screenshots: ${reason}`);
  process.exit(1);
}
const phone = (width, height) => async (page) => page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
// The logo cycle's frame 4 and its neighbours are the brightest.
const logoLit = (s) => s.some((r) => r.includes('█'));

const { server, url } = await serve(siteDir);
try {
  await withBrowser(async (browser) => {
    const wide = await openGame(browser, url, phone(844, 390));
    const taps = touch(wide);
    await toMenu(wide, taps);
    await choose(wide, 1, 1, taps);
    await waitText(wide, 11, 28, 'Tervetuloa RUK-pelin pariin!', SCENE_MS);
    await taps.press('x');
    for (const [player, name] of [[1, 'Anna'], [2, 'Pöllö']]) {
      await waitText(wide, 5, 10, `Pelaaja ${player}, kirjoita nimesi: `, SCENE_MS);
      await taps.type(name);
      await taps.press('Enter', 'x');
    }
    await waitText(wide, 8, 1, 'THANX 4 THE NAMEZ!', SCENE_MS);
    await taps.press('x');
    await waitText(wide, 10, 10, 'TO THE GAME OF THE GAME OF THE GAME!', SCENE_MS);
    await taps.press('x');
    await waitFor(wide, (s) => s[0].includes('VUOROSSA : Anna') && logoLit(s.slice(16, 19)), 'the turn screen', SCENE_MS);
    await wide.screenshot({ path: join(folder, 'phone-landscape.png') });

    const upright = await openGame(browser, url, phone(390, 844));
    await toMenu(upright, touch(upright));
    await waitFor(upright, (s) => logoLit(s.slice(0, 3)), 'the menu\'s logo', SCENE_MS);
    await upright.screenshot({ path: join(folder, 'phone-portrait.png') });
  });
} finally {
  server.close();
}
console.log(`phone-landscape.png and phone-portrait.png in ${folder}`);
