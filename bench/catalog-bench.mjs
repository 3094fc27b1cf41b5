// Customer catalogue document benchmark in headless Chromium: the interactive document as the page
// makes it, beside the document as it was made before its rows were laid out in blocks the browser may
// skip (the reference: a real table, every row's style written on every keystroke, the search text
// read from the row at every keystroke). The reference generator lives here only.
//
// Figures at 2,000 and 20,000 products (no pictures, the default price mode) at 1366 x 768:
//   open: navigation start to the end of the first frame after the load event (median of the runs);
//   keystroke: the search box's input event to the end of the next frame (its paint included), a model
//   number typed letter by letter and deleted again, twice (median and worst of those keystrokes).
// Run (page built): node bench/catalog-bench.mjs   [BENCH_RUNS=3] [BENCH_SIZES=2000,20000]
import { chromium } from 'playwright-core';
import { existsSync, mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const PAGE = join(ROOT, 'build', 'native', 'app', 'index.html');
const RUNS = Number(process.env.BENCH_RUNS || 3);
const SIZES = (process.env.BENCH_SIZES || '2000,20000').split(',').map(Number);
const QUERY = 'xtu12';

if (!existsSync(PAGE)) throw new Error(`build the page first: ${PAGE}`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`.padStart(9);

// In the page: `count` plausible products in a few dozen categories, sorted by category as the list
// shows them by default. Deterministic.
function productsInPage(count) {
  const brands = ['سامسونگ', 'ال جی', 'پارس خزر', 'بوش', 'فیلیپس', 'سونی', 'شیائومی', 'دلونگی', 'تفال', 'ایکس ویژن'];
  const kinds = ['یخچال', 'تلویزیون', 'جاروبرقی', 'اتو بخار', 'چای ساز', 'هدفون', 'اسپیکر', 'مایکروویو', 'کتری برقی', 'آبمیوه گیری'];
  const categories = Array.from({ length: 31 }, (_, i) => `${kinds[i % kinds.length]} ${brands[(i * 3) % brands.length]} ${i}`);
  const list = [];
  for (let i = 1; i <= count; i++) {
    list.push({
      id: i, sku: 'XTU' + i, name: `${kinds[i % 10]} ${brands[i % 10]} مدل ${1000 + (i % 9000)}`,
      category: categories[(i * 7) % 31], description: i % 5 === 0 ? 'با گارانتی ۱۸ ماهه و ارسال رایگان' : '',
      price: 500000 + ((i * 7919) % 9000) * 10000, discountPrice: i % 3 ? 0 : 450000 + ((i * 7919) % 9000) * 9000,
      purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0,
      status: i % 7 < 4 ? 'موجود' : 'ناموجود', url: i % 3 ? `https://zelo-shop.example/product/${i}/` : '', imageData: '',
    });
  }
  return list.sort((a, b) => faTextCollator.compare(a.category, b.category));
}

