// The page frame: static markup and texts, control wiring, dialogs, layout at
// the three window widths, print rules and the colour hook.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openPage, waitUntilLoaded, artifactPath, PAGE_URL } from './harness.mjs';

const env = useHostAndBrowser();

async function withPage(viewport, fn) {
  const context = await newContext(env.browser, { viewport });
  try {
    const page = await openPage(context);
    await fn(page);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
}

// [selector, property, expected]: what the served markup holds before any script runs.
const MARKUP_TEXTS = [
  ['header.top h1', 'textContent', 'مدیریت لیست قیمت زلوشاپ'],
  ['header.top .subtitle', 'textContent', 'مدیریت حرفهای لیست قیمت، خروجی Excel، کاتالوگ HTML و چاپ A4'],
  ['header.top .version', 'textContent', 'نسخه 1.0.5 حرفهای - آفلاین'],
  ['#q', 'placeholder', 'جستوجوی نام، مدل یا دستهبندی...'],
  ['#count', 'textContent', '0'],
  ['#categoryCount', 'textContent', '0'],
  ['#available', 'textContent', '0'],
  ['#unavailable', 'textContent', '0'],
  ['#updated', 'textContent', '-'],
  ['#tbody', 'innerHTML', ''],
  ['.note', 'textContent', 'تعداد کالا نمایش داده نمیشود و فقط وضعیت «موجود / ناموجود» اهمیت دارد. برای خروجی PDF، دکمه «چاپ / PDF» را بزنید؛ در صفحه کاتالوگ جدید، دکمه «چاپ / ذخیره PDF» را انتخاب کنید. لینک روی نام و عکس محصول باقی میماند.'],
  ['label[for=adText]', 'textContent', 'تبلیغات و توضیحات انتهای لیست'],
  ['#adText', 'placeholder', 'متن تبلیغات، شرایط فروش، شماره تماس یا توضیحات دلخواه را وارد کنید...'],
  ['#adText', 'rows', 4],
  ['.ad-panel .hint', 'textContent', 'این متن بهصورت کادر در انتهای خروجی PDF نمایش داده میشود. تغییرات بهطور خودکار ذخیره میشود.'],
  ['.subtoolbar > .hint', 'textContent', 'کاتالوگ HTML جستوجو و لینک فعال دارد؛ PDF از مسیر چاپ Chrome ساخته میشود.'],
  ['#onlyAvailableOutput', 'checked', false],
  ['#backupInput', 'accept', 'application/json,.json'],
  ['#excelInput', 'accept', '.xlsx,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'],
  ['#productModalTitle', 'textContent', 'ویرایش کالا'],
  ['#eDescription', 'placeholder', 'مشخصات کوتاه، رنگ، گارانتی یا توضیحات دلخواه...'],
  ['#eDescription', 'rows', 3],
  ['#eCat', 'innerHTML', ''],
  ['#eUrl', 'placeholder', 'https://...'],
  ['#eImage', 'accept', 'image/*'],
  ['#ePreview', 'alt', 'پیشنمایش عکس'],
  ['#ePreview', 'className', 'preview'],
  ['#settingsModal h2', 'textContent', 'تنظیمات فروشگاه و خروجی'],
  ['#sListNumber', 'type', 'number'],
  ['#sListNumber', 'min', '1'],
  ['#sWebsite', 'placeholder', 'https://...'],
  ['#sColor', 'type', 'color'],
  ['#sColor', 'value', '#155e75'],
  ['#sLogo', 'accept', 'image/*'],
  ['#sLogoPreview', 'alt', 'لوگو'],
  ['#sLogoPreview', 'className', 'preview'],
  ['#categoryModal h2', 'textContent', 'مدیریت دستهبندیها'],
  ['#newCategoryName', 'placeholder', 'نام دستهبندی جدید'],
  ['#categoryList', 'innerHTML', ''],
  ['#categoryList', 'className', 'category-list'],
  ['#categoryModal > .card', 'className', 'card small-card'],
];

// Selects: id -> [value, text] of every option, in order.
const MARKUP_OPTIONS = {
  cat: [['', 'همه دستهها']],
  st: [['', 'همه وضعیتها'], ['موجود', 'موجود'], ['ناموجود', 'ناموجود']],
  sortBy: [['category', 'مرتبسازی: دستهبندی'], ['name', 'نام کالا'], ['priceAsc', 'قیمت کم به زیاد'],
    ['priceDesc', 'قیمت زیاد به کم'], ['updated', 'آخرین تغییر']],
  eStatus: [['موجود', 'موجود'], ['ناموجود', 'ناموجود']],
  sPriceMode: [['sale-discount', 'قیمت فروش و تخفیفدار'], ['sale', 'فقط قیمت فروش'], ['wholesale', 'قیمت همکاری'],
    ['consumer', 'قیمت مصرفکننده'], ['all', 'همه قیمتها']],
  sTheme: [['classic', 'کلاسیک'], ['modern', 'مدرن'], ['compact', 'فشرده']],
};

// Form fields: id -> label text (the label names the field with `for`).
const FORM_LABELS = {
  eSku: 'کد / مدل کالا', eName: 'نام کالا', eDescription: 'توضیحات کالا', eCat: 'دستهبندی',
  ePrice: 'قیمت (ریال)', eDiscountPrice: 'قیمت تخفیفدار (ریال)', ePurchasePrice: 'قیمت خرید (ریال)',
  eWholesalePrice: 'قیمت همکاری (ریال)', eConsumerPrice: 'قیمت مصرفکننده (ریال)', eStatus: 'وضعیت', eUrl: 'لینک صفحه محصول یا عکس',
  eImage: 'عکس محصول', sStoreName: 'نام فروشگاه', sListNumber: 'شماره لیست قیمت', sPhone: 'تلفن',
  sWebsite: 'وبسایت', sWhatsapp: 'واتساپ', sInstagram: 'اینستاگرام', sChannel: 'کانال / شبکه اجتماعی',
  sColor: 'رنگ اصلی قالب', sLogo: 'لوگوی فروشگاه', sPriceMode: 'قیمتهای نمایش دادهشده', sTheme: 'قالب خروجی',
};
const PRICE_FIELDS = ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice'];
const WHOLE_ROW_FIELDS = ['eDescription', 'eUrl', 'eImage', 'sLogo'];

const TABLE_HEAD = ['ردیف', 'عکس', 'کد', 'مدل / نام کالا', 'توضیحات', 'قیمت (ریال)', 'وضعیت', 'عملیات'];
const COUNTER_CAPTIONS = [['count', 'تعداد کالا'], ['categoryCount', 'دستهبندیها'], ['available', 'کالاهای موجود'],
  ['unavailable', 'کالاهای ناموجود'], ['updated', 'آخرین تغییر']];

// Buttons: [container, text, variant class ('' = primary), operation].
const BUTTONS = [
  ['.toolbar', '+ محصول جدید', '', 'openProductModal'],
  ['.toolbar', 'مدیریت دستهها', 'light', 'openCategoryModal'],
  ['.toolbar', 'تنظیمات فروشگاه', 'light', 'openSettingsModal'],
  ['.toolbar', 'خروجی Excel', '', 'exportXlsx'],
  ['.toolbar', 'کاتالوگ HTML', '', 'exportInteractiveHtml'],
  ['.toolbar', 'چاپ / PDF', 'secondary', 'preparePrint'],
  ['.subtoolbar', 'پشتیبان اطلاعات', 'light', 'exportBackup'],
  ['.subtoolbar', 'پشتیبان کامل برنامه', 'light', 'exportSourceBackup'],
  ['.subtoolbar', 'پاک کردن کلیه اطلاعات', 'danger', 'clearAllData'],
  ['.subtoolbar', 'قالب ورود Excel', 'light', 'downloadExcelTemplate'],
  ['.subtoolbar', 'ساخت بسته خروجی', 'light', 'exportAllPackage'],
  ['.subtoolbar', 'تغییر گروهی قیمت', 'light', 'openBulkPriceModal'],
  ['.subtoolbar', 'برگرداندن تغییر گروهی', 'light', 'undoBulkPriceChange'],
  ['#modal', 'ذخیره', '', 'saveEdit'],
  ['#modal', 'انصراف', 'secondary', 'closeModal'],
  ['#settingsModal', 'ذخیره تنظیمات', '', 'saveSettings'],
  ['#settingsModal', 'انصراف', 'secondary', 'closeSettingsModal'],
  ['#categoryModal', 'افزودن', '', 'addCategory'],
  ['#categoryModal', 'بستن', 'secondary', 'closeCategoryModal'],
  ['#bulkModal', 'اعمال', '', 'applyBulkPriceChange'],
  ['#bulkModal', 'انصراف', 'secondary', 'closeBulkPriceModal'],
];
// File buttons: [input id, caption, operation taking the change event].
const FILE_BUTTONS = [['backupInput', 'بازیابی اطلاعات', 'importBackup'], ['excelInput', 'ورود از Excel', 'importExcel']];
const TOGGLE_TEXT = 'خروجی فقط کالاهای موجود';
const DIALOGS = ['modal', 'settingsModal', 'categoryModal', 'bulkModal'];

// The served document parsed without running its scripts: the markup as written.
async function servedMarkup(page, extract, arg = null) {
  return page.evaluate(async ([extractSrc, arg]) => {
    const html = await (await fetch('/')).text();
    const doc = new DOMParser().parseFromString(html, 'text/html');
    return new Function('doc', 'arg', `return (${extractSrc})(doc, arg);`)(doc, arg);
  }, [extract.toString(), arg]);
}

test('the served markup holds every element with its texts, options and attributes', async () => {
  await withPage(undefined, async (page) => {
    const found = await servedMarkup(page, (doc) => ({
      lang: doc.documentElement.lang,
      dir: doc.documentElement.dir,
      duplicateIds: [...doc.querySelectorAll('[id]')].map((e) => e.id).filter((id, i, all) => all.indexOf(id) !== i),
    }));
    assert.equal(found.lang, 'fa');
    assert.equal(found.dir, 'rtl');
    assert.deepEqual(found.duplicateIds, []);

    const values = await servedMarkup(page, (doc, rows) => rows.map(([sel, prop]) => {
      const el = doc.querySelector(sel);
      return el ? el[prop] : `missing ${sel}`;
    }), MARKUP_TEXTS);
    MARKUP_TEXTS.forEach(([sel, prop, expected], i) => assert.equal(values[i], expected, `${sel} ${prop}`));

    const options = await servedMarkup(page, (doc) => Object.fromEntries(
      ['cat', 'st', 'sortBy', 'eStatus', 'sPriceMode', 'sTheme'].map((id) => {
        const sel = doc.getElementById(id);
        return [id, { options: [...sel.options].map((o) => [o.value, o.textContent]), selected: sel.selectedIndex }];
      })));
    for (const [id, expected] of Object.entries(MARKUP_OPTIONS)) {
      assert.deepEqual(options[id].options, expected, `options of ${id}`);
      assert.equal(options[id].selected, 0, `${id} starts on its first option`);
    }

    const form = await servedMarkup(page, (doc) => {
      const fieldOf = (id) => doc.getElementById(id);
      const labels = {};
      for (const label of doc.querySelectorAll('.edit label')) labels[label.htmlFor] = label.textContent;
      const price = {};
      for (const id of ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice', 'eSku']) {
        const f = fieldOf(id);
        price[id] = [f.type, f.inputMode, f.autocomplete, f.placeholder];
      }
      const full = [...doc.querySelectorAll('.edit > .full')].map((cell) => cell.querySelector('input, textarea, select').id);
      const order = {
        modal: [...doc.querySelectorAll('#modal .edit > * > :is(input, select, textarea)')].map((f) => f.id),
        settingsModal: [...doc.querySelectorAll('#settingsModal .edit > * > :is(input, select, textarea)')].map((f) => f.id),
      };
      return { labels, price, full, order };
    });
    assert.deepEqual(form.labels, FORM_LABELS);
    for (const id of PRICE_FIELDS) assert.deepEqual(form.price[id], ['text', 'numeric', 'off', 'مبلغ را وارد کنید'], id);
    assert.deepEqual(form.price.eSku.slice(0, 1), ['text']);
    assert.deepEqual(form.full, WHOLE_ROW_FIELDS);
    assert.deepEqual([...form.order.modal, ...form.order.settingsModal], Object.keys(FORM_LABELS));

    const table = await servedMarkup(page, (doc) => ({
      head: [...doc.querySelectorAll('.tablebox thead th')].map((th) => th.textContent),
      bodyInTable: doc.querySelector('.tablebox table #tbody') !== null,
      captions: [...doc.querySelectorAll('.stats > .stat')].map((s) => [s.querySelector('b').id, s.firstChild.textContent]),
      adPanelNested: doc.querySelector('.wrap > .panel > .panel.ad-panel > #adText') !== null,
      dialogsAfterWorkspace: [...doc.body.children].filter((e) => e.matches('header.top, main.wrap, .modal')).map((e) => e.id || e.className),
    }));
    assert.deepEqual(table.head, TABLE_HEAD);
    assert.ok(table.bodyInTable);
    assert.deepEqual(table.captions, COUNTER_CAPTIONS);
    assert.ok(table.adPanelNested, 'closing-note panel nested at the end of the workspace panel');
    assert.deepEqual(table.dialogsAfterWorkspace, ['top', 'wrap', ...DIALOGS]);

    const controls = await servedMarkup(page, (doc) => ({
      buttons: [...doc.querySelectorAll('button')].map((b) => [b.closest('.toolbar, .subtoolbar, .modal').matches('.modal') ? '#' + b.closest('.modal').id : '.' + b.closest('.toolbar, .subtoolbar').className, b.textContent, b.className]),
      files: [...doc.querySelectorAll('label.filebtn')].map((l) => [l.querySelector('input[type=file]').id, l.textContent]),
      toggle: [doc.querySelector('label.toggle > input[type=checkbox]').id, doc.querySelector('label.toggle').textContent],
      toolbarOrder: [...doc.querySelector('.toolbar').children].map((e) => (e.matches('button') ? e.textContent : e.id)),
    }));
    assert.deepEqual(controls.buttons, BUTTONS.map(([where, text, cls]) => [where, text, cls]));
    assert.deepEqual(controls.files, FILE_BUTTONS.map(([id, caption]) => [id, caption]));
    assert.deepEqual(controls.toggle, ['onlyAvailableOutput', TOGGLE_TEXT]);
    assert.deepEqual(controls.toolbarOrder, ['q', 'cat', 'st', 'sortBy', ...BUTTONS.slice(0, 6).map((b) => b[1])]);
  });
});

// The served page with the named operations replaced by recorders just before the page starts: the
// start binds the functions themselves, so the recorders must be in place by then.
async function openWithRecorders(context, names) {
  await context.route(PAGE_URL, async (route) => {
    const response = await route.fetch();
    const html = await response.text();
    const recorders = `window.recordedCalls = [];
for (const name of ${JSON.stringify(names)}) {
  window[name] = (...args) => window.recordedCalls.push([name, args.length, args[0]?.type ?? null, args[0]?.target?.id ?? null]);
}`;
    const marked = html.replace('\nstartPage();\n', `\n${recorders}\nstartPage();\n`);
    assert.notEqual(marked, html, 'the page starts with startPage()');
    await route.fulfill({ response, body: marked });
  });
  return openPage(context);
}

test('every control calls its page operation, the file inputs with their change event', async () => {
  const operations = [...new Set(['apply', ...BUTTONS.map((b) => b[3]), ...FILE_BUTTONS.map((f) => f[2])])];
  const context = await newContext(env.browser);
  try {
    const page = await openWithRecorders(context, operations);
    // The start-up load draws the list with apply(); let it finish before recording.
    await waitUntilLoaded(page);
    await page.evaluate(() => window.recordedCalls.splice(0));
    const takeCalls = () => page.evaluate(() => window.recordedCalls.splice(0));
    // The undo of a bulk price change is enabled only while one is kept; its wiring is what counts here.
    await page.evaluate(() => { document.getElementById('bulkUndoButton').disabled = false; });

    for (const [where, text, , operation] of BUTTONS) {
      if (where.startsWith('#')) await page.evaluate((id) => document.getElementById(id).classList.add('show'), where.slice(1));
      await page.locator(where).getByRole('button', { name: text, exact: true }).click();
      assert.deepEqual(await takeCalls(), [[operation, 0, null, null]], text);
      if (where.startsWith('#')) await page.evaluate((id) => document.getElementById(id).classList.remove('show'), where.slice(1));
    }

    for (const [id, caption, operation] of FILE_BUTTONS) {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('label.filebtn', { hasText: caption }).click()]);
      assert.equal(await chooser.element().getAttribute('id'), id, `${caption} opens its own picker`);
      await page.setInputFiles(`#${id}`, { name: 'data.json', mimeType: 'application/json', buffer: Buffer.from('[]') });
      assert.deepEqual(await takeCalls(), [[operation, 1, 'change', id]], caption);
    }

    await page.fill('#q', 'abc');
    assert.deepEqual(await takeCalls(), [['apply', 0, null, null]], 'search box');
    for (const [id, value] of [['cat', ''], ['st', MARKUP_OPTIONS.st[1][0]], ['sortBy', 'priceDesc']]) {
      await page.selectOption(`#${id}`, value);
      assert.deepEqual(await takeCalls(), [['apply', 0, null, null]], id);
    }
    // The output toggle only holds a state; it calls nothing.
    await page.check('#onlyAvailableOutput');
    assert.deepEqual(await takeCalls(), []);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
});

