// Category dialog in the real page: add, rename, delete, the empty-category entry, hostile names, store failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, readStoredProducts, withFreshApp } from './harness.mjs';

const env = useHostAndBrowser();

const NO_CATEGORY = 'بدون دستهبندی';
const CREATED = 'دستهبندی ایجاد شد. یک محصول نمونه داخل آن ساخته شد؛ میتوانید آن را ویرایش یا حذف کنید.';
const EXISTS = 'این دستهبندی از قبل وجود دارد.';
const DUPLICATE = 'نام دستهبندی تکراری است.';

const withApp = (fn) => withFreshApp(env.browser, fn);

const storedProducts = (page) => readStoredProducts(page);

const memoryProducts = (page) => page.evaluate(() => structuredClone(products).sort((a, b) => a.id - b.id));
const messages = (page) => page.dialogs.map((d) => d.message);
const listedNames = (page) => page.$$eval('#categoryList .category-item input', (inputs) => inputs.map((i) => i.value));
const optionValues = (page, id) => page.$$eval(`#${id} option`, (options) => options.map((o) => o.value));

async function waitForDialogCount(page, count) {
  const end = Date.now() + 5000;
  while (page.dialogs.length < count) {
    if (Date.now() > end) assert.fail(`expected ${count} boxes, got ${JSON.stringify(messages(page))}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function addThroughDialog(page, text) {
  const seen = page.dialogs.length;
  await page.fill('#newCategoryName', text);
  await page.locator('#categoryModal button').filter({ hasText: /^افزودن$/ }).click();
  return seen;
}

function rowButton(page, index, label) {
  return page.locator('#categoryList .category-item').nth(index).locator('button').filter({ hasText: new RegExp(`^${label}$`) });
}

// Gives `count` records the category `name` (memory and store), as an import would.
function putInCategory(page, ids, name) {
  return page.evaluate(async ([list, category]) => {
    for (const rec of products) if (list.includes(rec.id)) rec.category = category;
    await saveAll(products);
    fillCats();
    apply();
  }, [ids, name]);
}

test('opening lists every category in order, with the focus in the add field', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => openCategoryModal());
    assert.equal(await page.evaluate(() => document.getElementById('categoryModal').classList.contains('show')), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'newCategoryName');
    const names = await page.evaluate(() => categories());
    assert.deepEqual(await listedNames(page), names);
    const ids = await page.$$eval('#categoryList .category-item input', (inputs) => inputs.map((i) => i.id));
    assert.deepEqual(ids, names.map((_, i) => `catname-${i}`));
    assert.equal(await page.locator('#categoryList .category-item').first().locator('button.danger').textContent(), 'حذف');
    await page.locator('#categoryModal button').filter({ hasText: /^بستن$/ }).click();
    assert.equal(await page.evaluate(() => document.getElementById('categoryModal').classList.contains('show')), false);

    // With no records at all, the list holds the one line of text.
    await page.evaluate(async () => { products.length = 0; await saveAll(products); fillCats(); apply(); renderCategoryList(); });
    assert.equal((await page.textContent('#categoryList')).trim(), 'دستهبندیای وجود ندارد.');
    assert.equal(await page.locator('#categoryList .category-item').count(), 0);
  });
});

test('adding: trimmed, a placeholder product of exactly the listed keys, shown everywhere, stamp unchanged', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => { document.getElementById('updated').textContent = 'stamp'; openCategoryModal(); });
    const seen = await addThroughDialog(page, '  Garden tools  ');
    await waitForDialogCount(page, seen + 1);
    assert.equal(page.dialogs.at(-1).message, CREATED);
    const stored = (await storedProducts(page)).at(-1);
    assert.deepEqual(stored, {
      id: 449, sku: '', name: 'محصول جدید', category: 'Garden tools', price: 0, status: 'ناموجود', stock: 0,
      url: '', imageName: '', imageData: '', _placeholder: true,
    });
    assert.deepEqual(Object.keys(stored), ['id', 'sku', 'name', 'category', 'price', 'status', 'stock', 'url', 'imageName', 'imageData', '_placeholder']);
    assert.deepEqual((await memoryProducts(page)).at(-1), stored);
    assert.equal(await page.inputValue('#newCategoryName'), '');
    assert.ok((await listedNames(page)).includes('Garden tools'));
    assert.ok((await optionValues(page, 'cat')).includes('Garden tools'));
    assert.ok((await optionValues(page, 'eCat')).includes('Garden tools'));
    assert.ok(await page.evaluate(() => filtered.some((p) => p.id === 449)));
    assert.equal(await page.textContent('#updated'), 'stamp');

    // Deleting the placeholder, the only product of its category, makes the category disappear.
    await page.evaluate(() => closeCategoryModal());
    await page.evaluate(() => removeProduct(449));
    await page.waitForFunction(() => !categories().includes('Garden tools'));
    await page.evaluate(() => openCategoryModal());
    assert.equal((await listedNames(page)).includes('Garden tools'), false);
  });
});

test('adding refused or ignored: blanks, an existing name, the no-category label while it is in use', async () => {
  await withApp(async (page) => {
    const existing = await page.evaluate(() => categories()[3]);
    await page.evaluate(async () => { products[0].category = ''; await saveOne(products[0]); fillCats(); openCategoryModal(); });
    const before = await storedProducts(page);
    const cases = [
      // [typed, expected boxes]
      ['    ', []],
      [`  ${existing} `, [EXISTS]],
      [NO_CATEGORY, [EXISTS]],
    ];
    for (const [typed, expected] of cases) {
      const seen = await addThroughDialog(page, typed);
      await page.waitForTimeout(150);
      assert.deepEqual(messages(page).slice(seen), expected, JSON.stringify(typed));
      assert.equal(await page.inputValue('#newCategoryName'), typed, 'the field keeps its text');
      assert.deepEqual(await storedProducts(page), before);
      assert.deepEqual(await memoryProducts(page), before);
    }
  });
});

test('renaming moves every product of the old name, and nothing else changes', async () => {
  await withApp(async (page) => {
    await putInCategory(page, [10, 20, 30], 'Old name');
    await page.evaluate(() => { document.getElementById('updated').textContent = 'stamp'; });
    await page.selectOption('#cat', 'Old name');
    await page.evaluate(() => openCategoryModal());
    const before = await storedProducts(page);
    const index = (await listedNames(page)).indexOf('Old name');
    await page.fill(`#catname-${index}`, '  New name ');
    await rowButton(page, index, 'تغییر نام').click();
    await page.waitForFunction(() => categories().includes('New name'));
    await page.waitForFunction(() => !document.getElementById('categoryList').innerHTML.includes('Old name'));
    const after = await storedProducts(page);
    const expected = before.map((p) => ([10, 20, 30].includes(p.id) ? { ...p, category: 'New name' } : p));
    assert.deepEqual(after, expected);
    assert.deepEqual(await memoryProducts(page), after);
    assert.equal(page.dialogs.length, 0, 'no message follows');
    assert.ok((await listedNames(page)).includes('New name'));
    assert.equal(await page.inputValue('#cat'), '', 'the filter falls back to all categories');
    assert.equal(await page.textContent('#updated'), 'stamp');
  });
});

