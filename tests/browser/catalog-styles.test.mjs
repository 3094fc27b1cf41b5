// The three output styles of the catalogue document: classic unless another is chosen, compact prints
// the seed on few pages with every price whole, modern lays products out as cards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { useHostAndBrowser, newContext, openApp, artifactPath } from './harness.mjs';
import { MODES, THEMES, catalogPage, layoutFaults } from './catalog-layout.mjs';

const env = useHostAndBrowser();

test('the style setting: missing or unknown is classic; compact and modern are documents of their own', async () => {
  const context = await newContext(env.browser);
  try {
    const page = await openApp(context);
    const docs = await page.evaluate(() => Object.fromEntries([undefined, 'classic', 'bogus', 'compact', 'modern'].map((theme) => {
      appSettings.theme = theme;
      return [String(theme), catalogHtml({ interactive: true })];
    })));
    assert.equal(docs.undefined, docs.classic);
    assert.equal(docs.bogus, docs.classic);
    assert.notEqual(docs.compact, docs.classic);
    assert.notEqual(docs.modern, docs.classic);
    assert.notEqual(docs.modern, docs.compact);
  } finally {
    await context.close();
  }
});

function pdfPageCount(path) {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [path], { encoding: 'utf8' }))[1]);
}

// The seed's print view of `theme` in `mode` as Chromium prints it: its layout faults and page count.
async function seedInPrint(context, theme, mode, pdfName) {
  const doc = await catalogPage(context, null, mode, { interactive: false, theme });
  await doc.emulateMedia({ media: 'print' });
  const seen = await doc.evaluate(layoutFaults);
  const path = artifactPath(pdfName);
  writeFileSync(path, await doc.pdf({ preferCSSPageSize: true, printBackground: true }));
  await doc.close();
  return { faults: seen.faults.filter((f) => f !== 'sideways scrolling'), lines: seen.lines, pages: pdfPageCount(path), path };
}

test('compact prints the seed on at most 12 A4 pages in every price mode, every price whole; each style\'s first page', async (t) => {
  const context = await newContext(env.browser);
  try {
    for (const mode of MODES) {
      const seen = await seedInPrint(context, 'compact', mode, `catalog-compact-${mode}.pdf`);
      assert.equal(seen.lines, 448, mode);
      assert.deepEqual(seen.faults, [], mode);
      assert.ok(seen.pages <= 12, `compact, ${mode}: ${seen.pages} pages`);
      t.diagnostic(`compact, ${mode}: ${seen.pages} pages`);
    }
    for (const theme of THEMES) {
      const seen = await seedInPrint(context, theme, 'sale-discount', `catalog-${theme}-print.pdf`);
      assert.deepEqual(seen.faults, [], theme);
      t.diagnostic(`${theme}: the seed on ${seen.pages} pages`);
      execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', seen.path, artifactPath(`catalog-${theme}-print-page-1`)]);
    }
  } finally {
    await context.close();
  }
});

// The cards in view: how many share the first card's row, the narrowest card against the table, and
// the type of the names.
function cardRows() {
  const cards = [...document.querySelectorAll('tr.item')].filter((r) => getComputedStyle(r).display !== 'none');
  const boxes = cards.map((r) => r.getBoundingClientRect());
  const table = document.querySelector('.table').getBoundingClientRect().width;
  return {
    firstRow: boxes.filter((b) => Math.abs(b.top - boxes[0].top) < 1).length,
    narrowest: Math.min(...boxes.slice(0, 12).map((b) => b.width)) / table,
    nameSize: Math.min(...cards.slice(0, 12).map((r) => parseFloat(getComputedStyle(r.querySelector('td.name')).fontSize))),
  };
}

test('modern: cards side by side at 1366 px, one readable card per row at 390 px, three to a row in print; folding hides cards', async () => {
  const context = await newContext(env.browser);
  try {
    const doc = await catalogPage(context, null, 'sale-discount', { theme: 'modern' });
    await doc.setViewportSize({ width: 1366, height: 768 });
    const wide = await doc.evaluate(cardRows);
    assert.ok(wide.firstRow >= 3, `side by side at 1366px: ${JSON.stringify(wide)}`);
    await doc.setViewportSize({ width: 390, height: 800 });
    const phone = await doc.evaluate(cardRows);
    assert.equal(phone.firstRow, 1);
    assert.ok(phone.narrowest > 0.95 && phone.nameSize >= 14, `one per row at 390px: ${JSON.stringify(phone)}`);
    await doc.emulateMedia({ media: 'print' });
    assert.equal((await doc.evaluate(cardRows)).firstRow, 3);
    await doc.emulateMedia({ media: 'screen' });

    const first = await doc.evaluate(() => document.querySelector('tr.cat').dataset.cat);
    await doc.locator('tr.cat').first().click();
    const hidden = await doc.evaluate((cat) => [...document.querySelectorAll(`tr.item`)].filter((r) => r.dataset.cat === cat)
      .every((r) => r.getBoundingClientRect().height === 0), first);
    assert.ok(hidden, 'the folded category\'s cards are hidden');
    assert.deepEqual(doc.errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('each style at 390 and 1366 px (screenshots)', async () => {
  const context = await newContext(env.browser);
  try {
    for (const theme of THEMES) {
      const doc = await catalogPage(context, null, 'sale-discount', { theme });
      for (const width of [390, 1366]) {
        await doc.setViewportSize({ width, height: width === 390 ? 844 : 768 });
        const seen = await doc.evaluate(layoutFaults);
        assert.deepEqual(seen.faults, [], `${theme} at ${width}px`);
        await doc.screenshot({ path: artifactPath(`catalog-${theme}-${width}.png`) });
      }
      await doc.close();
    }
  } finally {
    await context.close();
  }
});
