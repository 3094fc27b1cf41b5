// The progress box of long whole-data work: when it shows, what it shows, that it goes away on
// success and on failure, and that nothing starts a second whole-data work while one runs.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp } from './harness.mjs';

const env = useHostAndBrowser();

// Captions of the controls that start whole-data work (the two file buttons are labels).
const LONG_WORK_BUTTONS = ['خروجی Excel', 'کاتالوگ HTML', 'چاپ / PDF', 'پشتیبان اطلاعات', 'پشتیبان کامل برنامه',
  'پاک کردن کلیه اطلاعات', 'ساخت بسته خروجی'];
const LONG_WORK_FILE_INPUTS = ['backupInput', 'excelInput'];
// Large enough that each output below takes well over the box's delay on any machine.
const LARGE = 20000;

async function withApp(run) {
  const context = await newContext(env.browser);
  try {
    const page = await openApp(context);
    await run(page, context);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
}

// A shown list of `count` plain products, put in place as the list view would leave it.
function showLargeList(page, count) {
  return page.evaluate((n) => {
    const list = [];
    for (let i = 1; i <= n; i++) {
      list.push({ id: i, sku: 'SKU-' + i, name: 'کالای شماره ' + i, description: 'توضیح کوتاه برای کالای ' + i,
        category: 'دسته ' + (i % 40), price: i * 1000, discountPrice: i % 3 ? 0 : i * 900, status: i % 5 ? 'موجود' : 'ناموجود',
        url: i % 2 ? 'shop.example/p/' + i : '', imageData: '' });
    }
    products = list;
    filtered = list;
  }, count);
}

// Records every state the box passes through, from now on, in window.progressSeen.
function watchProgressBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('progressBox');
    const track = document.getElementById('progressTrack');
    window.progressSeen = [];
    const note = () => window.progressSeen.push({
      shown: box.classList.contains('show') && getComputedStyle(box).display !== 'none',
      text: document.getElementById('progressText').textContent,
      percent: document.getElementById('progressPercent').textContent,
      value: track.getAttribute('aria-valuenow'),
    });
    new MutationObserver(note).observe(box, { attributes: true, childList: true, subtree: true, characterData: true });
  });
}

const progressSeen = (page) => page.evaluate(() => window.progressSeen);
const boxShown = (page) => page.evaluate(() => document.getElementById('progressBox').classList.contains('show'));

// Which of the whole-data controls are disabled now, by caption / id.
function disabledControls(page) {
  return page.evaluate(({ captions, inputs }) => ({
    buttons: captions.filter((c) => [...document.querySelectorAll('button')].find((b) => b.textContent === c).disabled),
    inputs: inputs.filter((id) => document.getElementById(id).disabled),
    others: [...document.querySelectorAll('button')].filter((b) => b.disabled && !captions.includes(b.textContent)).length,
  }), { captions: LONG_WORK_BUTTONS, inputs: LONG_WORK_FILE_INPUTS });
}
const ALL_DISABLED = { buttons: LONG_WORK_BUTTONS, inputs: LONG_WORK_FILE_INPUTS, others: 0 };
const NONE_DISABLED = { buttons: [], inputs: [], others: 0 };

// The shown states: the work's text, a share that never goes back and that moved on the way.
function assertGrowingProgress(seen, text) {
  const shown = seen.filter((s) => s.shown);
  assert.ok(shown.length > 0, 'the box was shown');
  for (const s of shown) assert.equal(s.text, text);
  const values = shown.filter((s) => s.value !== null).map((s) => Number(s.value));
  assert.ok(values.length >= 2, `several progress values expected, got ${values}`);
  for (let i = 1; i < values.length; i++) assert.ok(values[i] >= values[i - 1], `progress went back: ${values}`);
  assert.ok(values.at(-1) > values[0], `progress never moved: ${values}`);
  for (const s of shown.filter((x) => x.value !== null)) {
    assert.equal(s.percent, Number(s.value).toLocaleString('fa-IR') + '٪', 'the percentage shown is the value');
  }
}

describe('slow outputs of a large list', () => {
  // Each output of the list: its caption, its box text and how its result is awaited.
  const cases = [
    ['کاتالوگ HTML', 'در حال ساخت کاتالوگ HTML...', 'download'],
    ['خروجی Excel', 'در حال ساخت فایل Excel...', 'download'],
    ['چاپ / PDF', 'در حال آماده کردن نسخه چاپی...', 'popup'],
  ];
  for (const [caption, text, result] of cases) {
    test(`${caption}: the box shows growing progress while the page answers, then goes; no second start`, async () => {
      await withApp(async (page, context) => {
        await showLargeList(page, LARGE);
        await watchProgressBox(page);
        const results = [];
        page.on('download', (d) => results.push(d));
        // The print window is closed at once: laying out a table this long would only slow the test,
        // and the work must then end without writing into it.
        context.on('page', (p) => { results.push(p); p.close(); });
        const finished = result === 'popup' ? context.waitForEvent('page', { timeout: 30000 }) : page.waitForEvent('download', { timeout: 30000 });

        await page.getByRole('button', { name: caption, exact: true }).click();
        // Waiting for the box needs the page to answer while the work runs.
        await page.waitForSelector('#progressBox.show', { timeout: 20000 });
        assert.deepEqual(await disabledControls(page), ALL_DISABLED);
        // A second start while it runs returns at once and starts nothing.
        const secondAnswer = await page.evaluate(async (name) => {
          const started = { exportInteractiveHtml, exportXlsx, preparePrint }[name]();
          await started;
          return document.getElementById('progressBox').classList.contains('show');
        }, { 'کاتالوگ HTML': 'exportInteractiveHtml', 'خروجی Excel': 'exportXlsx', 'چاپ / PDF': 'preparePrint' }[caption]);
        assert.equal(secondAnswer, true, 'the second start returned while the first was still running');

        await finished;
        await page.waitForFunction(() => !document.getElementById('progressBox').classList.contains('show'), null, { timeout: 30000 });
        assertGrowingProgress(await progressSeen(page), text);
        assert.equal(results.length, 1, 'exactly one result');
        assert.deepEqual(await disabledControls(page), NONE_DISABLED);
        assert.deepEqual(page.dialogs, []);
      });
    });
  }
});

