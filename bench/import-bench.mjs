// Spreadsheet import speed: a 20,000-row workbook saved by LibreOffice, read and merged by the
// page in headless Chromium, beside the xlsx package (SheetJS) reading the same file to rows.
// Run inside a private network namespace (the host takes port 41739):
//   unshare -n sh -c 'ip link set lo up && node bench/import-bench.mjs [rows] [runs]'
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, launchBrowser, newContext, openApp, ROOT } from '../tests/browser/harness.mjs';

const ROWS = Number(process.argv[2] || 20000);
const RUNS = Number(process.argv[3] || 3);
const OUT = join(ROOT, 'bench', 'out');

function workbookRows() {
  const header = ['نام کالا', 'کد کالا', 'توضیحات', 'دسته بندی', 'قیمت فروش', 'قیمت تخفیف دار', 'وضعیت', 'لینک محصول'];
  const rows = [header];
  for (let i = 1; i <= ROWS; i++) {
    rows.push([`کالای آزمایشی شماره ${i} مدل X${i % 97}`, `B-${i}`, `توضیح کوتاه ${i % 13}`, `دسته ${i % 31}`,
      1000 * (i % 5000 + 1), i % 3 ? null : 900 * (i % 5000 + 1), i % 4 ? 'موجود' : 'ناموجود',
      i % 5 ? `https://example.test/p/${i}` : null]);
  }
  return rows;
}

// The saved workbook is reused only while the rows it was made from are the same: its name carries
// a digest of them, so a changed generator makes a new file instead of timing a stale one.
function makeWorkbook() {
  const rows = workbookRows();
  const digest = createHash('sha256').update(JSON.stringify(rows)).digest('hex').slice(0, 12);
  const name = `import-${ROWS}-${digest}`;
  const book = join(OUT, `${name}.xlsx`);
  if (existsSync(book)) return book;
  mkdirSync(OUT, { recursive: true });
  const manifest = join(OUT, `${name}.json`);
  writeFileSync(manifest, JSON.stringify({ outdir: OUT, workbooks: { [name]: { via: 'libreoffice', sheets: [{ title: 'list', rows }] } } }));
  execFileSync('/usr/bin/python3', [join(ROOT, 'tests', 'fixtures', 'import', 'build_workbooks.py'), manifest], { stdio: 'inherit' });
  return book;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmtMs = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

const BOOK = makeWorkbook();
const bytes = readFileSync(BOOK);
const host = await startHost();
const browser = await launchBrowser();
try {
  const context = await newContext(browser);
  const page = await openApp(context);
  await page.addScriptTag({ content: readFileSync(join(ROOT, 'node_modules', 'xlsx', 'dist', 'xlsx.full.min.js'), 'utf8') });
  // The page's merge in one turn, without the slices that give the browser its turns; returns the counts.
  await page.addScriptTag({ content: `function benchMergeRows(grid, layout, links) {
    const counts = importNewCounts();
    const steps = importMergeSteps(grid, layout, links, importNewMerge(), counts);
    while (!steps.next().done) { /* all in one turn */ }
    return counts;
  }` });
  await page.evaluate((b64) => {
    window.benchBytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    window.benchSeed = structuredClone(products);
  }, bytes.toString('base64'));

  const sheetjs = [];
  const ours = [];
  const read = [];
  let rowsSeen = 0;
  for (let run = 0; run < RUNS; run++) {
    const r = await page.evaluate(async () => {
      const t0 = performance.now();
      const wb = XLSX.read(window.benchBytes, { type: 'array' });
      const rows = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1 });
      const t1 = performance.now();
      products = structuredClone(window.benchSeed);
      const t2 = performance.now();
      const { grid, layout, links } = await importReadWorkbook(new File([window.benchBytes], 'list.xlsx'));
      const t3 = performance.now();
      const counts = benchMergeRows(grid, layout, links);
      const t4 = performance.now();
      return { sheetjs: t1 - t0, read: t3 - t2, ours: t4 - t2, rows: rows.length, grid: grid.rows.length, added: counts.added };
    });
    if (r.added !== ROWS || r.grid !== ROWS + 1 || r.rows !== ROWS + 1) throw new Error('unexpected result ' + JSON.stringify(r));
    rowsSeen = r.grid;
    sheetjs.push(r.sheetjs); ours.push(r.ours); read.push(r.read);
  }

  // The whole handler through the file input: read, merge, both saves, redraw, both alerts. Memory
  // and store are put back to the seed before each run, so every run merges into the same catalogue.
  const whole = [];
  for (let run = 0; run < Math.min(RUNS, 3); run++) {
    await page.evaluate(async () => {
      products = structuredClone(window.benchSeed);
      await saveAll(products);
    });
    const t0 = Date.now();
    await page.evaluate(async () => {
      const input = document.getElementById('excelInput');
      const data = new DataTransfer();
      data.items.add(new File([window.benchBytes], 'list.xlsx'));
      input.files = data.files;
      await importExcel({ target: input });
    });
    whole.push(Date.now() - t0);
  }

  console.log(`workbook: ${BOOK} (${(statSync(BOOK).size / 1024).toFixed(0)} KiB, ${rowsSeen} rows, LibreOffice)`);
  console.log(`SheetJS xlsx read + sheet_to_json:   ${fmtMs(sheetjs)}`);
  console.log(`import read (JSZip + DOMParser):     ${fmtMs(read)}`);
  console.log(`import read + merge (no write):      ${fmtMs(ours)}`);
  console.log(`whole import handler (one save):     ${fmtMs(whole)}`);
  console.log(`ratio read+merge / SheetJS read:     ${(median(ours) / median(sheetjs)).toFixed(2)}`);
  await context.close();
} finally {
  await browser.close();
  await host.stop();
}