// In the page: the reference document, made by the generator as it was (a copy kept here).
function referenceCatalogHtml() {
  function catalogStyle() {
    const a = esc(catalogAccent());
    return `@page{size:A4 portrait;margin:8mm}
  *{box-sizing:border-box}
  body{font-family:Tahoma,Arial,sans-serif;margin:0;background:#f4f7f8;color:#17242b}
  .bar{position:sticky;top:0;z-index:5;background:${a};padding:10px;display:flex;flex-wrap:wrap;gap:8px;align-items:center}
  .bar input,.bar select,.bar button{font:inherit;padding:9px;border:0;border-radius:8px}
  .bar input{min-width:260px;flex:1}
  .bar button{cursor:pointer}
  .page{width:calc(100% - 28px);max-width:1400px;margin:14px auto;background:#fff;padding:16px;border-radius:12px}
  .head{text-align:center;border-bottom:3px solid ${a};padding-bottom:10px;margin-bottom:10px}
  .logo{max-height:65px;max-width:180px;object-fit:contain}
  .head h1{margin:5px;font-size:22px}
  .meta{font-size:12px;line-height:1.9}
  .table{width:100%!important;max-width:none!important;border-collapse:collapse;table-layout:fixed}
  .table th,.table td{border:1px solid #aab5ba;padding:5px;text-align:center;vertical-align:middle}
  .table th{background:#e7f0f3}
  .table th:nth-child(1){width:6%}.table th:nth-child(2){width:28%}.table th:nth-child(3){width:21%}
  .table th:nth-child(4){width:12%}.table th:nth-child(5){width:23%}.table th:nth-child(6){width:10%}
  .name{text-align:right!important;font-weight:bold}
  .name small{display:block;color:#667;font-weight:normal;margin-top:4px}
  .desc{text-align:right!important;white-space:pre-wrap;line-height:1.8;color:#3f4d54;font-size:12px}
  .table img{width:65px;height:65px;object-fit:contain}
  tr.cat{cursor:pointer;user-select:none;-webkit-user-select:none}
  tr.cat td{text-align:center!important;background:${a}22;color:${a};font-size:17px;font-weight:bold;padding:9px;border-top:3px solid ${a}}
  .cat-arrow{display:inline-block;font-size:12px;margin-left:6px;transition:transform .15s ease}
  tr.cat.collapsed .cat-arrow{transform:rotate(-90deg)}
  .badge{display:inline-block;padding:6px 10px;border-radius:999px;font-weight:bold}
  .badge.ok{background:#d1fadf;color:#05603a}
  .badge.no{background:#fee4e2;color:#b42318}
  .prices{text-align:right!important;font-size:17px;line-height:2;font-weight:700}
  .prices div{white-space:nowrap}
  .prices b{font-size:15px}
  .ad{border:2px solid ${a};border-radius:9px;margin-top:14px;padding:14px;white-space:pre-wrap;line-height:1.9}
  .footer{text-align:center;font-size:10px;color:#667;margin-top:10px}
  a{color:${a};text-decoration:none}
  a:hover{text-decoration:underline}
  @media print{
  @page{size:A4 portrait;margin:6mm}
  html,body,.page,.table{width:198mm!important;min-width:198mm!important;max-width:198mm!important;margin:0!important;padding:0!important}
  body{background:#fff}
  .bar{display:none!important}
  .page{border-radius:0}
  tr.item{break-inside:avoid;page-break-inside:avoid}
  tr.cat{break-after:avoid;page-break-after:avoid}
  *{-webkit-print-color-adjust:exact;print-color-adjust:exact}
  }
  @media (max-width:700px){
  .page{margin:0;padding:6px;width:auto}
  .table{font-size:10px}
  .table img{width:48px;height:48px}
  .table th,.table td{padding:3px 2px}
  .prices{font-size:11px;line-height:1.5}
  .prices div{margin:2px 0}
  .prices b{display:block;font-size:10px;font-weight:normal}
  .badge{padding:2px 3px;font-size:8px}
  }`;
  }

  function catalogBar(groups) {
    const cats = [...groups.keys()].map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
    return '<div class="bar">'
      + '<input id="search" placeholder="جستوجوی نام یا مدل...">'
      + `<select id="fcat"><option value="">همه دستهها</option>${cats}</select>`
      + `<select id="fst"><option value="">همه وضعیتها</option><option>${AVAILABLE_STATUS}</option><option>${UNAVAILABLE_STATUS}</option></select>`
      + '<button type="button" onclick="window.print()">چاپ / PDF</button>'
      + '</div>';
  }

  function catalogHead(count) {
    const s = appSettings;
    const logo = s.logoData ? `<img class="logo" src="${esc(s.logoData)}">` : '';
    const today = new Date().toLocaleDateString('fa-IR');
    return `<div class="head">${logo}<h1>${esc(s.storeName)}</h1><div class="meta">`
      + `لیست قیمت شماره ${fmt(s.listNumber)} | تاریخ ${today} | ${fmt(count)} کالا`
      + `<br>${esc(contactText())}</div></div>`;
  }

  // Unlike the list's linkWrap, the catalogue's links carry no class attribute at all.
  function catalogLinked(p, inner) {
    const href = normalizedUrl(p.url);
    return href ? `<a href="${esc(href)}" target="_blank">${inner}</a>` : inner;
  }

  function catalogPriceLines(p) {
    return priceColumns(p)
      .filter(([, value]) => Number(value))
      .map(([label, value]) => `<div><b>${label}:</b> ${fmt(value)}</div>`)
      .join('');
  }

  function catalogItemRow(p, number, cat) {
    const picture = p.imageData
      ? `<img src="${esc(p.imageData)}" alt="${esc(p.name)}">`
      : '<span class="noimg">بدون عکس</span>';
    const badge = p.status === AVAILABLE_STATUS ? 'badge ok' : 'badge no';
    return `<tr class="item" data-search="${esc(productSearchText(p))}" data-cat="${esc(cat)}" data-status="${esc(p.status)}">`
      + `<td>${number}</td>`
      + `<td class="name">${catalogLinked(p, esc(p.name))}<small>${esc(p.sku)}</small></td>`
      + `<td class="desc">${esc(p.description)}</td>`
      + `<td>${catalogLinked(p, picture)}</td>`
      + `<td class="prices">${catalogPriceLines(p)}</td>`
      + `<td><span class="${badge}">${esc(p.status)}</span></td>`
      + '</tr>';
  }

  // The table rows in document order: each category row, then its items.
  function* catalogRows(groups) {
    let number = 0;
    for (const [cat, items] of groups) {
      yield `<tr class="cat" data-cat="${esc(cat)}"><td colspan="6"><span class="cat-arrow">▼</span> ${esc(cat)}</td></tr>`;
      for (const p of items) yield catalogItemRow(p, ++number, cat);
    }
  }

  function catalogNote() {
    const text = closingNoteText().trim();
    return text ? `<div class="ad">${esc(text)}</div>` : '';
  }

  // Static script of the interactive form: search, filters and folding of categories.
  const CATALOG_SCRIPT = `(function(){
  var collapsed=new Set();
  var search=document.getElementById('search'),fcat=document.getElementById('fcat'),fst=document.getElementById('fst');
  function run(){
  var q=search.value.toLowerCase(),c=fcat.value,s=fst.value;
  document.querySelectorAll('tr.item').forEach(function(r){
  var d=r.dataset;
  var show=(!q||d.search.indexOf(q)>=0)&&(!c||d.cat===c)&&(!s||d.status===s)&&!collapsed.has(d.cat);
  r.style.display=show?'':'none';
  });
  document.querySelectorAll('tr.cat').forEach(function(r){
  r.classList.toggle('collapsed',collapsed.has(r.dataset.cat)||(c!==''&&r.dataset.cat!==c));
  });
  }
  search.addEventListener('input',run);
  fst.addEventListener('change',run);
  fcat.addEventListener('change',function(){collapsed.clear();run();});
  document.querySelectorAll('tr.cat').forEach(function(r){
  r.title='${CATALOG_CAT_TOOLTIP}';
  r.addEventListener('click',function(){var k=r.dataset.cat;if(collapsed.has(k))collapsed.delete(k);else collapsed.add(k);run();});
  r.addEventListener('dblclick',function(e){e.preventDefault();collapsed.clear();fcat.value=r.dataset.cat;run();});
  });
  window.addEventListener('load',run);
  })();`;

  // The document around its table rows, with settings, note and date read at this one moment;
  // options.interactive defaults to true.
  function catalogFrame(options) {
    const interactive = options?.interactive ?? true;
    const s = appSettings;
    const items = options?.items ?? outProducts();
    const groups = groupByCategory(items);
    const before = '<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8">'
      + '<meta name="viewport" content="width=device-width,initial-scale=1">'
      + `<title>${esc(s.storeName)} - لیست قیمت ${esc(s.listNumber)}</title>`
      + `<style>${catalogStyle()}</style></head><body>`
      + (interactive ? catalogBar(groups) : '')
      + '<div class="page">'
      + catalogHead(items.length)
      + `<table class="table"><thead><tr>${CATALOG_HEADERS.map((h) => `<th>${h}</th>`).join('')}</tr></thead>`
      + '<tbody>';
    const after = '</tbody></table>'
      + catalogNote()
      + '<div class="footer">تولیدشده با نرمافزار مدیریت لیست قیمت زلوشاپ</div>'
      + '</div>'
      + (interactive ? `<script>${CATALOG_SCRIPT}<\/script>` : '')
      + '</body></html>';
    return { groups, rowCount: groups.size + items.length, before, after };
  }

  // The whole document as one text.
  function catalogHtml(options) {
    const frame = catalogFrame(options);
    return frame.before + [...catalogRows(frame.groups)].join('') + frame.after;
  }
  return catalogHtml({ interactive: true });
}

