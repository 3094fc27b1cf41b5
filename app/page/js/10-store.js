// Product store: the records in memory (`products`), their copy in IndexedDB,
// the id rule for new records and the start-up load.
//
// Several open copies of the page share one database. Each copy remembers what
// it believes the database holds (`storedState`). Every write is announced to the
// other copies, which re-read the records concerned and redraw. A whole-list write
// and a single-record write first re-read the database inside their own transaction:
// when another copy has changed it meanwhile, the write puts only this copy's
// own changes over it, so nothing another copy stored is silently replaced (a
// record that one copy changed and the other deleted is kept with the change).
// With one copy open the database always matches `storedState`, so every write
// does exactly what it is asked.

const DB_NAME = 'zelo_inventory_v021';
const OLDER_DB_NAME = 'zelo_inventory_v02';
const STORE_NAME = 'products';
const EMPTY_STORE_FLAG = 'zezizuda_intentionally_empty';
const CHANGES_CHANNEL = DB_NAME + '_changes';
const SYNC_FAILURE_PREFIX = 'خطا در همگام سازی: ';
const ABORTED_MESSAGE = 'The database transaction was aborted before it completed.';

let products = [];

// id → shallow copy of the record as this copy last read or wrote it.
let storedState = new Map();
let storeLoaded = false;
let changesChannel = null;
// What the page shows once the store has put records into memory by itself: at load, and when
// another copy changed them. Set by the start script; the store itself never draws.
const storeListeners = { loaded: () => {}, changedElsewhere: () => {} };

// ---- database operations -------------------------------------------------

// `fill`: records that a database created by this open starts with, put in the creating transaction.
function openDB(name = DB_NAME, fill = null) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(name, 1);
    request.onupgradeneeded = (event) => {
      const db = request.result;
      if (db.objectStoreNames.contains(STORE_NAME)) return;
      const store = db.createObjectStore(STORE_NAME, { keyPath: 'id' });
      if (fill && event.oldVersion === 0) for (const record of fill) store.put(record);
    };
    request.onsuccess = () => {
      const db = request.result;
      // Never hold up someone deleting or upgrading the database.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error || new Error('The database could not be opened.'));
  });
}

// Runs `work(store, fail, outcome)` in one transaction on its own connection.
// Fulfils once the transaction has completed, with what `work` returned or what
// its request handlers later put into `outcome.value`; rejects once it aborted.
async function inTransaction(mode, work, name = DB_NAME) {
  const db = await openDB(name);
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(STORE_NAME, mode);
      let failure = null;
      const outcome = { value: undefined };
      const fail = (err) => {
        failure = failure || err;
        try { tx.abort(); } catch (ignored) { /* already finishing */ }
      };
      tx.oncomplete = () => resolve(outcome.value);
      // An abort without a failed request (quota exceeded while committing) has no
      // error of its own; the caller still gets an Error that says what happened.
      tx.onabort = () => reject(failure || tx.error || new Error(ABORTED_MESSAGE));
      try {
        outcome.value = work(tx.objectStore(STORE_NAME), fail, outcome);
      } catch (err) {
        fail(err);
      }
    });
  } finally {
    db.close();
  }
}

// Wraps a request handler so that an exception in it aborts the transaction
// with that exception as the reason.
function guarded(fail, handler) {
  return (event) => {
    try {
      handler(event);
    } catch (err) {
      fail(err);
    }
  };
}

function readAll(name = DB_NAME) {
  return inTransaction('readonly', (store, fail, outcome) => {
    const request = store.getAll();
    request.onsuccess = () => { outcome.value = request.result; };
  }, name);
}

function saveAll(list) {
  return writeWholeList(list).then(() => undefined);
}

