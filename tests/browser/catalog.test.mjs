// Catalogue document: the downloaded interactive file opened from disk, the print view window,
// price lines, grouping, the reader-side filters and the escaping of every stored value.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync, readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { useHostAndBrowser, newContext, openApp, watchPage, captureDownload, artifactPath } from './harness.mjs';

const env = useHostAndBrowser();

const T = {
  available: 'موجود',
  unavailable: 'ناموجود',
  noCategory: 'بدون دستهبندی',
  titleJoin: ' - لیست قیمت ',
  searchHint: 'جستوجوی نام یا مدل...',
  allCats: 'همه دستهها',
  allStatuses: 'همه وضعیتها',
  printButton: 'چاپ / PDF',
  listNo: 'لیست قیمت شماره',
  date: 'تاریخ',
  items: 'کالا',
  headers: ['ردیف', 'نام کالا', 'توضیحات', 'تصویر', 'قیمتها', 'وضعیت'],
  footer: 'تولیدشده با نرمافزار مدیریت لیست قیمت زلوشاپ',
  noPicture: 'بدون عکس',
  tooltip: 'برای باز یا بسته کردن کلیک کنید؛ برای انتخاب این دسته دوبار کلیک کنید',
  popup: 'Pop-up مرورگر را فعال کنید.',
  phone: 'تلفن: ', website: 'وبسایت: ', channel: 'کانال: ', instagram: 'اینستاگرام: ',
  sale: 'قیمت فروش', wholesale: 'قیمت همکاری', consumer: 'قیمت مصرفکننده',
  allBuy: 'خرید', allSale: 'فروش', allWholesale: 'همکاری', allConsumer: 'مصرفکننده', allSpecial: 'ویژه',
  price: 'قیمت', special: 'قیمت ویژه',
};

const fa = (n) => Number(n).toLocaleString('fa-IR');
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function product(id, fields) {
  return { id, sku: '', name: '', description: '', category: '', price: 0, discountPrice: 0, purchasePrice: 0,
    wholesalePrice: 0, consumerPrice: 0, status: T.available, url: '', imageData: '', ...fields };
}

// Puts a shown list, settings, closing note and output box into the running app.
function setState({ list, settings, note, onlyAvailable }) {
  filtered = list;
  Object.assign(appSettings, settings);
  document.getElementById('adText').value = note;
  document.getElementById('onlyAvailableOutput').checked = onlyAvailable;
}

// The content checks run for each output style, as a table of styles; `currentTheme` is the one running.
const THEMES = ['classic', 'compact', 'modern'];
let currentTheme = 'classic';
function styledTest(name, fn) {
  for (const theme of THEMES) {
    test(theme === 'classic' ? name : `${name} (${theme})`, async () => {
      currentTheme = theme;
      await fn();
    });
  }
}

async function appWith({ list = [], settings = {}, note = '', onlyAvailable = false } = {}) {
  const context = await newContext(env.browser);
  const page = await openApp(context);
  await page.evaluate(setState, { list, settings: { theme: currentTheme, ...settings }, note, onlyAvailable });
  return { context, page };
}

async function downloadCatalog(page) {
  const file = await captureDownload(page, () => page.click('#catalogButton'));
  const doc = watchPage(await page.context().newPage());
  await doc.goto(pathToFileURL(file.path).href);
  await doc.waitForLoadState('load');
  return { file, doc };
}

// Builds the document in the app and reads it back with the browser's parser.
function parsed(page, interactive, read) {
  return page.evaluate(({ interactive, read }) => {
    const doc = new DOMParser().parseFromString(catalogHtml({ interactive }), 'text/html');
    return new Function('doc', `return (${read})(doc)`)(doc);
  }, { interactive, read: read.toString() });
}

const metaLines = (doc) => doc.querySelector('.meta').innerHTML.split('<br>').map((h) => {
  const d = doc.createElement('div');
  d.innerHTML = h;
  return d.textContent;
});

