// Catalogue document at every width and in print, in each output style: every price line whole, every
// badge inside its cell, no sideways scrolling, with ten-digit prices in every price mode; readable type
// on phones.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, artifactPath } from './harness.mjs';
import { WIDTHS, MODES, THEMES, LINES_PER_MODE, tenDigitList, catalogPage, layoutFaults } from './catalog-layout.mjs';

const env = useHostAndBrowser();

for (const theme of THEMES) {
  const named = (name) => (theme === 'classic' ? name : `${name} (${theme})`);

  test(named('every width from 320 to 1920 px, every price mode: no cut price line, no badge outside, no sideways scroll'), async () => {
    const context = await newContext(env.browser);
    try {
      for (const mode of MODES) {
        const doc = await catalogPage(context, tenDigitList(), mode, { theme });
        for (const width of WIDTHS) {
          await doc.setViewportSize({ width, height: 800 });
          const seen = await doc.evaluate(layoutFaults);
          assert.equal(seen.lines, 4 * LINES_PER_MODE[mode], `${mode} at ${width}px: price lines`);
          assert.deepEqual(seen.faults, [], `${mode} at ${width}px`);
          if (mode === 'all' && [768, 1366].includes(width)) await doc.screenshot({ path: artifactPath(`catalog-${theme}-all-${width}.png`), fullPage: true });
        }
        assert.deepEqual(doc.errors.map(String), []);
        await doc.close();
      }
    } finally {
      await context.close();
    }
  });

  test(named('print view laid out for print: the 198 mm table holds every price line and badge in every price mode'), async () => {
    const context = await newContext(env.browser);
    try {
      for (const mode of MODES) {
        const doc = await catalogPage(context, tenDigitList(), mode, { interactive: false, theme });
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
}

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
