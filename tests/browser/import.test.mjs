// Spreadsheet import against the real host in Chromium, with workbooks written by
// LibreOffice and openpyxl (generated at test time) and hand-made hostile archives.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { readFileSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import {
  useHostAndBrowser, newContext, openApp, waitUntilLoaded, captureDownload, artifactPath, ROOT, readStoredProducts } from './harness.mjs';
import {
  zipBytes, workbookZip, sheetXml, rowsXml, repeatedPart, SMALL_SHEET, WORKBOOK_XML, WORKBOOK_RELS,
} from '../fixtures/import/zip-bytes.mjs';

const run = promisify(execFile);
const env = useHostAndBrowser();

// Texts of the page, copied from the product's message tables.
const PREFIX = "خطا در ورود فایل Excel: ";
const NO_SHEET = "شیت اکسل پیدا نشد.";
const NO_DATA = "فایل اکسل داده قابل ورود ندارد.";
const NO_LAYOUT = "ساختار ستونها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار فایل اصلی زلوشاپ مطابقت داشته باشد.";
const SUMMARY = ["ورود اطلاعات انجام شد.", "کالای جدید: ", "بهروزرسانی: ", "ردیف ردشده: "];
const REPORT = ["گزارش تغییرات Excel", "کالای جدید: ", "تغییر قیمت: ", "تغییر وضعیت: "];
const AV = "موجود";
const UN = "ناموجود";
const TEMPLATE_HEADER = "نام کالا,کد کالا,توضیحات,دستهبندی,قیمت فروش,قیمت تخفیفدار,قیمت خرید,قیمت همکاری,قیمت مصرفکننده,وضعیت,لینک محصول";
const TEMPLATE_NAME = "قالب-ورود-کالا.csv";
const LINK_LABEL = "مشاهده محصول";
const NOCAT = "بدون دستهبندی";

const SEED = JSON.parse(readFileSync(join(ROOT, 'app', 'page', 'seed.json'), 'utf8'));
const seed = (id) => SEED[id - 1];
const FIXTURES = artifactPath('import-fixtures');
const BUILDER = join(ROOT, 'tests', 'fixtures', 'import', 'build_workbooks.py');
const XLSX_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

const summary = (added, updated, skipped) => [SUMMARY[0], SUMMARY[1] + added, SUMMARY[2] + updated, SUMMARY[3] + skipped].join('\n');
const report = (added, prices, statuses) => [REPORT[0], REPORT[1] + added, REPORT[2] + prices, REPORT[3] + statuses].join('\n');
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

// ---- Workbooks --------------------------------------------------------------------------

const statusFormula = (row) => ({ f: `IF(B${row}=2,"${UN}","${AV}")` });
const spacedName5 = ' ' + seed(5).name.split(' ').join(' \u200C') + ' ';

// The code column comes first and its header also holds the word "کالا": the name must still
// come from the name column.
const MERGE_ROWS = [
  ['کد کالا', 'نام کالا', 'توضیحات', 'دسته بندی', 'قیمت فروش', 'قیمت تخفیف دار', 'وضعیت', 'لینک محصول'],
  ['P0001', 'نام تازه یک', 'توضیح یک', null, '1,500', 1200, AV, 'https://example.test/one'],
  ['p0002', seed(2).name, null, 'گروه تازه', null, null, UN, null],
  ['P0003', seed(4).name, null, null, 333, null, null, null],
  ['NEW-1', spacedName5, null, null, null, null, null, null],
  [null, 'محصول تازه', null, null, '2,000', null, null, null],
  [null, 'محصول تازه', null, 'لوازم', 3000, null, null, null],
  ['NEW-2', 'کالای دوم', null, null, 4000, null, null, null],
  ['P0009', null, 'بی نام', null, 1, null, null, null],
];

const TYPES_ROWS = [
  ['نام محصول', 'کد', 'قیمت', 'وضعیت', 'توضیحات'],
  [12345, 'T-1', 2500, true, { date: '2024-03-01' }],
  ['کالای فرمولی', 'T-2', { f: '1000+500' }, false, { f: 'CONCATENATE("a","b")' }],
  ['کالای شش', 'P0006', { f: '2*1000' }, { f: `IF(1>2,"${AV}","${UN}")` }, 7.25],
];