styledTest('downloaded catalogue: head, heading, meta and contact line, table, closing note, footer, bar and script', async () => {
  const list = [
    product(1, { name: 'Router', category: 'Net', price: 1250000, status: T.available }),
    product(2, { name: 'Cable', category: 'Net', price: 30000, status: T.unavailable }),
    product(3, { name: 'Mouse', category: 'Input', price: 90000 }),
  ];
  const settings = { storeName: 'Shop One', listNumber: 1234, phone: '021-555', website: 'shop.example', channel: '@chan',
    instagram: 'insta', whatsapp: '0912-WA', color: '#aa3300', logoData: PNG, priceMode: 'sale' };
  const { context, page } = await appWith({ list, settings, note: '  first line\nsecond line  \n' });
  const { file, doc } = await downloadCatalog(page);
  assert.equal(file.name, 'catalog-1234.html');
  const text = file.bytes.toString('utf8');
  assert.match(text, /^<!doctype html>/i);
  assert.ok(!text.includes('0912-WA'), 'whatsapp is never printed');

  const view = await doc.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    charset: document.characterSet,
    viewport: document.querySelector('meta[name=viewport]').content,
    title: document.title,
    styles: document.querySelectorAll('head style').length,
    bodyOrder: [...document.body.children].map((e) => e.tagName + (e.className ? '.' + e.className : '')),
    pageOrder: [...document.querySelector('.page').children].map((e) => e.tagName + '.' + e.className),
    headOrder: [...document.querySelector('.head').children].map((e) => e.tagName + (e.className ? '.' + e.className : '')),
    logo: [...document.querySelector('img.logo').attributes].map((a) => [a.name, a.value]),
    h1: document.querySelector('h1').textContent,
    headers: [...document.querySelectorAll('thead th')].map((th) => th.textContent),
    note: document.querySelector('.ad').textContent,
    noteWrap: getComputedStyle(document.querySelector('.ad')).whiteSpace,
    footer: document.querySelector('.footer').textContent,
    search: document.querySelector('.bar input#search').placeholder,
    fcat: [...document.querySelectorAll('#fcat option')].map((o) => [o.value, o.textContent]),
    fst: [...document.querySelectorAll('#fst option')].map((o) => [o.value, o.textContent]),
    button: document.querySelector('.bar button').textContent,
    today: new Date().toLocaleDateString('fa-IR'),
  }));
  assert.equal(view.lang, 'fa');
  assert.equal(view.dir, 'rtl');
  assert.equal(view.charset, 'UTF-8');
  assert.equal(view.viewport, 'width=device-width,initial-scale=1');
  assert.equal(view.title, 'Shop One' + T.titleJoin + '1234');
  assert.equal(view.styles, 1);
  assert.deepEqual(view.bodyOrder, ['DIV.bar', 'DIV.page', 'SCRIPT']);
  assert.deepEqual(view.pageOrder, ['DIV.head', 'TABLE.table', 'DIV.ad', 'DIV.footer']);
  assert.deepEqual(view.headOrder, ['IMG.logo', 'H1', 'DIV.meta']);
  assert.deepEqual(view.logo, [['class', 'logo'], ['src', PNG]]);
  assert.equal(view.h1, 'Shop One');
  assert.deepEqual(view.headers, T.headers);
  assert.equal(view.note, 'first line\nsecond line');
  assert.equal(view.noteWrap, 'pre-wrap');
  assert.equal(view.footer, T.footer);
  assert.equal(view.search, T.searchHint);
  assert.deepEqual(view.fcat, [['', T.allCats], ['Net', 'Net'], ['Input', 'Input']]);
  assert.deepEqual(view.fst, [['', T.allStatuses], [T.available, T.available], [T.unavailable, T.unavailable]]);
  assert.equal(view.button, T.printButton);

  const meta = await doc.evaluate(`(${metaLines})(document)`);
  assert.deepEqual(meta, [
    `${T.listNo} ${fa(1234)} | ${T.date} ${view.today} | ${fa(3)} ${T.items}`,
    `${T.phone}021-555 | ${T.website}shop.example | ${T.channel}@chan | ${T.instagram}insta`,
  ]);
  const colours = await doc.evaluate(() => {
    const cell = getComputedStyle(document.querySelector('tr.cat td'));
    return { bg: cell.backgroundColor, fg: cell.color, bar: getComputedStyle(document.querySelector('.bar')).backgroundColor };
  });
  assert.deepEqual(colours, { bg: 'rgba(170, 51, 0, 0.133)', fg: 'rgb(170, 51, 0)', bar: 'rgb(170, 51, 0)' });
  await doc.screenshot({ path: artifactPath('catalog-interactive.png') });
  assert.deepEqual(doc.errors.map(String), []);
  await context.close();
});

