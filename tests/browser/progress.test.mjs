// The progress box of long whole-data work: when it shows, what it shows, that it goes away on
// success and on failure, and that nothing starts a second whole-data work while one runs.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import JSZip from 'jszip';
import { useHostAndBrowser, newContext, openApp, artifactPath } from './harness.mjs';

const env = useHostAndBrowser();

// Captions of the controls that start whole-data work (the two file buttons are labels).
const LONG_WORK_BUTTONS = ['خروجی Excel', 'کاتالوگ HTML', 'چاپ / PDF', 'پشتیبان اطلاعات', 'پشتیبان کامل برنامه',
  'پاک کردن کلیه اطلاعات', 'ساخت بسته خروجی'];
const LONG_WORK_FILE_INPUTS = ['backupInput', 'excelInput'];
// Under the stepped clock below, a list of this many products takes each output through some thirty
// slices of work, the box showing after about ten of them.
const LIST_SIZE = 1000;

// With `pausedClock`, the page's time moves only when the test runs it on (page.clock.runFor).
async function withApp(run, { pausedClock = false } = {}) {
  const context = await newContext(env.browser);
  try {
    if (pausedClock) await context.clock.install();
    const page = await openApp(context);
    if (pausedClock) await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await run(page, context);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
}

// Every reading of the page's clock finds one more slice of work gone by. Long work then yields and
// reports every few dozen records and outlasts the box's delay after a fixed number of them, however
// fast the machine: the work is slow on purpose, not by the amount of data.
function stepPageClock(page) {
  return page.evaluate(() => {
    let now = performance.now();
    performance.now = () => (now += PROGRESS_SLICE_MS);
  });
}

// In the page, window.untilBoxShown() settles once the progress box shows.
function defineUntilBoxShown(page) {
  return page.evaluate(() => {
    const box = document.getElementById('progressBox');
    window.untilBoxShown = () => new Promise((resolve) => {
      const watcher = new MutationObserver(() => {
        if (!box.classList.contains('show')) return;
        watcher.disconnect();
        resolve();
      });
      if (box.classList.contains('show')) resolve();
      else watcher.observe(box, { attributes: true });
    });
  });
}

// Counts, in window.outputsMade, what the page hands out: downloads started and windows opened.
function countOutputs(page) {
  return page.evaluate(() => {
    window.outputsMade = 0;
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) window.outputsMade += 1;
      return click.call(this);
    };
    const open = window.open;
    window.open = function (...args) {
      window.outputsMade += 1;
      return open.apply(this, args);
    };
  });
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

// A page of many more elements (a long table drawn, say), so that saving the live page takes many slices.
function growPage(page) {
  return page.evaluate((n) => {
    document.body.insertAdjacentHTML('beforeend', '<div hidden>' + '<span class="filler">x</span>'.repeat(n) + '</div>');
  }, LIST_SIZE);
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
  assert.equal(backup.products.length, LIST_SIZE);
  const catalog = await zip.file('catalog-' + backup.settings.listNumber + '.html').async('string');
  assert.equal(catalog.match(/class="item"/g)?.length, LIST_SIZE, 'every product in the catalogue');
}

describe('slow outputs of a large list', () => {
  // Each output: its caption, its operation, its box text, how its result comes, and for some what
  // more it needs to take many slices and what its result must show.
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
        await showLargeList(page, LIST_SIZE);
        if (prepare) await prepare(page);
        await stepPageClock(page);
        await countOutputs(page);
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
        // Seen between the slices of the work: its text, and a share that grew.
        assertGrowingProgress(await progressSeen(page), text);
        // The second start made while the box showed has ended too, having handed out nothing.
        assert.deepEqual(await page.evaluate(async () => {
          await window.secondStart;
          return { started: window.secondStarted, outputs: window.outputsMade };
        }), { started: true, outputs: 1 });
        assert.equal(results.length, 1, 'exactly one result');
        if (checkResult) await checkResult(output);
        assert.deepEqual(await disabledControls(page), NONE_DISABLED);
        assert.deepEqual(page.dialogs, []);
      });
    });
  }
});

