// The progress box of long whole-data work: when it shows, what it shows, that it goes away on
// success and on failure, and that nothing starts a second whole-data work while one runs.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import JSZip from 'jszip';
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

// A shown list of `count` products, every tenth with a small picture, put in place as the list view
// would leave it (not drawn: the outputs read the lists, not the table).
function showLargeList(page, count) {
  return page.evaluate((n) => {
    const list = [];
    const picture = 'data:image/jpeg;base64,' + 'A'.repeat(2000);
    for (let i = 1; i <= n; i++) {
      list.push({ id: i, sku: 'SKU-' + i, name: 'کالای شماره ' + i, description: 'توضیح کوتاه برای کالای ' + i,
        category: 'دسته ' + (i % 40), price: i * 1000, discountPrice: i % 3 ? 0 : i * 900, status: i % 5 ? 'موجود' : 'ناموجود',
        url: i % 2 ? 'shop.example/p/' + i : '', imageData: i % 10 ? '' : picture });
    }
    products = list;
    filtered = list;
  }, count);
}

// Records every state the box passes through, from now on, in window.progressSeen, with the number of
// whole-data controls disabled at that moment. With `secondStart`, the first time the box is seen
// shown (so surely while the work runs) that operation is started again; its promise is kept.
function watchProgressBox(page, secondStart = null) {
  return page.evaluate(({ captions, inputs, secondStart }) => {
    const box = document.getElementById('progressBox');
    const track = document.getElementById('progressTrack');
    const controls = [...document.querySelectorAll('button')].filter((b) => captions.includes(b.textContent))
      .concat(inputs.map((id) => document.getElementById(id)));
    window.progressSeen = [];
    const note = () => {
      const shown = box.classList.contains('show') && getComputedStyle(box).display !== 'none';
      window.progressSeen.push({
        shown,
        text: document.getElementById('progressText').textContent,
        percent: document.getElementById('progressPercent').textContent,
        value: track.getAttribute('aria-valuenow'),
        disabled: controls.filter((c) => c.disabled).length,
      });
      if (shown && secondStart && !window.secondStarted) {
        window.secondStarted = true;
        window.secondStart = window[secondStart]();
      }
    };
    new MutationObserver(note).observe(box, { attributes: true, childList: true, subtree: true, characterData: true });
  }, { captions: LONG_WORK_BUTTONS, inputs: LONG_WORK_FILE_INPUTS, secondStart });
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
const NONE_DISABLED = { buttons: [], inputs: [], others: 0 };

// The shown states: the work's text, a share that never goes back and that moved on the way.
function assertGrowingProgress(seen, text) {
  const shown = seen.filter((s) => s.shown);
  assert.ok(shown.length > 0, 'the box was shown');
  for (const s of shown) assert.equal(s.text, text);
  for (const s of shown) assert.equal(s.disabled, LONG_WORK_BUTTONS.length + LONG_WORK_FILE_INPUTS.length, 'every whole-data control disabled');
  const values = shown.filter((s) => s.value !== null).map((s) => Number(s.value));
  assert.ok(values.length >= 2, `several progress values expected, got ${values}`);
  for (let i = 1; i < values.length; i++) assert.ok(values[i] >= values[i - 1], `progress went back: ${values}`);
  assert.ok(values.at(-1) > values[0], `progress never moved: ${values}`);
  for (const s of shown.filter((x) => x.value !== null)) {
    assert.equal(s.percent, Number(s.value).toLocaleString('fa-IR') + '٪', 'the percentage shown is the value');
  }
}

// A page of many elements (a long table drawn, say), so that saving the live page takes a while.
function growPage(page) {
  return page.evaluate(() => {
    document.body.insertAdjacentHTML('beforeend', '<div hidden>' + '<span class="filler">x</span>'.repeat(300000) + '</div>');
  });
}

// The saved page is the page at the click: no control disabled, the box as in the markup.
async function assertPageBackupUnmarked(download) {
  const zip = await JSZip.loadAsync(readFileSync(await download.path()));
  const html = await zip.file('index.html').async('string');
  assert.ok(html.includes('<span class="filler">x</span>'), 'the grown page was saved');
  assert.deepEqual(html.match(/<(button|input)\b[^>]*\sdisabled\b[^>]*>/g), null, 'no control is saved disabled');
  assert.match(html, /<div class="progress" id="progressBox" role="status" aria-live="polite" aria-hidden="true">\s*<div class="progress-head"><span id="progressText"><\/span><b id="progressPercent"><\/b><\/div>/);
}

// The package holds the whole large list in its catalogue and its backup.
async function assertPackageWhole(download) {
  const zip = await JSZip.loadAsync(readFileSync(await download.path()));
  const backup = JSON.parse(await zip.file('backup.json').async('string'));
  assert.equal(backup.products.length, LARGE);
  const catalog = await zip.file('catalog-' + backup.settings.listNumber + '.html').async('string');
  assert.equal(catalog.match(/class="item"/g)?.length, LARGE, 'every product in the catalogue');
}

describe('slow outputs of a large list', () => {
  // Each output: its caption, its operation, its box text, how its result comes, and for some what
  // more it needs to be slow and what its result must show.
  const cases = [
    ['کاتالوگ HTML', 'exportInteractiveHtml', 'در حال ساخت کاتالوگ HTML...', 'download'],
    ['خروجی Excel', 'exportXlsx', 'در حال ساخت فایل Excel...', 'download'],
    ['چاپ / PDF', 'preparePrint', 'در حال آماده کردن نسخه چاپی...', 'popup'],
    ['پشتیبان اطلاعات', 'exportBackup', 'در حال ساخت پشتیبان اطلاعات...', 'download'],
    ['پشتیبان کامل برنامه', 'exportSourceBackup', 'در حال ساخت پشتیبان کامل برنامه...', 'download', growPage, assertPageBackupUnmarked],
    ['ساخت بسته خروجی', 'exportAllPackage', 'در حال ساخت بسته خروجی...', 'download', null, assertPackageWhole],
  ];
  for (const [caption, operation, text, result, prepare, checkResult] of cases) {
    test(`${caption}: the box shows growing progress while the page answers, then goes; no second start`, async () => {
      await withApp(async (page, context) => {
        await showLargeList(page, LARGE);
        if (prepare) await prepare(page);
        await watchProgressBox(page, operation);
        const results = [];
        page.on('download', (d) => results.push(d));
        // The print window is closed at once: laying out a table this long would only slow the test,
        // and the work must then end without writing into it.
        context.on('page', (p) => { results.push(p); p.close(); });
        const finished = result === 'popup' ? context.waitForEvent('page', { timeout: 120000 }) : page.waitForEvent('download', { timeout: 120000 });

        await page.getByRole('button', { name: caption, exact: true }).click();
        const output = await finished;
        // The print window opens at the click, before the work: wait until the work has ended.
        await page.waitForFunction((c) => ![...document.querySelectorAll('button')].find((b) => b.textContent === c).disabled, caption, { timeout: 120000 });
        // The box could only appear because the page got turns while the work ran.
        assertGrowingProgress(await progressSeen(page), text);
        // The second start made while the box showed has ended too, having started nothing.
        assert.deepEqual(await page.evaluate(async () => ({ started: window.secondStarted, result: await window.secondStart })), { started: true, result: undefined });
        assert.equal(results.length, 1, 'exactly one result');
        if (checkResult) await checkResult(output);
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

  // Failures near the end of long work: a record the catalogue cannot read (it has no message of its
  // own), and a value JSON cannot write (the data backup alerts).
  const failures = [
    ['catalogue', 'exportInteractiveHtml', 'name', null],
    ['data backup', 'exportBackup', 'price', 'خطا در تهیه پشتیبان اطلاعات: '],
  ];
  for (const [what, operation, field, alertPrefix] of failures) {
    test(`a failing ${what} of a large list: the box is gone before any alert and the controls are free`, async () => {
      await withApp(async (page) => {
        await showLargeList(page, LARGE);
        await watchProgressBox(page);
        const outcome = await page.evaluate(async ({ n, operation, field }) => {
          const broken = new Error('unreadable record');
          // A value that copies (outputs copy the records at the click) but cannot be written.
          products[n - 10][field] = { toJSON() { throw broken; }, toString() { throw broken; } };
          const alerts = [];
          window.alert = (message) => alerts.push({ message, boxShown: document.getElementById('progressBox').classList.contains('show') });
          const settled = await window[operation]().then(() => 'resolved', (err) => err.message);
          return { settled, alerts };
        }, { n: LARGE, operation, field });
        if (alertPrefix) {
          assert.deepEqual(outcome, { settled: 'resolved', alerts: [{ message: alertPrefix + 'unreadable record', boxShown: false }] });
        } else {
          assert.deepEqual(outcome, { settled: 'unreadable record', alerts: [] });
        }
        assert.ok((await progressSeen(page)).some((s) => s.shown), 'the box was shown before the failure');
        assert.equal(await boxShown(page), false);
        assert.deepEqual(await disabledControls(page), NONE_DISABLED);
      });
    });
  }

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

describe('a slow import of a large workbook', () => {
  test('the box shows the rows merged, is gone before each alert, and a second choice starts nothing', async () => {
    await withApp(async (page) => {
      // The page's own workbook of a large list, imported back into its first five products: the rest is new.
      await showLargeList(page, LARGE);
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 120000 }), page.evaluate(() => exportXlsx())]);
      const workbook = await download.path();
      await page.evaluate(() => { products = products.slice(0, 5); filtered = products; });
      await watchProgressBox(page);
      await page.evaluate(() => {
        const parse = DOMParser.prototype.parseFromString;
        let longest = 0;
        DOMParser.prototype.parseFromString = function (text, type) {
          if (text.length > longest) {
            longest = text.length;
            window.largestParse = { boxShown: document.getElementById('progressBox').classList.contains('show') };
          }
          return parse.call(this, text, type);
        };
        window.alertsSeen = [];
        window.alert = (message) => {
          window.alertsSeen.push({ message: message.split('\n')[0], boxShown: document.getElementById('progressBox').classList.contains('show') });
        };
        // The second choice is made the first time the box shows, through the file button's own handler.
        new MutationObserver(() => {
          if (window.secondStarted || !document.getElementById('progressBox').classList.contains('show')) return;
          window.secondStarted = true;
          const input = document.getElementById('excelInput');
          window.secondChoice = { disabled: input.disabled, result: importExcel({ target: { files: [new File(['x'], 'other.xlsx')], value: 'other.xlsx' } }) };
        }).observe(document.getElementById('progressBox'), { attributes: true });
      });
      await page.setInputFiles('#excelInput', workbook);
      await page.waitForFunction(() => window.alertsSeen.length === 2, null, { timeout: 120000 });
      assertGrowingProgress(await progressSeen(page), 'در حال ورود اطلاعات از Excel...');
      // Parsing the large sheet holds the page for seconds: the box is already up when it starts.
      assert.deepEqual(await page.evaluate(() => window.largestParse), { boxShown: true });
      assert.deepEqual(await page.evaluate(async () => window.alertsSeen), [
        { message: 'ورود اطلاعات انجام شد.', boxShown: false },
        { message: 'گزارش تغییرات Excel', boxShown: false },
      ]);
      assert.deepEqual(await page.evaluate(async () => ({
        disabled: window.secondChoice.disabled, result: await window.secondChoice.result, count: products.length,
      })), { disabled: true, result: undefined, count: LARGE });
      assert.equal(await boxShown(page), false);
      assert.deepEqual(await disabledControls(page), NONE_DISABLED);
    });
  });
});
