// List view and store benchmark in headless Chromium against the real host.
// Prints: the first start with the seed (store fill + first draw), and one
// apply() including the browser's layout of the new table at several list
// sizes, with an empty search and with typed queries.
// Run (private network namespace, host built):
//   unshare -n sh -c 'ip link set lo up && node bench/list-bench.mjs'
import { startHost, launchBrowser, newContext, openApp, PAGE_URL } from '../tests/browser/harness.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 7);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const ms = (value) => `${value.toFixed(1)} ms`;

// In the page: a catalogue of `count` plausible products, `pictures` of them
// with a distinct JPEG data URL of about `pictureBytes`.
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

// In the page: one apply() plus the layout of the new table, `runs` times;
// `script` is the part up to apply's return (filter, sort, markup, parsing).
async function timeApplyInPage([query, runs]) {
  const times = [];
  const script = [];
  for (let i = 0; i < runs; i++) {
    document.getElementById('q').value = i % 2 ? query : query + ' ';
    const start = performance.now();
    apply();
    script.push(performance.now() - start);
    void document.getElementById('tbody').offsetHeight;
    times.push(performance.now() - start);
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
  return { times, script, shown: filtered.length };
}

async function firstStartFigures(browser) {
  const navigation = [];
  const inPage = [];
  for (let i = 0; i < RUNS; i++) {
    const context = await newContext(browser);
    const page = await openApp(context);
    navigation.push(await page.evaluate(() => {
      const [nav] = performance.getEntriesByType('navigation');
      return { load: nav.loadEventEnd - nav.startTime };
    }));
    // The same path again inside the page: empty store, no flag, seed fill, first draw.
    inPage.push(await page.evaluate(async () => {
      await saveAll([]);
      products = [];
      const start = performance.now();
      await load();
      void document.getElementById('tbody').offsetHeight;
      return { total: performance.now() - start, rows: document.querySelectorAll('#tbody tr').length };
    }));
    await context.close();
  }
  console.log(`first start with the seed (store fill + first draw + layout): median ${ms(median(inPage.map((r) => r.total)))}`
    + ` over ${RUNS} fresh profiles (${inPage[0].rows} table rows);`
    + ` page load event after navigation: median ${ms(median(navigation.map((r) => r.load)))}`);
}

async function applyFigures(browser, label, count, pictures = 0, runs = RUNS) {
  const context = await newContext(browser);
  const page = await openApp(context);
  await page.evaluate(async (args) => {
    products = (0, eval)(`(${args[0]})`)(args.slice(1));
    fillCats();
    apply();
  }, [generateInPage.toString(), count, pictures, 60000]);
  const size = await page.evaluate(() => products.reduce((sum, p) => sum + (p.imageData || '').length, 0));
  const queries = [['', 'empty search (whole list)'], ['ی', 'one letter typed'], ['سامسونگ مدل', 'a narrowing query']];
  const rows = [];
  for (const [query, what] of queries) {
    const { times, script, shown } = await page.evaluate(timeApplyInPage, [query, runs]);
    rows.push(`    ${what.padEnd(28)} ${String(shown).padStart(6)} shown   median ${ms(median(times))}`
      + ` (apply itself ${ms(median(script))})   max ${ms(Math.max(...times))}`);
  }
  console.log(`apply() + layout, ${label}${size ? ` (pictures ${(size / 1e6).toFixed(1)} MB in all)` : ''}, ${runs} runs:`);
  console.log(rows.join('\n'));
  await context.close();
}

async function storeWriteFigures(browser) {
  const context = await newContext(browser);
  const page = await openApp(context);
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
  console.log(`store writes at 448 records: saveOne median ${ms(median(figures.saveOne))}, saveAll median ${ms(median(figures.saveAll))}`);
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
  console.log(`machine gauge (1e7-step script loop): ${ms(await machineGauge(browser))}`);
  await firstStartFigures(browser);
  await storeWriteFigures(browser);
  await applyFigures(browser, '448 products', 448);
  const bigRuns = Math.min(RUNS, 3);
  await applyFigures(browser, '5,000 products', 5000, 0, bigRuns);
  await applyFigures(browser, '20,000 products', 20000, 0, bigRuns);
  await applyFigures(browser, '2,000 products, 500 with a 60 KB picture', 2000, 500, bigRuns);
} finally {
  await browser.close();
  await host.stop();
}