// Rows of unavailable products whose names hold "مدل" must not be taken for a header row.
const SHOP_ROWS = [
  [AV, null, 5000, seed(10).name, 'تلویزیون', 'https://example.test/ten'],
  [statusFormula(2), 2, '6,000', seed(11).name, 'تلویزیون', 'https://example.test/eleven'],
  [{ s: '=B3' }, 1, 7000, seed(1).name, 'تلویزیون', null],
  [statusFormula(4), 1, null, 'کالای مغازه', null, null],
  [UN, 1, null, seed(12).name, null, null],
];

// [name, column B, price cell, status cell, expected price (undefined: unchanged), expected status]
const CELL_CASES = [
  ['p-comma', null, '1,500', null, 1500, AV],
  ['p-arabic-comma', null, '1\u060C500', null, 1500, AV],
  ['p-blanks-inside', null, ' 2 500 ', null, 2500, AV],
  ['p-persian-digits', null, '\u06F1\u06F5\u06F0\u06F0', null, 1500, AV],
  ['p-persian-grouped', null, '۱۲٬۵۰۰', null, 12500, AV],
  ['p-arabic-indic-decimal', null, '١٢٫٥', null, 12.5, AV],
  ['p-hexadecimal', null, '0x10', null, 0, AV],
  ['p-negative', null, '-5', null, 0, AV],
  ['p-blanks-only', null, '   ', null, 0, AV],
  ['p-word', null, 'abc', null, 0, AV],
  ['p-exponent', null, '1.5e3', null, 1500, AV],
  ['p-number-cell', null, 98765, null, 98765, AV],
  [seed(20).name, null, null, null, undefined, AV],
  [seed(21).name, null, '', null, undefined, AV],
  ['s-false-lower', null, null, 'false', undefined, UN],
  ['s-false-upper', null, null, 'FALSE', undefined, UN],
  ['s-false-title', null, null, 'False', undefined, UN],
  ['s-falsey', null, null, 'falsey', undefined, AV],
  ['s-zero-text', null, null, '0', undefined, UN],
  ['s-two-text', null, null, '2', undefined, UN],
  ['s-two-number', null, null, 2, undefined, UN],
  ['s-one-text', null, null, '1', undefined, AV],
  ['s-word-unavailable', null, null, ' ' + UN + ' ', undefined, UN],
  ['s-word-available', null, null, AV, undefined, AV],
  ['s-bool-true', null, null, true, undefined, AV],
  ['s-bool-false', null, null, false, undefined, UN],
  ['s-other', null, null, 'yes', undefined, AV],
  ['s-empty-b2', 2, null, null, undefined, UN],
  ['s-empty-b1', 1, null, null, undefined, AV],
  ['s-empty-no-b', null, null, null, undefined, AV],
  ['s-equals-b2', 2, null, { s: '=A1' }, undefined, UN],
  ['s-equals-b1-text', '1', null, { s: '=x' }, undefined, AV],
  ['s-text-wins-over-b', 2, null, AV, undefined, AV],
];

function manifestBooks() {
  return {
    merge: { via: 'libreoffice', sheets: [{ title: 'لیست', rows: MERGE_ROWS }] },
    types: { sheets: [{ title: 'T', rows: TYPES_ROWS }] },
    'types-lo': { via: 'libreoffice', sheets: [{ title: 'T', rows: TYPES_ROWS }] },
    shop: { sheets: [{ title: 'S', rows: SHOP_ROWS }] },
    'shop-lo': { via: 'libreoffice', sheets: [{ title: 'S', rows: SHOP_ROWS }] },
    cells: { sheets: [{ title: 'C', rows: [['نام کالا', 'ب', 'قیمت', 'وضعیت'], ...CELL_CASES.map((c) => c.slice(0, 4))] }] },
    headers: { sheets: [{ title: 'H', rows: [
      ['\u200Fنام\u200Cکالا', '\u200Fقیمت تخفیف\u200Cدار', 'دسته\u200Cبندی', 'وضعیت\u200F'],
      ['کالای سرستون', '12,000', 'ابزار', UN],
    ] }] },
    'first-sheet': { swapFirstSheetPart: true, sheets: [
      { title: 'اصلی', rows: [['نام کالا', 'قیمت'], ['کالای برگه اول', 777]] },
      { title: 'دیگر', rows: [['نام کالا', 'قیمت'], ['کالای برگه دوم', 888]] },
    ] },
    'title-block': { sheets: [{ title: 'T', rows: [
      ['لیست قیمت فروشگاه'], ['تاریخ 1403/01/01'], { r: 4, cells: ['تلفن 021'] },
      { r: 5, cells: ['ردیف', 'نام کالا', 'قیمت', 'وضعیت'] },
      [1, seed(7).name, '9,999', UN],
      { r: 40, cells: [2, seed(8).name, 1, null] },
    ] }] },
    'far-header': { sheets: [{ title: 'F', rows: [['عنوان'], { r: 25, cells: ['نام کالا', 'قیمت'] }, ['کالای دور', 55]] }] },
    'late-header': { sheets: [{ title: 'L', rows: [
      ...Array.from({ length: 20 }, (_, i) => ['یادداشت ' + i]), ['نام کالا', 'قیمت'], ['کالای دیر', 1],
    ] }] },
    'english-header': { sheets: [{ title: 'E', rows: [['name', 'sku', 'price'], ['Widget', 'W-1', 100]] }] },
    'header-only': { sheets: [{ title: 'O', rows: [['نام کالا', 'قیمت']] }] },
  };
}