test('dialogs start hidden, cover the header when shown, and close on their dark area only', async () => {
  await withPage(undefined, async (page) => {
    for (const id of DIALOGS) assert.ok(await page.locator(`#${id}`).isHidden(), `${id} hidden at load`);

    for (const id of DIALOGS) {
      await page.evaluate((id) => document.getElementById(id).classList.add('show'), id);
      assert.ok(await page.locator(`#${id}`).isVisible());
      const onHeader = await page.evaluate(() => {
        const r = document.querySelector('header.top').getBoundingClientRect();
        return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2).closest('.modal')?.id ?? null;
      });
      assert.equal(onHeader, id, `${id} lies over the sticky header`);

      const card = await page.locator(`#${id} > .card`).boundingBox();
      await page.mouse.click(card.x + 4, card.y + 4);
      await page.locator(`#${id} h2`).click();
      assert.ok(await page.evaluate((id) => document.getElementById(id).classList.contains('show'), id), `${id}: click in the card keeps it`);

      await page.mouse.click(5, 5);
      assert.ok(await page.locator(`#${id}`).isHidden(), `${id}: click on the dark area hides it`);
    }
  });
});

test('a dialog taller than the window scrolls inside its card', async () => {
  await withPage({ width: 1400, height: 400 }, async (page) => {
    await page.evaluate(() => document.getElementById('modal').classList.add('show'));
    const card = await page.evaluate(() => {
      const c = document.querySelector('#modal > .card');
      c.scrollTop = 200;
      return { height: c.getBoundingClientRect().height, scrollHeight: c.scrollHeight, scrollTop: c.scrollTop };
    });
    assert.ok(card.height <= 0.95 * 400 + 0.5, `card height ${card.height}`);
    assert.ok(card.scrollHeight > card.height && card.scrollTop > 0, 'the card scrolls');
  });
});

