// List view benchmark in headless Chromium against the real host.
//
// Every figure is printed beside the same measurement on a reference page: the
// page as served, with the list drawn the way it was before the table was
// drawn as a window (a whole-table write on every redraw, a sort on every
// keystroke, auto column widths). That reference drawing lives here only.
//
// Figures: the first start with the seed (fresh profile, from navigation until
// the last-change stamp is set and until the next frame's layout); one
// keystroke in the search box (input event to the end of layout, and to the
// end of the next frame's layout) at 448, 2,000 with 500 pictures, 5,000 and
// 20,000 products; scroll steps at 20,000 and 150,000; store writes.
// Run (private network namespace, host built):
//   unshare -n sh -c 'ip link set lo up && node bench/list-bench.mjs'
import { startHost, launchBrowser, newContext, waitUntilLoaded, PAGE_URL } from '../tests/browser/harness.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 7);
// Which figures to take, e.g. BENCH_PARTS=start,448,scroll (all when unset).
const PARTS = process.env.BENCH_PARTS ? new Set(process.env.BENCH_PARTS.split(',')) : null;
const wanted = (part) => !PARTS || PARTS.has(part);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`.padStart(10);
const ratio = (a, b) => (a / b).toFixed(3);

// ---- the reference page ------------------------------------------------------

// Runs in the reference page after the page's own scripts and before the
// start-up load has drawn anything: puts back the whole-table drawing.
function referenceDrawing() {
  const REFERENCE_SORTS = {
    category: (a, b) => faTextCollator.compare(textOf(a.category), textOf(b.category))
      || faTextCollator.compare(textOf(a.name), textOf(b.name)),
    name: (a, b) => faTextCollator.compare(textOf(a.name), textOf(b.name)),
    priceAsc: (a, b) => priceOf(a) - priceOf(b),
    priceDesc: (a, b) => priceOf(b) - priceOf(a),
    updated: (a, b) => defaultTextCollator.compare(textOf(b.updatedAt), textOf(a.updatedAt)),
  };
  const wholeSearchText = (record) => [record.name, record.sku, record.category, record.description].map(textOf).join(' ').toLowerCase();
  const wrap = (record, content, className = '') => {
    const url = normalizedUrl(record.url);
    return url ? `<a href="${esc(url)}" target="_blank" class="${esc(className)}">${content}</a>` : content;
  };
  const row = (record, rowNumber) => {
    const id = esc(record.id);
    const picture = record.imageData
      ? `<img class="thumb" src="${esc(record.imageData)}" alt="${esc(record.name)}">`
      : '<div class="placeholder">بدون عکس</div>';
    return `<tr><td>${rowNumber}</td><td>${wrap(record, picture)}</td><td>${esc(record.sku)}</td>`
      + `<td class="name">${wrap(record, esc(record.name), 'product-link')}</td>`
      + `<td><textarea class="inline-desc" data-id="${id}" placeholder="توضیحات کالا را وارد کنید...">${esc(record.description)}</textarea></td>`
      + `<td><strong style="font-size:16px">${fmt(record.price)}</strong></td>`
      + `<td><span class="badge ${record.status === AVAILABLE_STATUS ? 'ok' : 'no'}">${esc(record.status)}</span></td>`
      + `<td class="row-actions"><button type="button" data-action="edit" data-id="${id}">ویرایش</button>`
      + `<button type="button" class="danger" data-action="remove" data-id="${id}">حذف</button></td></tr>`;
  };
  window.apply = function apply() {
    const query = document.getElementById('q').value.trim().toLowerCase();
    const category = document.getElementById('cat').value;
    const status = document.getElementById('st').value;
    const order = REFERENCE_SORTS[document.getElementById('sortBy').value] || REFERENCE_SORTS.category;
    filtered = products
      .filter((record) => (!query || wholeSearchText(record).includes(query))
        && (!category || record.category === category)
        && (!status || record.status === status))
      .sort(order);
    render();
  };
  window.render = function render() {
    const groups = new Map();
    for (const record of filtered) {
      const key = categoryLabel(record);
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(record);
    }
    const parts = [];
    let rowNumber = 0;
    for (const [key, records] of groups) {
      parts.push(`<tr class="category-row"><td colspan="8">${esc(key)} <span class="cat-count">(${fmt(records.length)} کالا)</span></td></tr>`);
      for (const record of records) parts.push(row(record, ++rowNumber));
    }
    if (!filtered.length) parts.push('<tr><td colspan="8">کالایی یافت نشد.</td></tr>');
    document.getElementById('tbody').innerHTML = parts.join('');
    const available = filtered.filter((record) => record.status === AVAILABLE_STATUS).length;
    document.getElementById('count').textContent = fmt(filtered.length);
    document.getElementById('categoryCount').textContent = fmt(groups.size);
    document.getElementById('available').textContent = fmt(available);
    document.getElementById('unavailable').textContent = fmt(filtered.length - available);
  };
  // No window: scrolling, focus and resizing draw nothing; the columns size to their content.
  window.drawTableWindow = () => {};
  document.querySelector('.tablebox colgroup')?.remove();
}

let servedPage;
const pageVersions = {};
async function pageVersion(kind) {
  if (!servedPage) servedPage = await (await fetch(PAGE_URL)).text();
  if (!pageVersions[kind]) {
    pageVersions[kind] = kind === 'window'
      ? servedPage
      : servedPage.replace(/<\/body>\s*<\/html>\s*$/, `<script>(${referenceDrawing})();</script>\n</body>\n</html>\n`);
    if (kind !== 'window' && pageVersions[kind] === servedPage) throw new Error('could not place the reference script');
  }
  return pageVersions[kind];
}

// A fresh profile whose page address serves the given version of the page.
// Both versions go through the same route, so they load alike.
async function contextFor(browser, kind, options = {}) {
  const context = await newContext(browser, options);
  const body = await pageVersion(kind);
  await context.route(PAGE_URL, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body }));
  return context;
}

const KINDS = ['window', 'whole'];
const LABEL = { window: 'drawn window', whole: 'whole table (reference)' };

// ---- the figures -------------------------------------------------------------

// Recorded in the page from navigation: when the stamp is set (the list is
// drawn in the same task) and when the next frame's layout has ended.
function stampWatch() {
  window.startFigures = {};
  const observer = new MutationObserver(() => {
    const stamp = document.getElementById('updated');
    if (!stamp || stamp.textContent.trim() === '-' || window.startFigures.stamp) return;
    window.startFigures.stamp = performance.now();
    observer.disconnect();
    requestAnimationFrame(() => {
      void document.body.offsetHeight;
      window.startFigures.frame = performance.now();
    });
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
}

async function firstStartFigures(browser) {
  const figures = { window: [], whole: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const kind of i % 2 ? [...KINDS].reverse() : KINDS) {
      const context = await contextFor(browser, kind);
      await context.addInitScript(stampWatch);
      const page = await context.newPage();
      await page.goto(PAGE_URL);
      await waitUntilLoaded(page);
      await page.waitForFunction(() => window.startFigures.frame, null, { polling: 20 });
      figures[kind].push(await page.evaluate(() => ({ ...window.startFigures, rows: document.querySelectorAll('#tbody tr').length })));
      await context.close();
    }
  }
  console.log(`\nfirst start with the seed, fresh profile, from navigation; median of ${RUNS}:`);
  for (const what of ['stamp', 'frame']) {
    const [w, r] = KINDS.map((kind) => median(figures[kind].map((f) => f[what])));
    const label = what === 'stamp' ? 'until the stamp is set (list drawn)' : 'until the next frame\'s layout';
    console.log(`    ${label.padEnd(40)} window ${ms(w)}   whole ${ms(r)}   ratio ${ratio(w, r)}`);
  }
  console.log(`    table rows in the body: window ${figures.window[0].rows}, whole ${figures.whole[0].rows}`);
}

// In the page: a catalogue of `count` plausible products, `pictures` of them
// with a distinct JPEG data URL of about `pictureBytes`. Deterministic.
function generateInPage([count, pictures, pictureBytes]) {
  const brands = ['سامسونگ', 'ال جی', 'پارس خزر', 'بوش', 'فیلیپس', 'سونی', 'شیائومی', 'دلونگی', 'تفال', 'ایکس ویژن'];
  const kinds = ['یخچال', 'تلویزیون', 'جاروبرقی', 'اتو بخار', 'چای ساز', 'هدفون', 'اسپیکر', 'مایکروویو', 'کتری برقی', 'آبمیوه گیری'];
  const colours = ['مشکی', 'سفید', 'نقره ای', 'قرمز', 'آبی'];
  const categories = Array.from({ length: 31 }, (_, i) => `${kinds[i % kinds.length]} ${brands[(i * 3) % brands.length]} ${i}`);
  const pictureOf = (() => {
    if (!pictures) return () => '';
    const canvas = document.createElement('canvas');
    canvas.width = 400;
    canvas.height = 400;
    const ctx = canvas.getContext('2d');
    return (seed) => {
      const image = ctx.createImageData(400, 400);
      let x = seed * 2654435761 >>> 0;
      for (let i = 0; i < image.data.length; i += 4) {
        x = (x * 1664525 + 1013904223) >>> 0;
        image.data[i] = x & 255; image.data[i + 1] = (x >> 8) & 255; image.data[i + 2] = (x >> 16) & 255; image.data[i + 3] = 255;
      }
      ctx.putImageData(image, 0, 0);
      let quality = 0.5;
      let url = canvas.toDataURL('image/jpeg', quality);
      while (url.length > pictureBytes * 1.1 && quality > 0.05) url = canvas.toDataURL('image/jpeg', (quality -= 0.05));
      return url;
    };
  })();
  const list = [];
  for (let i = 1; i <= count; i++) {
    const kind = kinds[i % kinds.length];
    const available = i % 7 < 4;
    list.push({
      id: i,
      sku: `P${String(i).padStart(5, '0')}`,
      name: `${kind} ${brands[i % brands.length]} مدل ${String.fromCharCode(65 + (i % 26))}${1000 + (i % 9000)} ${colours[i % colours.length]}`,
      category: categories[(i * 7) % categories.length],
      description: i % 5 === 0 ? `${kind} با گارانتی ۱۸ ماهه و ارسال رایگان` : undefined,
      price: 500000 + ((i * 7919) % 9000) * 10000,
      status: available ? 'موجود' : 'ناموجود',
      stock: available ? 1 : 0,
      url: i % 3 ? `https://zelo-shop.example/product/${i}/` : '',
      imageName: i <= pictures ? `p${i}.jpg` : '',
      imageData: i <= pictures ? pictureOf(i) : '',
    });
  }
  return list;
}