async function buildWorkbooks(dir, books) {
  mkdirSync(dir, { recursive: true });
  const manifest = join(dir, 'manifest.json');
  writeFileSync(manifest, JSON.stringify({ outdir: dir, workbooks: books }));
  await run('/usr/bin/python3', [BUILDER, manifest], { timeout: 600000 });
}

before(async () => {
  rmSync(FIXTURES, { recursive: true, force: true });
  await buildWorkbooks(FIXTURES, manifestBooks());
});

const fixture = (name) => join(FIXTURES, name + '.xlsx');

// ---- Page helpers -------------------------------------------------------------------------

async function freshApp() {
  const context = await newContext(env.browser);
  const page = await openApp(context);
  return { context, page };
}

// Picks the file in the toolbar's input and returns the alerts the import showed.
async function importFile(page, file, count = 2) {
  const from = page.dialogs.length;
  const files = typeof file === 'string' ? file : { name: 'list.xlsx', mimeType: XLSX_TYPE, buffer: file };
  await page.setInputFiles('#excelInput', files);
  const end = Date.now() + 60000;
  while (page.dialogs.length < from + count) {
    if (Date.now() > end) throw new Error('import did not finish: ' + JSON.stringify(page.dialogs.slice(from)));
    await new Promise((r) => setTimeout(r, 20));
  }
  await page.evaluate(() => 0);
  return page.dialogs.slice(from).map((d) => d.message);
}

const memory = (page) => page.evaluate(() => products);

const stored = (page) => readStoredProducts(page);

const byId = (list) => new Map(list.map((p) => [p.id, p]));
const byName = (list, name) => list.find((p) => p.name === name);

// ---- Tests --------------------------------------------------------------------------------

test('normHeader, pickCol and importCellText', async () => {
  const { context, page } = await freshApp();
  const got = await page.evaluate(() => ({
    norm: [undefined, null, '', '  A\u200CB  ', 'X\u200FY\uFEFFZ', 'a \t\n b', 'SKU'].map(normHeader),
    pick: [
      [['x', 'نام کالا', 'نام'], ['نام']],
      [['نام', 'نام کالا'], ['نام کالا', 'نام']],
      [['a', 'قیمت\u200Cتخفیف دار'], ['قیمت']],
      [['a', 'قیمت\u200Cتخفیف دار'], ['قیمت تخفیف دار']],
      [['a', 'b'], ['نام']],
      [[, , 'Product SKU'], ['sku']],
    ].map(([headers, variants]) => pickCol(headers, variants)),
    text: [undefined, null, '  7.25 ', 45352, ''].map(importCellText),
  }));
  assert.deepEqual(got.norm, ['', '', '', 'a b', 'x y z', 'a b', 'sku']);
  assert.deepEqual(got.pick, [1, 0, 1, 1, -1, 2]);
  assert.deepEqual(got.text, ['', '', '7.25', '45352', '']);

  // Without a file the reader does nothing; the change report still runs.
  await page.evaluate(() => importExcel({ target: { files: [], value: '' } }));
  assert.deepEqual(page.dialogs.map((d) => d.message), [report(0, 0, 0)]);
  await context.close();
});