styledTest('contact line, closing note and colour fall-backs', async () => {
  const none = { phone: '', website: '', channel: '', instagram: '', whatsapp: '' };
  const cases = [
    [{}, ''],
    [{ website: 'shop.example' }, T.website + 'shop.example'],
    [{ whatsapp: '0912' }, ''],
    [{ phone: '1', instagram: 'ig' }, `${T.phone}1 | ${T.instagram}ig`],
    [{ channel: 'c', website: 'w' }, `${T.website}w | ${T.channel}c`],
  ];
  const { context, page } = await appWith({ list: [product(1, { name: 'A', category: 'C' })], settings: { color: '' } });
  for (const [contacts, line] of cases) {
    await page.evaluate((s) => Object.assign(appSettings, s), { ...none, ...contacts });
    assert.equal(await page.evaluate(() => contactText()), line, JSON.stringify(contacts));
    const lines = await parsed(page, false, metaLines);
    assert.equal(lines.length, 2, 'the line break is always written');
    assert.equal(lines[1], line);
  }
  for (const [note, box] of [['', null], [' \n\t ', null], ['\n  a\n\n b \n', 'a\n\n b']]) {
    await page.evaluate((v) => { document.getElementById('adText').value = v; }, note);
    assert.equal(await parsed(page, false, (d) => d.querySelector('.ad')?.textContent ?? null), box, JSON.stringify(note));
  }
  const style = await parsed(page, false, (d) => d.querySelector('style').textContent);
  assert.match(style, /tr\.cat td\{[^}]*background:#155e7522;color:#155e75/);
  assert.ok(!/background:;|color:;/.test(style));
  assert.equal(await parsed(page, false, (d) => d.querySelector('img.logo')), null, 'no logo element without a logo');
  await context.close();
});

styledTest('price lines for each price mode, with fall-backs and dropped zero lines', async () => {
  const list = [
    product(1, { name: 'r1', category: 'C', price: 1000, discountPrice: 900, purchasePrice: 700, wholesalePrice: 0, consumerPrice: 1200 }),
    product(2, { name: 'r2', category: 'C', price: 1000, discountPrice: 0, purchasePrice: '', wholesalePrice: 800, consumerPrice: undefined }),
    product(3, { name: 'r3', category: 'C', price: 0, discountPrice: 0, purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0 }),
    { id: 4, name: 'r4', category: 'C', status: T.available },
  ];
  const saleDiscount = [[[T.price, 1000], [T.special, 900]], [[T.price, 1000]], [], []];
  const cases = [
    ['sale', [[[T.sale, 1000]], [[T.sale, 1000]], [], []]],
    ['wholesale', [[[T.wholesale, 1000]], [[T.wholesale, 800]], [], []]],
    ['consumer', [[[T.consumer, 1200]], [[T.consumer, 1000]], [], []]],
    ['all', [[[T.allBuy, 700], [T.allSale, 1000], [T.allConsumer, 1200], [T.allSpecial, 900]], [[T.allSale, 1000], [T.allWholesale, 800]], [], []]],
    ['sale-discount', saleDiscount],
    ['something-else', saleDiscount],
    [undefined, saleDiscount],
  ];
  const { context, page } = await appWith({ list });
  for (const [mode, expected] of cases) {
    await page.evaluate((m) => { if (m === undefined) delete appSettings.priceMode; else appSettings.priceMode = m; }, mode);
    const cells = await parsed(page, false, (d) => [...d.querySelectorAll('td.prices')].map((td) =>
      [...td.children].map((div) => [div.tagName, div.querySelector('b').textContent, div.textContent])));
    const want = expected.map((lines) => lines.map(([label, value]) => ['DIV', label + ':', `${label}: ${fa(value)}`]));
    assert.deepEqual(cells, want, String(mode));
  }
  // Before dropping, the lines keep their zero values.
  await page.evaluate(() => { appSettings.priceMode = 'all'; });
  assert.deepEqual(await page.evaluate(() => priceColumns(filtered[2]).map(([, v]) => v)), [0, 0, 0, 0, 0]);
  await context.close();
});

styledTest('rows follow the shown order grouped by first appearance, numbered on across categories', async () => {
  const list = [
    product(1, { name: 'Alpha ONE', sku: 'SK-1', category: 'Tools', description: 'Big Desc', price: 10, url: '//shop.example/a', imageData: PNG }),
    product(2, { name: 'Beta', category: 'Paint', price: 20, status: T.unavailable, url: 'HTTP://Shop.example/B' }),
    product(3, { name: 'Gamma', category: 'Tools', price: 30, url: '   ' }),
    { id: 4, name: 'Delta', price: 40, status: 'x' },
    product(5, { name: 'Eps', category: 'Paint', price: 50, url: 'shop.example/e' }),
    product(6, { name: 'Zeta', category: T.noCategory, price: 60 }),
  ];
  const { context, page } = await appWith({ list });
  const rows = await parsed(page, true, (d) => [...d.querySelectorAll('tbody tr')].map((tr) => tr.className === 'cat'
    ? { cat: tr.dataset.cat, cells: tr.cells.length, span: tr.cells[0].colSpan, arrow: tr.querySelector('span.cat-arrow').textContent, text: tr.textContent }
    : {
      n: tr.cells[0].textContent, search: tr.dataset.search, cat: tr.dataset.cat, status: tr.dataset.status,
      classes: [...tr.cells].map((c) => c.className),
      name: tr.cells[1].innerHTML, desc: tr.cells[2].textContent, pic: tr.cells[3].innerHTML, badge: tr.cells[5].innerHTML,
    }));
  const link = (href, inner) => `<a href="${href}" target="_blank">${inner}</a>`;
  const img = `<img src="${PNG}" alt="Alpha ONE">`;
  const noimg = `<span class="noimg">${T.noPicture}</span>`;
  const ok = `<span class="badge ok">${T.available}</span>`;
  const cls = ['', 'name', 'desc', '', 'prices', ''];
  assert.deepEqual(rows, [
    { cat: 'Tools', cells: 1, span: 6, arrow: '\u25bc', text: '\u25bc Tools' },
    { n: '1', search: 'alpha one sk-1 tools big desc', cat: 'Tools', status: T.available, classes: cls,
      name: link('https://shop.example/a', 'Alpha ONE') + '<small>SK-1</small>', desc: 'Big Desc', pic: link('https://shop.example/a', img), badge: ok },
    { n: '2', search: 'gamma  tools ', cat: 'Tools', status: T.available, classes: cls,
      name: 'Gamma<small></small>', desc: '', pic: noimg, badge: ok },
    { cat: 'Paint', cells: 1, span: 6, arrow: '\u25bc', text: '\u25bc Paint' },
    { n: '3', search: 'beta  paint ', cat: 'Paint', status: T.unavailable, classes: cls,
      name: link('HTTP://Shop.example/B', 'Beta') + '<small></small>', desc: '', pic: link('HTTP://Shop.example/B', noimg),
      badge: `<span class="badge no">${T.unavailable}</span>` },
    { n: '4', search: 'eps  paint ', cat: 'Paint', status: T.available, classes: cls,
      name: link('https://shop.example/e', 'Eps') + '<small></small>', desc: '', pic: link('https://shop.example/e', noimg), badge: ok },
    { cat: T.noCategory, cells: 1, span: 6, arrow: '\u25bc', text: '\u25bc ' + T.noCategory },
    { n: '5', search: 'delta   ', cat: T.noCategory, status: 'x', classes: cls,
      name: 'Delta<small></small>', desc: '', pic: noimg, badge: '<span class="badge no">x</span>' },
    { n: '6', search: `zeta  ${T.noCategory} `, cat: T.noCategory, status: T.available, classes: cls,
      name: 'Zeta<small></small>', desc: '', pic: noimg, badge: ok },
  ]);
  // A category row per distinct effective category, stored label and empty category alike.
  assert.deepEqual(await parsed(page, true, (d) => [...d.querySelectorAll('#fcat option')].map((o) => o.value)), ['', 'Tools', 'Paint', T.noCategory]);
  await context.close();
});

// Names of the item rows the reader currently sees, and the state of the category rows.
function readerView() {
  return {
    shown: [...document.querySelectorAll('tr.item')].filter((r) => getComputedStyle(r).display !== 'none').map((r) => r.cells[1].firstChild.textContent),
    folded: [...document.querySelectorAll('tr.cat')].filter((r) => r.classList.contains('collapsed')).map((r) => r.dataset.cat),
    catRowsShown: [...document.querySelectorAll('tr.cat')].every((r) => getComputedStyle(r).display !== 'none'),
    fcat: document.getElementById('fcat').value,
  };
}

styledTest('interactive catalogue: search, selects, folding and double click', async () => {
  const list = [
    product(1, { name: 'Red Cable', sku: 'RC', category: 'Net' }),
    product(2, { name: 'Switch', category: 'Net', status: T.unavailable, description: 'has cable' }),
    product(3, { name: 'Pen', category: 'Office' }),
    product(4, { name: 'Ink', category: 'Office', status: T.unavailable }),
    { id: 5, name: 'Loose', status: T.available },
  ];
  const { context, page } = await appWith({ list });
  const { doc } = await downloadCatalog(page);
  const view = () => doc.evaluate(readerView);
  const row = (cat) => doc.locator(`tr.cat[data-cat="${cat}"]`);
  const all = ['Red Cable', 'Switch', 'Pen', 'Ink', 'Loose'];
  assert.deepEqual(await view(), { shown: all, folded: [], catRowsShown: true, fcat: '' });
  assert.deepEqual(await doc.evaluate(() => [...document.querySelectorAll('tr.cat')].map((r) => r.title)), [T.tooltip, T.tooltip, T.tooltip]);

  // Search is lower-cased but not trimmed: the trailing blank must match too.
  const searches = [['CABLE', ['Red Cable', 'Switch']], ['cable ', ['Red Cable']], ['rc', ['Red Cable']], ['zzz', []],
    [T.noCategory, []], ['', all]];
  for (const [q, shown] of searches) {
    await doc.fill('#search', q);
    const v = await view();
    assert.deepEqual(v.shown, shown, JSON.stringify(q));
    assert.ok(v.catRowsShown, 'category rows are never hidden');
  }
  await doc.selectOption('#fst', T.unavailable);
  assert.deepEqual((await view()).shown, ['Switch', 'Ink']);
  await doc.selectOption('#fst', '');
  await doc.selectOption('#fcat', T.noCategory);
  assert.deepEqual(await view(), { shown: ['Loose'], folded: ['Net', 'Office'], catRowsShown: true, fcat: T.noCategory });
  await doc.selectOption('#fcat', '');

  // A folded category stays folded while searching; any choice in the category select unfolds it.
  await row('Net').click();
  assert.deepEqual(await view(), { shown: ['Pen', 'Ink', 'Loose'], folded: ['Net'], catRowsShown: true, fcat: '' });
  await doc.fill('#search', 'l');
  assert.deepEqual(await view(), { shown: ['Loose'], folded: ['Net'], catRowsShown: true, fcat: '' });
  await doc.fill('#search', '');
  await doc.selectOption('#fcat', 'Net');
  assert.deepEqual(await view(), { shown: ['Red Cable', 'Switch'], folded: ['Office', T.noCategory], catRowsShown: true, fcat: 'Net' });
  await doc.selectOption('#fcat', '');
  assert.deepEqual(await view(), { shown: all, folded: [], catRowsShown: true, fcat: '' });
  await row('Net').click();
  await row('Net').click();
  assert.deepEqual((await view()).folded, [], 'a second click unfolds');

  // Double click selects the category; its two clicks leave the folded set as it was.
  await row('Office').click();
  await row(T.noCategory).dblclick();
  assert.deepEqual(await view(), { shown: ['Loose'], folded: ['Net', 'Office'], catRowsShown: true, fcat: T.noCategory });
  await row('Office').dblclick();
  assert.deepEqual(await view(), { shown: ['Pen', 'Ink'], folded: ['Net', T.noCategory], catRowsShown: true, fcat: 'Office' });
  await doc.waitForTimeout(400);
  const arrows = await doc.evaluate(() => [...document.querySelectorAll('.cat-arrow')].map((a) => getComputedStyle(a).transform));
  assert.deepEqual(arrows, ['matrix(0, -1, 1, 0, 0, 0)', 'none', 'matrix(0, -1, 1, 0, 0, 0)'], 'folded arrows turned');
  assert.deepEqual(doc.errors.map(String), []);
  await context.close();
});

styledTest('output box: only available products, no empty category, renumbered; empty list', async () => {
  const list = [
    product(1, { name: 'A1', category: 'A', status: T.unavailable }),
    product(2, { name: 'B1', category: 'B' }),
    product(3, { name: 'A2', category: 'A', status: T.unavailable }),
    product(4, { name: 'C1', category: 'C', status: 'x' }),
    product(5, { name: 'B2', category: 'B' }),
    product(6, { name: 'D1', category: 'D' }),
  ];
  const { context, page } = await appWith({ list, onlyAvailable: true });
  const { doc } = await downloadCatalog(page);
  const read = () => ({
    rows: [...document.querySelectorAll('tbody tr')].map((r) => (r.className === 'cat' ? '#' + r.dataset.cat : r.cells[0].textContent + ':' + r.cells[1].textContent)),
    count: document.querySelector('.meta').innerHTML.split('<br>')[0].split(' | ')[2],
    cats: [...document.querySelectorAll('#fcat option')].map((o) => o.textContent),
  });
  assert.deepEqual(await doc.evaluate(read), { rows: ['#B', '1:B1', '2:B2', '#D', '3:D1'], count: `${fa(3)} ${T.items}`, cats: [T.allCats, 'B', 'D'] });
  assert.equal(await page.evaluate(() => outProducts().length), 3);
  assert.equal(await page.evaluate(() => outProducts()[0] === filtered[1]), true, 'records are read, not copied');

  await page.evaluate(() => { document.getElementById('onlyAvailableOutput').checked = false; });
  assert.equal(await page.evaluate(() => outProducts() === filtered), true);
  await page.evaluate(() => { filtered = filtered.filter((p) => p.status !== 'موجود'); document.getElementById('onlyAvailableOutput').checked = true; });
  const { doc: empty } = await downloadCatalog(page);
  assert.deepEqual(await empty.evaluate(read), { rows: [], count: `${fa(0)} ${T.items}`, cats: [T.allCats] });
  assert.equal(await empty.evaluate(() => document.querySelectorAll('thead tr').length), 1);
  assert.deepEqual(empty.errors.map(String), []);
  await context.close();
});

function pdfPages(path) {
  const info = execFileSync('pdfinfo', ['-f', '1', '-l', '999', path], { encoding: 'utf8' });
  return [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => [Math.round(m[1]), Math.round(m[2])]);
}

styledTest('print view: a new window without bar or script, A4 when printed', async () => {
  const list = [];
  for (let i = 1; i <= 60; i++) {
    list.push(product(i, { name: `Product ${i}`, sku: `P-${i}`, category: `Group ${Math.ceil(i / 12)}`, price: i * 150000,
      discountPrice: i % 3 ? 0 : i * 140000, description: i % 4 ? '' : 'Line one\nLine two', status: i % 5 ? T.available : T.unavailable,
      url: i % 2 ? `shop.example/p/${i}` : '', imageData: i % 3 ? PNG : '' }));
  }
  const { context, page } = await appWith({ list, settings: { storeName: 'Print Shop', listNumber: 7, logoData: PNG, phone: '021' }, note: 'Note line' });
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#printButton')]);
  watchPage(popup);
  await popup.waitForLoadState('load');
  const shape = await popup.evaluate(() => ({
    fromObjectUrl: location.href.startsWith('blob:'),
    bar: document.querySelectorAll('.bar, input, select, button').length,
    scripts: document.querySelectorAll('script').length,
    items: document.querySelectorAll('tr.item').length,
    title: document.title,
    links: document.querySelectorAll('a[href^="https://shop.example/p/"]').length,
  }));
  assert.deepEqual(shape, { fromObjectUrl: false, bar: 0, scripts: 0, items: 60, title: 'Print Shop' + T.titleJoin + '7', links: 60 });
  assert.deepEqual(page.dialogs, []);

  await popup.emulateMedia({ media: 'print' });
  const print = await popup.evaluate(() => {
    const mm = (px) => Math.round(parseFloat(px) * 25.4 / 96 * 10) / 10;
    const s = (sel) => getComputedStyle(document.querySelector(sel));
    return {
      widths: ['html', 'body', '.page', '.table'].map((sel) => mm(s(sel).width)),
      itemBreak: s('tr.item').breakInside,
      catBreak: s('tr.cat').breakAfter,
      exact: s('tr.cat td').printColorAdjust,
      radius: s('.page').borderRadius,
      bodyBg: s('body').backgroundColor,
    };
  });
  assert.deepEqual(print, { widths: [198, 198, 198, 198], itemBreak: 'avoid', catBreak: 'avoid', exact: 'exact', radius: '0px', bodyBg: 'rgb(255, 255, 255)' });

  const pdf = artifactPath('catalog-print.pdf');
  writeFileSync(pdf, await popup.pdf({ preferCSSPageSize: true, printBackground: true }));
  const pages = pdfPages(pdf);
  assert.ok(pages.length >= 2, `several pages expected, got ${pages.length}`);
  for (const size of pages) assert.deepEqual(size, [595, 842], 'A4 portrait');
  const uris = new Set([...readFileSync(pdf, 'latin1').matchAll(/\/URI \(([^)]*)\)/g)].map((m) => m[1]));
  assert.equal(uris.size, 30, 'the product links survive into the PDF');
  assert.ok(uris.has('https://shop.example/p/59'));
  execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', pdf, artifactPath('catalog-print-page')]);
  assert.deepEqual(popup.errors.map(String), []);

  // Pop-ups blocked: the browser gives no window.
  await page.evaluate(() => { window.open = () => null; });
  let opened = false;
  context.on('page', () => { opened = true; });
  await page.click('#printButton');
  assert.deepEqual(page.dialogs, [{ type: 'alert', message: T.popup }]);
  assert.equal(opened, false);
  await context.close();
});