// Opens a page of the given kind holding `count` products (the seed when 0).
async function listPage(browser, kind, count, pictures) {
  const context = await contextFor(browser, kind);
  const page = await context.newPage();
  await page.goto(PAGE_URL);
  await waitUntilLoaded(page);
  if (count) {
    await page.evaluate(async (args) => {
      products = (0, eval)(`(${args[0]})`)(args.slice(1));
      fillCats();
      apply();
    }, [generateInPage.toString(), count, pictures, 60000]);
  }
  return { context, page };
}

// In the page: `runs` keystrokes into the search box. Each sets the box's text
// and fires its input event; `work` ends when the layout after the handler is
// done, `frame` when the next frame's layout is done (measured on separate
// keystrokes, so that the first does not do the second's layout).
async function keystrokesInPage([texts, runs]) {
  const q = document.getElementById('q');
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    void document.body.offsetHeight;
    resolve(performance.now());
  }));
  const pause = () => new Promise((resolve) => setTimeout(resolve, 40));
  const work = [];
  const frame = [];
  let shown = 0;
  for (let i = 0; i < runs; i++) {
    // The letter typed, then deleted; each kind of figure gets each in turn.
    const sinks = i % 2 ? [frame, work] : [work, frame];
    for (const [k, sink] of sinks.entries()) {
      q.value = texts[k];
      const start = performance.now();
      q.dispatchEvent(new Event('input', { bubbles: true }));
      if (q.value) shown = filtered.length;
      if (sink === work) {
        void document.body.offsetHeight;
        sink.push(performance.now() - start);
      } else {
        sink.push((await nextFrame()) - start);
      }
      await pause();
    }
  }
  return { work, frame, shown };
}

