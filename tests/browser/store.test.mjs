// The product store against the real host: the start-up load in its paths, the
// five operations and two open copies of the page kept in step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHostAndBrowser, newContext, openApp, openPage, watchPage, waitUntilLoaded, captureDownload, PAGE_URL, revealRow,
} from './harness.mjs';

const env = useHostAndBrowser();

const STARTUP_FAILED = 'خطا در اجرای برنامه: ';

// Runs `setup` on a blank page of the app's origin (so it shares the app's
// storage) before the app itself is ever loaded in this context.
async function prepareStorage(context, setup, arg) {
  const page = await context.newPage();
  await page.route(PAGE_URL, (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>prep</title>' }));
  await page.goto(PAGE_URL);
  await page.evaluate(setup, arg);
  await page.close();
}

// In-page helpers for the set-up scripts (run through evaluate).
const CREATE_DATABASE = `(name, version, records, withStore = true) => new Promise((resolve, reject) => {
  const request = indexedDB.open(name, version);
  request.onupgradeneeded = () => { if (withStore) request.result.createObjectStore('products', { keyPath: 'id' }); };
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const db = request.result;
    if (!withStore) { db.close(); resolve(); return; }
    const tx = db.transaction('products', 'readwrite');
    for (const record of records) tx.objectStore('products').put(record);
    tx.oncomplete = () => { db.close(); resolve(); };
    tx.onerror = () => reject(tx.error);
  };
})`;

async function createDatabase(context, name, records, { version = 1, withStore = true } = {}) {
  await prepareStorage(context, async ([source, args]) => {
    const create = (0, eval)(source);
    await create(...args);
  }, [CREATE_DATABASE, [name, version, records, withStore]]);
}

async function storeState(page, name = 'zelo_inventory_v021') {
  return page.evaluate(async (dbName) => ({
    records: await readAll(dbName),
    databases: (await indexedDB.databases()).map((d) => d.name).sort(),
  }), name);
}

const tableSummary = (page) => page.evaluate(() => ({
  ids: products.map((p) => p.id),
  // The table body holds only the rows around its scroll position: count the shown list.
  rows: filtered.length,
  groups: new Set(filtered.map(categoryLabel)).size,
  counters: ['count', 'categoryCount', 'available', 'unavailable'].map((id) => document.getElementById(id).textContent),
  stamp: document.getElementById('updated').textContent,
  body: document.getElementById('tbody').innerHTML,
}));

test('first start in a fresh profile fills the store from the seed and draws it', async () => {
  const context = await newContext(env.browser);
  const before = Date.now();
  const page = await openApp(context);
  const shown = await tableSummary(page);
  assert.equal(shown.rows, 448);
  assert.equal(shown.groups, 31);
  assert.deepEqual(shown.counters, ['۴۴۸', '۳۱', '۲۶۱', '۱۸۷']);
  // The stamp is the time of loading, written the fa-IR way.
  const expectedStamp = await page.evaluate((t) => [new Date(t - 60000), new Date(t), new Date(t + 60000)]
    .map((d) => d.toLocaleString('fa-IR', { year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric' })), before);
  const stampMinute = await page.evaluate(() => document.getElementById('updated').textContent.replace(/:[۰-۹]{2}$/, ''));
  assert.ok(expectedStamp.some((s) => s.replace(/\s+/g, ' ') === stampMinute.replace(/\s+/g, ' ')), `${stampMinute} vs ${expectedStamp}`);

  const { records, databases } = await storeState(page);
  assert.equal(records.length, 448);
  assert.deepEqual(records, await page.evaluate(() => INITIAL));
  assert.deepEqual(shown.ids, records.map((r) => r.id));
  assert.ok(databases.includes('zelo_inventory_v02'));
  assert.deepEqual((await storeState(page, 'zelo_inventory_v02')).records, []);
  // The seed itself stays untouched by later changes in memory.
  assert.equal(await page.evaluate(() => { products[0].name = 'x'; return INITIAL[0].name !== 'x'; }), true);
  assert.deepEqual(page.errors.map(String), []);
  assert.deepEqual(page.dialogs, []);
  await context.close();
});

test('an older database with records is copied unchanged, in id order, and keeps its records', async () => {
  const context = await newContext(env.browser);
  const older = [
    { id: 9, sku: 'OLD-9', name: 'نه', category: 'قدیمی', price: 900, status: 'موجود', stock: 1, extra: { kept: true } },
    { id: 2, sku: 'OLD-2', name: 'دو', category: '', price: 0, status: 'ناموجود', stock: 0, updatedAt: '2023-05-01T10:00:00.000Z' },
    { id: 5, sku: 'OLD-5', name: 'پنج', category: 'قدیمی', price: 500, status: 'موجود', stock: 1, isNew: true },
  ];
  await createDatabase(context, 'zelo_inventory_v02', older);
  const page = await openApp(context);
  const sorted = [...older].sort((a, b) => a.id - b.id);
  assert.deepEqual(await page.evaluate(() => products), sorted);
  assert.deepEqual((await storeState(page)).records, sorted);
  assert.deepEqual((await storeState(page, 'zelo_inventory_v02')).records, sorted);
  const shown = await tableSummary(page);
  assert.equal(shown.rows, 3);
  assert.deepEqual(shown.counters, ['۳', '۲', '۲', '۱']);
  await context.close();
});

test('start-up paths: flagged empty store, emptied by the user, unreadable older database', async (t) => {
  await t.test('an empty store with the flag set stays empty, even with an older database', async () => {
    const context = await newContext(env.browser);
    await createDatabase(context, 'zelo_inventory_v02', [{ id: 1, name: 'قدیمی', status: 'موجود' }]);
    await prepareStorage(context, () => localStorage.setItem('zezizuda_intentionally_empty', '1'));
    const page = await openApp(context);
    const shown = await tableSummary(page);
    assert.deepEqual(shown.ids, []);
    assert.deepEqual(shown.counters, ['۰', '۰', '۰', '۰']);
    assert.match(shown.body, /کالایی یافت نشد\./);
    assert.notEqual(shown.stamp.trim(), '-');
    assert.deepEqual((await storeState(page)).records, []);
    await context.close();
  });

  // An older database with records is there too: it fills only a store being created.
  for (const [what, empty] of [
    ['the last product deleted from its row', async (page) => {
      await revealRow(page, 1);
      await page.click('#tbody button[data-action="remove"][data-id="1"]');
    }],
    ['an empty backup restored', async (page) => {
      await page.setInputFiles('#backupInput', { name: 'empty.json', mimeType: 'application/json', buffer: Buffer.from('{"products": []}') });
    }],
  ]) {
    await t.test(`a store emptied by the user stays empty at the next start: ${what}`, async () => {
      const context = await newContext(env.browser);
      await createDatabase(context, 'zelo_inventory_v02', [{ id: 1, name: 'قدیمی', status: 'موجود' }]);
      await createDatabase(context, 'zelo_inventory_v021', [{ id: 1, name: 'تنها کالا', category: 'الف', status: 'موجود' }]);
      const page = await openApp(context);
      await empty(page);
      // The list is drawn again once the store write is done.
      await page.waitForFunction(() => products.length === 0 && filtered.length === 0);
      assert.deepEqual((await storeState(page)).records, []);
      await page.reload();
      await waitUntilLoaded(page);
      const shown = await tableSummary(page);
      assert.deepEqual(shown.ids, []);
      assert.match(shown.body, /کالایی یافت نشد\./);
      assert.deepEqual((await storeState(page)).records, []);
      assert.deepEqual(page.errors.map(String), []);
      await context.close();
    });
  }

  await t.test('an older database that cannot be read is ignored and the seed is used', async () => {
    for (const broken of [{ version: 3, withStore: true }, { version: 1, withStore: false }]) {
      const context = await newContext(env.browser);
      await createDatabase(context, 'zelo_inventory_v02', [{ id: 1, name: 'x' }], broken);
      const page = await openApp(context);
      assert.equal((await tableSummary(page)).rows, 448, JSON.stringify(broken));
      assert.deepEqual(page.dialogs, []);
      await context.close();
    }
  });
});

test('a store that cannot be opened: the start-up alert, and the table as the markup has it', async () => {
  const context = await newContext(env.browser);
  // A database of a higher version cannot be opened at version 1.
  await createDatabase(context, 'zelo_inventory_v021', [], { version: 2 });
  const page = await openPage(context);
  await page.waitForFunction(() => true);
  await page.waitForTimeout(300);
  assert.equal(page.dialogs.length, 1);
  assert.ok(page.dialogs[0].message.startsWith(STARTUP_FAILED + 'VersionError: '), page.dialogs[0].message);
  const shown = await tableSummary(page);
  assert.equal(shown.body, '');
  assert.deepEqual(shown.counters, ['0', '0', '0', '0']);
  assert.equal(shown.stamp, '-');
  assert.deepEqual(shown.ids, []);
  await context.close();
});

test('records stored in shapes the page cannot draw start, draw and write out; the store keeps them until written', async () => {
  const context = await newContext(env.browser);
  // Values whose text cannot be made, as earlier restores could store them.
  const odd = { toString: 0, valueOf: 0 };
  const records = [
    { id: 1, name: odd, sku: 77, category: 'c', price: '1,200', status: 'موجود', stock: 1, url: '' },
    { id: 2, name: 'B', category: ['x', 'y'], price: odd, description: { a: 1 }, url: odd, status: 'ناموجود', stock: '0' },
    { id: 3, name: 'C', category: 'c', price: 5, status: 'موجود', stock: 1 },
  ];
  const shaped = [
    { id: 1, name: '{"toString":0,"valueOf":0}', sku: '77', category: 'c', price: 1200, status: 'موجود', stock: 1, url: '' },
    { id: 2, name: 'B', category: '["x","y"]', price: 0, description: '{"a":1}', url: '{"toString":0,"valueOf":0}', status: 'ناموجود', stock: 0 },
    records[2],
  ];
  await createDatabase(context, 'zelo_inventory_v021', records);
  const page = await openApp(context);
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(await page.evaluate(() => products), shaped);
  assert.equal((await tableSummary(page)).rows, 3);
  for (const order of ['name', 'priceAsc', 'updated']) {
    assert.equal(await page.evaluate((o) => { document.getElementById('sortBy').value = o; apply(); return filtered.length; }, order), 3);
  }
  const backup = await captureDownload(page, () => page.evaluate(() => exportBackup()));
  assert.deepEqual(JSON.parse(backup.bytes.toString('utf8')).products, shaped);
  const workbook = await captureDownload(page, () => page.evaluate(() => exportXlsx()));
  assert.equal(workbook.bytes.readUInt32LE(0), 0x04034b50);
  assert.match(await page.evaluate(() => catalogHtml({ interactive: true })), /\{&quot;toString&quot;:0/);
  // Shaped in memory only; the record's next write stores it in shape.
  assert.deepEqual((await storeState(page)).records, records);
  await page.evaluate(() => saveOne(products.find((p) => p.id === 2)));
  assert.deepEqual((await storeState(page)).records, [records[0], shaped[1], records[2]]);
  assert.deepEqual(page.errors.map(String), []);
  await context.close();
});

test('records stored under ids the page cannot look up get safe ids once, and can be edited, described and deleted', async () => {
  const context = await newContext(env.browser);
  const stored = (id, name) => ({ id, sku: 'S-' + id, name, category: 'الف', price: 100, status: 'موجود', stock: 1 });
  // Numbers before texts in key order; "1" is taken by the number 1, "5" is free.
  await createDatabase(context, 'zelo_inventory_v021', [stored(1, 'یک'), stored('1', 'متن یک'), stored('5', 'پنج'), stored('a7', 'آ هفت')]);
  const page = await openApp(context);
  const expected = [stored(1, 'یک'), { ...stored(5, 'پنج'), sku: 'S-5' }, { ...stored(6, 'متن یک'), sku: 'S-1' }, { ...stored(7, 'آ هفت'), sku: 'S-a7' }];
  assert.deepEqual(await page.evaluate(() => products), expected);
  assert.deepEqual((await storeState(page)).records, expected);

  await revealRow(page, 7);
  await page.click('#tbody button[data-action="edit"][data-id="7"]');
  await page.fill('#eName', 'آ هفت تازه');
  await page.click('#saveProductButton');
  await page.waitForFunction(() => !document.getElementById('modal').classList.contains('show'));
  await revealRow(page, 6);
  await page.locator('#tbody textarea.inline-desc[data-id="6"]').pressSequentially('شرح');
  await page.waitForFunction(() => document.querySelector('#tbody textarea.inline-desc[data-id="6"]').classList.contains('saved'));
  await revealRow(page, 5);
  await page.click('#tbody button[data-action="remove"][data-id="5"]');
  await page.waitForFunction(() => filtered.length === 3);

  const after = (await storeState(page)).records;
  assert.deepEqual(after.map((r) => [r.id, r.name, r.description]), [[1, 'یک', undefined], [6, 'متن یک', 'شرح'], [7, 'آ هفت تازه', '']]);
  assert.deepEqual(page.dialogs.map((d) => d.type), ['confirm']);
  assert.deepEqual(page.errors.map(String), []);
  await context.close();
});

test('store operations: whole-list and single writes, deletes and their failures', async (t) => {
  const context = await newContext(env.browser);
  const page = await openApp(context);

  await t.test('saveAll clears and refills; the stored copy is taken at write time', async () => {
    const result = await page.evaluate(async () => {
      const list = [{ id: 3, name: 'c' }, { id: 1, name: 'a' }];
      const writing = saveAll(list);
      const outcome = await writing;
      list[1].name = 'changed after the write';
      return { outcome, stored: await readAll() };
    });
    assert.equal(result.outcome, undefined);
    assert.deepEqual(result.stored, [{ id: 1, name: 'a' }, { id: 3, name: 'c' }]);
  });

  await t.test('a whole-list write with two records of one id is refused and writes nothing', async () => {
    const result = await page.evaluate(async () => {
      const refusal = async (write) => { try { await write(); return null; } catch (err) { return err.message; } };
      const before = await readAll();
      const memory = products;
      return {
        saveAll: await refusal(() => saveAll([{ id: 5, name: 'x' }, { id: 3, name: 'c' }, { id: 5, name: 'y' }])),
        replaceAll: await refusal(() => replaceAllProducts([{ id: 9, name: 'p' }, { id: 8, name: 'q' }, { id: 9, name: 'r' }])),
        memoryKept: products === memory,
        before,
        after: await readAll(),
      };
    });
    assert.match(result.saveAll ?? 'fulfilled', /شناسه 5 /);
    assert.match(result.replaceAll ?? 'fulfilled', /شناسه 9 /);
    assert.equal(result.memoryKept, true);
    assert.deepEqual(result.after, result.before);
  });

  await t.test('saveOne inserts and replaces; deleteOne of an absent key is no error', async () => {
    const stored = await page.evaluate(async () => {
      await saveOne({ id: 7, name: 'seven' });
      await saveOne({ id: 1, name: 'a2' });
      await deleteOne(3);
      await deleteOne(12345);
      return readAll();
    });
    assert.deepEqual(stored, [{ id: 1, name: 'a2' }, { id: 7, name: 'seven' }]);
  });

  await t.test('every write rejects with an Error carrying a message, also on an abort with no failed request', async () => {
    const outcomes = await page.evaluate(async () => {
      const describe = (err) => ({ isError: err instanceof Error, name: err.name, message: err.message });
      const attempt = async (write) => {
        try { await write(); return 'fulfilled'; } catch (err) { return describe(err); }
      };
      const results = {};
      results.noKey = await attempt(() => saveOne({ name: 'no id' }));
      results.badDeleteKey = await attempt(() => deleteOne(undefined));
      results.badKeyInList = await attempt(() => saveAll([{ id: 50, name: 'ok' }, { name: 'no id' }]));
      // The transaction is aborted although no request failed, as when the
      // quota runs out while committing.
      const put = IDBObjectStore.prototype.put;
      const del = IDBObjectStore.prototype.delete;
      IDBObjectStore.prototype.put = function (...args) { const r = put.apply(this, args); this.transaction.abort(); return r; };
      IDBObjectStore.prototype.delete = function (...args) { const r = del.apply(this, args); this.transaction.abort(); return r; };
      try {
        results.abortOne = await attempt(() => saveOne({ id: 60, name: 'x' }));
        results.abortAll = await attempt(() => saveAll([{ id: 61, name: 'y' }]));
        results.abortDelete = await attempt(() => deleteOne(1));
      } finally {
        IDBObjectStore.prototype.put = put;
        IDBObjectStore.prototype.delete = del;
      }
      results.stored = await readAll();
      return results;
    });
    for (const key of ['noKey', 'badDeleteKey', 'badKeyInList', 'abortOne', 'abortAll', 'abortDelete']) {
      const outcome = outcomes[key];
      assert.equal(typeof outcome, 'object', `${key} should reject`);
      assert.equal(outcome.isError, true, key);
      assert.ok(outcome.message.length > 0, key);
    }
    // Failed writes left the earlier content in place.
    assert.deepEqual(outcomes.stored, [{ id: 1, name: 'a2' }, { id: 7, name: 'seven' }]);
  });

  await t.test('each operation opens and closes its own connection', async () => {
    const counts = await page.evaluate(async () => {
      const open = IDBFactory.prototype.open;
      const close = IDBDatabase.prototype.close;
      let opened = 0;
      let closed = 0;
      IDBFactory.prototype.open = function (...args) { opened += 1; return open.apply(this, args); };
      IDBDatabase.prototype.close = function () { closed += 1; return close.call(this); };
      try {
        await readAll();
        await saveOne({ id: 8, name: 'eight' });
        await saveAll(await readAll());
        await deleteOne(8);
      } finally {
        IDBFactory.prototype.open = open;
        IDBDatabase.prototype.close = close;
      }
      return { opened, closed };
    });
    assert.deepEqual(counts, { opened: 5, closed: 5 });
  });
  await context.close();
});

// Two copies of the page in one browser profile, as when the host is started twice.
async function twoCopies() {
  const context = await newContext(env.browser);
  const first = await openApp(context);
  const second = watchPage(await context.newPage());
  await second.goto(PAGE_URL);
  await waitUntilLoaded(second);
  return { context, first, second };
}

const ADD_PRODUCT = async ([name, category]) => {
  const record = { id: nextProductId(), sku: '', name, category, price: 1000, status: 'موجود', stock: 1, url: '' };
  products.push(record);
  await saveOne(record);
  fillCats();
  apply();
  return record.id;
};

test('two open copies: changes show up in the other copy without a reload', async () => {
  const { context, first, second } = await twoCopies();
  const id = await first.evaluate(ADD_PRODUCT, ['کالای نسخه اول', 'دسته تازه']);
  assert.equal(id, 449);
  await second.waitForFunction(() => products.some((p) => p.id === 449));
  await revealRow(second, 449);
  assert.match(await second.locator('#tbody').innerText(), /کالای نسخه اول/);
  assert.ok(await second.evaluate(() => [...document.getElementById('cat').options].some((o) => o.value === 'دسته تازه')));

  // A change and a deletion travel too.
  await first.evaluate(async () => {
    const record = products.find((p) => p.id === 1);
    record.price = 4242;
    await saveOne(record);
    products.splice(products.findIndex((p) => p.id === 2), 1);
    await deleteOne(2);
  });
  await second.waitForFunction(() => !products.some((p) => p.id === 2) && products.find((p) => p.id === 1).price === 4242);
  assert.equal(await second.evaluate(() => filtered.length), 448);
  assert.deepEqual([...first.errors, ...second.errors].map(String), []);
  await context.close();
});

test('two open copies: a whole-list write in one keeps what the other stored meanwhile', async () => {
  const { context, first, second } = await twoCopies();
  // The second copy has not heard of the first's write yet when it writes the
  // whole list (its announcements are held back).
  await second.evaluate(() => { changesChannel.onmessage = null; });
  await first.evaluate(ADD_PRODUCT, ['ساخته در نسخه اول', 'دسته الف']);
  await first.evaluate(async () => {
    const record = products.find((p) => p.id === 10);
    record.price = 777;
    await saveOne(record);
  });
  const secondView = await second.evaluate(async () => {
    // A whole-list change made in the second copy: every product of one
    // category moves to a new name.
    const from = products[0].category;
    for (const record of products) if (record.category === from) record.category = 'دسته بازنامیده';
    await saveAll(products);
    return { ids: products.map((p) => p.id), price10: products.find((p) => p.id === 10).price, from };
  });
  const stored = (await storeState(first)).records;
  assert.equal(stored.length, 449);
  assert.equal(stored.find((r) => r.id === 449).name, 'ساخته در نسخه اول');
  assert.equal(stored.find((r) => r.id === 10).price, 777);
  assert.ok(stored.every((r) => r.category !== secondView.from));
  // The second copy now holds the first copy's product too.
  assert.ok(secondView.ids.includes(449));
  assert.equal(secondView.price10, 777);
  // The first copy hears of the whole-list write and shows the renamed category.
  await first.waitForFunction(
    (from) => products.every((p) => p.category !== from) && products.length === 449, secondView.from);
  await context.close();
});

test('two open copies: single writes made at once in both are all kept', async () => {
  const { context, first, second } = await twoCopies();
  // The second copy writes before it hears of the first copy's writes.
  await second.evaluate(() => { changesChannel.onmessage = null; });
  await first.evaluate(ADD_PRODUCT, ['اولی', 'الف']);
  await first.evaluate(async () => {
    const record = products.find((p) => p.id === 20);
    record.price = 2020;
    await saveOne(record);
  });
  const secondId = await second.evaluate(ADD_PRODUCT, ['دومی', 'ب']);
  assert.equal(secondId, 450);
  const secondRecord20 = await second.evaluate(async () => {
    const record = products.find((p) => p.id === 20);
    record.name = 'نام تازه';
    await saveOne(record);
    return record;
  });
  const stored = (await storeState(first)).records;
  assert.deepEqual(stored.slice(-2).map((r) => [r.id, r.name]), [[449, 'اولی'], [450, 'دومی']]);
  const stored20 = stored.find((r) => r.id === 20);
  assert.deepEqual([stored20.name, stored20.price], ['نام تازه', 2020]);
  // The second copy took in what it wrote over.
  assert.deepEqual(secondRecord20, stored20);
  assert.deepEqual(await second.evaluate(() => products.slice(-2).map((p) => p.id).sort()), [449, 450]);
  await first.waitForFunction(() => products.some((p) => p.id === 450) && products.find((p) => p.id === 20).name === 'نام تازه');
  await context.close();
});

test('two open copies: a description being typed survives a change from the other copy', async () => {
  const { context, first, second } = await twoCopies();
  const box = second.locator('textarea.inline-desc[data-id="5"]');
  await revealRow(second, 5);
  await box.click();
  await box.pressSequentially('متن در حال نوشتن');
  await first.evaluate(async () => {
    const record = products.find((p) => p.id === 5);
    record.price = 5555;
    await saveOne(record);
  });
  await second.waitForFunction(() => products.find((p) => p.id === 5).price === 5555);
  // The redraw kept the text and the caret in the box.
  assert.equal(await second.evaluate(() => document.activeElement.dataset.id), '5');
  await box.pressSequentially(' تمام');
  await second.waitForFunction(() => document.querySelector('textarea.inline-desc[data-id="5"]').classList.contains('saved'));
  const stored = (await storeState(first)).records.find((r) => r.id === 5);
  assert.equal(stored.description, 'متن در حال نوشتن تمام');
  assert.equal(stored.price, 5555);
  await context.close();
});

// Both copies find the store empty before either fills it: each holds its fill until the
// other has looked into the older database too, which only an empty store makes it do.
const FILL_TOGETHER = () => {
  const channel = new BroadcastChannel('test-fill-together');
  let sawEmpty = false;
  let otherSawEmpty;
  const heard = new Promise((resolve) => { otherSawEmpty = resolve; });
  channel.onmessage = (event) => {
    if (event.data === 'empty') otherSawEmpty();
    else if (sawEmpty) channel.postMessage('empty');
  };
  channel.postMessage('hello');
  window.sawEmptyStore = () => sawEmpty;
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (name, version) {
    if (name === 'zelo_inventory_v02' && !sawEmpty) {
      sawEmpty = true;
      channel.postMessage('empty');
    }
    if (!sawEmpty || name !== 'zelo_inventory_v021') return open.call(this, name, version);
    const held = { result: undefined, error: null, onsuccess: null, onerror: null, onupgradeneeded: null };
    heard.then(() => {
      const request = open.call(indexedDB, name, version);
      request.onupgradeneeded = (e) => { held.result = request.result; if (held.onupgradeneeded) held.onupgradeneeded(e); };
      request.onsuccess = (e) => { held.result = request.result; if (held.onsuccess) held.onsuccess(e); };
      request.onerror = (e) => { held.error = request.error; if (held.onerror) held.onerror(e); };
    });
    return held;
  };
};

test('two fresh copies filling an empty profile at once: the seed stored once, both copies equal', async () => {
  const context = await newContext(env.browser);
  await context.addInitScript(FILL_TOGETHER);
  const copies = await Promise.all([0, 1].map(async () => {
    const page = watchPage(await context.newPage());
    await page.goto(PAGE_URL);
    await waitUntilLoaded(page);
    return page;
  }));
  for (const page of copies) assert.equal(await page.evaluate(() => sawEmptyStore()), true, 'both found the store empty');
  const stored = (await storeState(copies[0])).records;
  assert.deepEqual(stored.map((r) => r.id), Array.from({ length: 448 }, (_, i) => i + 1));
  assert.deepEqual(stored, await copies[0].evaluate(() => INITIAL));
  for (const page of copies) {
    assert.deepEqual(await page.evaluate(() => products), stored);
    assert.equal((await tableSummary(page)).rows, 448);
  }
  // Still in step: a product added in one copy is the 449th in both and in the store.
  assert.equal(await copies[1].evaluate(ADD_PRODUCT, ['پس از پر شدن', 'الف']), 449);
  await copies[0].waitForFunction(() => products.length === 449);
  assert.equal((await storeState(copies[0])).records.length, 449);
  for (const page of copies) {
    assert.deepEqual(page.dialogs, []);
    assert.deepEqual(page.errors.map(String), []);
  }
  await context.close();
});

test('two open copies: a failed read of the other copy\'s change alerts, and is read again with the next', async () => {
  const { context, first, second } = await twoCopies();
  await second.evaluate(() => {
    const transaction = IDBDatabase.prototype.transaction;
    window.allowReads = () => { IDBDatabase.prototype.transaction = transaction; };
    IDBDatabase.prototype.transaction = function (...args) {
      if (args[1] !== 'readwrite') throw new DOMException('reads refused', 'UnknownError');
      return transaction.apply(this, args);
    };
  });
  const setPrice = ([id, price]) => {
    const record = products.find((p) => p.id === id);
    record.price = price;
    return saveOne(record);
  };
  await first.evaluate(setPrice, [3, 3333]);
  const end = Date.now() + 10000;
  while (second.dialogs.length === 0 && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
  assert.deepEqual(second.dialogs, [{ type: 'alert', message: 'خطا در همگام سازی: reads refused' }]);
  assert.equal(await second.evaluate(() => products.find((p) => p.id === 3).price), await second.evaluate(() => INITIAL[2].price));
  await second.evaluate(() => allowReads());
  await first.evaluate(setPrice, [4, 4444]);
  await second.waitForFunction(() => products.find((p) => p.id === 4).price === 4444);
  assert.equal(await second.evaluate(() => products.find((p) => p.id === 3).price), 3333, 'the failed read was made again');
  assert.equal(second.dialogs.length, 1);
  await context.close();
});

// The copy's start-up read completes only when the test lets it: until then it is loading.
const HOLD_START_UP_READ = () => {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  window.releaseStartUpRead = release;
  window.startUpRead = false;
  const transaction = IDBDatabase.prototype.transaction;
  let held = false;
  IDBDatabase.prototype.transaction = function (...args) {
    const tx = transaction.apply(this, args);
    if (held || this.name !== 'zelo_inventory_v021') return tx;
    held = true;
    Object.defineProperty(tx, 'oncomplete', {
      set(handler) {
        tx.addEventListener('complete', (event) => {
          window.startUpRead = true;
          gate.then(() => handler.call(tx, event));
        });
      },
    });
    return tx;
  };
};

test('two open copies: a change announced while the other copy is still loading reaches it', async () => {
  const context = await newContext(env.browser);
  const first = await openApp(context);
  const second = watchPage(await context.newPage());
  await second.addInitScript(HOLD_START_UP_READ);
  await second.goto(PAGE_URL);
  await second.waitForFunction(() => window.startUpRead);
  await first.evaluate(async () => {
    const record = products.find((p) => p.id === 3);
    record.price = 3333;
    await saveOne(record);
  });
  await second.waitForFunction(() => pendingPull !== null);
  assert.equal(await second.evaluate(() => storeLoaded), false, 'still loading when the change was announced');
  await second.evaluate(() => window.releaseStartUpRead());
  await waitUntilLoaded(second);
  await second.waitForFunction(() => products.find((p) => p.id === 3).price === 3333);
  await revealRow(second, 3);
  assert.ok(await second.evaluate(() => document.getElementById('tbody').textContent.includes(fmt(3333))));
  assert.deepEqual([...first.dialogs, ...second.dialogs], []);
  assert.deepEqual([...first.errors, ...second.errors].map(String), []);
  await context.close();
});