test('a LibreOffice workbook merges by code, then by name, and the change report marks it', async () => {
  const { context, page } = await freshApp();
  await page.evaluate(() => {
    products[1].description = 'قدیمی';
    document.getElementById('updated').textContent = 'stamp before';
  });
  const before = Date.now();
  const alerts = await importFile(page, fixture('merge'));
  assert.deepEqual(alerts, [summary(2, 5, 1), report(2, 2, 3)]);

  const list = await memory(page);
  const p = byId(list);
  assert.equal(list.length, 450);
  assert.deepEqual(
    [p.get(1).name, p.get(1).sku, p.get(1).description, p.get(1).category, p.get(1).price, p.get(1).discountPrice, p.get(1).status, p.get(1).stock, p.get(1).url],
    ['نام تازه یک', 'P0001', 'توضیح یک', seed(1).category, 1500, 1200, AV, 1, 'https://example.test/one']);
  // Code matched without regard to case; an empty description cell clears; an empty link keeps.
  assert.deepEqual(
    [p.get(2).sku, p.get(2).description, p.get(2).category, p.get(2).price, p.get(2).status, p.get(2).stock, p.get(2).url],
    ['p0002', '', 'گروه تازه', seed(2).price, UN, 0, seed(2).url]);
  // Code matches record 3 and name matches record 4: record 3 is updated and takes the name.
  assert.deepEqual([p.get(3).name, p.get(3).price], [seed(4).name, 333]);
  assert.deepEqual(p.get(4), seed(4));
  // Unknown code, name equal after normHeader: record 5 takes the code and the sheet's name.
  assert.deepEqual([p.get(5).sku, p.get(5).name, p.get(5).price], ['NEW-1', spacedName5.trim(), seed(5).price]);
  // The second row of the same new name updates the record the first one created.
  assert.deepEqual(
    { ...p.get(449), updatedAt: 'x' },
    { id: 449, imageName: '', imageData: '', name: 'محصول تازه', sku: '', category: 'لوازم', price: 3000, status: AV, stock: 1, isNew: true, updatedAt: 'x', description: '' });
  assert.deepEqual([p.get(450).name, p.get(450).sku, p.get(450).category, p.get(450).price], ['کالای دوم', 'NEW-2', NOCAT, 4000]);
  assert.equal(p.get(9).price, seed(9).price, 'a row without a name is skipped');

  // Marks: each record against its own state before the import (record 5 took a new code and
  // stays the record it was), a price change with the old price, a status change.
  for (const id of [449, 450]) assert.equal(p.get(id).isNew, true, `isNew on ${id}`);
  assert.equal(p.get(5).isNew, undefined);
  assert.equal(p.get(1).previousPrice, seed(1).price);
  assert.equal(p.get(2).previousPrice, undefined);
  for (const id of [1, 2, 3, 5, 449, 450]) {
    assert.match(p.get(id).updatedAt, ISO_UTC);
    assert.ok(Date.parse(p.get(id).updatedAt) >= before - 1000);
  }
  assert.equal(p.get(6).updatedAt, undefined, 'records the sheet does not touch keep no mark');
  assert.deepEqual(byId(await stored(page)), p);
  assert.notEqual(await page.evaluate(() => document.getElementById('updated').textContent), 'stamp before');
  assert.deepEqual(page.errors, []);

  // The input was reset: the same file picked again imports again.
  assert.equal(await page.evaluate(() => document.getElementById('excelInput').value), '');
  assert.deepEqual(await importFile(page, fixture('merge')), [summary(0, 7, 1), report(0, 0, 0)]);
  assert.equal((await memory(page)).length, 450);
  await context.close();
});

test('openpyxl types, and the same book saved by LibreOffice with formula results', async () => {
  const cases = [
    ['types', { price450: undefined, desc450: '', price6: seed(6).price, status6: AV }],
    ['types-lo', { price450: 1500, desc450: 'ab', price6: 2000, status6: UN }],
  ];
  for (const [name, want] of cases) {
    const { context, page } = await freshApp();
    assert.deepEqual(await importFile(page, fixture(name)), [summary(2, 1, 0), report(2, want.price6 === seed(6).price ? 0 : 1, want.status6 === AV ? 0 : 1)], name);
    const p = byId(await memory(page));
    // Numbers, booleans and date serials arrive as the text stored in the file.
    assert.deepEqual([p.get(449).name, p.get(449).sku, p.get(449).price, p.get(449).status, p.get(449).description, p.get(449).category],
      ['12345', 'T-1', 2500, AV, '45352', NOCAT], name);
    assert.deepEqual([p.get(450).name, p.get(450).price, p.get(450).status, p.get(450).stock, p.get(450).description, p.get(450).category],
      ['کالای فرمولی', want.price450, UN, 0, want.desc450, NOCAT], name);
    assert.equal('price' in p.get(450), want.price450 !== undefined, `${name}: a formula without a result gives no price`);
    assert.deepEqual([p.get(6).name, p.get(6).price, p.get(6).status, p.get(6).description], ['کالای شش', want.price6, want.status6, '7.25'], name);
    await context.close();
  }
});