async function keystrokeFigures(browser, label, count, pictures = 0, runs = RUNS) {
  // Typing one letter into an empty box, and deleting it again.
  const texts = ['ی', ''];
  const figures = {};
  for (const kind of KINDS) {
    const { context, page } = await listPage(browser, kind, count, pictures);
    figures[kind] = await page.evaluate(keystrokesInPage, [texts, runs]);
    await context.close();
  }
  const [w, r] = KINDS.map((kind) => figures[kind]);
  console.log(`\none keystroke, ${label} (a letter typed, ${w.shown} shown, then deleted again), median of ${w.work.length} each:`);
  console.log(`    input event to the end of layout         window ${ms(median(w.work))}   whole ${ms(median(r.work))}   ratio ${ratio(median(w.work), median(r.work))}`
    + `   (max ${ms(Math.max(...w.work)).trim()} / ${ms(Math.max(...r.work)).trim()})`);
  console.log(`    input event to the next frame's layout   window ${ms(median(w.frame))}   whole ${ms(median(r.frame))}   ratio ${ratio(median(w.frame), median(r.frame))}`);
}

// In the page: scroll steps of the table box. `steps` are scroll offsets
// added one at a time; each is timed to the end of the next frame's layout
// (the page's scroll handler runs in that frame) and to the frame after it
// (the first frame painted).
async function scrollStepsInPage(steps) {
  const box = document.querySelector('.tablebox');
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => {
    void document.body.offsetHeight;
    resolve(performance.now());
  }));
  box.scrollTop = box.scrollHeight / 3;
  await frame();
  await frame();
  const layout = [];
  const painted = [];
  for (const step of steps) {
    const start = performance.now();
    box.scrollTop += step;
    layout.push((await frame()) - start);
    painted.push((await frame()) - start);
  }
  return { layout, painted };
}

