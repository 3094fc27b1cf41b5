// Times the catalogue document and the workbook export at 20,000 products in headless Chromium, and
// SheetJS (npm "xlsx", used only here) writing the same cells, merges and links uncompressed.
// Usage: node bench/export-outputs.mjs [products=20000] [runs=5]   (needs the built page)
// Prints the median of the runs after one warm-up run, in milliseconds. Each side is timed in its own
// evaluate after a full garbage collection, the order alternating from run to run, so that neither pays
// for the other's garbage; then lists what each archive writes that the other does not.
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

// Runs in the page: the SheetJS workbook of the same cells, merges and links, uncompressed.
function sheetjsWorkbook() {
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
  return XLSX.write(wb, { type: 'array', bookType: 'xlsx', compression: false });
}

// Runs in the page, one side per evaluate, each after a full collection.
function catalogueRound() {
  gc();
  const s = performance.now();
  const html = catalogHtml({ interactive: true });
  return { catalogue: performance.now() - s, catalogueMB: html.length / 1e6 };
}

function oursRound() {
  gc();
  const t = () => performance.now();
  const out = {};
  let s = t();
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
  return out;
}

function sheetjsRound() {
  gc();
  const s = performance.now();
  const written = sheetjsWorkbook();
  return { sheetjs: performance.now() - s, sheetjsMB: written.byteLength / 1e6 };
}

// Runs in the page: the parts, elements and attributes (element@attribute) each archive holds that the
// other does not; a part both hold is listed only where its vocabulary differs.
async function writtenDifferences() {
  const vocabulary = async (bytes) => {
    const zip = await JSZip.loadAsync(bytes);
    const parts = {};
    for (const [name, entry] of Object.entries(zip.files)) {
      if (entry.dir) continue;
      const words = new Set();
      for (const [, tag, attrs] of (await entry.async('string')).matchAll(/<([A-Za-z][\w:.-]*)([^>]*)>/g)) {
        words.add(tag);
        for (const [, attr] of attrs.matchAll(/([\w:.-]+)=/g)) words.add(tag + '@' + attr);
      }
      parts[name] = words;
    }
    return parts;
  };
  const ours = await vocabulary(await makeZip(xlsxEntries(filtered)).arrayBuffer());
  const theirs = await vocabulary(sheetjsWorkbook());
  const missingFrom = (a, b) => [...a].filter((x) => !b.has(x));
  const lines = [];
  const oursOnly = missingFrom(Object.keys(ours), new Set(Object.keys(theirs)));
  const theirsOnly = missingFrom(Object.keys(theirs), new Set(Object.keys(ours)));
  if (oursOnly.length) lines.push('parts only ours: ' + oursOnly.join(', '));
  if (theirsOnly.length) lines.push('parts only SheetJS: ' + theirsOnly.join(', '));
  for (const name of Object.keys(ours).filter((n) => theirs[n])) {
    const a = missingFrom(ours[name], theirs[name]);
    const b = missingFrom(theirs[name], ours[name]);
    if (a.length) lines.push(`${name}, only ours: ${a.join(' ')}`);
    if (b.length) lines.push(`${name}, only SheetJS: ${b.join(' ')}`);
  }
  return lines;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--js-flags=--expose-gc'],
});
const page = await browser.newPage();
page.on('dialog', (d) => d.dismiss());
await page.goto(pathToFileURL(PAGE).href);
await page.waitForTimeout(1500);
await page.addScriptTag({ path: SHEETJS });
await page.evaluate(`filtered = (${makeProducts})(${COUNT}); window.sheetjsWorkbook = ${sheetjsWorkbook};`);
const sides = [catalogueRound, oursRound, sheetjsRound];
for (const side of sides) await page.evaluate(`(${side})()`);
const results = [];
for (let i = 0; i < RUNS; i++) {
  const order = i % 2 ? [...sides].reverse() : sides;
  const run = {};
  for (const side of order) Object.assign(run, await page.evaluate(`(${side})()`));
  results.push(run);
}
const differences = await page.evaluate(`(${writtenDifferences})()`);
await browser.close();

const m = (k) => median(results.map((r) => r[k]));
const ms = (k) => m(k).toFixed(1).padStart(9) + ' ms';
console.log(`${COUNT} products, median of ${RUNS} runs, each side in its own evaluate after gc(), order alternating (Chromium ${browser.version()})`);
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
console.log('written by one archive and not the other:');
for (const line of differences) console.log('  ' + line);
