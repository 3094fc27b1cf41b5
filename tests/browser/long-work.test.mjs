// Whole-data work and the list: an output holds the records as they were at its click, and nothing
// the user does meanwhile changes the list. The work is held midway by the test (between two of its
// slices), so that the user's actions fall inside it however fast the machine is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { useHostAndBrowser, newContext, openApp, captureDownload, revealRow, readStoredProducts, holdSlicesAt } from './harness.mjs';

const env = useHostAndBrowser();

const record = (id, name) => ({
  id, sku: 'S' + id, name, description: 'شرح ' + id, category: 'الف', price: id * 1000,
  status: 'موجود', stock: 1, url: '', imageName: '', imageData: '',
});
// Sorted by name as the workbook sorts them, so the last row is product 6.
const CATALOGUE = [1, 2, 3, 4, 5, 6].map((id) => record(id, 'کالا ' + id));

async function withCatalogue(run) {
  const context = await newContext(env.browser);
  try {
    const page = await openApp(context);
    await page.evaluate(async (list) => {
      products = list;
      await saveAll(list);
      redrawList();
    }, CATALOGUE);
    await run(page, context);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
}

const sheetOf = async (bytes) => (await JSZip.loadAsync(bytes)).file('xl/worksheets/sheet1.xml').async('text');

test('an output holds the records as they were at its click', async (t) => {
  const cases = [
    {
      what: 'the data backup, with the first product deleted from its row midway',
      button: '#backupButton',
      meanwhile: async (page) => {
        await revealRow(page, 1);
        // Forced: a delete button that is disabled is clicked all the same, and nothing happens.
        await page.click('#tbody button[data-action="remove"][data-id="1"]', { force: true });
      },
      check: (file) => assert.deepEqual(JSON.parse(file.bytes.toString('utf8')).products, CATALOGUE),
    },
    {
      what: 'the workbook, with a description typed into its last row midway',
      button: '#xlsxButton',
      meanwhile: async (page) => {
        await revealRow(page, 6);
        await page.locator('#tbody textarea.inline-desc[data-id="6"]').focus();
        await page.keyboard.type(' تازه');
      },
      check: async (file) => {
        const sheet = await sheetOf(file.bytes);
        for (const r of CATALOGUE) assert.ok(sheet.includes(`<t>${r.description}</t>`), r.description);
        assert.ok(!sheet.includes('تازه'));
      },
    },
  ];
  for (const c of cases) {
    await t.test(c.what, () => withCatalogue(async (page) => {
      await holdSlicesAt(page, 2);
      const file = await captureDownload(page, async () => {
        await page.click(c.button);
        await page.waitForFunction(() => window.slicesHeld);
        await c.meanwhile(page);
        await page.evaluate(() => window.releaseSlices());
      });
      await c.check(file);
    }));
  }
});

// What the user can change in the list, as drawn now: [control, disabled or read-only].
const listControls = (page) => page.evaluate(() => [
  ...[...document.querySelectorAll('#tbody button[data-action]')].map((b) => [b.dataset.action + ' ' + b.dataset.id, b.disabled]),
  ...[...document.querySelectorAll('#tbody textarea.inline-desc')].map((t) => ['description ' + t.dataset.id, t.readOnly]),
  ...[...document.querySelectorAll('#categoryModal button:not(#closeCategoriesButton)')].map((b) => ['category ' + b.textContent, b.disabled]),
  ['save product', document.getElementById('saveProductButton').disabled],
]);

test('while whole-data work runs nothing else changes the list; what was under way is applied after it', () => withCatalogue(async (page, context) => {
  const other = await openApp(context);
  await holdSlicesAt(page, 2);
  // A description typed just before the click: its delayed save falls inside the work, on the
  // test's clock.
  await page.clock.install();
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  await revealRow(page, 2);
  await page.locator('#tbody textarea.inline-desc[data-id="2"]').focus();
  await page.keyboard.press('End');
  await page.keyboard.type(' پیش از کار');
  const download = captureDownload(page, () => page.click('#backupButton'));
  download.catch(() => {}); // a failure below is the one to report
  await page.waitForFunction(() => window.slicesHeld);
  await page.clock.runFor(450);
  await page.waitForFunction(() => descriptionTimers.size === 0);

  // Rows drawn before the work, rows drawn during it and the dialogs opened during it.
  await page.evaluate(() => redrawList());
  await page.click('#categoriesButton');
  const during = await listControls(page);
  assert.ok(during.length > 12 && during.every(([, held]) => held), JSON.stringify(during.filter(([, held]) => !held)));
  await page.click('#closeCategoriesButton');
  await page.click('#tbody button[data-action="remove"][data-id="1"]', { force: true });
  // Another open copy deletes a product; this copy hears of it but holds it back.
  await other.evaluate(() => deleteProduct(products.find((p) => p.id === 3)));
  await page.waitForFunction(() => pendingPull !== null || !products.some((p) => p.id === 3));
  assert.deepEqual(await page.evaluate(() => products.map((p) => [p.id, p.description])), CATALOGUE.map((r) => [r.id, r.id === 2 ? 'شرح 2 پیش از کار' : r.description]));
  assert.equal((await readStoredProducts(page)).find((r) => r.id === 2).description, 'شرح 2');

  await page.evaluate(() => window.releaseSlices());
  assert.deepEqual(JSON.parse((await download).bytes.toString('utf8')).products.map((r) => r.id), [1, 2, 3, 4, 5, 6]);
  await page.waitForFunction(() => !products.some((p) => p.id === 3) && filtered.length === 5);
  await page.waitForFunction(() => document.querySelector('#tbody textarea.inline-desc[data-id="2"]').classList.contains('saved'));
  const stored = await readStoredProducts(page);
  assert.deepEqual(stored.map((r) => [r.id, r.description]), [[1, 'شرح 1'], [2, 'شرح 2 پیش از کار'], [4, 'شرح 4'], [5, 'شرح 5'], [6, 'شرح 6']]);
  assert.deepEqual(await page.evaluate(() => structuredClone(products).sort((a, b) => a.id - b.id)), stored);
  // Free again, also the rows drawn during the work; the click made meanwhile asked nothing.
  assert.ok((await listControls(page)).every(([, held]) => !held));
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(other.errors.map(String), []);
}));