test('renaming refused or ignored: onto an existing name, empty, unchanged', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => openCategoryModal());
    const names = await listedNames(page);
    const before = await storedProducts(page);
    const cases = [
      // [new text, expected boxes]
      [`  ${names[1]}  `, [DUPLICATE]],
      ['   ', []],
      [names[0], []],
    ];
    for (const [text, expected] of cases) {
      const seen = page.dialogs.length;
      await page.fill('#catname-0', text);
      await rowButton(page, 0, 'تغییر نام').click();
      await page.waitForTimeout(150);
      assert.deepEqual(messages(page).slice(seen), expected, JSON.stringify(text));
      assert.deepEqual(await storedProducts(page), before);
    }
  });
});

test('deleting: refused with the count in plain digits while in use; otherwise asked and only redrawn', async () => {
  await withApp(async (page) => {
    await putInCategory(page, [11, 12, 13], 'Three of them');
    await page.evaluate(() => openCategoryModal());
    const index = (await listedNames(page)).indexOf('Three of them');
    await rowButton(page, index, 'حذف').click();
    await waitForDialogCount(page, 1);
    assert.deepEqual(page.dialogs[0], { type: 'alert', message: 'این دستهبندی 3 کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.' });

    // The entry that stands for records with an empty category: no record carries the label itself.
    await page.evaluate(async () => { products[0].category = ''; await saveOne(products[0]); fillCats(); renderCategoryList(); });
    const before = await storedProducts(page);
    const labelIndex = (await listedNames(page)).indexOf(NO_CATEGORY);
    assert.ok(labelIndex >= 0);
    for (const answer of [false, true]) {
      const seen = page.dialogs.length;
      page.answers.push(answer);
      await rowButton(page, labelIndex, 'حذف').click();
      await waitForDialogCount(page, seen + 1);
      assert.deepEqual(page.dialogs.at(-1), { type: 'confirm', message: 'دستهبندی «' + NO_CATEGORY + '» حذف شود؟' });
      assert.equal((await listedNames(page))[labelIndex], NO_CATEGORY);
    }
    // Renaming that entry changes no record either, and it stays.
    await page.fill(`#catname-${labelIndex}`, 'Named at last');
    await rowButton(page, labelIndex, 'تغییر نام').click();
    await page.waitForTimeout(200);
    assert.deepEqual(await storedProducts(page), before);
    assert.ok((await listedNames(page)).includes(NO_CATEGORY));
  });
});