// Both documents of `count` products, written to files.
async function documents(browser, dir, count) {
  const page = await (await browser.newContext({ locale: 'fa-IR' })).newPage();
  await page.goto(pathToFileURL(PAGE).href);
  await page.waitForFunction(() => document.getElementById('updated').textContent.trim() !== '-');
  const texts = await page.evaluate(([make, reference, count]) => {
    filtered = (0, eval)(`(${make})`)(count);
    return { current: catalogHtml({ interactive: true }), reference: (0, eval)(`(${reference})`)() };
  }, [productsInPage.toString(), referenceCatalogHtml.toString(), count]);
  await page.context().close();
  const files = {};
  for (const kind of ['current', 'reference']) {
    files[kind] = join(dir, `${kind}-${count}.html`);
    writeFileSync(files[kind], texts[kind]);
  }
  return files;
}

// In the document: when the first frame after the load event has been drawn.
function markFirstFrame() {
  window.addEventListener('load', () => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { window.firstFrameAt = performance.now(); };
    channel.port2.postMessage(null);
  }));
}

// In the document: each text of `texts` put into the search box in turn, timed from its input event
// to the end of the next frame (a task queued from the frame's callback runs after its paint). The
// input comes just after a frame, so that time is never below one frame interval (about 16.7 ms at
// 60 Hz) however little the filter does; the filter's own script time is taken beside it.
async function keystrokesInDocument(texts) {
  const box = document.getElementById('search');
  const frameEnd = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve(performance.now());
    channel.port2.postMessage(null);
  }));
  const times = [];
  const scripts = [];
  for (const text of texts) {
    await frameEnd();
    box.value = text;
    const start = performance.now();
    box.dispatchEvent(new Event('input', { bubbles: true }));
    scripts.push(performance.now() - start);
    times.push((await frameEnd()) - start);
  }
  return { times, scripts };
}

