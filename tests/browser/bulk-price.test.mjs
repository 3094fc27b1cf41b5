// Bulk price change in the real page: the dialog over the shown list, its preview, applying, the undo
// after a reload, the refusals and refused writes, and the undo button's state.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, readStoredProducts, waitUntilLoaded, revealRow } from './harness.mjs';

const env = useHostAndBrowser();

const CATEGORY = 'ترازو';
// The category's seed products raised by 10% and rounded to 10,000 rials: [id, price, new price].
const RAISED = [
  [410, 5060000, 5570000], // 5,566,000
  [411, 2110000, 2320000], // 2,321,000
  [412, 2110000, 2320000],
  [413, 16790000, 18470000], // 18,469,000
  [414, 1630000, 1790000], // 1,793,000
  [415, 12900000, 14190000],
];
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;
const APPLY_FAILED = 'خطا در تغییر گروهی قیمت: ';
const UNDO_FAILED = 'خطا در برگرداندن تغییر گروهی: ';
const QUOTA = 'The quota has been exceeded.';
const fa = (n) => n.toLocaleString('fa-IR');

async function withApp(run) {
  const context = await newContext(env.browser);
  try {
    const page = await openApp(context);
    await run(page, context);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
}

// Each stored record as its JSON text, by id: equal texts are equal bytes, key order included.
async function storedTexts(page) {
  return new Map((await readStoredProducts(page)).map((record) => [record.id, JSON.stringify(record)]));
}
const memoryTexts = (page) => page.evaluate(() => products.map((record) => [record.id, JSON.stringify(record)]));
const undoEnabled = (page) => page.evaluate(() => !document.getElementById('bulkUndoButton').disabled);
const dialogShown = (page) => page.evaluate(() => document.getElementById('bulkModal').classList.contains('show'));

// Waits until the page has shown `count` boxes since the last call, and takes them: [type, message].
async function waitForDialogs(page, count) {
  const end = Date.now() + 15000;
  while (page.dialogs.length < count) {
    if (Date.now() > end) assert.fail(`expected ${count} dialogs, got ${JSON.stringify(page.dialogs)}`);
    await new Promise((r) => setTimeout(r, 25));
  }
  return page.dialogs.splice(0).map((d) => [d.type, d.message]);
}

// Opens the dialog over the shown list and fills it: { fields: check box ids to tick besides the
// price, kind, value, round }.
async function fillBulkDialog(page, { fields = [], kind, value, round }) {
  await page.click('#bulkPriceButton');
  for (const id of fields) await page.check('#' + id);
  if (kind) await page.selectOption('#bKind', kind);
  if (round) await page.selectOption('#bRound', round);
  if (value !== undefined) await page.locator('#bValue').pressSequentially(value);
}

async function applyAndWait(page, dialogs) {
  await page.click('#bApply');
  return waitForDialogs(page, dialogs);
}

async function undoAndWait(page, dialogs) {
  await page.click('#bulkUndoButton');
  return waitForDialogs(page, dialogs);
}

test('a category raised by 10%, rounded to 10,000 rials, then undone after a reload', async () => {
  await withApp(async (page) => {
    const original = await storedTexts(page);
    await page.selectOption('#cat', CATEGORY);
    assert.equal(await undoEnabled(page), false, 'no undo kept at first');

    const started = new Date().toISOString();
    await fillBulkDialog(page, { fields: ['bDiscountPrice'], value: '۱۰', round: '10000' });
    const dialog = await page.evaluate(() => ({
      scope: document.getElementById('bScope').textContent,
      preview: document.getElementById('bPreview').textContent,
      inputMode: document.getElementById('bValue').inputMode,
      rounding: [...document.getElementById('bRound').options].map((option) => [option.value, option.textContent]),
    }));
    assert.match(dialog.scope, new RegExp(` ${fa(6)} کالای `));
    assert.equal(dialog.inputMode, 'decimal');
    assert.deepEqual(dialog.rounding, [['1', 'ریال کامل'], ...[1000, 10000, 100000, 1000000].map((step) => [String(step), `نزدیکترین ${fa(step)} ریال`])]);
    // Six products and six prices: the seed has no discount prices, which stay missing.
    assert.ok(dialog.preview.startsWith(`از ${fa(6)} کالای نمایش داده شده، ${fa(6)} کالا و ${fa(6)} قیمت تغییر میکند.`), dialog.preview);
    // Before and after for the first three of the list as it is shown.
    for (const id of await page.evaluate(() => filtered.slice(0, 3).map((p) => p.id))) {
      const [, before, after] = RAISED.find((row) => row[0] === id);
      assert.ok(dialog.preview.includes(`${fa(before)} ← ${fa(after)}`), dialog.preview);
    }

    assert.deepEqual(await applyAndWait(page, 2), [
      ['confirm', 'قیمت 6 کالا تغییر کند؟ این تغییر را میتوانید با دکمه «برگرداندن تغییر گروهی» برگردانید.'],
      ['alert', 'قیمت 6 کالا تغییر کرد.'],
    ]);
    assert.equal(await dialogShown(page), false);
    assert.equal(await undoEnabled(page), true);
    const ended = new Date().toISOString();

    const changed = await storedTexts(page);
    assert.equal(changed.size, original.size);
    for (const [id, text] of original) {
      const raised = RAISED.find((row) => row[0] === id);
      if (!raised) {
        assert.equal(changed.get(id), text, `product ${id} untouched`);
        continue;
      }
      const record = JSON.parse(changed.get(id));
      assert.match(record.updatedAt, ISO_UTC);
      assert.ok(record.updatedAt >= started && record.updatedAt <= ended, record.updatedAt);
      // Only the price, the previous price and the time: the old keys in their order, then the two new ones.
      assert.equal(changed.get(id), JSON.stringify({ ...JSON.parse(text), price: raised[2], previousPrice: raised[1], updatedAt: record.updatedAt }));
    }
    assert.deepEqual(await memoryTexts(page), [...changed], 'memory holds what the store holds');
    assert.deepEqual(await page.evaluate(() => filtered.map((p) => p.price).sort((a, b) => a - b)),
      RAISED.map((row) => row[2]).sort((a, b) => a - b), 'the shown list is drawn anew');

    // In between: one product's price edited in the editor, another's description typed in its row.
    await page.evaluate(() => edit(413));
    await page.fill('#ePrice', '19000000');
    await page.click('#saveProductButton');
    await page.waitForFunction(() => !document.getElementById('modal').classList.contains('show'));
    await revealRow(page, 414);
    await page.locator('#tbody textarea.inline-desc[data-id="414"]').fill('نو');
    // Marked once its own write is done.
    await page.waitForFunction(() => document.querySelector('#tbody textarea.inline-desc[data-id="414"]').classList.contains('saved'));
    const edited = await storedTexts(page);
    assert.equal(JSON.parse(edited.get(414)).description, 'نو');

    await page.reload();
    await waitUntilLoaded(page);
    await page.waitForFunction(() => !document.getElementById('bulkUndoButton').disabled);
    assert.deepEqual(await undoAndWait(page, 2), [
      ['confirm', 'قیمتهای کالاها به پیش از آخرین تغییر گروهی برگردانده شود؟'],
      ['alert', 'قیمت 5 کالا به پیش از تغییر گروهی برگشت.\n1 کالا که پس از آن تغییر قیمت داشته یا حذف شده بود دست نخورد.'],
    ]);
    const undone = await storedTexts(page);
    for (const [id, text] of original) {
      if (id === 413) assert.equal(undone.get(id), edited.get(id), 'the product priced since is left alone');
      else if (id === 414) assert.equal(undone.get(id), JSON.stringify({ ...JSON.parse(text), description: 'نو' }), 'the description typed since is kept');
      else assert.equal(undone.get(id), text, `product ${id} as before the change`);
    }
    assert.deepEqual(await memoryTexts(page), [...undone], 'memory holds what the store holds');
    assert.equal(await undoEnabled(page), false);
    await page.reload();
    await waitUntilLoaded(page);
    assert.equal(await undoEnabled(page), false, 'the undo is gone for good');
  });
});

test('refusals: an alert, the dialog stays open, nothing stored', async () => {
  const NOT_A_NUMBER = 'مقدار تغییر باید عدد باشد: درصد با ممیز دلخواه، مبلغ به ریال بدون ممیز.';
  const type = (text) => (page) => page.locator('#bValue').pressSequentially(text);
  const cases = [
    // [what, search that makes the shown list, dialog filling, the boxes shown; the first is a
    // refusal that the preview says as well, unless the case says otherwise]
    ['no price ticked', '', (page) => page.uncheck('#bPrice'), ['دست کم یکی از قیمتها را برای تغییر انتخاب کنید.']],
    ['empty value', '', async () => {}, ['مقدار تغییر را وارد کنید.']],
    ['not a number', '', type('ده'), [NOT_A_NUMBER]],
    ['a decimal amount', '', async (page) => {
      await page.selectOption('#bKind', 'amountUp');
      await type('۱۰۰٫۵')(page);
    }, [NOT_A_NUMBER]],
    ['a cut of 100%', '', async (page) => {
      await page.selectOption('#bKind', 'percentDown');
      await type('100')(page);
    }, ['کاهش درصدی باید کمتر از 100 درصد باشد.']],
    ['an empty shown list', 'هیچ کالایی با این نام نیست', type('5'),
      ['لیست نمایش داده شده کالایی ندارد؛ ابتدا با جستوجو یا فیلترها کالاها را نمایش دهید.']],
    ['a change that alters nothing', CATEGORY, type('0'), ['با این تغییر هیچ قیمتی عوض نمیشود.'], `${fa(0)} کالا`],
    ['the confirmation cancelled', '', (page) => {
      page.answers.push(false);
      return type('5')(page);
    }, ['قیمت 448 کالا تغییر کند؟ این تغییر را میتوانید با دکمه «برگرداندن تغییر گروهی» برگردانید.'], `${fa(448)} کالا`],
  ];
  await withApp(async (page) => {
    const stored = await storedTexts(page);
    for (const [what, search, fill, boxes, previewSays = boxes[0]] of cases) {
      await page.fill('#q', search);
      await fillBulkDialog(page, {});
      // Each opening starts afresh, whatever the case before it chose.
      assert.deepEqual(await page.evaluate(() => [
        ...['bPrice', 'bDiscountPrice', 'bPurchasePrice', 'bWholesalePrice', 'bConsumerPrice'].map((id) => document.getElementById(id).checked),
        document.getElementById('bKind').value, document.getElementById('bValue').value]), [true, false, false, false, false, 'percentUp', ''], what);
      await fill(page);
      assert.ok((await page.textContent('#bPreview')).includes(previewSays), `${what}: the preview`);
      assert.deepEqual((await applyAndWait(page, boxes.length)).map(([, message]) => message), boxes, what);
      assert.equal(await dialogShown(page), true, what);
      assert.deepEqual(await storedTexts(page), stored, what);
      assert.equal(await undoEnabled(page), false, what);
      await page.click('#bCancel');
      assert.equal(await dialogShown(page), false, what);
    }
  });
});

// From now on every put into the object store of that name throws as a full disk does; null lifts it.
function refusePuts(page, storeName) {
  return page.evaluate(([name, message]) => {
    window.refusedStore = name;
    if (window.realPut) return;
    window.realPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (this.name === window.refusedStore) throw new DOMException(message, 'QuotaExceededError');
      return window.realPut.apply(this, args);
    };
  }, [storeName, QUOTA]);
}