const boxesOf = (page, selector) => page.$$eval(selector, (els) => els.map((e) => {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, w: r.width, h: r.height, right: r.right };
}));
const near = (a, b, tolerance = 1) => Math.abs(a - b) <= tolerance;

test('toolbar: one row of ten cells above 1300 px, four columns under a full-width search at 1300 px and below', async () => {
  await withPage({ width: 1400, height: 900 }, async (page) => {
    const [bar] = await boxesOf(page, '.toolbar');
    const cells = await boxesOf(page, '.toolbar > *');
    assert.equal(cells.length, 10);
    for (const c of cells) assert.ok(near(c.y + c.h / 2, cells[0].y + cells[0].h / 2), 'all cells on one row');
    for (let i = 1; i < cells.length; i++) assert.ok(cells[i].right <= cells[i - 1].x + 0.5, 'right to left in document order');
    assert.ok(cells[9].x >= bar.x - 0.5, 'the row fits the toolbar');
    assert.ok(cells[0].w >= 220 - 0.5);
    for (const c of cells.slice(1, 4)) assert.ok(c.w >= 120 - 0.5);

    // With room to spare the search takes two shares, the selects one, the buttons keep their size.
    await page.setViewportSize({ width: 1900, height: 900 });
    const wide = await boxesOf(page, '.toolbar > *');
    assert.ok(near(wide[0].w, 2 * wide[1].w, 1.5), `search ${wide[0].w} vs select ${wide[1].w}`);
    assert.ok(near(wide[1].w, wide[3].w));
    for (let i = 4; i < 10; i++) assert.ok(near(wide[i].w, cells[i].w, 0.5), `button ${i} keeps its width`);
  });

  for (const width of [1300, 900]) {
    await withPage({ width, height: 900 }, async (page) => {
      const [bar] = await boxesOf(page, '.toolbar');
      const [search, ...rest] = await boxesOf(page, '.toolbar > *');
      assert.ok(near(search.w, bar.w), `${width}: search spans the row`);
      const rows = [rest.slice(0, 4), rest.slice(4, 8), rest.slice(8)];
      const middle = (c) => c.y + c.h / 2;
      for (const row of rows) for (const c of row) assert.ok(near(middle(c), middle(row[0])), `${width}: four to a row`);
      assert.ok(rows[0][0].y >= search.y + search.h && rows[1][0].y > rows[0][0].y && rows[2][0].y > rows[1][0].y);
      const column = (bar.w - 3 * 8) / 4;
      for (const c of rest) assert.ok(near(c.w, column), `${width}: equal columns (${c.w} vs ${column})`);
      assert.ok(near(rest[0].right, bar.right) && near(rest[3].x, bar.x), `${width}: columns fill the row`);
    });
  }
});

