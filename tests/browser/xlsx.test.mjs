// Spreadsheet export: the downloaded workbook part by part, and as read by openpyxl and LibreOffice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import JSZip from 'jszip';
import { useHostAndBrowser, newContext, openApp, captureDownload, ROOT } from './harness.mjs';

const env = useHostAndBrowser();

const T = {
  fileName: 'لیست-قیمت-دسته-بندی-شده-زلوشاپ.xlsx',
  headers: ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دستهبندی', 'قیمت (ریال)', 'وضعیت'],
  linkText: 'مشاهده محصول',
  sheetName: 'لیست قیمت',
  noCategory: 'بدون دستهبندی',
  available: 'موجود',
  unavailable: 'ناموجود',
};
const FIXTURES = join(ROOT, 'tests', 'fixtures', 'catalog');
const fixtureList = () => JSON.parse(readFileSync(join(FIXTURES, 'small-list.json'), 'utf8'));
const EXPECTED_PARTS = [
  ['[Content_Types].xml', 'content-types.xml'],
  ['_rels/.rels', 'root.rels'],
  ['xl/workbook.xml', 'workbook.xml'],
  ['xl/_rels/workbook.xml.rels', 'workbook.xml.rels'],
  ['xl/styles.xml', 'styles.xml'],
  ['xl/worksheets/sheet1.xml', 'sheet1.xml'],
  ['xl/worksheets/_rels/sheet1.xml.rels', 'sheet1.xml.rels'],
];
// The expected parts are kept indented for reading; the written parts have nothing between elements.
const expectedPart = (file) => readFileSync(join(FIXTURES, 'workbook', file), 'utf8').replace(/>\s+</g, '><').trim();

async function appWith(list, onlyAvailable = false) {
  const context = await newContext(env.browser);
  const page = await openApp(context);
  await page.evaluate(({ list, onlyAvailable }) => {
    filtered = list;
    document.getElementById('onlyAvailableOutput').checked = onlyAvailable;
  }, { list, onlyAvailable });
  return { context, page };
}

const downloadWorkbook = (page) => captureDownload(page, () => page.click('#xlsxButton'));

async function zipEntries(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files);
  const texts = await Promise.all(names.map((n) => zip.file(n).async('text')));
  return names.map((n, i) => [n, texts[i]]);
}

// Reads the workbook with openpyxl and prints what a user of the file would see.
const OPENPYXL = String.raw`
import json, sys, warnings
import openpyxl
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
def style(c):
    f, fill, a = c.font, c.fill, c.alignment
    return [bool(f.b), f.color.rgb if f.color is not None else None, f.sz, f.name,
            fill.patternType, fill.fgColor.rgb if fill.patternType else None, a.horizontal, a.vertical]
print(json.dumps({
    "sheets": wb.sheetnames,
    "rtl": ws.sheet_view.rightToLeft,
    "zoom": ws.sheet_view.zoomScale,
    "freeze": ws.freeze_panes,
    "widths": [ws.column_dimensions[k].width for k in "ABCDEFGH"],
    "heights": {str(r): d.height for r, d in ws.row_dimensions.items() if d.height},
    "merges": sorted(str(m) for m in ws.merged_cells.ranges),
    "links": {c.coordinate: c.hyperlink.target for row in ws.iter_rows() for c in row if c.hyperlink},
    "values": [list(r) for r in ws.iter_rows(values_only=True)],
    "styles": {c.coordinate: style(c) for row in ws.iter_rows() for c in row if c.has_style},
    "paper": [ws.page_setup.paperSize, ws.page_setup.orientation, ws.page_setup.fitToWidth, ws.page_setup.fitToHeight,
              ws.sheet_properties.pageSetUpPr.fitToPage],
    "margins": [ws.page_margins.left, ws.page_margins.right, ws.page_margins.top, ws.page_margins.bottom,
                ws.page_margins.header, ws.page_margins.footer],
    "warnings": [str(w.message) for w in caught],
}, ensure_ascii=False))
`;
const readWithOpenpyxl = (path) => JSON.parse(execFileSync('/usr/bin/python3', ['-c', OPENPYXL, path], { encoding: 'utf8' }));

