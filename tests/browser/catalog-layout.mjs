// Shared by the catalogue layout tests: a catalogue of ten-digit prices, the document opened in a page
// of its own, and what does not fit in it as laid out now.
import { openApp, watchPage } from './harness.mjs';

export const WIDTHS = [320, 360, 390, 414, 600, 700, 720, 768, 800, 834, 880, 960, 1024, 1280, 1366, 1920];
export const THEMES = ['classic', 'compact', 'modern'];
export const MODES = ['all', 'consumer', 'wholesale', 'sale', 'sale-discount'];
export const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Ten-digit prices in every field, both badges, with and without picture and description.
export function tenDigitList() {
  const prices = (n) => ({ price: n, discountPrice: n - 1, purchasePrice: n - 2, wholesalePrice: n - 3, consumerPrice: n - 4 });
  return [
    { id: 1, sku: 'RF-2024', name: 'یخچال فریزر ساید بای ساید دوو مدل D4S-0029', category: 'یخچال و فریزر', description: 'دو در\nبا یخساز', status: 'موجود', url: 'shop.example/1', imageData: PNG, ...prices(1234567890) },
    { id: 2, sku: 'AC-24', name: 'کولر گازی', category: 'یخچال و فریزر', description: '', status: 'ناموجود', url: '', imageData: '', ...prices(9999999999) },
    { id: 3, sku: '', name: 'Air conditioner inverter 24000', category: 'سرمایش و گرمایش', description: 'A long description of the product that wraps over several lines in the cell', status: 'ناموجود', url: '', imageData: PNG, ...prices(8888888888) },
    { id: 4, sku: 'TV-75', name: 'تلویزیون', category: 'سرمایش و گرمایش', description: '', status: 'موجود', url: 'shop.example/4', imageData: '', ...prices(4444444444) },
  ];
}

// The catalogue of `list` (the seed when null) in `mode`, built in the app and opened in a page of its own.
export async function catalogPage(context, list, mode, { interactive = true, theme = 'classic' } = {}) {
  const app = await openApp(context);
  const html = await app.evaluate(({ list, mode, interactive, theme }) => {
    if (list) filtered = list;
    appSettings.priceMode = mode;
    appSettings.theme = theme;
    appSettings.storeName = 'فروشگاه لوازم خانگی';
    return catalogHtml({ interactive });
  }, { list, mode, interactive, theme });
  const doc = watchPage(await context.newPage());
  await doc.setContent(html);
  return doc;
}

// What does not fit as laid out now: price lines cut or split inside the number, badges outside their
// cell, sideways scrolling. Geometry is read from every row, in view or not.
export function layoutFaults() {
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

export const LINES_PER_MODE = { all: 5, consumer: 1, wholesale: 1, sale: 1, 'sale-discount': 2 };