test('toolbar: one row only when all ten controls fit, else four columns; the page never overflows sideways', async () => {
  for (const width of [1301, 1340, 1366, 1400, 1440]) {
    await withPage({ width, height: 800 }, async (page) => {
      const seen = await page.evaluate(() => {
        const bar = document.querySelector('.toolbar');
        const controls = [...bar.children];
        // What one row needs: search and selects at their least, each button at its own width.
        const buttons = controls.slice(4).map((button) => {
          button.style.width = 'max-content';
          const natural = button.getBoundingClientRect().width;
          button.style.width = '';
          return natural;
        });
        const needed = 220 + 3 * 120 + buttons.reduce((sum, w) => sum + w, 0) + 9 * 8;
        const box = bar.getBoundingClientRect();
        const cells = controls.map((c) => c.getBoundingClientRect());
        return {
          needed,
          room: bar.clientWidth,
          pageOverflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
          barOverflow: bar.scrollWidth - bar.clientWidth,
          inside: cells.every((c) => c.left >= box.left - 0.5 && c.right <= box.right + 0.5),
          rows: new Set(cells.map((c) => Math.round(c.top + c.height / 2))).size,
          searchSpans: Math.abs(cells[0].width - box.width) < 1,
        };
      });
      assert.equal(seen.pageOverflow, 0, `${width}: the page scrolls sideways`);
      assert.ok(seen.barOverflow <= 0 && seen.inside, `${width}: every control inside the toolbar`);
      if (Math.abs(seen.needed - seen.room) < 2) return;
      const oneRow = seen.needed < seen.room;
      assert.equal(seen.rows, oneRow ? 1 : 4, `${width}: needs ${seen.needed} px of ${seen.room}`);
      assert.equal(seen.searchSpans, !oneRow, `${width}: the search box has a row of its own`);
      await page.screenshot({ path: artifactPath(`toolbar-${width}.png`), clip: { x: 0, y: 0, width, height: 260 } });
    });
  }
});

