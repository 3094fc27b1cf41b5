// Restore files whose records do not have the shapes the page draws, and ids the store
// cannot tell apart: checked before anything is written, reloaded and read back from the store.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useHostAndBrowser, withFreshApp, waitUntilLoaded, readStoredProducts, ROOT } from './harness.mjs';

const env = useHostAndBrowser();

const T = JSON.parse(readFileSync(join(ROOT, 'tests', 'fixtures', 'backup', 'texts.json'), 'utf8'));
const SEED = JSON.parse(readFileSync(join(ROOT, 'app', 'page', 'seed.json'), 'utf8'));
const askAbout = (n) => ({ type: 'confirm', message: T.askRestoreBefore + n + T.askRestoreAfter });
const done = { type: 'alert', message: T.restoreOk };
const failed = (why) => ({ type: 'alert', message: T.restoreError + why });
const notRecord = (n) => `کالای شماره ${n} فایل یک رکورد کالا نیست.`;
const notText = (n, key) => `کالای شماره ${n} فایل: مقدار ${key} باید متن باشد.`;
const notNumber = (n, key) => `کالای شماره ${n} فایل: مقدار ${key} باید عدد باشد.`;

async function chooseBackupFile(page, text) {
  const seen = page.dialogs.length;
  await page.setInputFiles('#backupInput', { name: 'restore.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('backupInput').value === '', null, { timeout: 10000 });
  return page.dialogs.slice(seen);
}

// The table body holds only the rows around its scroll position: the shown list is what it draws from.
const shownRows = (page) => page.evaluate(() => filtered.length);
const storedIds = async (page) => (await readStoredProducts(page)).map((r) => r.id);

// Adds a product through the editor's own save.
const addProduct = (page, name) => page.evaluate((n) => storeEditorValues(null, {
  sku: '', name: n, description: '', category: 'c', url: '', price: 1000, discountPrice: 0, purchasePrice: 0,
  wholesalePrice: 0, consumerPrice: 0, status: 'موجود', stock: 1,
}, null), name);

test('a record without an honest shape refuses the whole file, by position, before anything is written', async () => {
  const cases = [
    ['an object as a name', '[{"id":1,"name":"A","category":"c"},{"id":2,"name":{"toString":0},"category":"c"}]', notText(2, 'name')],
    ['an array as a category', '[{"name":"a"},{"name":"b"},{"name":"c","category":["x"]}]', notText(3, 'category')],
    ['a boolean as a code', '[{"name":"a","sku":true}]', notText(1, 'sku')],
    ['an overflowing number as a name', '[{"name":"a"},{"name":1e400}]', notText(2, 'name')],
    ['an object as a price', '[{"name":"a","price":{"valueOf":0,"toString":0}}]', notNumber(1, 'price')],
    ['a word as a price', '[{"name":"a","price":1},{"name":"b","discountPrice":"abc"}]', notNumber(2, 'discountPrice')],
    ['an overflowing price', '[{"name":"a","wholesalePrice":1e400}]', notNumber(1, 'wholesalePrice')],
    ['a hexadecimal price', '[{"name":"a","price":"0x10"}]', notNumber(1, 'price')],
    ['a price of Infinity', '[{"name":"a","price":"Infinity"}]', notNumber(1, 'price')],
    ['a text in place of a record', '[{"name":"a"},"b"]', notRecord(2)],
    ['null in place of a record', '{"products":[null]}', notRecord(1)],
    ['a list in place of a record', '[[{"name":"a"}]]', notRecord(1)],
  ];
  await withFreshApp(env.browser, async (page) => {
    for (const [name, file, why] of cases) {
      assert.deepEqual(await chooseBackupFile(page, file), [failed(why)], name);
      assert.equal(await page.evaluate(() => products.length), 448, name);
      assert.equal(await shownRows(page), 448, name);
    }
    assert.deepEqual(await readStoredProducts(page), SEED);
    await page.reload();
    await waitUntilLoaded(page);
    assert.equal(await shownRows(page), 448);
    assert.deepEqual(page.dialogs.slice(cases.length), [], 'the next start shows no alert');
  });
});

test('values with an honest reading are brought to shape; absent fields stay absent', async () => {
  const file = JSON.stringify([
    { id: 1, name: 123, sku: 45, category: null, description: 7.5, price: '1,500', discountPrice: null,
      purchasePrice: '', wholesalePrice: '\u06F2\u06F0\u06F0\u06F0', consumerPrice: ' 12 ', stock: '1', status: 'موجود', extra: { kept: [1] } },
    { id: 2, name: 'B', price: '۱۲٬۰۰۰', discountPrice: '١٢٫٥', previousPrice: '-3' },
  ]);
  const expected = [
    { id: 1, name: '123', sku: '45', category: '', description: '7.5', price: 1500, discountPrice: 0,
      purchasePrice: 0, wholesalePrice: 2000, consumerPrice: 12, stock: 1, status: 'موجود', extra: { kept: [1] } },
    { id: 2, name: 'B', price: 12000, discountPrice: 12.5, previousPrice: -3 },
  ];
  await withFreshApp(env.browser, async (page) => {
    assert.deepEqual(await chooseBackupFile(page, file), [askAbout(2), done]);
    assert.deepEqual(await page.evaluate(() => products), expected);
    assert.deepEqual(await readStoredProducts(page), expected);
    assert.equal(await shownRows(page), 2);
  });
});

test('ids the store cannot keep apart are renumbered; new products never overwrite one', async (t) => {
  const cases = [
    {
      name: 'an id of 2^53, then two new products',
      file: '[{"id":1,"name":"Alpha","category":"c"},{"id":9007199254740992,"name":"Bravo","category":"c"}]',
      restored: [1, 2], afterAdding: [1, 2, 3, 4],
    },
    {
      name: 'Infinity, fractions, negatives, huge text and a boolean take their position',
      file: '[{"id":9007199254740993,"name":"a"},{"id":1e400,"name":"b"},{"id":2.5,"name":"c"},{"id":-3,"name":"d"},'
        + '{"id":"9007199254740993","name":"e"},{"id":true,"name":"f"},{"id":4,"name":"g"}]',
      restored: [1, 2, 3, 4, 5, 6, 7], afterAdding: [1, 2, 3, 4, 5, 6, 7, 8, 9],
    },
    {
      name: 'the largest safe id in use: new ids fill the smallest free ones',
      file: '[{"id":9007199254740991,"name":"top"},{"id":2,"name":"two"}]',
      restored: [9007199254740991, 2], afterAdding: [1, 2, 3, 9007199254740991],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => withFreshApp(env.browser, async (page) => {
      assert.deepEqual(await chooseBackupFile(page, c.file), [askAbout(c.restored.length), done]);
      assert.deepEqual(await page.evaluate(() => products.map((p) => p.id)), c.restored);
      await addProduct(page, 'new one');
      await addProduct(page, 'new two');
      await page.reload();
      await waitUntilLoaded(page);
      assert.deepEqual(await storedIds(page), c.afterAdding);
      assert.deepEqual(await page.evaluate(() => products.map((p) => p.id)), c.afterAdding);
      const names = await page.evaluate(() => products.map((p) => p.name));
      assert.deepEqual(names.filter((n) => n.startsWith('new ')).sort(), ['new one', 'new two']);
    }));
  }
});
