// Bulk price change on 20,000 products in headless Chromium, beside one whole-list write of the same
// list by the store, in alternating order within each round; the ratio is taken per round. Applying
// (the rule over the shown list, the undo kept, the whole-list write, the redraw) should stay within
// twice the plain write. Also prints the size of the kept undo, the time of the undo itself and of
// the preview drawn for one keystroke.
// Run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up && node bench/bulk-bench.mjs [products] [rounds]'
import { startHost, launchBrowser, newContext, openApp } from '../tests/browser/harness.mjs';

const PRODUCTS = Number(process.argv[2] || 20000);
const ROUNDS = Number(process.argv[3] || 3);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmtMs = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

const host = await startHost();
const browser = await launchBrowser();
try {
  const context = await newContext(browser);
  const page = await openApp(context);
  await page.evaluate(async (n) => {
    const list = [];
    for (let i = 1; i <= n; i++) {
      list.push({ id: i, sku: 'SKU-' + i, name: 'کالای شماره ' + i, description: 'توضیح کوتاه برای کالای ' + i,
        category: 'دسته ' + (i % 40), price: 1000 * (i % 5000 + 1) + (i % 7) * 130, discountPrice: i % 3 ? 0 : 900 * (i % 5000 + 1),
        status: i % 5 ? 'موجود' : 'ناموجود', stock: i % 5 ? 1 : 0, url: i % 2 ? 'https://shop.example/p/' + i : '',
        imageName: '', imageData: '', updatedAt: new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString() });
    }
    await replaceAllProducts(list);
    redrawList();
    // The boxes are answered at once: only the work is timed.
    window.confirm = () => true;
    window.alert = (text) => { window.lastAlert = text; };
  }, PRODUCTS);

  const write = [];
  const applied = [];
  const ratios = [];
  const undone = [];
  let undoSize = null;
  for (let round = 0; round < ROUNDS; round++) {
    const r = await page.evaluate(async (up) => {
      const timeWrite = async () => {
        const t0 = performance.now();
        await replaceAllProducts(products.slice());
        return performance.now() - t0;
      };
      const timeApply = async () => {
        openBulkPriceModal();
        byId('bKind').value = up ? 'percentUp' : 'percentDown';
        byId('bValue').value = '۸';
        byId('bRound').value = '1000';
        const t0 = performance.now();
        await applyBulkPriceChange();
        return performance.now() - t0;
      };
      // Alternating which goes first, so that neither always meets a store just written.
      const first = up ? await timeWrite() : await timeApply();
      const second = up ? await timeApply() : await timeWrite();
      const [write, apply] = up ? [first, second] : [second, first];
      const changedMessage = window.lastAlert;
      const entry = await readBulkUndoEntry();
      const text = JSON.stringify(entry);
      return { write, apply, changedMessage, changes: entry.changes.length, chars: text.length, bytes: new TextEncoder().encode(text).length };
    }, round % 2 === 0);
    if (r.changes < PRODUCTS * 0.9) throw new Error('unexpected result ' + JSON.stringify(r));
    write.push(r.write);
    applied.push(r.apply);
    ratios.push(r.apply / r.write);
    undoSize = r;
  }
  // The preview as one keystroke redraws it, over the whole list.
  const preview = await page.evaluate(() => {
    openBulkPriceModal();
    byId('bValue').value = '۸';
    const t0 = performance.now();
    drawBulkPreview();
    const ms = performance.now() - t0;
    closeBulkPriceModal();
    return ms;
  });
  // The undo of the last change, once (it drops what it used).
  undone.push(await page.evaluate(async () => {
    const t0 = performance.now();
    await undoBulkPriceChange();
    return performance.now() - t0;
  }));

  console.log(`products: ${PRODUCTS}, rounds: ${ROUNDS}, each change: price +/- 8%, rounded to 1,000 rials`);
  console.log(`one whole-list write (replaceAllProducts): ${fmtMs(write)}`);
  console.log(`apply bulk change (whole operation):       ${fmtMs(applied)}`);
  console.log(`ratio apply / write, per round:            ${ratios.map((x) => x.toFixed(2)).join(', ')} (median ${median(ratios).toFixed(2)}, limit 2.00)`);
  console.log(`preview, one keystroke:                    ${preview.toFixed(0)} ms`);
  console.log(`undo of the last change:                   ${undone[0].toFixed(0)} ms`);
  console.log(`kept undo: ${undoSize.changes} products, ${undoSize.chars} characters as JSON (${(undoSize.bytes / 1024 / 1024).toFixed(2)} MiB UTF-8), in its own IndexedDB database`);
  await context.close();
} finally {
  await browser.close();
  await host.stop();
}