// Writes one record. The stored record is read first in the same transaction:
// with one copy open it is what this copy last wrote, and `record` is put as it
// is. When another copy has written it meanwhile, only the fields this copy
// changed are put over the other's version; when another copy has created a
// record under the same new id, ours takes the next free id.
function saveOne(record) {
  const id = record.id;
  let mine = null;
  let written = null;
  let adopted = null;
  return inTransaction('readwrite', (store, fail) => {
    const request = store.get(record.id);
    request.onsuccess = guarded(fail, () => {
      const stored = request.result;
      const base = storedState.get(record.id);
      mine = snapshotOf(record);
      if (stored === undefined || sameRecord(base, stored)) {
        written = mine;
        store.put(record);
      } else if (!base) {
        adopted = stored;
        const keys = store.getAllKeys();
        keys.onsuccess = guarded(fail, () => {
          record.id = freeIds([...keys.result, ...products.map((p) => p.id)])();
          mine = written = snapshotOf(record);
          store.put(record);
        });
      } else {
        written = mergeFields(base, record, stored);
        store.put(written);
      }
    });
  }).then(() => {
    storedState.set(written.id, snapshotOf(written));
    if (written !== mine) assignFields(record, mergeFields(mine, record, written));
    if (adopted) {
      adoptStoredRecords([adopted], [adopted.id], storedState);
      storedState.set(adopted.id, snapshotOf(adopted));
    }
    announceChange([written.id]);
    if (adopted || written !== mine) storeListeners.changedElsewhere();
  }, (err) => {
    record.id = id;
    throw err;
  });
}

function deleteOne(id) {
  return inTransaction('readwrite', (store) => {
    store.delete(id);
  }).then(() => {
    storedState.delete(id);
    announceChange([id]);
  });
}

function readSome(ids) {
  return inTransaction('readonly', (store) => {
    const found = [];
    for (const id of ids) {
      const request = store.get(id);
      request.onsuccess = () => { if (request.result !== undefined) found.push(request.result); };
    }
    return found;
  });
}

// ---- changes to the list -----------------------------------------------------
// The only ways the other files change `products`. Each changes memory, writes, and on a
// refused write puts memory back as the store holds it before passing the error on.

// Appends a new record and stores it.
async function addProduct(record) {
  products.push(record);
  try {
    await saveOne(record);
  } catch (err) {
    const index = products.indexOf(record);
    if (index >= 0) products.splice(index, 1);
    throw err;
  }
}

// The record's own values of `keys` (absent keys noted as absent), to be put back later.
function ownValues(record, keys) {
  const values = new Map();
  for (const key of keys) values.set(key, Object.hasOwn(record, key) ? { value: record[key] } : null);
  return values;
}

// Puts back the noted values, but only where the record still holds what the change wrote:
// a value changed again meanwhile is not undone.
function putBackValues(record, before, written) {
  for (const [key, old] of before) {
    if (!sameValue(record[key], written[key])) continue;
    if (old) record[key] = old.value;
    else delete record[key];
  }
}

// Writes `fields` into a record of the list (in their order) and stores it.
async function updateProduct(record, fields) {
  const before = ownValues(record, Object.keys(fields));
  Object.assign(record, fields);
  try {
    await saveOne(record);
  } catch (err) {
    putBackValues(record, before, fields);
    throw err;
  }
}

// Writes each [record, fields] pair into its record (a record no longer in the list is left
// out), appends the `added` records, each with the id the id rule gives at this moment, then
// stores the whole list in one write.
async function updateProducts(changes, added = []) {
  const listed = new Set(products);
  const kept = changes.filter(([record]) => listed.has(record));
  const befores = kept.map(([record, fields]) => ownValues(record, Object.keys(fields)));
  for (const [record, fields] of kept) Object.assign(record, fields);
  const freeId = freeIds(products.map((p) => p.id));
  for (const record of added) {
    record.id = freeId();
    products.push(record);
  }
  try {
    await saveAll(products);
  } catch (err) {
    kept.forEach(([record, fields], i) => putBackValues(record, befores[i], fields));
    if (added.length) removeFromList(new Set(added));
    throw err;
  }
}

// Takes the given records out of `products`, in place, keeping the others' order.
function removeFromList(records) {
  let kept = 0;
  for (const record of products) if (!records.has(record)) products[kept++] = record;
  products.length = kept;
}

// Takes a record out of the list and deletes it from the store.
async function deleteProduct(record) {
  const index = products.indexOf(record);
  if (index < 0) return;
  products.splice(index, 1);
  try {
    await deleteOne(record.id);
  } catch (err) {
    if (!products.includes(record)) products.splice(Math.min(index, products.length), 0, record);
    throw err;
  }
}

// Replaces the whole list by `list` and stores it in one write. The store folds a whole-list
// write into `products` (keeping what another open copy stored meanwhile), so the new list
// must be in memory while it is written.
async function replaceAllProducts(list) {
  const previous = products;
  products = list;
  try {
    await saveAll(list);
  } catch (err) {
    products = previous;
    throw err;
  }
}

// ---- the id rule -----------------------------------------------------------

