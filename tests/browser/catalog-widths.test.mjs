// Catalogue document at every width and in print: every price line whole, every badge inside its cell,
// no sideways scrolling, with ten-digit prices in every price mode; readable type on phones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, watchPage, artifactPath } from './harness.mjs';

const env = useHostAndBrowser();

const WIDTHS = [320, 360, 390, 414, 600, 700, 720, 768, 800, 834, 880, 960, 1024, 1280, 1366, 1920];
const MODES = ['all', 'consumer', 'wholesale', 'sale', 'sale-discount'];
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Ten-digit prices in every field, both badges, with and without picture and description.
function tenDigitList() {
  const prices = (n) => ({ price: n, discountPrice: n - 1, purchasePrice: n - 2, wholesalePrice: n - 3, consumerPrice: n - 4 });
  return [
    { id: 1, sku: 'RF-2024', name: 'یخچال فریزر ساید بای ساید دوو مدل D4S-0029', category: 'یخچال و فریزر', description: 'دو در\nبا یخساز', status: 'موجود', url: 'shop.example/1', imageData: PNG, ...prices(1234567890) },
    { id: 2, sku: 'AC-24', name: 'کولر گازی', category: 'یخچال و فریزر', description: '', status: 'ناموجود', url: '', imageData: '', ...prices(9999999999) },
    { id: 3, sku: '', name: 'Air conditioner inverter 24000', category: 'سرمایش و گرمایش', description: 'A long description of the product that wraps over several lines in the cell', status: 'ناموجود', url: '', imageData: PNG, ...prices(8888888888) },
    { id: 4, sku: 'TV-75', name: 'تلویزیون', category: 'سرمایش و گرمایش', description: '', status: 'موجود', url: 'shop.example/4', imageData: '', ...prices(4444444444) },
  ];
}

// The catalogue of `list` in `mode`, built in the app and opened in a page of its own.
async function catalogPage(context, list, mode, { interactive = true } = {}) {
  const app = await openApp(context);
  const html = await app.evaluate(({ list, mode, interactive }) => {
    filtered = list;
    appSettings.priceMode = mode;
    appSettings.storeName = 'فروشگاه لوازم خانگی';
    return catalogHtml({ interactive });
  }, { list, mode, interactive });
  const doc = watchPage(await context.newPage());
  await doc.setContent(html);
  return doc;
}

// What does not fit as laid out now: price lines cut or split inside the number, badges outside their
// cell, sideways scrolling. Geometry is read from every row, in view or not.
function layoutFaults() {
  const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5
    && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
  const rangeOf = (node) => { const r = document.createRange(); r.selectNodeContents(node); return r; };
  const faults = [];
  let lines = 0;
  for (const row of document.querySelectorAll('tr.item')) {
    const cell = row.querySelector('td.prices');
    const box = cell.getBoundingClientRect();
    for (const line of cell.children) {
      lines++;
      // The number after the blank that follows the label.
      const number = document.createRange();
      number.setStart(line.lastChild, 1);
      number.setEnd(line.lastChild, line.lastChild.length);
      const parts = number.getClientRects().length;
      if (!inside(rangeOf(line).getBoundingClientRect(), box) || line.scrollWidth > line.clientWidth) faults.push('cut: ' + line.textContent);
      if (parts !== 1) faults.push(`number in ${parts} pieces: ${line.textContent}`);
    }
    const badge = row.querySelector('.badge');
    if (!inside(badge.getBoundingClientRect(), badge.closest('td').getBoundingClientRect())) faults.push('badge outside: ' + badge.textContent);
  }
  if (document.documentElement.scrollWidth > document.documentElement.clientWidth) faults.push('sideways scrolling');
  return { lines, faults };
}

const LINES_PER_MODE = { all: 5, consumer: 1, wholesale: 1, sale: 1, 'sale-discount': 2 };