async function measure(browser, file) {
  const context = await browser.newContext({ locale: 'fa-IR', viewport: { width: 1366, height: 768 } });
  await context.addInitScript(markFirstFrame);
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href, { timeout: 600000 });
  await page.waitForFunction(() => window.firstFrameAt, null, { timeout: 600000, polling: 50 });
  const open = await page.evaluate(() => window.firstFrameAt);
  const typed = [...QUERY].map((_, i) => QUERY.slice(0, i + 1));
  const texts = [...typed, ...typed.slice(0, -1).reverse(), ''];
  const { times: keys, scripts } = await page.evaluate(keystrokesInDocument, [...texts, ...texts]);
  await context.close();
  return { open, keys, scripts };
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const dir = mkdtempSync(join(tmpdir(), 'catalog-bench-'));
try {
  console.log(`catalogue document, ${RUNS} runs each, the keystrokes of "${QUERY}" typed and deleted twice per run`);
  for (const count of SIZES) {
    const files = await documents(browser, dir, count);
    const figures = { current: { open: [], keys: [], scripts: [] }, reference: { open: [], keys: [], scripts: [] } };
    for (let run = 0; run < RUNS; run++) {
      for (const kind of run % 2 ? ['reference', 'current'] : ['current', 'reference']) {
        const { open, keys, scripts } = await measure(browser, files[kind]);
        figures[kind].open.push(open);
        figures[kind].keys.push(...keys);
        figures[kind].scripts.push(...scripts);
      }
    }
    const row = (label, pick) => {
      const [c, r] = [pick(figures.current), pick(figures.reference)];
      console.log(`  ${label.padEnd(22)} now ${ms(c)}   reference ${ms(r)}   ratio ${(c / r).toFixed(3)}`);
    };
    console.log(`\n${count.toLocaleString('en')} products:`);
    row('open (median)', (f) => median(f.open));
    row('keystroke (median)', (f) => median(f.keys));
    row('keystroke (worst)', (f) => Math.max(...f.keys));
    row('filter script (median)', (f) => median(f.scripts));
  }
} finally {
  await browser.close();
  rmSync(dir, { recursive: true, force: true });
}