styledTest('stored values appear as text in both forms and never run', async () => {
  const payload = `<img src=x onerror="window.__hit=1">"'&<script>window.__hit=1<\/script></td></tr>`;
  const attrBreak = `x" onerror="window.__hit=1" y="`;
  const list = [
    product(1, { name: payload, sku: payload, description: payload, category: payload, status: payload, url: attrBreak, imageData: attrBreak }),
    product(2, { name: 'js link', category: payload, url: 'javascript:window.__hit=1' }),
  ];
  const storeName = `A & B <C> "D" 'E'`;
  const settings = { storeName, phone: payload, website: payload, channel: payload, instagram: payload, logoData: attrBreak,
    color: `red}</style><script>window.__hit=1<\/script><style>`, listNumber: 5 };
  const { context, page } = await appWith({ list, settings, note: payload });
  const check = () => ({
    hit: window.__hit === 1,
    title: document.title,
    h1: document.querySelector('h1').textContent,
    names: [...document.querySelectorAll('td.name')].map((td) => td.firstChild.textContent),
    skus: [...document.querySelectorAll('td.name small')].map((s) => s.textContent),
    desc: document.querySelector('td.desc').textContent,
    cats: [...document.querySelectorAll('tr.cat')].map((r) => r.dataset.cat),
    status: document.querySelector('.badge').textContent,
    note: document.querySelector('.ad').textContent,
    logo: document.querySelector('img.logo').getAttribute('src'),
    pic: document.querySelector('td:nth-child(4) img').getAttribute('src'),
    hrefs: [...document.querySelectorAll('td.name a')].map((a) => a.getAttribute('href')),
    scripts: document.querySelectorAll('script').length,
    handlers: [...document.querySelectorAll('*')].flatMap((e) => [...e.attributes].filter((a) => a.name.startsWith('on')).map((a) => `${e.tagName}:${a.value}`)),
    rows: document.querySelectorAll('tbody tr').length,
  });
  const expected = (interactive) => ({
    hit: false, title: storeName + T.titleJoin + '5', h1: storeName, names: [payload, 'js link'], skus: [payload, ''], desc: payload,
    cats: [payload], status: payload, note: payload, logo: attrBreak, pic: attrBreak,
    hrefs: ['https://' + attrBreak, 'https://javascript:window.__hit=1'],
    scripts: interactive ? 1 : 0, handlers: interactive ? ['BUTTON:window.print()'] : [], rows: 3,
  });
  const { doc } = await downloadCatalog(page);
  await doc.locator('tbody tr').first().hover();
  assert.deepEqual(await doc.evaluate(check), expected(true));
  assert.deepEqual(doc.errors.map(String), []);

  const [popup] = await Promise.all([page.waitForEvent('popup'), page.evaluate(() => preparePrint())]);
  await popup.waitForLoadState('load');
  assert.deepEqual(await popup.evaluate(check), expected(false));
  assert.equal(await page.evaluate(() => window.__hit === 1), false);
  await context.close();
});