test('refused writes: an alert with its prefix, memory as stored, the earlier undo still kept until a new change replaces it', async () => {
  await withApp(async (page) => {
    const original = await storedTexts(page);
    await page.selectOption('#cat', CATEGORY);
    await fillBulkDialog(page, { value: '10' });
    await applyAndWait(page, 2);
    const raised = await storedTexts(page);

    await page.selectOption('#cat', '');
    for (const [what, storeName] of [['keeping the undo', 'undo'], ['storing the products', 'products']]) {
      await refusePuts(page, storeName);
      await fillBulkDialog(page, { kind: 'amountUp', value: '1000' });
      assert.deepEqual((await applyAndWait(page, 2))[1], ['alert', APPLY_FAILED + QUOTA], what);
      assert.deepEqual(await storedTexts(page), raised, what);
      assert.deepEqual(await memoryTexts(page), [...raised], `${what}: memory holds what the store holds`);
      assert.equal(await dialogShown(page), true, `${what}: the input is not lost`);
      assert.equal(await undoEnabled(page), true, `${what}: the earlier undo is kept`);
      await page.click('#bCancel');
    }

    await refusePuts(page, 'products');
    assert.deepEqual((await undoAndWait(page, 2))[1], ['alert', UNDO_FAILED + QUOTA]);
    assert.deepEqual(await storedTexts(page), raised);
    assert.deepEqual(await memoryTexts(page), [...raised]);
    assert.equal(await undoEnabled(page), true, 'the undo can be tried again');

    await refusePuts(page, null);
    assert.equal((await undoAndWait(page, 2))[1][1], 'قیمت 6 کالا به پیش از تغییر گروهی برگشت.');
    assert.deepEqual(await storedTexts(page), original, 'the first change undone');

    // A new change replaces the kept undo: after two, the undo takes back the second only.
    await page.selectOption('#cat', CATEGORY);
    await fillBulkDialog(page, { value: '10' });
    await applyAndWait(page, 2);
    const first = await storedTexts(page);
    await page.selectOption('#cat', '');
    await fillBulkDialog(page, { kind: 'amountUp', value: '1000' });
    await applyAndWait(page, 2);
    assert.equal((await undoAndWait(page, 2))[1][1], 'قیمت 448 کالا به پیش از تغییر گروهی برگشت.');
    assert.deepEqual(await storedTexts(page), first);
    assert.equal(await undoEnabled(page), false);
  });
});

