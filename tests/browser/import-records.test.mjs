// The import holds records, not places in the list: products deleted or added while its merge
// runs (here or by another open copy), and stored records that share one code.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  useHostAndBrowser, newContext, openApp, watchPage, waitUntilLoaded, readStoredProducts, holdSlicesAt, PAGE_URL } from './harness.mjs';
import { workbookZip, sheetXml, rowsXml } from '../fixtures/import/zip-bytes.mjs';

const env = useHostAndBrowser();

const PREFIX = "خطا در ورود فایل Excel: ";
const SUMMARY = ["ورود اطلاعات انجام شد.", "کالای جدید: ", "بهروزرسانی: ", "ردیف ردشده: "];
const REPORT = ["گزارش تغییرات Excel", "کالای جدید: ", "تغییر قیمت: ", "تغییر وضعیت: "];
const AV = "موجود";
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const summary = (added, updated, skipped) => [SUMMARY[0], SUMMARY[1] + added, SUMMARY[2] + updated, SUMMARY[3] + skipped].join('\n');
const report = (added, prices, statuses) => [REPORT[0], REPORT[1] + added, REPORT[2] + prices, REPORT[3] + statuses].join('\n');

const product = (id, sku, price) => ({ id, sku, name: 'کالای ' + sku, category: 'دسته', price, status: AV, stock: 1, url: '' });
const book = (rows) => workbookZip(sheetXml(rowsXml([['کد کالا', 'نام کالا', 'قیمت فروش'], ...rows])));

// A fresh profile whose catalogue is `list` (memory and store), and optionally a second open copy.
async function appWith(list, { secondCopy = false } = {}) {
  const context = await newContext(env.browser);
  const page = await openApp(context);
  await page.evaluate(async (records) => {
    products = records;
    await saveAll(records);
    apply();
  }, list);
  let other = null;
  if (secondCopy) {
    other = watchPage(await context.newPage());
    await other.goto(PAGE_URL);
    await waitUntilLoaded(other);
  }
  return { context, page, other };
}

async function startImport(page, bytes) {
  await page.setInputFiles('#excelInput', { name: 'list.xlsx', mimeType: XLSX_TYPE, buffer: bytes });
  await page.waitForFunction(() => window.slicesHeld);
}

async function finishImport(page, from) {
  await page.evaluate(() => window.releaseSlices());
  await page.waitForFunction((n) => !longWorkRunning() && document.getElementById('excelInput').value === '', from);
  return page.dialogs.slice(from).map((d) => d.message);
}

const memory = (page) => page.evaluate(() => structuredClone(products).sort((a, b) => a.id - b.id));
const bySku = (list) => new Map(list.map((p) => [p.sku, p]));

test('a product deleted while the merge runs: no row lands on another product', async (t) => {
  // Six products S1-S6; the workbook gives new prices to S1-S5 (or S1-S6: it then reaches the
  // last product). S1 is deleted after the merge has taken it and before it reaches S2.
  const cases = [
    { name: 'deleted here, a product after the workbook\'s rows', rows: 5, where: 'here' },
    { name: 'deleted by another open copy, the workbook reaching the last product', rows: 6, where: 'other' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const list = Array.from({ length: 6 }, (_, i) => product(i + 1, 'S' + (i + 1), 100 * (i + 1)));
      const { context, page, other } = await appWith(list, { secondCopy: c.where === 'other' });
      const rows = list.slice(0, c.rows).map((p) => [p.sku, p.name, 5000 + p.id]);
      await holdSlicesAt(page, 2);
      const from = page.dialogs.length;
      await startImport(page, book(rows));
      // Here through the store's own delete (whatever the row buttons do meanwhile); there as its user deletes it.
      // The other copy's delete is heard at once but taken in only after the import: the list does not
      // change under it. The import has changed S1 meanwhile, and a record changed in one copy and
      // deleted in another is kept with the change.
      const here = c.where === 'here';
      if (here) await page.evaluate(() => deleteProduct(products.find((p) => p.id === 1)));
      else await other.evaluate(() => removeProduct(1));
      await page.waitForFunction(() => !products.some((p) => p.id === 1) || pendingPull !== null);
      assert.equal(await page.evaluate(() => products.some((p) => p.id === 1)), !here);
      const alerts = await finishImport(page, from);

      const inMemory = await memory(page);
      assert.deepEqual(inMemory, await readStoredProducts(page), 'memory holds what the store holds');
      const kept = bySku(inMemory);
      assert.equal(kept.has('S1'), !here, 'the product deleted here stays deleted');
      assert.equal(inMemory.length, here ? 5 : 6);
      for (const p of list.slice(here ? 1 : 0)) {
        const now = kept.get(p.sku);
        assert.equal(now.id, p.id, `${p.sku} keeps its id`);
        assert.equal(now.price, p.id < c.rows + 1 ? 5000 + p.id : p.price, `${p.sku} has its own row's price`);
      }
      // The row of the product deleted here was not merged into anything.
      const updated = here ? c.rows - 1 : c.rows;
      assert.deepEqual(alerts, [summary(0, updated, here ? 1 : 0), report(0, updated, 0)]);
      assert.deepEqual(page.errors.map(String), []);
      await context.close();
    });
  }
});