describe('the progress box itself', () => {
  test('work that ends before the delay shows no box, not even once the delay is over', async () => {
    await withApp(async (page) => {
      await watchProgressBox(page);
      await page.evaluate(() => { filtered = products.slice(0, 3); });
      await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'کاتالوگ HTML', exact: true }).click()]);
      await page.clock.runFor(await page.evaluate(() => 2 * PROGRESS_DELAY_MS));
      assert.deepEqual((await progressSeen(page)).filter((s) => s.shown), [], 'a quick catalogue never shows the box');
      assert.deepEqual(await disabledControls(page), NONE_DISABLED);
    }, { pausedClock: true });
  });

  test('the box is gone and the controls free again after work that fails', async () => {
    await withApp(async (page) => {
      await defineUntilBoxShown(page);
      // Work that reports shares out of order and then fails.
      const outcome = await page.evaluate(async () => {
        let fail;
        const failed = new Promise((resolve, reject) => { fail = reject; });
        const run = runLongWork('کار آزمایشی', async (report) => {
          report(0.5);
          report(0.25);
          await failed;
        });
        await untilBoxShown();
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
        await showLargeList(page, LIST_SIZE);
        await stepPageClock(page);
        await watchProgressBox(page);
        const outcome = await page.evaluate(async ({ n, operation, field }) => {
          const broken = new Error('unreadable record');
          // A value that copies (outputs copy the records at the click) but cannot be written.
          products[n - 10][field] = { toJSON() { throw broken; }, toString() { throw broken; } };
          const alerts = [];
          window.alert = (message) => alerts.push({ message, boxShown: document.getElementById('progressBox').classList.contains('show') });
          const settled = await window[operation]().then(() => 'resolved', (err) => err.message);
          return { settled, alerts };
        }, { n: LIST_SIZE, operation, field });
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
      await defineUntilBoxShown(page);
      const look = await page.evaluate(async () => {
        let finish;
        const run = runLongWork('در حال آزمایش...', (report) => new Promise((resolve) => { report(0.4); finish = resolve; }));
        await untilBoxShown();
        const box = document.getElementById('progressBox');
        const bar = document.getElementById('progressBar');
        await Promise.all(bar.getAnimations().map((a) => a.finished));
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

  test('a report made once the delay is over shows the box, though the delay\'s timer has not run yet', async () => {
    await withApp(async (page) => {
      // The page's clock stands still but for the step below; the whole work runs in one task, so the
      // delay's timer cannot run before it ends.
      const seen = await page.evaluate(async () => {
        const box = document.getElementById('progressBox');
        const state = () => ({ shown: box.classList.contains('show'), value: document.getElementById('progressTrack').getAttribute('aria-valuenow') });
        const start = performance.now();
        let elapsed = 0;
        performance.now = () => start + elapsed;
        const states = {};
        await runLongWork('کار طولانی', async (report) => {
          report(0.1);
          states.beforeDelay = state();
          elapsed = PROGRESS_DELAY_MS;
          report(0.2);
          states.afterDelay = state();
        });
        return states;
      });
      assert.deepEqual(seen, { beforeDelay: { shown: false, value: null }, afterDelay: { shown: true, value: '20' } });
    });
  });
});

// The page's own workbook of `page`'s shown list with a stored picture added, so that the file is at least
// `bytes` long.
async function workbookOfAtLeast(page, bytes) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => exportXlsx())]);
  const zip = await JSZip.loadAsync(readFileSync(await download.path()));
  zip.file('xl/media/image1.png', Buffer.alloc(bytes), { compression: 'STORE' });
  const path = artifactPath('progress-large-workbook.xlsx');
  writeFileSync(path, await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE' }));
  return path;
}

describe('a slow import of a large workbook', () => {
  test('the box is up and painted before the file is read, shows the rows merged, is gone before each alert, and a second choice starts nothing', async () => {
    await withApp(async (page) => {
      // The page's own workbook, imported back into its first five products: the rest is new. From
      // its size on, the sheet's parsing holds the page long enough for the box to go up first.
      await showLargeList(page, LIST_SIZE);
      const workbook = await workbookOfAtLeast(page, await page.evaluate(() => IMPORT_LARGE_FILE_BYTES));
      await page.evaluate(() => { products = products.slice(0, 5); filtered = products; });
      await stepPageClock(page);
      await watchProgressBox(page);
      await page.evaluate(() => {
        const box = document.getElementById('progressBox');
        // Frames drawn so far, and the count when the box first showed.
        let frames = 0;
        const countFrame = () => { frames += 1; requestAnimationFrame(countFrame); };
        requestAnimationFrame(countFrame);
        let framesAtShow = null;
        new MutationObserver(() => {
          if (framesAtShow === null && box.classList.contains('show')) framesAtShow = frames;
        }).observe(box, { attributes: true });
        // The moment the chosen file's bytes are first asked for. The delay's timer was armed in the
        // same task as the file was chosen, so only a box shown on purpose can be up by then.
        const read = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = function () {
          if (this instanceof File && !window.readStart) {
            window.readStart = { boxShown: box.classList.contains('show'), painted: framesAtShow !== null && frames > framesAtShow };
          }
          return read.call(this);
        };
        window.alertsSeen = [];
        window.alert = (message) => {
          window.alertsSeen.push({ message: message.split('\n')[0], boxShown: box.classList.contains('show') });
        };
        // The second choice is made the first time the box shows, through the file button's own handler.
        new MutationObserver(() => {
          if (window.secondStarted || !box.classList.contains('show')) return;
          window.secondStarted = true;
          const input = document.getElementById('excelInput');
          window.secondChoice = { disabled: input.disabled, result: importExcel({ target: { files: [new File(['x'], 'other.xlsx')], value: 'other.xlsx' } }) };
        }).observe(box, { attributes: true });
      });
      await page.setInputFiles('#excelInput', workbook);
      await page.waitForFunction(() => window.alertsSeen.length === 2, null, { timeout: 120000 });
      assert.deepEqual(await page.evaluate(() => window.readStart), { boxShown: true, painted: true });
      assertGrowingProgress(await progressSeen(page), 'در حال ورود اطلاعات از Excel...');
      assert.deepEqual(await page.evaluate(async () => window.alertsSeen), [
        { message: 'ورود اطلاعات انجام شد.', boxShown: false },
        { message: 'گزارش تغییرات Excel', boxShown: false },
      ]);
      assert.deepEqual(await page.evaluate(async () => ({
        disabled: window.secondChoice.disabled, result: await window.secondChoice.result, count: products.length,
      })), { disabled: true, result: undefined, count: LIST_SIZE });
      assert.equal(await boxShown(page), false);
      assert.deepEqual(await disabledControls(page), NONE_DISABLED);
    });
  });
});