// Price lines, badges and the page width of the downloaded catalogue as laid out now.
function phoneLayout(doc) {
  return doc.evaluate(() => {
    const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;
    const textBox = (node) => { const r = document.createRange(); r.selectNodeContents(node); return r.getBoundingClientRect(); };
    const cells = [...document.querySelectorAll('tr.item')].map((row) => row.querySelector('td.prices'));
    const cutLines = cells.flatMap((td) => [...td.children].filter((line) => !inside(textBox(line), td.getBoundingClientRect())
      || line.scrollWidth > line.clientWidth).map((line) => line.textContent));
    const cutCells = cells.filter((td) => td.scrollWidth > td.clientWidth).length;
    const badges = [...document.querySelectorAll('tr.item .badge')];
    const outBadges = badges.filter((b) => !inside(b.getBoundingClientRect(), b.closest('td').getBoundingClientRect())).length;
    return { lines: cells.reduce((n, td) => n + td.children.length, 0), cutLines, cutCells, badges: badges.length, outBadges,
      sideways: document.documentElement.scrollWidth > window.innerWidth,
      priceSize: getComputedStyle(cells[0]).fontSize, labelSize: getComputedStyle(cells[0].querySelector('b')).fontSize };
  });
}

test('on a phone every price line and badge shows whole, without sideways scrolling; wide screens keep their sizes', async () => {
  const big = 9876543210;
  const longPrices = [1, 2, 3].map((id) => product(id, { name: `Item ${id}`, category: 'Long', status: id % 2 ? T.available : T.unavailable,
    price: big, discountPrice: big, purchasePrice: big, wholesalePrice: big, consumerPrice: big }));
  const cases = [
    { what: 'the seed, default prices', state: null, lines: 448 },
    { what: 'ten-digit prices, every price line', state: { list: longPrices, settings: { priceMode: 'all' } }, lines: 15 },
  ];
  for (const { what, state, lines } of cases) {
    const context = await newContext(env.browser);
    const page = await openApp(context);
    if (state) await page.evaluate(setState, { note: '', onlyAvailable: false, ...state });
    const { doc } = await downloadCatalog(page);
    for (const width of [360, 390, 414]) {
      await doc.setViewportSize({ width, height: 800 });
      const seen = await phoneLayout(doc);
      assert.equal(seen.lines, lines, `${what} at ${width}px: price lines`);
      assert.deepEqual({ cutLines: seen.cutLines, cutCells: seen.cutCells, outBadges: seen.outBadges, sideways: seen.sideways },
        { cutLines: [], cutCells: 0, outBadges: 0, sideways: false }, `${what} at ${width}px`);
      assert.ok(seen.badges > 0);
      if (width === 390 && !state) await doc.screenshot({ path: artifactPath('catalog-phone-390.png') });
    }
    await doc.setViewportSize({ width: 1366, height: 800 });
    const wide = await phoneLayout(doc);
    assert.deepEqual([wide.priceSize, wide.labelSize], ['17px', '15px'], `${what} at 1366px`);
    assert.deepEqual(doc.errors.map(String), []);
    await context.close();
  }
});
