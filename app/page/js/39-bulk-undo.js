// The undo of the last bulk price change: what the changed products held before, kept in a database
// of its own (the products database stays at its version, which other copies and tools open), and
// putting it back.
//
// The kept values live in one of two slots; a pointer names the slot of the kept undo. A new change
// writes the other slot first and moves the pointer only once the products are stored, so a refused
// write of either leaves the earlier undo as it was.

const BULK_UNDO_DB_NAME = 'zezizuda_bulk_undo_v1';
const BULK_UNDO_STORE = 'undo';
const BULK_UNDO_POINTER = 'current';
const BULK_UNDO_SLOTS = ['a', 'b'];
// Other open copies hear here that the kept undo changed.
const BULK_UNDO_CHANNEL = BULK_UNDO_DB_NAME + '_changes';

const BULK_UNDO_QUESTION = 'قیمتهای کالاها به پیش از آخرین تغییر گروهی برگردانده شود؟';
const BULK_UNDO_PROGRESS_TEXT = 'در حال برگرداندن تغییر گروهی قیمت...';
const BULK_UNDO_FAILED = 'خطا در برگرداندن تغییر گروهی: ';
const BULK_UNDO_KEEP_FAILED = 'خطا در نگهداری امکان برگرداندن تغییر گروهی: ';
const BULK_UNDO_NOTHING_KEPT = 'تغییر گروهی برای برگرداندن وجود ندارد.';

// The slot of the kept undo, or null when none is kept.
let bulkUndoSlot = null;
let bulkUndoChannel = null;

// ---- the database ----

function openBulkUndoDB() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(BULK_UNDO_DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(BULK_UNDO_STORE);
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error || new Error('The undo database could not be opened.'));
  });
}

// Runs work(store, found) in one transaction; fulfils with `found`, which the requests' handlers
// fill, once it has completed, and rejects once it aborted.
async function inBulkUndoTransaction(mode, work) {
  const db = await openBulkUndoDB();
  try {
    return await new Promise((resolve, reject) => {
      const tx = db.transaction(BULK_UNDO_STORE, mode);
      const found = {};
      tx.oncomplete = () => resolve(found);
      tx.onabort = () => reject(tx.error || new Error(ABORTED_MESSAGE));
      try {
        work(tx.objectStore(BULK_UNDO_STORE), found);
      } catch (err) {
        reject(err);
        try { tx.abort(); } catch (ignored) { /* already finishing */ }
      }
    });
  } finally {
    db.close();
  }
}

function readBulkUndoSlot() {
  return inBulkUndoTransaction('readonly', (store, found) => {
    const request = store.get(BULK_UNDO_POINTER);
    request.onsuccess = () => { found.slot = request.result ? request.result.slot : null; };
  }).then((found) => found.slot);
}

function readBulkUndoEntry() {
  return inBulkUndoTransaction('readonly', (store, found) => {
    const pointer = store.get(BULK_UNDO_POINTER);
    pointer.onsuccess = () => {
      if (!pointer.result) return;
      const entry = store.get(pointer.result.slot);
      entry.onsuccess = () => { found.entry = entry.result; };
    };
  }).then((found) => found.entry || null);
}

// Writes the entry into the slot the kept undo does not use; fulfils with that slot.
function writeBulkUndoSlot(entry) {
  const slot = BULK_UNDO_SLOTS.find((name) => name !== bulkUndoSlot);
  return inBulkUndoTransaction('readwrite', (store) => store.put(entry, slot)).then(() => slot);
}

// Makes the slot's entry the kept undo and drops the earlier one.
function pointBulkUndoAt(slot) {
  return inBulkUndoTransaction('readwrite', (store) => {
    store.put({ slot }, BULK_UNDO_POINTER);
    for (const name of BULK_UNDO_SLOTS) if (name !== slot) store.delete(name);
  }).then(() => noteBulkUndoSlot(slot));
}

function dropBulkUndo() {
  return inBulkUndoTransaction('readwrite', (store) => {
    store.delete(BULK_UNDO_POINTER);
    for (const name of BULK_UNDO_SLOTS) store.delete(name);
  }).then(() => noteBulkUndoSlot(null));
}

// A slot written for a change whose products could not be stored; left behind it does no harm, as
// nothing points at it and the next change writes over it.
function discardBulkUndoSlot(slot) {
  return inBulkUndoTransaction('readwrite', (store) => store.delete(slot)).catch(() => {});
}