test('the undo button: off while long work runs, dropped by a completed clear-all or restore, the same in another copy', async () => {
  const cases = [
    ['clear-all', (page) => page.evaluate(() => clearAllData()), 3],
    ['restore', (page) => page.setInputFiles('#backupInput', {
      name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify([{ id: 1, name: 'تنها کالا', price: 1000 }])),
    }), 2],
  ];
  for (const [what, drop, boxes] of cases) {
    await withApp(async (page, context) => {
      await fillBulkDialog(page, { value: '1' });
      await applyAndWait(page, 2);
      assert.equal(await undoEnabled(page), true);

      // A whole-data work held open: both buttons are off until it ends.
      await page.evaluate(() => { window.held = runLongWork('کار طولانی', () => new Promise((resolve) => { window.release = resolve; })); });
      assert.deepEqual(await page.evaluate(() => ['bulkPriceButton', 'bulkUndoButton'].map((id) => document.getElementById(id).disabled)), [true, true]);
      await page.evaluate(() => { window.release(); return window.held; });
      assert.equal(await undoEnabled(page), true, what);

      const other = await openApp(context);
      await other.waitForFunction(() => !document.getElementById('bulkUndoButton').disabled);
      await drop(page);
      await waitForDialogs(page, boxes);
      assert.equal(await undoEnabled(page), false, what);
      await other.waitForFunction(() => document.getElementById('bulkUndoButton').disabled);
      await page.reload();
      await waitUntilLoaded(page);
      assert.equal(await undoEnabled(page), false, `${what}: after a reload`);
    });
  }
});
