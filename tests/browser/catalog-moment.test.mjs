// The catalogue and the print view show the records as they were at the click, though their rows are
// made in slices while the user goes on working; a print window closed meanwhile is left alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, watchPage, captureDownload } from './harness.mjs';

const env = useHostAndBrowser();

// Holds the making of the rows until `releaseRows()` is called in the page.
function holdRows() {
  const making = collectInSteps;
  const held = new Promise((resolve) => { window.releaseRows = resolve; });
  collectInSteps = async (...args) => {
    await held;
    return making(...args);
  };
}

// The records at the click: three products, the first about to be deleted, the second changed in place
// (as the editor's save and another open copy's change do).
async function appWithThree(context) {
  const page = await openApp(context);
  await page.evaluate(() => {
    products = [1, 2, 3].map((id) => ({ id, sku: 'S' + id, name: 'Item ' + id, description: '', category: 'C', price: id * 1000,
      discountPrice: 0, purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, status: 'موجود', url: '', imageData: '' }));
    apply();
  });
  await page.evaluate(holdRows);
  return page;
}

// While the rows are held: product 1 deleted through its row, product 2 changed in memory.
async function changeWhileHeld(page) {
  await page.evaluate(() => {
    removeProduct(1);
    Object.assign(products.find((p) => p.id === 2), { name: 'Changed', price: 999 });
  });
  await page.waitForFunction(() => !products.some((p) => p.id === 1));
  await page.evaluate(() => window.releaseRows());
}

const rowsOf = () => [...document.querySelectorAll('tr.item')].map((r) => r.cells[1].firstChild.textContent + ' ' + r.querySelector('td.prices').textContent);
const AT_CLICK = ['Item 1 قیمت: ۱٬۰۰۰', 'Item 2 قیمت: ۲٬۰۰۰', 'Item 3 قیمت: ۳٬۰۰۰'];

test('a record deleted or changed while the catalogue is being made does not reach it', async () => {
  const context = await newContext(env.browser);
  try {
    const page = await appWithThree(context);
    const file = await captureDownload(page, async () => {
      await page.click('#catalogButton');
      await changeWhileHeld(page);
    });
    const doc = watchPage(await context.newPage());
    await doc.setContent(file.bytes.toString('utf8'));
    assert.deepEqual(await doc.evaluate(rowsOf), AT_CLICK);
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('print view: the records at the click; a window closed before the document is ready is left alone', async () => {
  const context = await newContext(env.browser);
  try {
    const page = await appWithThree(context);
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#printButton')]);
    await changeWhileHeld(page);
    await popup.waitForFunction(() => document.querySelectorAll('tr.item').length > 0);
    assert.deepEqual(await popup.evaluate(rowsOf), AT_CLICK);
    await page.waitForFunction(() => !longWorkRunning());

    // Closed by the user while held: nothing is written, nothing fails, the work ends.
    await page.evaluate(holdRows);
    await page.evaluate(() => {
      const open = window.open;
      window.open = (...args) => (window.printWindow = open.apply(window, args));
    });
    const [closing] = await Promise.all([page.waitForEvent('popup'), page.click('#printButton')]);
    await closing.close();
    await page.waitForFunction(() => window.printWindow.closed);
    await page.evaluate(() => window.releaseRows());
    await page.waitForFunction(() => !longWorkRunning());
    assert.equal(await page.evaluate(() => window.printWindow.document?.title ?? ''), '', 'nothing written into the closed window');
    assert.deepEqual(page.errors.map(String), []);
    assert.deepEqual(page.dialogs.filter((d) => d.type === 'alert'), []);
  } finally {
    await context.close();
  }
});