describe('the progress box itself', () => {
  test('quick work shows no box; the box is gone and the controls free again after work that fails', async () => {
    await withApp(async (page) => {
      await watchProgressBox(page);
      await page.evaluate(() => { filtered = products.slice(0, 3); });
      await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'کاتالوگ HTML', exact: true }).click()]);
      assert.deepEqual((await progressSeen(page)).filter((s) => s.shown), [], 'a quick catalogue never shows the box');

      // Work that reports shares out of order and then fails.
      const outcome = await page.evaluate(async () => {
        let fail;
        const failed = new Promise((resolve, reject) => { fail = reject; });
        const run = runLongWork('کار آزمایشی', async (report) => {
          report(0.5);
          report(0.25);
          await failed;
        });
        await new Promise((resolve) => setTimeout(resolve, 600));
        const during = {
          shown: document.getElementById('progressBox').classList.contains('show'),
          value: document.getElementById('progressTrack').getAttribute('aria-valuenow'),
          second: await runLongWork('دوم', async () => 'ran'),
        };
        fail(new Error('boom'));
        const error = await run.then(() => null, (err) => err.message);
        return { during, error, shownAfter: document.getElementById('progressBox').classList.contains('show') };
      });
      assert.deepEqual(outcome, { during: { shown: true, value: '50', second: undefined }, error: 'boom', shownAfter: false });
      assert.deepEqual(await disabledControls(page), NONE_DISABLED);
    });
  });

  test('a failing catalogue of a large list leaves no box behind', async () => {
    await withApp(async (page) => {
      await showLargeList(page, LARGE);
      await watchProgressBox(page);
      const message = await page.evaluate(async (n) => {
        Object.defineProperty(filtered[n - 10], 'name', { get() { throw new Error('unreadable record'); } });
        return exportInteractiveHtml().then(() => 'finished', (err) => err.message);
      }, LARGE);
      assert.equal(message, 'unreadable record');
      assert.ok((await progressSeen(page)).some((s) => s.shown), 'the box was shown before the failure');
      assert.equal(await boxShown(page), false);
      assert.deepEqual(await disabledControls(page), NONE_DISABLED);
    });
  });

  test('the box keeps the look of the page and the saved page never carries its state', async () => {
    await withApp(async (page) => {
      const look = await page.evaluate(async () => {
        let finish;
        const run = runLongWork('در حال آزمایش...', (report) => new Promise((resolve) => { report(0.4); finish = resolve; }));
        await new Promise((resolve) => setTimeout(resolve, 900));
        const box = document.getElementById('progressBox');
        const bar = document.getElementById('progressBar');
        const rect = box.getBoundingClientRect();
        const seen = {
          inWindow: rect.top >= 0 && rect.bottom <= innerHeight && rect.left >= 0 && rect.right <= innerWidth,
          aboveWorkspace: Number(getComputedStyle(box).zIndex) > 5 && Number(getComputedStyle(box).zIndex) < 20,
          barColour: getComputedStyle(bar).backgroundColor === getComputedStyle(document.querySelector('button:not(.light):not(.secondary):not(.danger)')).backgroundColor,
          font: getComputedStyle(box).fontFamily,
          barShare: Math.round(bar.getBoundingClientRect().width / document.getElementById('progressTrack').getBoundingClientRect().width * 100),
          fromRight: Math.round(document.getElementById('progressTrack').getBoundingClientRect().right - bar.getBoundingClientRect().right),
        };
        finish();
        await run;
        return { seen, markupAfter: box.outerHTML };
      });
      assert.deepEqual({ ...look.seen, barShare: Math.abs(look.seen.barShare - 40) <= 2 }, {
        inWindow: true, aboveWorkspace: true, barColour: true, font: 'Tahoma, Arial, sans-serif', barShare: true, fromRight: 0,
      });
      const markupAtLoad = await page.evaluate(async () => {
        const served = await (await fetch('/')).text();
        return new DOMParser().parseFromString(served, 'text/html').getElementById('progressBox').outerHTML;
      });
      assert.equal(look.markupAfter, markupAtLoad, 'the box is back to its markup after the work');
    });
  });
});
