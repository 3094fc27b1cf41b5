// Whole-data work and the list: an output holds the records as they were at its click, and nothing
// the user does meanwhile changes the list. The work is held midway by the test (between two of its
// slices), so that the user's actions fall inside it however fast the machine is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import JSZip from 'jszip';
import { useHostAndBrowser, newContext, openApp, captureDownload, revealRow } from './harness.mjs';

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

// The next slice-by-slice walk of the page stops after `steps` steps until `releaseWork()`.
function holdWorkAfter(page, steps) {
  return page.evaluate((count) => {
    const walk = collectInSteps;
    window.workHeld = false;
    window.collectInSteps = async (iterator, total, report) => {
      window.collectInSteps = walk;
      const out = [];
      for (const value of iterator) {
        out.push(value);
        if (out.length === count) {
          await new Promise((resolve) => {
            window.releaseWork = resolve;
            window.workHeld = true;
          });
        }
      }
      return out;
    };
  }, steps);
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
      await holdWorkAfter(page, 2);
      const file = await captureDownload(page, async () => {
        await page.click(c.button);
        await page.waitForFunction(() => window.workHeld);
        await c.meanwhile(page);
        await page.evaluate(() => window.releaseWork());
      });
      await c.check(file);
    }));
  }
});