// An id as a number for ordering; one that isn't a number or numeric text counts as 0.
function idNumber(id) {
  const number = typeof id === 'number' ? id : typeof id === 'string' && id.trim() !== '' ? Number(id) : 0;
  return Number.isNaN(number) ? 0 : number;
}

// The id as the id rule counts it: a safe whole number from 1 up, else 0. Ids from 2^53
// on cannot be told apart from their neighbours (2^53 + 1 is 2^53 again), so counting
// them would hand out an id that is already in use.
function usableId(id) {
  const number = idNumber(id);
  return Number.isSafeInteger(number) && number >= 1 ? number : 0;
}

function largestId(ids) {
  let largest = 0;
  for (const id of ids) {
    const number = usableId(id);
    if (number > largest) largest = number;
  }
  return largest;
}

// Hands out ids that none of `ids` (an array) uses, one per call: one more than the
// largest each time, or, once that would leave the safe numbers, the smallest unused ones.
function freeIds(ids) {
  let top = largestId(ids);
  let used = null;
  let low = 0;
  return () => {
    if (top < Number.MAX_SAFE_INTEGER) return ++top;
    if (!used) used = new Set(ids.map(usableId));
    do low++; while (used.has(low));
    used.add(low);
    return low;
  };
}

// The id for a new record: one more than the largest id in memory, 1 for an empty list.
function nextProductId() {
  return freeIds(products.map((p) => p.id))();
}

// ---- record comparison -------------------------------------------------------

function snapshotOf(record) {
  return { ...record };
}

// Equal field values: NaN equals itself, objects compare by their JSON text. The list's memos use it too.
function sameValue(a, b) {
  if (a === b || (a !== a && b !== b)) return true;
  if (a && b && typeof a === 'object' && typeof b === 'object') return JSON.stringify(a) === JSON.stringify(b);
  return false;
}

function keysOf(...records) {
  const keys = new Set();
  for (const record of records) {
    if (!record) continue;
    for (const key of Object.keys(record)) if (record[key] !== undefined) keys.add(key);
  }
  return keys;
}

function sameRecord(a, b) {
  if (!a || !b) return a === b;
  for (const key of keysOf(a, b)) if (!sameValue(a[key], b[key])) return false;
  return true;
}

// Field by field: what this copy changed since `base` stays, everything else
// takes the stored value.
function mergeFields(base, mine, stored) {
  const merged = {};
  for (const key of keysOf(base, mine, stored)) {
    const value = sameValue(mine[key], base ? base[key] : undefined) ? stored[key] : mine[key];
    if (value !== undefined) merged[key] = value;
  }
  return merged;
}

function assignFields(target, source) {
  for (const key of Object.keys(target)) if (!(key in source)) delete target[key];
  Object.assign(target, source);
}

function storeMatchesState(current) {
  if (current.length !== storedState.size) return false;
  return current.every((record) => sameRecord(storedState.get(record.id), record));
}

// ---- whole-list writes ---------------------------------------------------------

function repeatedIdMessage(id) { return 'دو کالا با شناسه ' + String(id) + ' در فهرست است؛ چیزی ذخیره نشد.'; }

// The store keys records by id: of two records with one id only one could be kept, and the
// other would be lost without a word. Such a list is refused whole.
function firstRepeatedId(list) {
  const seen = new Set();
  for (const record of list) {
    if (seen.has(record.id)) return { id: record.id };
    seen.add(record.id);
  }
  return null;
}

// Replaces the store's content with `list`. When the store no longer holds what
// this copy last knew, another copy has written meanwhile: the write merges (see `mergePlan`). Fulfils with
// the records the store holds afterwards; rejects, writing nothing, when two records share an id.
function writeWholeList(list) {
  const repeated = firstRepeatedId(list);
  if (repeated) return Promise.reject(new Error(repeatedIdMessage(repeated.id)));
  let plan = null;
  return inTransaction('readwrite', (store, fail) => {
    const request = store.getAll();
    request.onsuccess = guarded(fail, () => {
      const current = request.result;
      if (storeMatchesState(current)) {
        plan = replacePlan(list);
        store.clear();
      } else {
        plan = mergePlan(list, current);
        for (const id of plan.deletes) store.delete(id);
      }
      for (const record of plan.puts) store.put(record);
    });
  }).then(() => {
    const previous = storedState;
    storedState = new Map(plan.final.map((record) => [record.id, snapshotOf(record)]));
    if (plan.kind === 'merged') {
      adoptStoredRecords(plan.final, null, new Map([...previous, ...plan.bases]));
      storeListeners.changedElsewhere();
    }
    announceChange(null);
    return plan.final;
  }, (err) => {
    if (plan) for (const [record, id] of plan.renumbered) record.id = id;
    throw err;
  });
}

