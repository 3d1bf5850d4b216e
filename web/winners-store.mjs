// The winners file's lasting copy in the browser: one record in IndexedDB, shared by every tab
// of the site, and the lock that tabs take around a record's load, shift and save.

const DB_NAME = 'ruk';
const DB_VERSION = 1;
const FILES = 'files';
const WINNERS = 'ruk.vek';
const LOCK_NAME = 'ruk.vek';
// Without Web Locks (a page served over plain http from elsewhere than this machine) a lease
// in the database stands in; one left by a tab that died runs out after this long.
const LEASE = 'lease:ruk.vek';
const LEASE_MS = 10_000;
const LEASE_RETRY_MS = 20;

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function done(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = tx.onerror = () => reject(tx.error ?? new Error('transaction aborted'));
  });
}

function openDatabase() {
  const r = indexedDB.open(DB_NAME, DB_VERSION);
  r.onupgradeneeded = () => r.result.createObjectStore(FILES);
  return request(r);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class WebLock {
  constructor() {
    this.kind = 'web-locks';
    this.release = null;
  }

  // True once held; false when another holder kept it for `ms` (0: at once, if it is free).
  async lock(ms) {
    const abort = new AbortController();
    const timer = ms > 0 ? setTimeout(() => abort.abort(), ms) : null;
    const options = ms > 0 ? { signal: abort.signal } : { ifAvailable: true };
    try {
      return await new Promise((answer, refused) => {
        navigator.locks.request(LOCK_NAME, options, (lock) => {
          if (!lock) return answer(false);
          // Held until unlock() settles this.
          return new Promise((release) => {
            this.release = release;
            answer(true);
          });
        }).catch(refused);
      });
    } catch {
      return false;  // aborted: another holder kept it
    } finally {
      clearTimeout(timer);
    }
  }

  unlock() {
    if (this.release) this.release();
    this.release = null;
  }
}

class LeaseLock {
  constructor(db) {
    this.kind = 'lease';
    this.db = db;
    this.owner = `${Date.now()}-${Math.random()}`;
    this.held = false;
  }

  async lock(ms) {
    const deadline = Date.now() + ms;
    for (;;) {
      const tx = this.db.transaction(FILES, 'readwrite');
      const files = tx.objectStore(FILES);
      const lease = await request(files.get(LEASE));
      let taken = false;
      if (!lease || lease.until < Date.now()) {
        files.put({ owner: this.owner, until: Date.now() + LEASE_MS }, LEASE);
        taken = true;
      }
      await done(tx);
      if (taken) {
        this.held = true;
        return true;
      }
      if (Date.now() >= deadline) return false;
      await sleep(LEASE_RETRY_MS);
    }
  }

  unlock() {
    if (!this.held) return;
    this.held = false;
    const tx = this.db.transaction(FILES, 'readwrite');
    const files = tx.objectStore(FILES);
    request(files.get(LEASE)).then((lease) => {
      if (lease && lease.owner === this.owner) files.delete(LEASE);
    });
  }
}

class DatabaseStore {
  constructor(db) {
    this.db = db;
    this.kind = 'indexeddb';
    this.locks = globalThis.navigator?.locks ? new WebLock() : new LeaseLock(db);
  }

  // The stored file, filled from `supplied` in the same transaction where there is none, so
  // two tabs that start at once cannot fill it over a winner.
  async load(supplied) {
    const tx = this.db.transaction(FILES, 'readwrite');
    const files = tx.objectStore(FILES);
    let bytes = await request(files.get(WINNERS));
    if (bytes === undefined) {
      bytes = supplied;
      files.put(supplied, WINNERS);
    }
    await done(tx);
    return new Uint8Array(bytes);
  }

  // Resolves once the bytes are on disk.
  async save(bytes) {
    const tx = this.db.transaction(FILES, 'readwrite', { durability: 'strict' });
    tx.objectStore(FILES).put(bytes, WINNERS);
    await done(tx);
  }

  lock(ms) { return this.locks.lock(ms); }
  unlock() { this.locks.unlock(); }
}

// Where the browser gives the page no database: the winners last as long as the page.
class MemoryStore {
  constructor() {
    this.kind = 'memory';
    this.locks = { kind: 'none' };
    this.bytes = null;
  }

  async load(supplied) {
    this.bytes ??= supplied;
    return new Uint8Array(this.bytes);
  }

  async save(bytes) { this.bytes = new Uint8Array(bytes); }
  async lock() { return true; }  // one page, one game
  unlock() {}
}

export async function openWinnersStore() {
  try {
    return new DatabaseStore(await openDatabase());
  } catch (e) {
    console.warn('ruk: no IndexedDB, the winners are kept in the page only:', e);
    return new MemoryStore();
  }
}