// LibreOffice converts the workbook to CSV (UTF-8, comma, double quotes); its rows are what Calc opened.
function readWithLibreOffice(path) {
  const out = mkdtempSync(join(tmpdir(), 'lo-'));
  execFileSync('soffice', ['--headless', '--norestore', `-env:UserInstallation=file://${out}/profile`,
    '--convert-to', 'csv:Text - txt - csv (StarCalc):44,34,76', '--outdir', out, path], { stdio: 'pipe' });
  const csv = readdirSync(out).find((f) => f.endsWith('.csv'));
  assert.ok(csv, 'LibreOffice produced no CSV');
  return readFileSync(join(out, csv), 'utf8');
}

function parseCsv(text) {
  const rows = [];
  let row = [], field = '', quoted = false;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"' && text[i + 1] === '"') { field += '"'; i++; } else if (ch === '"') quoted = false; else field += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') { row.push(field); field = ''; } else if (ch === '\n') { row.push(field); rows.push(row); row = []; field = ''; } else field += ch;
  }
  if (field || row.length) { row.push(field); rows.push(row); }
  return rows;
}

// The fixture as the sheet shows it: sorted by category then name, one category row per run.
const FIXTURE_ROWS = [
  T.headers,
  [T.noCategory],
  [1, '', '', 'آداپتور', '', T.noCategory, 0, T.unavailable],
  ['جانبی'],
  [2, '', '', '', '', 'جانبی', 0, ''],
  [3, T.linkText, "O'Neil", 'ماوس <بیسیم>', '', 'جانبی', 1200, T.available],
  ['شبکه'],
  [4, T.linkText, 'R1', 'روتر', 'دو آنتن\nسفید', 'شبکه', 900000, T.unavailable],
  [5, T.linkText, 'K-2', 'کابل شبکه', 'Cat6 & "shielded"', 'شبکه', 250000, T.available],
];