function replacePlan(list) {
  const final = list.map(snapshotOf);
  return { kind: 'replaced', puts: list, deletes: [], final, renumbered: [], bases: new Map() };
}

// Applies this copy's changes (against what it last knew) onto what the store
// holds now, so that records another copy added, changed or deleted meanwhile
// are not silently undone:
// - a record this copy did not change keeps the stored version (or stays deleted);
// - a record both changed gets this copy's changed fields and the other's rest;
// - a record this copy removed is deleted unless the other copy changed it;
// - a record both created under one id: this copy's gets the next free id.
function mergePlan(list, current) {
  const stored = new Map(current.map((record) => [record.id, record]));
  const final = new Map(stored);
  const mine = new Map(list.map((record) => [record.id, record]));
  const plan = { kind: 'merged', puts: [], deletes: [], renumbered: [], bases: new Map() };
  const freeId = freeIds([...stored.keys(), ...mine.keys(), ...products.map((p) => p.id)]);

  for (const [id, record] of mine) {
    const base = storedState.get(id);
    const now = stored.get(id);
    plan.bases.set(id, snapshotOf(record));
    if (!base && now) {
      plan.renumbered.push([record, id]);
      record.id = freeId();
      plan.bases.set(record.id, snapshotOf(record));
      plan.puts.push(record);
      final.set(record.id, record);
    } else if (!base || (!now && !sameRecord(base, record))) {
      plan.puts.push(record);
      final.set(id, record);
    } else if (now) {
      const merged = mergeFields(base, record, now);
      if (!sameRecord(merged, now)) plan.puts.push(merged);
      final.set(id, merged);
    }
  }
  for (const [id, base] of storedState) {
    if (mine.has(id)) continue;
    const now = stored.get(id);
    if (now && sameRecord(base, now)) {
      plan.deletes.push(id);
      final.delete(id);
    }
  }
  plan.final = [...final.values()].map(snapshotOf);
  return plan;
}

// ---- keeping `products` in step with the store ------------------------------------

// Brings `products` in line with records read from the store. `ids` limits the
// records concerned (null: all of them); `bases` holds, per id, the state that
// this copy's record was derived from, so that fields changed here since then
// (a description being typed, an edit not yet written) are kept.
function adoptStoredRecords(records, ids, bases) {
  const inMemory = new Map(products.map((record) => [record.id, record]));
  const seen = new Set();
  for (const record of records) {
    seen.add(record.id);
    const mine = inMemory.get(record.id);
    const base = bases.get(record.id);
    if (!mine) {
      products.push(inShape(record));
    } else if (base && mine !== record) {
      assignFields(mine, mergeFields(base, mine, record));
      bringToShape(mine);
    }
    // A record here without a known stored state was created here and is still
    // being written; its own write gives it a free id.
  }
  const concerned = ids ? new Set(ids) : null;
  const gone = products.filter((record) =>
    !seen.has(record.id) && (!concerned || concerned.has(record.id)) && bases.has(record.id));
  if (gone.length) {
    const goneSet = new Set(gone);
    const kept = products.filter((record) => !goneSet.has(record));
    products.length = 0;
    products.push(...kept);
  }
}

function announceChange(ids) {
  if (!changesChannel) return;
  try {
    changesChannel.postMessage(ids ? { ids } : { all: true });
  } catch (ignored) {
    // The other copies still see the change when they next read the store.
  }
}

let pendingPull = null;
let pullScheduled = false;
let pullQueue = Promise.resolve();

function openChangesChannel() {
  if (changesChannel || typeof BroadcastChannel !== 'function') return;
  changesChannel = new BroadcastChannel(CHANGES_CHANNEL);
  changesChannel.onmessage = (event) => notePendingPull(event.data || {});
}

// Announcements that arrive close together are read in one go, in order; those that arrive
// while this copy is still loading are read once it has loaded, and those that arrive while
// long work runs here once it has ended, so that the list does not change under the work.
function notePendingPull(message) {
  if (!pendingPull) pendingPull = { all: false, ids: new Set() };
  if (message.all || !Array.isArray(message.ids)) pendingPull.all = true;
  else for (const id of message.ids) pendingPull.ids.add(id);
  schedulePull();
}