// Cell boxes of a dialog's form, each cell holding one field.
async function formCells(page, dialog) {
  await page.evaluate((id) => document.getElementById(id).classList.add('show'), dialog);
  const cells = await boxesOf(page, `#${dialog} .edit > *`);
  const [form] = await boxesOf(page, `#${dialog} .edit`);
  const full = await page.$$eval(`#${dialog} .edit > *`, (els) => els.map((e) => e.classList.contains('full')));
  await page.evaluate((id) => document.getElementById(id).classList.remove('show'), dialog);
  return { form, cells: cells.map((c, i) => ({ ...c, full: full[i] })) };
}

test('header sticks and forms have two columns above 900 px; at 900 px the header scrolls away and forms are one column', async () => {
  for (const [width, wide] of [[1400, true], [900, false]]) {
    await withPage({ width, height: 500 }, async (page) => {
      await page.screenshot({ path: artifactPath(`frame-${width}.png`), fullPage: true });
      const scrolled = await page.evaluate(() => { window.scrollTo(0, 150); return window.scrollY; });
      assert.ok(scrolled > 50, 'the page can scroll');
      const [header] = await boxesOf(page, 'header.top');
      if (wide) assert.ok(near(header.y, 0), `${width}: header stays at the top`);
      else assert.ok(near(header.y, -scrolled), `${width}: header scrolls away (${header.y})`);

      for (const dialog of ['modal', 'settingsModal']) {
        const { form, cells } = await formCells(page, dialog);
        for (const c of cells) {
          if (wide && !c.full) assert.ok(c.w < form.w / 2, `${width} ${dialog}: half-width cell`);
          else assert.ok(near(c.w, form.w), `${width} ${dialog}: full-width cell`);
        }
        if (wide) assert.ok(near(cells[0].y, cells[1].y) && cells[1].right < cells[0].x, `${width} ${dialog}: first two side by side`);
        else for (let i = 1; i < cells.length; i++) assert.ok(cells[i].y > cells[i - 1].y, `${width} ${dialog}: one field per row`);
      }
      await page.evaluate(() => { window.scrollTo(0, 0); document.getElementById('modal').classList.add('show'); });
      await page.screenshot({ path: artifactPath(`frame-${width}-editor.png`) });
    });
  }
});

