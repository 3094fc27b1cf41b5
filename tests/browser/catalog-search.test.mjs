// The catalogue document's own search folds record and query as the workspace search does: the shared
// table of queries against records, typed into the downloaded document's search box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, watchPage, captureDownload } from './harness.mjs';
import { FOLDING_RECORDS, FOLDING_CASES } from '../fixtures/search/folding-cases.mjs';

const env = useHostAndBrowser();

test('catalogue search: each folding rule finds, and finds nothing a looser folding would', async () => {
  const context = await newContext(env.browser);
  try {
    const app = await openApp(context);
    await app.evaluate((records) => {
      filtered = records.map((r) => ({ ...r, category: 'C', price: 1000, status: 'موجود' }));
    }, FOLDING_RECORDS);
    const file = await captureDownload(app, () => app.click('#catalogButton'));
    const doc = watchPage(await context.newPage());
    await doc.setContent(file.bytes.toString('utf8'));
    const idOf = new Map(FOLDING_RECORDS.map((r) => [r.sku, r.id]));
    for (const { rule, query, finds } of FOLDING_CASES) {
      await doc.fill('#search', query);
      const shown = await doc.evaluate(() => [...document.querySelectorAll('tr.item')]
        .filter((r) => getComputedStyle(r).display !== 'none').map((r) => r.querySelector('td.name small').textContent));
      assert.deepEqual(shown.map((sku) => idOf.get(sku)), finds, `${rule}: ${JSON.stringify(query)}`);
    }
    assert.deepEqual(doc.errors.map(String), []);
  } finally {
    await context.close();
  }
});