test('prices and statuses read from cells', async () => {
  const { context, page } = await freshApp();
  const [first] = await importFile(page, fixture('cells'));
  assert.equal(first, summary(CELL_CASES.length - 2, 2, 0));
  const list = await memory(page);
  for (const [name, , , , price, status] of CELL_CASES) {
    const record = byName(list, name);
    const seeded = SEED.find((s) => s.name === name);
    assert.equal(record.price, price === undefined ? seeded?.price : price, `price of ${name}`);
    assert.deepEqual([record.status, record.stock], [status, status === AV ? 1 : 0], `status of ${name}`);
  }
  await context.close();
});

test('header rows: position, gaps, the first sheet, variants and rejected layouts', async () => {
  const cases = [
    ['title-block', summary(0, 2, 0), (p) => {
      assert.deepEqual([p.get(7).price, p.get(7).status], [9999, UN]);
      assert.deepEqual([p.get(8).price, p.get(8).status], [1, AV]);
    }],
    ['far-header', summary(1, 0, 0), (p) => assert.equal(p.get(449).price, 55)],
    ['first-sheet', summary(1, 0, 0), (p, list) => {
      assert.equal(byName(list, 'کالای برگه اول').price, 777);
      assert.equal(byName(list, 'کالای برگه دوم'), undefined);
    }],
    ['headers', summary(1, 0, 0), (p) => assert.deepEqual(
      [p.get(449).price, p.get(449).discountPrice, p.get(449).category, p.get(449).status], [12000, 12000, 'ابزار', UN])],
    ['late-header', PREFIX + NO_LAYOUT],
    ['english-header', PREFIX + NO_LAYOUT],
    ['header-only', PREFIX + NO_DATA],
  ];
  const { context, page } = await freshApp();
  for (const [name, firstAlert, check] of cases) {
    await page.evaluate((seedList) => { products = seedList; }, SEED);
    const alerts = await importFile(page, fixture(name));
    assert.equal(alerts[0], firstAlert, name);
    if (check) check(byId(await memory(page)), await memory(page));
    else assert.equal(alerts[1], report(0, 0, 0), name);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('the shop sheet layout, as written by openpyxl and as saved by LibreOffice', async () => {
  for (const name of ['shop', 'shop-lo']) {
    const { context, page } = await freshApp();
    assert.deepEqual(await importFile(page, fixture(name)), [summary(1, 4, 0), report(1, 3, 4)], name);
    const p = byId(await memory(page));
    const pick = (r) => [r.name, r.price, r.status, r.stock, r.category, r.url];
    assert.deepEqual(pick(p.get(10)), [seed(10).name, 5000, AV, 1, 'تلویزیون', 'https://example.test/ten'], name);
    assert.deepEqual(pick(p.get(11)), [seed(11).name, 6000, UN, 0, 'تلویزیون', 'https://example.test/eleven'], name);
    assert.deepEqual(pick(p.get(1)), [seed(1).name, 7000, AV, 1, 'تلویزیون', seed(1).url], name);
    assert.deepEqual(pick(p.get(449)), ['کالای مغازه', undefined, AV, 1, NOCAT, undefined], name);
    assert.equal(p.get(449).sku, '', name);
    assert.deepEqual(pick(p.get(12)), [seed(12).name, seed(12).price, UN, 0, seed(12).category, seed(12).url], name);
    await context.close();
  }
});

test('the import template downloads, and filled in and saved as XLSX it imports', async () => {
  const { context, page } = await freshApp();
  const download = await captureDownload(page, () => page.evaluate(() => downloadExcelTemplate()));
  assert.equal(download.name, TEMPLATE_NAME);
  assert.deepEqual(download.bytes, Buffer.from('\uFEFF' + TEMPLATE_HEADER + '\n', 'utf8'));

  const filled = download.bytes.toString('utf8')
    + 'کالای قالب,TPL-1,توضیح قالب,لوازم,"1,500",1200,900,800,700,' + UN + ',https://example.test/tpl\n'
    + seed(2).name + ',P0002,,,2500,,11,12,13,,\n';
  const dir = artifactPath('import-template');
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'filled.csv'), filled);
  await buildWorkbooks(dir, { filled: { csv: join(dir, 'filled.csv'), via: 'libreoffice' } });

  assert.deepEqual(await importFile(page, join(dir, 'filled.xlsx')), [summary(1, 1, 0), report(1, 1, 0)]);
  const p = byId(await memory(page));
  const made = p.get(449);
  assert.deepEqual(
    [made.name, made.sku, made.description, made.category, made.price, made.discountPrice, made.status, made.stock, made.url],
    ['کالای قالب', 'TPL-1', 'توضیح قالب', 'لوازم', 1500, 1200, UN, 0, 'https://example.test/tpl']);
  for (const record of [made, p.get(2)]) {
    for (const key of ['purchasePrice', 'wholesalePrice', 'consumerPrice']) assert.equal(key in record, false, key);
  }
  assert.deepEqual([p.get(2).price, p.get(2).status, p.get(2).description], [2500, AV, '']);
  await context.close();
});

// Five rows: three new products and new prices for two stored ones.
const FIVE_ROWS = workbookZip(sheetXml(rowsXml([
  ['نام کالا', 'قیمت'],
  ['کالای تازه یک', 100], ['کالای تازه دو', 200], ['کالای تازه سه', 300], [seed(1).name, 11], [seed(2).name, 22],
])));
const QUOTA = 'The quota has been exceeded.';

test('a sheet typed in Iran updates its products: Persian-digit prices, Arabic letters, a code in other digits', async () => {
  const { context, page } = await freshApp();
  const mine = [
    { id: 1, sku: '', name: 'کولر گازی', category: 'سرمایش', price: 9000000, status: AV, stock: 1 },
    { id: 2, sku: 'RF-۲۰۲۴', name: 'یخچال فریزر', category: 'سرمایش', price: 7000000, status: AV, stock: 1 },
    { id: 3, sku: '', name: 'کتری برقی', category: 'آشپزخانه', price: 500000, status: AV, stock: 1 },
  ];
  await page.evaluate(async (list) => {
    products = list;
    await saveAll(products);
    redrawList();
  }, mine);
  const book = workbookZip(sheetXml(rowsXml([
    ['نام کالا', 'کد کالا', 'قیمت'],
    ['كولر گازی', null, '۱۲٬۵۰۰٬۰۰۰'],
    ['یخچال فریزر دو در', 'RF-2024', '۸٬۷۵۰٬۰۰۰'],
    ['كتري برقي', null, '٤٥٠٬٠٠٠'],
  ])));
  assert.deepEqual(await importFile(page, book), [summary(0, 3, 0), report(0, 3, 0)]);
  const list = await memory(page);
  assert.deepEqual(list.map((p) => [p.id, p.price, p.previousPrice, p.isNew]),
    [[1, 12500000, 9000000, undefined], [2, 8750000, 7000000, undefined], [3, 450000, 500000, undefined]]);
  assert.deepEqual(await stored(page), list);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a refused store write is reported once, stores nothing and puts memory back as the store holds it', async (t) => {
  // Puts throw as on a full disk: every put, or only those of records carrying the change
  // report's mark, so that the write of the marks is refused wherever it comes.
  const refusePuts = (page, onlyMarked) => page.evaluate(([marked, message]) => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (record, ...rest) {
      if (!marked || record.isNew === true) throw new DOMException(message, 'QuotaExceededError');
      return put.call(this, record, ...rest);
    };
  }, [onlyMarked, QUOTA]);
  for (const c of [{ name: 'every write', onlyMarked: false }, { name: 'the write of the change marks', onlyMarked: true }]) {
    await t.test(c.name, async () => {
      const { context, page } = await freshApp();
      const before = await memory(page);
      await refusePuts(page, c.onlyMarked);
      // No summary: the one error, then a report that claims nothing.
      assert.deepEqual(await importFile(page, FIVE_ROWS, 2), [PREFIX + QUOTA, report(0, 0, 0)]);
      await page.waitForFunction(() => !longWorkRunning());
      assert.deepEqual(page.dialogs.slice(2), [], 'no message after the report');
      const inMemory = await memory(page);
      assert.deepEqual(inMemory, await stored(page), 'memory holds what the store holds');
      assert.deepEqual(inMemory, before);
      // The table body holds only the rows around its scroll position: the shown list is what it draws from.
      const shown = await page.evaluate(() => filtered.map((p) => p.name));
      assert.equal(shown.includes('کالای تازه یک'), false);
      await page.reload();
      await waitUntilLoaded(page);
      assert.deepEqual(await memory(page), inMemory, 'the next start shows the same');
      await context.close();
    });
  }
});