test('a product saved by hand while an import adds products gets an id of its own, and both are kept', async () => {
  const list = Array.from({ length: 4 }, (_, i) => product(i + 1, 'S' + (i + 1), 100));
  const { context, page } = await appWith(list);
  const rows = [['N1', 'کالای تازه یک', 10], ['N2', 'کالای تازه دو', 20], ['N3', 'کالای تازه سه', 30], ['S1', 'کالای S1', 150]];
  await holdSlicesAt(page, 2);
  const from = page.dialogs.length;
  await startImport(page, book(rows));
  // The editor's save as the save button starts it; not awaited here, so that it may also wait for the import.
  await page.evaluate(() => {
    window.handSave = storeEditorValues(null, {
      sku: 'H1', name: 'کالای دستی', description: '', category: 'دسته', price: 7, discountPrice: 0,
      purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, status: 'موجود', stock: 1, url: '' }, null);
  });
  const alerts = await finishImport(page, from);
  assert.equal(await page.evaluate(() => window.handSave), true);

  const inMemory = await memory(page);
  const ids = inMemory.map((p) => p.id);
  assert.equal(new Set(ids).size, ids.length, 'no two records share an id: ' + ids);
  assert.deepEqual(inMemory, await readStoredProducts(page), 'memory holds what the store holds');
  assert.deepEqual([...bySku(inMemory).keys()].sort(), ['H1', 'N1', 'N2', 'N3', 'S1', 'S2', 'S3', 'S4']);
  assert.deepEqual(alerts, [summary(3, 1, 0), report(3, 1, 0)]);
  assert.deepEqual(page.errors.map(String), []);
  await context.close();
});

test('records sharing a code: the change report compares each with its own state before the import', async (t) => {
  // Records 1 and 2 share the code D at prices 100 and 200.
  const list = [product(1, 'D', 100), { ...product(2, 'D', 200), name: 'کالای دوم D' }, product(3, 'E', 300)];
  const cases = [
    { name: 'a row for another code', rows: [['F', 'کالای F', 50]], alerts: [summary(1, 0, 0), report(1, 0, 0)], changed: {} },
    { name: 'a row for the shared code changes the first', rows: [['D', 'کالای D', 150]], alerts: [summary(0, 1, 0), report(0, 1, 0)],
      changed: { 1: { price: 150, previousPrice: 100 } } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { context, page } = await appWith(list);
      const from = page.dialogs.length;
      await page.setInputFiles('#excelInput', { name: 'list.xlsx', mimeType: XLSX_TYPE, buffer: book(c.rows) });
      await page.waitForFunction((n) => !longWorkRunning() && document.getElementById('excelInput').value === '', from);
      assert.deepEqual(page.dialogs.slice(from).map((d) => d.message), c.alerts);
      const byId = new Map((await readStoredProducts(page)).map((p) => [p.id, p]));
      for (const original of list) {
        const now = byId.get(original.id);
        const change = c.changed[original.id];
        if (!change) {
          assert.deepEqual(now, original, `record ${original.id} untouched`);
          continue;
        }
        assert.equal(now.price, change.price);
        assert.equal(now.previousPrice, change.previousPrice);
        assert.match(now.updatedAt, /Z$/);
      }
      assert.deepEqual(page.errors.map(String), []);
      await context.close();
    });
  }
});