test('downloaded workbook: its entries, in order, are the expected parts', async () => {
  const { context, page } = await appWith(fixtureList(), true);
  const file = await downloadWorkbook(page);
  assert.equal(file.name, T.fileName);
  assert.match(execFileSync('unzip', ['-t', file.path], { encoding: 'utf8' }), /No errors detected/);
  const entries = await zipEntries(file.bytes);
  assert.deepEqual(entries.map(([n]) => n), EXPECTED_PARTS.map(([n]) => n));
  for (const [i, [name, expectedFile]] of EXPECTED_PARTS.entries()) {
    const text = entries[i][1];
    assert.equal(text, expectedPart(expectedFile), name);
    assert.ok(text.startsWith('<?xml version="1.0" encoding="UTF-8"?><'), `${name}: declaration then root on one line`);
  }
  assert.equal(await page.evaluate(() => makeZip([]).type), 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
  await context.close();
});

test('openpyxl and LibreOffice read the cells, merges, links, view, widths and styles', async () => {
  const { context, page } = await appWith(fixtureList());
  const file = await downloadWorkbook(page);
  await context.close();

  const book = readWithOpenpyxl(file.path);
  const padded = FIXTURE_ROWS.map((r) => [...r, ...new Array(8 - r.length).fill(null)]);
  // Empty inline strings come back as empty text.
  assert.deepEqual(book.values, padded);
  assert.deepEqual(book.sheets, [T.sheetName]);
  assert.equal(book.rtl, true);
  assert.equal(book.zoom, 90);
  assert.equal(book.freeze, 'A2');
  assert.deepEqual(book.widths, [9, 22, 20, 48, 42, 28, 22, 18]);
  assert.deepEqual(book.heights, { 1: 28, 2: 24, 4: 24, 7: 24 });
  assert.deepEqual(book.merges, ['A2:H2', 'A4:H4', 'A7:H7']);
  assert.deepEqual(book.links, { B6: 'https://shop.example/mouse', B8: 'https://shop.example/router', B9: 'https://shop.example/cable?x=1&y=2' });
  assert.deepEqual(book.paper, [9, 'portrait', 1, 0, true]);
  assert.deepEqual(book.margins, [0.2, 0.2, 0.35, 0.35, 0.1, 0.1]);
  const plain = [false, null, 11, 'Tahoma', null, null, null, null];
  const header = [true, 'FFFFFFFF', 11, 'Tahoma', 'solid', 'FF0C4A6E', 'center', 'center'];
  const category = [true, 'FF0C4A6E', 12, 'Tahoma', 'solid', 'FFDCEEF3', 'right', 'center'];
  const price = [true, 'FF17242B', 16, 'Tahoma', null, null, 'center', 'center'];
  const expectStyle = (ref) => {
    const [col, row] = [ref[0], Number(ref.slice(1))];
    if (row === 1) return header;
    if (FIXTURE_ROWS[row - 1].length === 1) return category;
    return col === 'G' ? price : plain;
  };
  for (const [ref, got] of Object.entries(book.styles)) assert.deepEqual(got, expectStyle(ref), ref);
  for (const ref of ['A1', 'H1', 'A2', 'A4', 'G3', 'G9']) assert.ok(ref in book.styles, `${ref} carries its style`);
  // The sheet writes no named cell style; openpyxl says so and falls back to its own default, nothing else.
  assert.deepEqual(book.warnings.filter((w) => !/no default style/.test(w)), []);

  const calc = parseCsv(readWithLibreOffice(file.path));
  assert.deepEqual(calc, FIXTURE_ROWS.map((r) => [...r, ...new Array(8 - r.length).fill('')].map(String)));
});

// Rows of the sheet part as [A..H] texts, for grouping checks.
function sheetRows() {
  const xml = xlsxEntries(filtered).find(([n]) => n === 'xl/worksheets/sheet1.xml')[1];
  const doc = new DOMParser().parseFromString(xml, 'application/xml');
  return [...doc.getElementsByTagName('row')].slice(1).map((r) => [...r.getElementsByTagName('c')].map((c) => c.textContent));
}

test('grouping: no category first under one row, the stored label as its own run, every status exported', async () => {
  const P = (id, name, category, status = T.available) => ({ id, name, category, status, price: id * 10 });
  const list = [
    P(1, 'Zed', 'ب'), P(2, 'Bee', undefined, T.unavailable), P(3, 'Ant', T.noCategory), P(4, 'Cat', ''),
    P(5, 'Dog', 'آ', T.unavailable), P(6, 'Eel', 'ب'), P(7, 'Ant', 'آ'),
  ];
  const { context, page } = await appWith(list, true);
  const rows = await page.evaluate(sheetRows);
  const item = (n, name, cat, status = T.available, id) => [String(n), '', '', name, '', cat, String(id * 10), status];
  assert.deepEqual(rows, [
    [T.noCategory],
    item(1, 'Bee', T.noCategory, T.unavailable, 2),
    item(2, 'Cat', T.noCategory, T.available, 4),
    ['آ'],
    item(3, 'Ant', 'آ', T.available, 7),
    item(4, 'Dog', 'آ', T.unavailable, 5),
    ['ب'],
    item(5, 'Eel', 'ب', T.available, 6),
    item(6, 'Zed', 'ب', T.available, 1),
    [T.noCategory],
    item(7, 'Ant', T.noCategory, T.available, 3),
  ]);
  const merges = await page.evaluate(() => xlsxEntries(filtered)[5][1].match(/<mergeCells count="(\d+)">/)[1]);
  assert.equal(merges, '4');
  assert.deepEqual(await page.evaluate(() => filtered.map((p) => p.id)), [1, 2, 3, 4, 5, 6, 7], 'the shown list is not reordered');
  await context.close();
});

test('empty shown list: six entries, header row only, no merge, link or relationship parts', async () => {
  const { context, page } = await appWith([]);
  const file = await downloadWorkbook(page);
  await context.close();
  const entries = await zipEntries(file.bytes);
  assert.deepEqual(entries.map(([n]) => n), EXPECTED_PARTS.slice(0, 6).map(([n]) => n));
  const sheet = entries[5][1];
  assert.equal((sheet.match(/<row /g) || []).length, 1);
  assert.ok(!/mergeCells|hyperlinks/.test(sheet));
  const book = readWithOpenpyxl(file.path);
  assert.deepEqual(book.values, [T.headers]);
  assert.deepEqual(book.merges, []);
});

test('cell kinds, escaping and characters XML cannot carry', async () => {
  const list = [
    { id: 1, name: 'a\u0001b\u000Bc\u001Fd\uFFFEe', description: 'tab\there\nnew', category: 'C', price: 'abc', status: 'x<y', url: 'http://e.x/?q=\u0002' },
    { id: 2, name: 'n', category: 'C', price: '1500' },
  ];
  const { context, page } = await appWith(list);
  const checks = await page.evaluate(() => ({
    esc: [xmlEsc(`a&b<c>d"e'f`), xmlEsc(undefined), xmlEsc(null), xmlEsc(0), xmlEsc('&amp;')],
    cells: [
      cell('x', 'B2'), cell(undefined, 'C2'), cell(12.5, 'A3', true), cell('', 'A3', true), cell(undefined, 'G4', true, 3),
      cell('abc', 'G4', true, 3), cell('007', 'A1', true), cell(`<&>`, 'H9', false, 2),
    ],
  }));
  assert.deepEqual(checks.esc, ['a&amp;b&lt;c&gt;d&quot;e&apos;f', '', '', '0', '&amp;amp;']);
  assert.deepEqual(checks.cells, [
    '<c r="B2" s="0" t="inlineStr"><is><t>x</t></is></c>',
    '<c r="C2" s="0" t="inlineStr"><is><t></t></is></c>',
    '<c r="A3" s="0"><v>12.5</v></c>',
    '<c r="A3" s="0"><v>0</v></c>',
    '<c r="G4" s="3"><v>0</v></c>',
    '<c r="G4" s="3"><v>0</v></c>',
    '<c r="A1" s="0"><v>7</v></c>',
    '<c r="H9" s="2" t="inlineStr"><is><t>&lt;&amp;&gt;</t></is></c>',
  ]);
  const file = await downloadWorkbook(page);
  await context.close();
  const book = readWithOpenpyxl(file.path);
  assert.deepEqual(book.values.slice(1), [
    ['C', null, null, null, null, null, null, null],
    [1, T.linkText, '', 'abcde', 'tab\there\nnew', 'C', 0, 'x<y'],
    [2, '', '', 'n', '', 'C', 1500, ''],
  ]);
  assert.deepEqual(book.links, { B3: 'http://e.x/?q=' });
});

test('hyperlinks open the normalised address the catalogue uses, never the stored text', async () => {
  // [stored url, hyperlink target; null: no link and no link text]
  const cases = [
    ['file:///C:/Users/shop/prices.xlsx', 'https://file:///C:/Users/shop/prices.xlsx'],
    ['\\\\server\\share\\run.exe', 'https://\\\\server\\share\\run.exe'],
    ['ms-settings:windowsupdate', 'https://ms-settings:windowsupdate'],
    ['  //cdn.example/p?a=1&b=2 ', 'https://cdn.example/p?a=1&b=2'],
    ['HTTP://Shop.example/x', 'HTTP://Shop.example/x'],
    ['   ', null],
  ];
  const list = cases.map(([url], i) => ({ id: i + 1, name: 'item ' + i, category: 'C', price: 1, status: T.available, url }));
  const { context, page } = await appWith(list);
  const file = await downloadWorkbook(page);
  await context.close();
  const book = readWithOpenpyxl(file.path);
  // Row 1 is the header, row 2 the one category row; the products follow in name order.
  const expectedLinks = Object.fromEntries(cases.flatMap(([, target], i) => (target ? [['B' + (i + 3), target]] : [])));
  assert.deepEqual(book.links, expectedLinks);
  assert.deepEqual(book.values.slice(2).map((row) => row[1]), cases.map(([, target]) => (target ? T.linkText : '')));
});