test('hostile files end in the error alert and a report of zeros, and nothing is lost', async () => {
  const MB = 1024 * 1024;
  const sheet = (body) => workbookZip(sheetXml(body));
  const bigSheet = (declared) => zipBytes([
    { name: 'xl/workbook.xml', data: WORKBOOK_XML }, { name: 'xl/_rels/workbook.xml.rels', data: WORKBOOK_RELS },
    repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', '</sheetData></worksheet>', 120 * MB, declared),
  ]);
  const tooBig = (message) => assert.match(message, /100/);
  const cases = [
    ['not a zip', Buffer.from('این فایل اکسل نیست'), (m) => assert.ok(m.length > 0)],
    ['zip without workbook parts', zipBytes([{ name: 'hello.txt', data: 'hi' }]), (m) => assert.match(m, /xl\/workbook\.xml/)],
    ['broken workbook XML', zipBytes([{ name: 'xl/workbook.xml', data: '<workbook><sheets><sheet name="a"' },
      { name: 'xl/_rels/workbook.xml.rels', data: WORKBOOK_RELS }]), (m) => assert.match(m, /xl\/workbook\.xml/)],
    ['broken sheet XML', workbookZip('<worksheet><sheetData><row><c r="A1"><v>1</v></row>'), (m) => assert.match(m, /sheet1\.xml/)],
    ['missing sheet part', zipBytes([{ name: 'xl/workbook.xml', data: WORKBOOK_XML },
      { name: 'xl/_rels/workbook.xml.rels', data: WORKBOOK_RELS }]), (m) => assert.match(m, /sheet1\.xml/)],
    ['no sheet element', zipBytes([{ name: 'xl/workbook.xml', data: '<workbook><sheets/></workbook>' },
      { name: 'xl/_rels/workbook.xml.rels', data: WORKBOOK_RELS }]), (m) => assert.equal(m, NO_SHEET)],
    ['sheet without rows', sheet(''), (m) => assert.equal(m, NO_DATA)],
    ['ZIP bomb, sizes declared', bigSheet(), tooBig],
    ['ZIP bomb, sizes understated', bigSheet(2000), tooBig],
    ['huge shared-strings table', workbookZip(SMALL_SHEET, [repeatedPart('xl/sharedStrings.xml',
      '<sst>', '<si><t>x</t></si>', '</sst>', 120 * MB)]), tooBig],
    ['shared-strings table of millions of tiny entries', workbookZip(SMALL_SHEET, [repeatedPart('xl/sharedStrings.xml',
      '<sst>', '<si/>', '</sst>', 25 * MB)]), (m) => assert.match(m, /sharedStrings\.xml/)],
  ];
  const { context, page } = await freshApp();
  const before = await memory(page);
  // After a failed read nothing at all is written: every write of the store opens a read-write transaction.
  await page.evaluate(() => {
    window.storeWrites = 0;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
      if (mode === 'readwrite') window.storeWrites += 1;
      return transaction.call(this, names, mode, ...rest);
    };
  });
  for (const [name, bytes, checkMessage] of cases) {
    const [error, zeros] = await importFile(page, bytes);
    assert.ok(error.startsWith(PREFIX), `${name}: ${error}`);
    checkMessage(error.slice(PREFIX.length));
    assert.equal(zeros, report(0, 0, 0), name);
    await page.waitForFunction(() => !longWorkRunning());
    assert.equal(await page.evaluate(() => window.storeWrites), 0, `${name}: nothing written`);
    assert.deepEqual(await memory(page), before, `${name}: memory unchanged`);
  }
  assert.deepEqual(byId(await stored(page)), byId(before));
  assert.deepEqual(page.errors, []);
  // Still usable; a huge entry that the reader never opens does not stand in the way.
  const fine = workbookZip(SMALL_SHEET, [{ name: 'xl/media/huge.bin', data: 'x', declaredSize: 0xfffffff0 }]);
  assert.deepEqual(await importFile(page, fine), [summary(1, 0, 0), report(1, 0, 0)]);
  await context.close();
});