// Rows added in a body of their own, so the list drawing cannot replace them.
async function addFixtureRows(page, count) {
  await page.evaluate((count) => {
    const body = document.createElement('tbody');
    body.innerHTML = Array.from({ length: count }, (_, i) => `<tr><td>${i + 1}</td><td></td><td></td><td class="name">row ${i + 1}</td><td></td><td></td><td></td><td></td></tr>`).join('');
    document.querySelector('.tablebox table').append(body);
  }, count);
}

test('the table box scrolls by itself with its head row kept in view', async () => {
  await withPage({ width: 1400, height: 900 }, async (page) => {
    await addFixtureRows(page, 120);
    const box = await page.evaluate(() => {
      const b = document.querySelector('.tablebox');
      b.scrollTop = 600;
      const head = b.querySelector('thead th').getBoundingClientRect();
      return { height: b.getBoundingClientRect().height, top: b.getBoundingClientRect().top, scrollTop: b.scrollTop, headTop: head.top,
        scrollHeight: b.scrollHeight, pageHeight: document.documentElement.scrollHeight };
    });
    assert.ok(box.height <= 0.68 * 900 + 0.5, `box height ${box.height}`);
    assert.ok(box.scrollHeight > 3000 && box.pageHeight < box.scrollHeight, 'the rows scroll inside the box, not the page');
    assert.equal(box.scrollTop, 600);
    assert.ok(near(box.headTop, box.top + 1), `head row stays at the top of the box (${box.headTop} vs ${box.top})`);
  });
  await withPage({ width: 900, height: 900 }, async (page) => {
    const sizes = await page.$eval('.tablebox', (b) => ({ scroll: b.scrollWidth, client: b.clientWidth, table: b.querySelector('table').offsetWidth }));
    assert.ok(sizes.table >= 920 && sizes.scroll > sizes.client, 'a narrow window scrolls the table box sideways');
  });
});