test('hostile category names reach rename and delete unchanged and never run', async () => {
  const names = [
    `it's "quoted"`,
    `<img src=x onerror="window.ran=1">`,
    `back\\slash \\' \\"`,
    `'); window.ran=1; ('`,
    `</textarea><script>window.ran=1</script>`,
    '${window.ran=1}',
  ];
  await withApp(async (page) => {
    await page.evaluate(() => openCategoryModal());
    for (const name of names) {
      const seen = await addThroughDialog(page, name);
      await waitForDialogCount(page, seen + 1);
      assert.equal(page.dialogs.at(-1).message, CREATED, name);
      const index = (await listedNames(page)).indexOf(name);
      assert.ok(index >= 0, `listed unchanged: ${name}`);

      // Delete: refused with the count 1, so the name reached the count exactly.
      await rowButton(page, index, 'حذف').click();
      await waitForDialogCount(page, seen + 2);
      assert.equal(page.dialogs.at(-1).message, 'این دستهبندی 1 کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.', name);

      // Rename: the record moves from exactly this name.
      const renamed = name + ' 2';
      await page.fill(`#catname-${index}`, renamed);
      await rowButton(page, index, 'تغییر نام').click();
      await page.waitForFunction((n) => categories().includes(n), renamed);
      const rec = (await storedProducts(page)).find((p) => p.category === renamed);
      assert.ok(rec, `renamed: ${name}`);

      // An empty category of that name: the confirmation names it exactly.
      await page.evaluate(async (id) => { await removeProduct(id); }, rec.id);
      const asked = page.dialogs.length;
      await page.evaluate(() => renderCategoryList());
      await page.evaluate((n) => deleteCategory(n), renamed);
      assert.equal(page.dialogs[asked].message, 'دستهبندی «' + renamed + '» حذف شود؟');
    }
    assert.equal(await page.evaluate(() => window.ran), undefined);
  });
});

test('store failures during add and rename: an alert, and memory stays as the store holds it', async () => {
  const cases = [
    ['add', 'خطا در ایجاد دستهبندی: quota exceeded', async (page) => {
      await addThroughDialog(page, 'Never stored');
    }],
    ['rename', 'خطا در تغییر نام دستهبندی: quota exceeded', async (page) => {
      await page.fill('#catname-0', 'Never renamed');
      await rowButton(page, 0, 'تغییر نام').click();
    }],
  ];
  for (const [what, alertText, act] of cases) {
    await withApp(async (page) => {
      await page.evaluate(() => openCategoryModal());
      const before = await storedProducts(page);
      const namesBefore = await listedNames(page);
      // Every write request of the database fails from now on, as with a full disk.
      await page.evaluate(() => {
        for (const method of ['put', 'add', 'delete', 'clear']) {
          IDBObjectStore.prototype[method] = () => { throw new DOMException('quota exceeded', 'QuotaExceededError'); };
        }
      });
      await act(page);
      await waitForDialogCount(page, 1);
      assert.deepEqual(messages(page), [alertText], what);
      assert.deepEqual(await memoryProducts(page), before, what);
      assert.deepEqual(await storedProducts(page), before, what);
      assert.deepEqual(await page.evaluate(() => categories()), namesBefore, what);
    });
  }
});