async function scrollFigures(browser, label, count, kinds = KINDS) {
  const wheel = Array.from({ length: 60 }, (_, i) => (i % 20 < 10 ? 100 : -100));
  const jumps = Array.from({ length: 12 }, (_, i) => (i % 2 ? -1 : 1) * (20000 + i * 7919));
  const figures = {};
  for (const kind of kinds) {
    const { context, page } = await listPage(browser, kind, count, 0);
    figures[kind] = { wheel: await page.evaluate(scrollStepsInPage, wheel), jump: await page.evaluate(scrollStepsInPage, jumps) };
    await context.close();
  }
  console.log(`\nscroll steps of the table box, ${label}: median (max)`);
  for (const [what, name] of [['wheel', `${wheel.length} wheel steps of 100 px`], ['jump', `${jumps.length} jumps of 20,000+ px`]]) {
    for (const part of ['layout', 'painted']) {
      const cells = kinds.map((kind) => {
        const values = figures[kind][what][part];
        return `${kind === 'window' ? 'window' : 'whole'} ${ms(median(values))} (${ms(Math.max(...values)).trim()})`;
      });
      const both = kinds.length === 2 ? `   ratio ${ratio(median(figures.window[what][part]), median(figures.whole[what][part]))}` : '';
      console.log(`    ${name}, to the ${part === 'layout' ? 'next frame\'s layout ' : 'frame after         '} ${cells.join('   ')}${both}`);
    }
  }
}

async function storeWriteFigures(browser) {
  const { context, page } = await listPage(browser, 'window', 0, 0);
  const figures = await page.evaluate(async () => {
    const times = { saveOne: [], saveAll: [] };
    for (let i = 0; i < 5; i++) {
      let start = performance.now();
      await saveOne(products[i]);
      times.saveOne.push(performance.now() - start);
      start = performance.now();
      await saveAll(products);
      times.saveAll.push(performance.now() - start);
    }
    return times;
  });
  console.log(`\nstore writes at 448 records: saveOne median ${ms(median(figures.saveOne)).trim()}, saveAll median ${ms(median(figures.saveAll)).trim()}`);
  await context.close();
}

// A fixed piece of script work, to compare figures taken on machines of
// different speed or load (about 10 ms on an idle desktop core).
async function machineGauge(browser) {
  const context = await newContext(browser);
  const page = await context.newPage();
  const time = await page.evaluate(() => {
    const times = [];
    for (let run = 0; run < 5; run++) {
      const start = performance.now();
      let x = 0;
      for (let i = 0; i < 1e7; i++) x += i % 7;
      times.push(performance.now() - start + (x < 0 ? 1 : 0));
    }
    return times.sort((a, b) => a - b)[2];
  });
  await context.close();
  return time;
}

const host = await startHost();
const browser = await launchBrowser();
try {
  console.log(`list view benchmark, headless Chromium ${browser.version()}, ${PAGE_URL}, ${RUNS} runs each`);
  console.log(`machine gauge (1e7-step script loop): ${ms(await machineGauge(browser)).trim()}`);
  if (wanted('start')) await firstStartFigures(browser);
  if (wanted('448')) await keystrokeFigures(browser, '448 products (the seed)', 0);
  const bigRuns = Math.min(RUNS, 3);
  if (wanted('2000')) await keystrokeFigures(browser, '2,000 products, 500 with a 60 KB picture', 2000, 500, bigRuns);
  if (wanted('5000')) await keystrokeFigures(browser, '5,000 products', 5000, 0, bigRuns);
  if (wanted('20000')) await keystrokeFigures(browser, '20,000 products', 20000, 0, bigRuns);
  if (wanted('scroll')) {
    await scrollFigures(browser, '20,000 products', 20000);
    await scrollFigures(browser, '150,000 products (drawn window only: a whole table of this size takes minutes to draw)', 150000, ['window']);
  }
  if (wanted('store')) await storeWriteFigures(browser);
  console.log(`\nmachine gauge after the run: ${ms(await machineGauge(browser)).trim()}`);
} finally {
  await browser.close();
  await host.stop();
}