function noteBulkUndoSlot(slot) {
  bulkUndoSlot = slot;
  showBulkUndoState();
  if (!bulkUndoChannel) return;
  try {
    bulkUndoChannel.postMessage(null);
  } catch (ignored) {
    // The other copies read the kept undo again at their next start.
  }
}

// ---- the button ----

// Enabled exactly when an undo is kept and no whole-data work runs.
function showBulkUndoState() {
  byId('bulkUndoButton').disabled = longWorkRunning() || bulkUndoSlot === null;
}

async function loadBulkUndoState() {
  try {
    bulkUndoSlot = await readBulkUndoSlot();
  } catch (err) {
    bulkUndoSlot = null;
    alert(BULK_UNDO_KEEP_FAILED + messageOf(err));
  }
  showBulkUndoState();
}

// At start: the button follows long work, the kept undo is read, and a change of it made in another
// open copy is read again.
function wireBulkUndo() {
  longWorkListeners.push(showBulkUndoState);
  if (typeof BroadcastChannel === 'function') {
    bulkUndoChannel = new BroadcastChannel(BULK_UNDO_CHANNEL);
    bulkUndoChannel.onmessage = () => loadBulkUndoState();
  }
  loadBulkUndoState();
}

// After a completed clear-all or restore: the kept values belong to a catalogue that is gone.
async function forgetBulkUndo() {
  try {
    await dropBulkUndo();
  } catch (err) {
    alert(BULK_UNDO_KEEP_FAILED + messageOf(err));
  }
}

// ---- what is kept, and putting it back ----

// The keys a change wrote, besides the prices themselves.
function bulkWrittenKeys(prices) {
  return [...Object.keys(prices), ...('price' in prices ? ['previousPrice'] : []), 'updatedAt'];
}

// One product's entry: its id, the values of the keys the change writes as they were (a key that
// was absent is absent here too), and the prices the change wrote.
function bulkUndoChange(record, prices) {
  const before = {};
  for (const key of bulkWrittenKeys(prices)) if (Object.hasOwn(record, key)) before[key] = record[key];
  return [record.id, before, prices];
}

// The product list with the kept values put back, wherever the changed prices still hold what the
// change wrote; a product whose prices were edited since, or that was deleted, is left alone.
function listWithBulkUndo(entry) {
  const positions = new Map(products.map((record, index) => [record.id, index]));
  const list = products.slice();
  let restored = 0;
  let left = 0;
  for (const [id, before, prices] of entry.changes) {
    const index = positions.get(id);
    const record = index === undefined ? null : list[index];
    if (!record || !Object.keys(prices).every((key) => sameValue(record[key], prices[key]))) {
      left++;
      continue;
    }
    const back = { ...record };
    for (const key of bulkWrittenKeys(prices)) {
      if (Object.hasOwn(before, key)) back[key] = before[key];
      else delete back[key];
    }
    list[index] = back;
    restored++;
  }
  return { list, restored, left };
}

function bulkUndoReport(restored, left) {
  const lines = ['قیمت ' + restored + ' کالا به پیش از تغییر گروهی برگشت.'];
  if (left) lines.push(left + ' کالا که پس از آن تغییر قیمت داشته یا حذف شده بود دست نخورد.');
  return lines.join('\n');
}

// Puts the kept values back and drops them; fulfils with the counts (and a failure to drop them,
// which leaves nothing that could still match), or null when nothing was kept.
async function restoreBulkUndo() {
  const entry = await readBulkUndoEntry();
  if (!entry) return null;
  const { list, restored, left } = listWithBulkUndo(entry);
  if (restored) {
    await replaceAllProducts(list);
    setLastChange();
    redrawList();
  }
  let dropFailure = null;
  try {
    await dropBulkUndo();
  } catch (err) {
    dropFailure = err;
  }
  return { restored, left, dropFailure };
}

async function undoBulkPriceChange() {
  if (longWorkRunning() || bulkUndoSlot === null) return;
  if (!confirm(BULK_UNDO_QUESTION)) return;
  let outcome;
  try {
    outcome = await runLongWork(BULK_UNDO_PROGRESS_TEXT, restoreBulkUndo);
  } catch (err) {
    alert(BULK_UNDO_FAILED + messageOf(err));
    return;
  }
  if (outcome === undefined) return;
  if (outcome === null) {
    alert(BULK_UNDO_NOTHING_KEPT);
    await forgetBulkUndo();
    return;
  }
  alert(bulkUndoReport(outcome.restored, outcome.left));
  if (outcome.dropFailure) alert(BULK_UNDO_KEEP_FAILED + messageOf(outcome.dropFailure));
}
