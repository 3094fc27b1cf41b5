// Times the catalogue document and the workbook export at 20,000 products in headless Chromium, and
// SheetJS (npm "xlsx", used only here) writing the same cells, merges and links uncompressed.
// Usage: node bench/export-outputs.mjs [products=20000] [runs=5]   (needs the built page)
// Prints the median of the runs after one warm-up run, in milliseconds.
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const PAGE = join(ROOT, 'build', 'native', 'app', 'index.html');
const SHEETJS = join(ROOT, 'node_modules', 'xlsx', 'dist', 'xlsx.full.min.js');
const COUNT = Number(process.argv[2] || 20000);
const RUNS = Number(process.argv[3] || 5);

if (!existsSync(PAGE)) throw new Error(`build the page first: ${PAGE}`);

// Runs in the page: a deterministic catalogue with a fifth of the records carrying a small picture.
function makeProducts(count) {
  let seed = 12345;
  const rnd = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const words = ['کابل', 'شبکه', 'ماوس', 'کیبورد', 'مانیتور', 'هدفون', 'اسپیکر', 'روتر', 'سوئیچ', 'حافظه', 'Pro', 'Max', 'USB', 'HDMI'];
  const phrase = (n) => Array.from({ length: n }, () => words[Math.floor(rnd() * words.length)]).join(' ');
  const picture = 'data:image/jpeg;base64,' + 'A'.repeat(3000);
  const list = [];
  for (let i = 1; i <= count; i++) {
    list.push({
      id: i, sku: 'SKU-' + i, name: phrase(4) + ' ' + i, description: phrase(12),
      category: i % 97 === 0 ? '' : 'دسته ' + Math.floor(rnd() * 60),
      price: Math.floor(rnd() * 5e7), discountPrice: rnd() < 0.3 ? Math.floor(rnd() * 4e7) : 0,
      purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, previousPrice: 0,
      status: rnd() < 0.8 ? 'موجود' : 'ناموجود', stock: 1,
      url: rnd() < 0.7 ? 'https://shop.example/p/' + i : '', imageName: '', imageData: i % 5 === 0 ? picture : '',
      updatedAt: '2026-01-01T00:00:00.000Z',
    });
  }
  return list;
}

// Runs in the page: one measured round of every step.
function round() {
  const t = () => performance.now();
  const out = {};
  let s = t();
  const html = catalogHtml({ interactive: true });
  out.catalogue = t() - s;
  out.catalogueMB = html.length / 1e6;

  s = t();
  const entries = xlsxEntries(filtered);
  out.xml = t() - s;
  s = t();
  const blob = makeZip(entries);
  out.makeZip = t() - s;
  out.ours = out.xml + out.makeZip;
  out.workbookMB = blob.size / 1e6;
  const bytes = entries.map(([, text]) => new TextEncoder().encode(text));
  s = t();
  for (const b of bytes) crc32(b);
  out.crc32 = t() - s;

  s = t();
  const rows = xlsxSortedRows(filtered);
  const aoa = [['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دستهبندی', 'قیمت (ریال)', 'وضعیت']];
  const merges = [];
  const links = [];
  let previous = null;
  let n = 0;
  for (const p of rows) {
    const cat = categoryLabel(p);
    if (cat !== previous) {
      merges.push({ s: { r: aoa.length, c: 0 }, e: { r: aoa.length, c: 7 } });
      aoa.push([cat]);
      previous = cat;
    }
    if (p.url) links.push([aoa.length, p.url]);
    aoa.push([++n, p.url ? 'مشاهده محصول' : '', p.sku || '', p.name || '', p.description || '', cat, Number(p.price) || 0, p.status || '']);
  }
  const ws = XLSX.utils.aoa_to_sheet(aoa);
  ws['!merges'] = merges;
  ws['!cols'] = [9, 22, 20, 48, 42, 28, 22, 18].map((wch) => ({ wch }));
  for (const [r, url] of links) ws[XLSX.utils.encode_cell({ r, c: 1 })].l = { Target: url };
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, 'لیست قیمت');
  const written = XLSX.write(wb, { type: 'array', bookType: 'xlsx', compression: false });
  out.sheetjs = t() - s;
  out.sheetjsMB = written.byteLength / 1e6;
  return out;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
const page = await browser.newPage();
page.on('dialog', (d) => d.dismiss());
await page.goto(pathToFileURL(PAGE).href);
await page.waitForTimeout(1500);
await page.addScriptTag({ path: SHEETJS });
await page.evaluate(`filtered = (${makeProducts})(${COUNT});`);
await page.evaluate(`(${round})()`);
const results = [];
for (let i = 0; i < RUNS; i++) results.push(await page.evaluate(`(${round})()`));
await browser.close();

const m = (k) => median(results.map((r) => r[k]));
const ms = (k) => m(k).toFixed(1).padStart(9) + ' ms';
console.log(`${COUNT} products, median of ${RUNS} runs (Chromium ${browser.version()})`);
console.log(`catalogue document (catalogHtml)   ${ms('catalogue')}   ${m('catalogueMB').toFixed(1)} MB of text`);
console.log(`workbook XML (xlsxEntries)          ${ms('xml')}`);
console.log(`makeZip (encode, crc32, pack)       ${ms('makeZip')}   ${m('workbookMB').toFixed(1)} MB archive`);
console.log(`  of which crc32 alone              ${ms('crc32')}`);
console.log(`our whole workbook export           ${ms('ours')}`);
console.log(`SheetJS same cells, uncompressed    ${ms('sheetjs')}   ${m('sheetjsMB').toFixed(1)} MB archive`);
// The machine may be shared: the ratio is also taken within each run, where both saw the same load.
const ratios = results.map((r) => r.ours / r.sheetjs);
console.log(`ratio ours / SheetJS (medians)      ${(m('ours') / m('sheetjs')).toFixed(2)}  (aim: at most 0.50)`);
console.log(`ratio per run                       ${ratios.map((x) => x.toFixed(2)).join(' ')}  median ${median(ratios).toFixed(2)}`);