test('printing the workspace shows only the closing-note panel, on A4', async () => {
  await withPage({ width: 1400, height: 900 }, async (page) => {
    await page.emulateMedia({ media: 'print' });
    for (const sel of ['header.top', '.toolbar', '.subtoolbar', '.stats', '.tablebox', '.note']) {
      assert.ok(await page.locator(sel).isHidden(), `${sel} not printed`);
    }
    for (const sel of ['label[for=adText]', '#adText', '.ad-panel .hint']) {
      assert.ok(await page.locator(sel).isVisible(), `${sel} printed`);
    }
    const printed = await page.evaluate(() => document.body.innerText.split('\n').map((l) => l.trim()).filter(Boolean));
    assert.deepEqual(printed, ['تبلیغات و توضیحات انتهای لیست', 'این متن بهصورت کادر در انتهای خروجی PDF نمایش داده میشود. تغییرات بهطور خودکار ذخیره میشود.']);
    const frames = await page.$$eval('.wrap, .wrap > .panel, .ad-panel', (els) => els.map((e) => {
      const s = getComputedStyle(e);
      return [s.maxWidth, s.marginTop, s.paddingTop, s.borderTopWidth, s.boxShadow];
    }));
    for (const f of frames) assert.deepEqual(f, ['none', '0px', '0px', '0px', 'none']);

    const pageRule = await page.evaluate(() => {
      for (const sheet of document.styleSheets) for (const rule of sheet.cssRules) {
        const inner = rule instanceof CSSMediaRule && rule.media.mediaText === 'print' ? [...rule.cssRules] : [rule];
        for (const r of inner) if (r instanceof CSSPageRule) return [r.style.getPropertyValue('size'), r.style.getPropertyValue('margin')];
      }
      return null;
    });
    assert.deepEqual(pageRule.map((v) => v.toLowerCase()), ['a4', '10mm']);
    const pdf = (await page.pdf({ preferCSSPageSize: true })).toString('latin1');
    const [, w, h] = pdf.match(/\/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\]/);
    assert.ok(near(Number(w), 595.3, 1.5) && near(Number(h), 841.9, 1.5), `A4 page, got ${w} x ${h}`);
  });
});

