// Times the three whole-data exports on a large catalogue in headless Chromium:
// 20,000 products, 500 of them with a picture of about 60 KB.
// The export package is timed beside its former build (JSZip, DEFLATE at its default level, the backup
// as one JSON text), in alternating order within each round, and the ratio is taken per round.
// Run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up && node bench/backup-bench.mjs [data|page|package ...]'
import { execFileSync } from 'node:child_process';
import { startHost, launchBrowser, newContext, openApp } from '../tests/browser/harness.mjs';

const PRODUCTS = 20000;
const WITH_PICTURE = 500;
const PICTURE_BYTES = 60 * 1024;
const ROUNDS = 3;
const CHOSEN = process.argv.slice(2);
const wanted = (key) => !CHOSEN.length || CHOSEN.includes(key);

// The export package as it was built before: runs in the page.
async function referencePackage() {
  const listNumber = String(appSettings.listNumber);
  const zip = new JSZip();
  zip.file('catalog-' + listNumber + '.html', catalogHtml({ interactive: true }));
  zip.file('backup.json', JSON.stringify({
    version: '1.0.5', settings: appSettings, products, adText: document.getElementById('adText').value,
  }, null, 2));
  zip.file('راهنما.txt', BACKUP_PACKAGE_GUIDE);
  const blob = await zip.generateAsync({ type: 'blob', compression: 'DEFLATE' });
  startDownload(blob, 'zezizuda-package-' + listNumber + '.zip', 2000);
}

// Noise JPEGs from the canvas, sized close to the target by trying qualities.
async function makePictures(page, count) {
  return page.evaluate(async ([n, target]) => {
    const pictures = [];
    for (let k = 0; k < n; k++) {
      const canvas = document.createElement('canvas');
      canvas.width = 320;
      canvas.height = 320;
      const ctx = canvas.getContext('2d');
      const img = ctx.createImageData(320, 320);
      for (let i = 0; i < img.data.length; i++) img.data[i] = (i % 4 === 3) ? 255 : Math.random() * 255;
      ctx.putImageData(img, 0, 0);
      let best = canvas.toDataURL('image/jpeg', 0.5);
      for (const q of [0.3, 0.4, 0.5, 0.6, 0.7, 0.8]) {
        const url = canvas.toDataURL('image/jpeg', q);
        if (Math.abs(url.length - target) < Math.abs(best.length - target)) best = url;
      }
      pictures.push(best);
    }
    return pictures;
  }, [count, PICTURE_BYTES]);
}

async function fillCatalogue(page, pictures) {
  return page.evaluate(async ([total, withPicture, pics, available, unavailable]) => {
    const list = [];
    for (let id = 1; id <= total; id++) {
      const pic = id <= withPicture ? pics[id % pics.length] : '';
      list.push({
        id, sku: 'B' + id, name: 'Product ' + id, description: 'Bench item ' + id, category: 'Group ' + (id % 40),
        price: 1000 * id, discountPrice: 0, purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, previousPrice: 0,
        status: id % 3 ? available : unavailable, stock: id % 3 ? 1 : 0, url: 'https://shop.example/p/' + id,
        imageName: pic ? 'p' + id + '.jpg' : '', imageData: pic, updatedAt: new Date().toISOString(), isNew: false,
      });
    }
    const t0 = performance.now();
    await saveAll(list);
    products = list;
    fillCats();
    apply();
    return performance.now() - t0;
  }, [PRODUCTS, WITH_PICTURE, pictures, INITIAL_STATUS.available, INITIAL_STATUS.unavailable]);
}

// The status texts are taken from the seed the page carries.
let INITIAL_STATUS;

// Time from the call to the moment the download link is clicked, measured in the page,
// and wall time until the browser reports the download.
async function timeExport(page, call, check = () => {}) {
  await page.evaluate(() => {
    window.__clickedAt = null;
    if (!window.__clickPatched) {
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () { window.__clickedAt = performance.now(); return click.call(this); };
      window.__clickPatched = true;
    }
  });
  const wallStart = Date.now();
  const [download, pageMs] = await Promise.all([
    page.waitForEvent('download', { timeout: 300000 }),
    page.evaluate(async (name) => {
      const t0 = performance.now();
      await window[name]();
      while (window.__clickedAt === null) await new Promise((r) => setTimeout(r, 5));
      return window.__clickedAt - t0;
    }, call),
  ]);
  const path = await download.path();
  const wallMs = Date.now() - wallStart;
  const { size } = await import('node:fs').then((fs) => fs.promises.stat(path));
  check(path);
  await download.delete();
  return { pageMs, wallMs, size };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const host = await startHost();
const browser = await launchBrowser();
try {
  const context = await newContext(browser);
  const page = await openApp(context);
  INITIAL_STATUS = await page.evaluate(() => ({
    available: INITIAL.find((p) => p.stock === 1).status,
    unavailable: INITIAL.find((p) => p.stock === 0).status,
  }));
  const pictures = await makePictures(page, 5);
  const fillMs = await fillCatalogue(page, pictures);
  console.log(`catalogue: ${PRODUCTS} products, ${WITH_PICTURE} with a picture of ~${Math.round(pictures[0].length / 1024)} KB (data URL)`);
  console.log(`store and draw the catalogue: ${fillMs.toFixed(0)} ms`);
  console.log(`rounds per export: ${ROUNDS}; figures are the median (min-max)`);
  const line = (label, runs) => {
    const pageMs = runs.map((r) => r.pageMs);
    const wallMs = runs.map((r) => r.wallMs);
    console.log(
      `${label.padEnd(24)} in page ${median(pageMs).toFixed(0)} ms (${Math.min(...pageMs).toFixed(0)}-${Math.max(...pageMs).toFixed(0)}),`
      + ` until saved ${median(wallMs)} ms (${Math.min(...wallMs)}-${Math.max(...wallMs)}), file ${(runs[0].size / 1048576).toFixed(1)} MB`,
    );
  };
  for (const [key, label, call] of [['data', 'data backup', 'exportBackup'], ['page', 'page backup', 'exportSourceBackup']]) {
    if (!wanted(key)) continue;
    const runs = [];
    for (let i = 0; i < ROUNDS; i++) runs.push(await timeExport(page, call));
    line(label, runs);
  }
  if (wanted('package')) {
    await page.evaluate(`window.referencePackage = ${referencePackage}`);
    const unzipTest = (path) => execFileSync('unzip', ['-tq', path], { encoding: 'utf8' }).trim();
    const ours = [];
    const before = [];
    let verdict = '';
    for (let i = 0; i < ROUNDS; i++) {
      const order = i % 2 ? ['new', 'old'] : ['old', 'new'];
      for (const side of order) {
        if (side === 'old') before.push(await timeExport(page, 'referencePackage'));
        else ours.push(await timeExport(page, 'exportAllPackage', (path) => { verdict ||= unzipTest(path); }));
      }
    }
    line('export package, before', before);
    line('export package, now', ours);
    const ratios = ours.map((r, i) => r.pageMs / before[i].pageMs);
    console.log(`ratio now / before in page: per round ${ratios.map((x) => x.toFixed(2)).join(' ')},`
      + ` of medians ${(median(ours.map((r) => r.pageMs)) / median(before.map((r) => r.pageMs))).toFixed(2)} (aim: at most 0.50)`);
    console.log(`archive sizes: before ${before[0].size} bytes, now ${ours[0].size} bytes; unzip -t of the new one: ${verdict}`);
  }
  await context.close();
} finally {
  await browser.close();
  await host.stop();
}
