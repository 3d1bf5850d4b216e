// Tabs of the site and the winners' lock. Two tabs that record a winner at the same moment keep
// both winners: a third page holds the lock while both answer "y", so both must wait for it and
// then go at once; also when one of them is in the background, its timers slowed down (Firefox)
// or stopped for longer than the game waits for a lock (Chromium's freezing). A tab waiting for
// the lock still takes Ctrl+C.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { browserKind, serve, siteDir, storePage, unavailableReason, withBrowser } from './browser.mjs';
import { SCENE_MS, isMenu, openGame, playToVictory, press, rows, stays, textAt, toMenu, waitFor, winnersList } from './screen.mjs';

// Where the browser cannot start, each test says it is skipped, and why.
const skip = (await unavailableReason()) ?? false;
const SUPPLIED_HEAD = ['Väinö', 'Aino', 'Ilmari', 'Kyllikki', 'Lemminkäinen', 'Joukahainen', 'Marjatta', 'Sampsa'];
const isList = (s) => textAt(s, 6, 10, 18) === 'LAST 10 WINNERS IN';
const LOCK_PATIENCE_MS = 10_000;  // how long the game waits for the lock
const BACKGROUND_MS = 30_000;  // a throttled tab's timers fire about once a second

// The names of the stored winners file, which is code page 437: its ä and ö are 0x84 and 0x94.
const CP437 = { 0x84: 'ä', 0x94: 'ö', 0x8e: 'Ä', 0x99: 'Ö' };
async function storedNames(storePage) {
  const bytes = await storePage.evaluate(async () => [...(await window.store.load(new Uint8Array()))]);
  return bytes.map((b) => CP437[b] ?? String.fromCharCode(b)).join('').split('\r\n').slice(0, 10);
}

async function until(test, what, ms) {
  const deadline = Date.now() + ms;
  while (!(await test())) {
    if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The answers of the browser's lock manager that refuse the lock come late, as on a loaded
// machine: a tab frozen meanwhile is told, after it thaws, what held long before.
// window.lockTries counts the questions asked.
const LATE_ANSWER_MS = 1500;
const lateLockAnswers = (page) => page.evaluateOnNewDocument((lateMs) => {
  window.lockTries = 0;
  const request = LockManager.prototype.request;
  LockManager.prototype.request = function (name, options, callback) {
    window.lockTries += 1;
    return request.call(this, name, options, async (lock) => {
      if (!lock) await new Promise((r) => setTimeout(r, lateMs));
      return callback(lock);
    });
  };
}, LATE_ANSWER_MS);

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

  const how = browserKind === 'firefox' ? 'throttled behind another tab' : 'frozen past the lock\'s patience';
  it(`a tab in the background (${how}) recording while another records: no winner lost`, { skip }, async () => {
    await withBrowser(async (browser) => {
      // Two tabs of one window: the first goes behind when the second opens.
      const sameWindow = (b) => b.newPage();
      const behind = await openGame(browser, url, lateLockAnswers, sameWindow);
      await toMenu(behind);
      await playToVictory(behind, 'Anna', 'Pöllö');
      const front = await openGame(browser, url, async () => {}, sameWindow);
      assert.equal(await behind.evaluate(() => document.visibilityState), 'hidden');
      await toMenu(front);
      await playToVictory(front, 'Eero', 'Kalle');

      const holder = await holdLock(browser, url);
      // Its "y" as the page takes a key, since the browser types into the tab in front.
      await behind.evaluate(() => window.ruk.term.input('y', true));
      // Its patience runs from before it is frozen, and most likely a question is out then.
      await until(() => behind.evaluate(() => window.lockTries > 0), 'the tab behind asking for the lock', BACKGROUND_MS);
      await press(front, 'y');
      let frozen = null;
      if (browserKind === 'chromium') {
        frozen = await behind.createCDPSession();
        await frozen.send('Page.setWebLifecycleState', { state: 'frozen' });
      }
      const since = Date.now();
      assert.ok(await stays(front, (s) => !isList(s), 1000), 'recorded while another held the lock');
      await holder.evaluate(() => window.store.unlock());
      const topTwo = (s) => s.slice(8, 10).map((r) => r.slice(19).trimEnd());
      await waitFor(front, (s) => isList(s) && topTwo(s).includes('Kalle'), 'the list in front', SCENE_MS);
      if (frozen) {
        await new Promise((r) => setTimeout(r, Math.max(0, LOCK_PATIENCE_MS + 1000 - (Date.now() - since))));
        await frozen.send('Page.setWebLifecycleState', { state: 'active' });
      }

      await until(async () => (await storedNames(holder)).includes('Pöllö'), 'the winner of the tab behind', BACKGROUND_MS)
        .catch(async (e) => { throw new Error(`${e.message}; its screen:\n${(await rows(behind)).join('\n')}`); });
      const names = await storedNames(holder);
      assert.deepEqual([...names.slice(0, 2)].sort(), ['Kalle', 'Pöllö'], names.join());
      assert.deepEqual(names.slice(2), SUPPLIED_HEAD);
      // Back in front, its game goes on as it should.
      await behind.bringToFront();
      await waitFor(behind, (s) => isList(s) && topTwo(s).includes('Pöllö'), 'the list of the tab behind', BACKGROUND_MS);
      await press(behind, 'Enter');
      await waitFor(behind, isMenu, 'the menu of the tab behind', SCENE_MS);
      for (const tab of [behind, front]) assert.deepEqual(tab.errors, []);
    });
  });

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