test('the main colour drives primary buttons and the header; danger beats other background rules', async () => {
  await withPage(undefined, async (page) => {
    const looks = () => page.evaluate(() => {
      const bg = (el) => getComputedStyle(el).backgroundColor;
      const one = (sel) => document.querySelector(sel);
      return {
        primary: bg(one('.toolbar button:not([class])')), light: bg(one('.subtoolbar button.light')), secondary: bg(one('.toolbar .secondary')),
        danger: bg(document.querySelector('.subtoolbar .danger')),
        header: getComputedStyle(document.querySelector('header.top')).backgroundImage,
      };
    });
    const before = await looks();
    assert.deepEqual(before, {
      primary: 'rgb(21, 94, 117)', light: 'rgb(230, 241, 244)', secondary: 'rgb(75, 89, 96)', danger: 'rgb(180, 35, 24)',
      header: 'linear-gradient(135deg, rgb(12, 74, 110), rgb(21, 94, 117))',
    });
    await page.evaluate(() => document.documentElement.style.setProperty('--p', '#123456'));
    const after = await looks();
    assert.equal(after.primary, 'rgb(18, 52, 86)');
    assert.equal(after.header, 'linear-gradient(135deg, rgb(12, 74, 110), rgb(18, 52, 86))');
    assert.equal(after.light, before.light);

    await page.addStyleTag({ content: '.subtoolbar button { background: rgb(0, 255, 0) }' });
    const overridden = await looks();
    assert.equal(overridden.light, 'rgb(0, 255, 0)', 'the extra rule applies to the other buttons');
    assert.equal(overridden.danger, 'rgb(180, 35, 24)');
  });
});