test('ZIP64 archives: the sizes in their ZIP64 records guard the inflation', async () => {
  const MB = 1024 * 1024;
  const zip64 = { zip64: true };
  const bigSheet = (declared) => repeatedPart('xl/worksheets/sheet1.xml', '<worksheet><sheetData>', '<row/>', '</sheetData></worksheet>', 120 * MB, declared);
  // [name, archive, first alert (text: imported), most bytes the import may inflate]. Inflation
  // runs a compressed chunk at a time (some 11 MB of this sheet), so an understated size is
  // caught within one chunk, far below the 100 MB allowance it would otherwise use up.
  const cases = [
    ['honest sizes', workbookZip(SMALL_SHEET, [], zip64), summary(1, 0, 0), MB],
    ['honest size of a 120 MB sheet: refused before inflating it', workbookZip(bigSheet(), [], zip64), /100/, MB],
    ['understated size of a 120 MB sheet: stopped once past it', workbookZip(bigSheet(2000), [], zip64), /100/, 40 * MB],
  ];
  const { context, page } = await freshApp();
  await page.evaluate(() => {
    const proto = Object.getPrototypeOf(new JSZip().file('a', 'b').file('a'));
    const open = proto.internalStream;
    proto.internalStream = function (...args) {
      const helper = open.apply(this, args);
      helper.on('data', (chunk) => { window.inflatedBytes += chunk.length; });
      return helper;
    };
  });
  for (const [name, bytes, first, mostInflated] of cases) {
    await page.evaluate(() => { window.inflatedBytes = 0; });
    const before = await memory(page);
    const [alert, report1] = await importFile(page, bytes);
    if (typeof first === 'string') {
      assert.deepEqual([alert, report1], [first, report(1, 0, 0)], name);
      assert.equal(byName(await memory(page), 'کالای سالم').price, 4200, name);
    } else {
      assert.ok(alert.startsWith(PREFIX) && first.test(alert.slice(PREFIX.length)), `${name}: ${alert}`);
      assert.equal(report1, report(0, 0, 0), name);
      assert.deepEqual(await memory(page), before, name);
    }
    const inflated = await page.evaluate(() => window.inflatedBytes);
    assert.ok(inflated > 0 && inflated <= mostInflated, `${name}: ${inflated} bytes inflated`);
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('our own export imports back without harm', async () => {
  const { context, page } = await freshApp();
  // Edge records: no link, a link without scheme, no code, no category, markup characters.
  await page.evaluate(() => {
    products[0].url = '';
    products[1].url = 'zelo-shop.example/p/2?a=1&b=2';
    products[2].sku = '';
    products[3].category = '';
    products[4].name = 'کالا <ویژه> & "نو" \'۱\'';
    apply();
  });
  const before = await memory(page);
  const exported = await captureDownload(page, () => page.evaluate(() => exportXlsx()));
  const categoryRows = new Set(before.map((p) => p.category || NOCAT)).size;
  assert.deepEqual(await importFile(page, exported.bytes), [summary(0, before.length, categoryRows), report(0, 0, 0)]);

  const after = byId(await memory(page));
  // The workbook carries each link as the list view opens it, so that is what comes back.
  const links = await page.evaluate((list) => list.map((p) => normalizedUrl(p.url)), before);
  for (const [i, old] of before.entries()) {
    const now = after.get(old.id);
    assert.deepEqual([now.name, now.sku, now.price, now.status, now.stock, now.url],
      [old.name, old.sku, old.price, old.status, old.stock, links[i]], `record ${old.id}`);
  }
  assert.equal(after.get(before[1].id).url, 'https://zelo-shop.example/p/2?a=1&b=2');
  assert.equal([...after.values()].filter((p) => p.name === LINK_LABEL || p.url === LINK_LABEL).length, 0);
  assert.deepEqual(page.errors, []);
  await context.close();
});
