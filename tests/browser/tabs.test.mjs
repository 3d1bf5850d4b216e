// Tabs of the site and the winners' lock. Two tabs that record a winner at the same moment keep
// both winners: a third page holds the lock while both answer "y", so both must wait for it and
// then go at once. A tab waiting for the lock still takes Ctrl+C.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { serve, siteDir, storePage, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, openGame, playToVictory, press, stays, textAt, toMenu, waitFor, winnersList } from './screen.mjs';

// Where the browser cannot start, each test says it is skipped, and why.
const skip = (await unavailableReason()) ?? false;
const SUPPLIED_HEAD = ['Väinö', 'Aino', 'Ilmari', 'Kyllikki', 'Lemminkäinen', 'Joukahainen', 'Marjatta', 'Sampsa'];
const isList = (s) => textAt(s, 6, 10, 18) === 'LAST 10 WINNERS IN';

// A page of the site without the game that takes the winners' lock and holds it; its
// window.store.unlock() gives it back.
async function holdLock(browser, url, beforeLoad = async () => {}) {
  const holder = await storePage(browser, url, beforeLoad);
  await holder.evaluate(async () => {
    if (!(await window.store.lock(1000))) throw new Error('the lock was not free');
  });
  return holder;
}

describe('tabs and the winners lock', () => {
  let server;
  let url;
  before(async () => ({ server, url } = await serve(siteDir)));
  after(() => server?.close());

  // Without Web Locks (plain http from another host) the lease in the database stands in.
  for (const [lock, withoutWebLocks] of [['web-locks', false], ['lease', true]]) {
    it(`lose no winner (${lock})`, { skip }, async () => {
      await withBrowser(async (browser) => {
        const beforeLoad = async (page) => {
          if (withoutWebLocks) await page.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
        };
        const tabs = [await openGame(browser, url, beforeLoad), await openGame(browser, url, beforeLoad)];
        assert.deepEqual(await Promise.all(tabs.map((t) => t.evaluate(() => window.ruk.lock))), [lock, lock]);
        await Promise.all(tabs.map((t) => toMenu(t)));
        await Promise.all([playToVictory(tabs[0], 'Anna', 'Pöllö'), playToVictory(tabs[1], 'Eero', 'Kalle')]);

        const holder = await holdLock(browser, url, beforeLoad);
        await Promise.all(tabs.map((t) => press(t, 'y')));
        for (const tab of tabs) {
          assert.ok(await stays(tab, (s) => !isList(s), 1500), 'recorded while another held the lock');
        }
        await holder.evaluate(() => window.store.unlock());
        const lists = await Promise.all(tabs.map((t) => waitFor(t, (s) => isList(s) && s[8].trim() !== '', 'the list', SCENE_MS)));
        // Each list is read after its own record, so the later one shows both winners; the
        // earlier one may too.
        const names = lists.map((l) => l.slice(8, 18).map((r) => r.slice(19).trimEnd()));
        const both = names.filter((n) => [...n.slice(0, 2)].sort().join() === 'Kalle,Pöllö');
        assert.ok(both.length >= 1, `no list holds both winners: ${JSON.stringify(names)}`);
        for (const n of both) assert.deepEqual(n.slice(2), SUPPLIED_HEAD);
        assert.equal(await holder.evaluate(() => window.store.lock(100)), true, 'the lock was not given back');
        for (const tab of tabs) assert.deepEqual(tab.errors, []);
      });
    });
  }

  it('a lock another tab holds: Ctrl+C ends the wait at once, and nothing is recorded', { skip }, async () => {
    await withBrowser(async (browser) => {
      const tab = await openGame(browser, url);
      await toMenu(tab);
      await playToVictory(tab, 'Anna', 'Pöllö');
      const holder = await holdLock(browser, url);
      await press(tab, 'y');
      assert.ok(await stays(tab, (s) => !isList(s), 500), 'recorded while another held the lock');
      const asked = Date.now();
      await press(tab, 'Control+c');
      await waitFor(tab, (s) => s.some((r) => r.startsWith('*Break*')), '*Break*');
      assert.ok(Date.now() - asked < 2_000, `the wait went on for ${Date.now() - asked} ms after Ctrl+C`);
      await holder.evaluate(() => window.store.unlock());
      const again = await openGame(browser, url);
      await toMenu(again);
      assert.deepEqual(await winnersList(again), [...SUPPLIED_HEAD, 'Tuulikki', 'Ahti']);
    });
  });
});