test('every width from 320 to 1920 px, every price mode: no cut price line, no badge outside, no sideways scroll', async () => {
  const context = await newContext(env.browser);
  try {
    for (const mode of MODES) {
      const doc = await catalogPage(context, tenDigitList(), mode);
      for (const width of WIDTHS) {
        await doc.setViewportSize({ width, height: 800 });
        const seen = await doc.evaluate(layoutFaults);
        assert.equal(seen.lines, 4 * LINES_PER_MODE[mode], `${mode} at ${width}px: price lines`);
        assert.deepEqual(seen.faults, [], `${mode} at ${width}px`);
        if (mode === 'all' && [768, 1366].includes(width)) await doc.screenshot({ path: artifactPath(`catalog-all-${width}.png`), fullPage: true });
      }
      assert.deepEqual(doc.errors.map(String), []);
      await doc.close();
    }
  } finally {
    await context.close();
  }
});

test('print view laid out for print: the 198 mm table holds every price line and badge in every price mode', async () => {
  const context = await newContext(env.browser);
  try {
    for (const mode of MODES) {
      const doc = await catalogPage(context, tenDigitList(), mode, { interactive: false });
      await doc.emulateMedia({ media: 'print' });
      const seen = await doc.evaluate(layoutFaults);
      const tableMm = await doc.evaluate(() => Math.round(document.querySelector('.table').getBoundingClientRect().width * 25.4 / 96));
      assert.equal(tableMm, 198);
      assert.equal(seen.lines, 4 * LINES_PER_MODE[mode], `${mode} in print: price lines`);
      assert.deepEqual(seen.faults.filter((f) => f !== 'sideways scrolling'), [], `${mode} in print`);
      await doc.close();
    }
  } finally {
    await context.close();
  }
});

// Type sizes and the share of the width that name and prices get, as laid out now.
function typeAndShare() {
  const px = (el) => parseFloat(getComputedStyle(el).fontSize);
  const row = document.querySelector('tr.item:not(:has(img))');
  const name = row.querySelector('td.name');
  const prices = row.querySelector('td.prices');
  return {
    name: px(name), price: px(prices), label: px(prices.querySelector('b')), badge: px(row.querySelector('.badge')),
    nameShare: name.getBoundingClientRect().width / window.innerWidth,
    priceShare: prices.getBoundingClientRect().width / window.innerWidth,
  };
}

test('phones: name and prices in readable type with the width to themselves; the desktop price cell keeps 17 px', async () => {
  const context = await newContext(env.browser);
  try {
    const doc = await catalogPage(context, tenDigitList(), 'all');
    for (const width of [320, 360, 390, 414, 700]) {
      await doc.setViewportSize({ width, height: 800 });
      const seen = await doc.evaluate(typeAndShare);
      assert.ok(seen.name >= 13 && seen.price >= 13 && seen.label >= 13, `${width}px: type ${JSON.stringify(seen)}`);
      assert.ok(seen.badge >= 11, `${width}px: badge ${seen.badge}px`);
      assert.ok(seen.nameShare >= 0.6 && seen.priceShare >= 0.6, `${width}px: widths ${JSON.stringify(seen)}`);
      if (width === 390) await doc.screenshot({ path: artifactPath('catalog-phone-cards-390.png'), fullPage: true });
    }
    await doc.setViewportSize({ width: 1366, height: 800 });
    const wide = await doc.evaluate(() => {
      const s = (sel) => getComputedStyle(document.querySelector(sel)).fontSize;
      const table = document.querySelector('.table').getBoundingClientRect().width;
      return { price: s('td.prices'), label: s('td.prices b'),
        columns: [...document.querySelectorAll('thead th')].map((th) => Math.round(th.getBoundingClientRect().width / table * 100)) };
    });
    assert.deepEqual(wide, { price: '17px', label: '15px', columns: [6, 28, 21, 12, 23, 10] });
  } finally {
    await context.close();
  }
});