function schedulePull() {
  if (pullScheduled || !pendingPull || !storeLoaded) return;
  pullScheduled = true;
  pullQueue = pullQueue.then(whenListFree).then(pullChanges);
}

// A read that failed is tried again with the next announcement.
function keepForNextPull(pull) {
  if (!pendingPull) {
    pendingPull = pull;
    return;
  }
  pendingPull.all = pendingPull.all || pull.all;
  for (const id of pull.ids) pendingPull.ids.add(id);
}

async function pullChanges() {
  pullScheduled = false;
  const pull = pendingPull;
  pendingPull = null;
  if (!pull) return;
  try {
    if (pull.all) {
      const records = await readAll();
      adoptStoredRecords(records, null, storedState);
      storedState = new Map(records.map((record) => [record.id, snapshotOf(record)]));
    } else {
      const ids = [...pull.ids];
      const records = await readSome(ids);
      adoptStoredRecords(records, ids, storedState);
      for (const id of ids) storedState.delete(id);
      for (const record of records) storedState.set(record.id, snapshotOf(record));
    }
    storeListeners.changedElsewhere();
  } catch (err) {
    keepForNextPull(pull);
    alert(SYNC_FAILURE_PREFIX + messageOf(err));
  }
}

// ---- start-up load -----------------------------------------------------------

function emptyStoreFlagged() {
  return Boolean(localStorage.getItem(EMPTY_STORE_FLAG));
}

// The flag follows the user's own whole-list changes: set when one leaves the store empty
// (clearing all data, restoring an empty backup), removed when one fills it.
function noteStoreEmptiedByUser(empty) {
  if (empty) localStorage.setItem(EMPTY_STORE_FLAG, '1');
  else localStorage.removeItem(EMPTY_STORE_FLAG);
}

async function readOlderDatabase() {
  try {
    return await readAll(OLDER_DB_NAME);
  } catch (ignored) {
    return [];
  }
}

// Whether the browser holds the product database already. A browser that cannot say is
// treated as holding none: the fill is then prepared and used only if the open creates it.
async function databaseExists(name) {
  if (typeof indexedDB.databases !== 'function') return false;
  try {
    return (await indexedDB.databases()).some((database) => database.name === name);
  } catch (ignored) {
    return false;
  }
}

// What a database created at this start holds: the older database's records, else the seed;
// nothing after the user emptied the store on purpose.
async function firstFill() {
  if (emptyStoreFlagged()) return [];
  const older = await readOlderDatabase();
  return older.length ? older : structuredClone(INITIAL);
}

// Only a database that did not exist is filled, in the transaction that creates it: a store the
// user emptied (the last product deleted, an empty backup restored) stays empty at the next start,
// and a second copy starting at the same moment finds it already filled.
async function createDatabaseIfMissing() {
  if (await databaseExists(DB_NAME)) return;
  const fill = await firstFill();
  (await openDB(DB_NAME, fill)).close();
}

// Records of earlier versions stored under ids the page cannot look up (text such as "a7",
// fractions, 0) get ids by the safe-id rule, written once in one transaction that also removes
// them under their old ids. Read again inside that transaction, so that a record another open copy
// has just written is never overwritten.
function storeWithSafeIds() {
  let renumbered = [];
  return inTransaction('readwrite', (store, fail, outcome) => {
    const request = store.getAll();
    request.onsuccess = guarded(fail, () => {
      const records = request.result;
      renumbered = renumberUnsafeIds(records);
      for (const [oldId, record] of renumbered) {
        store.delete(oldId);
        store.put(record);
      }
      outcome.value = records;
    });
  }).then((records) => {
    if (renumbered.length) announceChange(renumbered.flatMap(([oldId, record]) => [oldId, record.id]));
    return records;
  });
}

async function load() {
  openChangesChannel();
  await createDatabaseIfMissing();
  let records = await readAll();
  if (!records.every(hasSafeId)) records = await storeWithSafeIds();
  storedState = new Map(records.map((record) => [record.id, snapshotOf(record)]));
  // Shaped in memory only: the start writes nothing but a first fill and new ids, and a record's
  // next ordinary write stores it in shape.
  products = records.map(inShape).sort((a, b) => idNumber(a.id) - idNumber(b.id));
  storeListeners.loaded();
  storeLoaded = true;
  schedulePull();
}
