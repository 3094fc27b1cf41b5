// A catalogue past the engine's longest string: 2,500 products, each with a picture of about 250 KB
// (data URL), in headless Chromium. For the data backup and the page backup it prints, side by side,
// the one-string way (the reference) and the page's own button: time, outcome and the peak resident
// memory of the browser's processes; then it checks the data backup with Python's JSON reader, reads it
// in the page at once (the reference) and with the page's backup reader, restores it through the page's
// restore picker and compares every stored record with the original.
// Run inside a private network namespace:
//   unshare -n sh -c 'ip link set lo up && node bench/large-backup.mjs'
// PRODUCTS and PICTURE_KB in the environment change the size.
import { readFileSync, readdirSync, statSync, writeFileSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { startHost, launchBrowser, newContext, openApp, watchPage, artifactPath } from '../tests/browser/harness.mjs';

const PRODUCTS = Number(process.env.PRODUCTS || 2500);
const PICTURE_CHARS = Number(process.env.PICTURE_KB || 250) * 1024;
const DISTINCT_PICTURES = 7;
const MB = 1024 * 1024;

// A start with this many pictures takes longer than the tests allow.
function waitUntilLoaded(page) {
  return page.waitForFunction(() => {
    const stamp = document.getElementById('updated');
    return stamp && stamp.textContent.trim() !== '-';
  }, null, { timeout: 900000, polling: 500 });
}

// ---- resident memory of this process's descendants (the browser and its renderers) ----

function childrenOf(pid) {
  const kids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === pid) kids.push(Number(entry));
    } catch { /* gone */ }
  }
  return kids;
}

function residentBytes(rootPid, skip) {
  let total = 0;
  const queue = childrenOf(rootPid).filter((p) => p !== skip);
  while (queue.length) {
    const pid = queue.pop();
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const m = status.match(/VmRSS:\s+(\d+) kB/);
      if (m) total += Number(m[1]) * 1024;
    } catch { /* gone */ }
    queue.push(...childrenOf(pid));
  }
  return total;
}

// Runs `work` while sampling the browser's resident memory; returns its result, the time and the peak.
async function measured(skipPid, work) {
  let peak = residentBytes(process.pid, skipPid);
  const before = peak;
  const timer = setInterval(() => { peak = Math.max(peak, residentBytes(process.pid, skipPid)); }, 100);
  const t0 = Date.now();
  try {
    const result = await work();
    return { result, ms: Date.now() - t0, peakMB: peak / MB, beforeMB: before / MB };
  } finally {
    clearInterval(timer);
  }
}

// ---- the catalogue ----

// Noise JPEGs from the canvas, near the wanted data URL length; each record takes one by its id.
async function makePictures(page) {
  return page.evaluate(async ([n, target]) => {
    const pictures = [];
    for (let k = 0; k < n; k++) {
      const canvas = document.createElement('canvas');
      let side = 640;
      let best = '';
      for (let tries = 0; tries < 12; tries++) {
        canvas.width = side;
        canvas.height = side;
        const ctx = canvas.getContext('2d');
        const img = ctx.createImageData(side, side);
        for (let i = 0; i < img.data.length; i++) img.data[i] = (i % 4 === 3) ? 255 : (Math.random() * 255) | 0;
        ctx.putImageData(img, 0, 0);
        best = canvas.toDataURL('image/jpeg', 0.6);
        if (Math.abs(best.length - target) < target * 0.03) break;
        side = Math.round(side * Math.sqrt(target / best.length));
      }
      pictures.push(best);
    }
    return pictures;
  }, [DISTINCT_PICTURES, PICTURE_CHARS]);
}

// The same records in the page and in the checks: every field follows from the id.
function recordSource() {
  return `(id, pictures) => ({
    id, sku: 'L' + id, name: 'کالای ' + id + ' \u{1F4A1}', description: 'توضیح "' + id + '"\\nخط دوم',
    category: 'گروه ' + (id % 25), price: 1000 * id, discountPrice: id % 7, purchasePrice: 0, wholesalePrice: 0,
    consumerPrice: 0, previousPrice: 0, status: id % 3 ? 'موجود' : 'ناموجود', stock: id % 3 ? 1 : 0,
    url: 'https://shop.example/p/' + id, imageName: 'p' + id + '.jpg', imageData: pictures[id % pictures.length],
    updatedAt: new Date(Date.UTC(2026, 0, 1) + id * 1000).toISOString(), isNew: false,
  })`;
}

// Stores the catalogue and reloads, so that every record holds its own copy of its picture as after a start.
async function storeCatalogue(page, pictures) {
  await page.evaluate(async ([total, pics, source]) => {
    const make = (0, eval)(source);
    const list = [];
    for (let id = 1; id <= total; id++) list.push(make(id, pics));
    await saveAll(list);
    products = list;
  }, [PRODUCTS, pictures, recordSource()]);
  await page.reload();
  await waitUntilLoaded(page);
}

// Every record of the store compared with the record its id should give.
function storeCheck(page, pictures) {
  return page.evaluate(([pics, source, total]) => new Promise((resolve, reject) => {
    const make = (0, eval)(source);
    const open = indexedDB.open('zelo_inventory_v021', 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const req = db.transaction('products').objectStore('products').getAll();
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        let intact = 0;
        const bad = [];
        for (const got of req.result) {
          const want = make(got.id, pics);
          const same = Object.keys(want).length === Object.keys(got).length
            && Object.keys(want).every((k) => got[k] === want[k]);
          if (same) intact += 1;
          else if (bad.length < 3) bad.push(got.id);
        }
        db.close();
        resolve({ stored: req.result.length, intact, expected: total, bad });
      };
    };
  }), [pictures, recordSource(), PRODUCTS]);
}

// ---- the two ways of writing ----

// The writers as they were: the whole text as one string, then the Blob or the archive.
const oneStringWays = {
  data: () => new Blob([JSON.stringify({ app: 'zezizuda-inventory', version: '0.2.1', createdAt: new Date().toISOString(), products }, null, 2)],
    { type: 'application/json;charset=utf-8' }).size,
  page: () => makeZip([['index.html', '<!doctype html>\n' + document.documentElement.outerHTML], [BACKUP_GUIDE_ENTRY, BACKUP_PAGE_GUIDE]]).size,
};

async function oneString(page, which) {
  return page.evaluate((source) => {
    try {
      const t0 = performance.now();
      const bytes = (0, eval)(source)();
      return { ok: true, bytes, pageMs: performance.now() - t0 };
    } catch (err) {
      return { ok: false, message: `${err.name}: ${err.message}` };
    }
  }, `(${oneStringWays[which]})`);
}

// Calls the button's function; returns the time the page spent until the download was handed over,
// and the saved file.
async function viaButton(page, name) {
  const seen = page.dialogs.length;
  const [download, pageMs] = await Promise.all([
    page.waitForEvent('download', { timeout: 900000 }),
    page.evaluate((fn) => {
      const t0 = performance.now();
      window[fn]();
      return performance.now() - t0;
    }, name),
  ]);
  const path = artifactPath(`large-${name}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  await download.delete();
  return { path, pageMs, bytes: statSync(path).size, dialogs: page.dialogs.slice(seen) };
}

// ---- reading the backup in the page ----

const readingWays = [
  ['read the file, one string (reference)', 'async (file) => JSON.parse(await file.text())'],
  ['read the file, the page\'s reader', 'readBackupFile'],
];

// A picker of the bench's own holds the file, so that reading it starts no restore.
async function chooseForReading(page, path) {
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'benchReadInput';
    input.hidden = true;
    document.body.append(input);
  });
  await page.setInputFiles('#benchReadInput', path);
}

// Reads the chosen file the given way; only the count leaves the page, and nothing read is kept.
function readChosen(page, way) {
  return page.evaluate(async (source) => {
    const file = document.getElementById('benchReadInput').files[0];
    try {
      const t0 = performance.now();
      const read = await (0, eval)(source)(file);
      return { ok: true, records: read.products.length, pageMs: performance.now() - t0 };
    } catch (err) {
      return { ok: false, message: `${err.name}: ${err.message}` };
    }
  }, way);
}

// An independent reader: Python's JSON module has no string limit of its own.
const PY_CHECK = String.raw`
import hashlib, json, sys
doc = json.load(open(sys.argv[1], encoding='utf-8'))
want = json.load(open(sys.argv[2], encoding='utf-8'))
products = doc['products']
ok = list(doc.keys()) == ['app', 'version', 'createdAt', 'products'] and len(products) == len(want['records'])
intact = 0
for got, rec in zip(products, want['records']):
    pic = got.get('imageData', '')
    same_pic = hashlib.sha256(pic.encode()).hexdigest() == want['pictures'][rec['picture']]
    rest = {k: v for k, v in got.items() if k != 'imageData'}
    if same_pic and rest == rec['fields'] and list(got.keys()) == rec['keys']:
        intact += 1
print(json.dumps({'structure': ok, 'records': len(products), 'intact': intact}))
`;

async function expectedForPython(page, pictures) {
  // With the picture indexes in place of the pictures, each record names the picture it should hold.
  const records = await page.evaluate(([source, count]) => {
    const make = (0, eval)(source);
    const indexes = Array.from({ length: count }, (_, i) => i);
    return products.map((p) => {
      const { imageData, ...fields } = make(p.id, indexes);
      return { keys: Object.keys(make(p.id, indexes)), fields, picture: imageData };
    });
  }, [recordSource(), DISTINCT_PICTURES]);
  const { createHash } = await import('node:crypto');
  const hashes = pictures.map((p) => createHash('sha256').update(p, 'utf8').digest('hex'));
  const path = artifactPath('large-backup-expected.json');
  writeFileSync(path, JSON.stringify({ records, pictures: hashes }));
  return path;
}

function line(label, m, detail) {
  console.log(`${label.padEnd(34)} ${String(m.ms).padStart(7)} ms   peak ${m.peakMB.toFixed(0).padStart(5)} MB (before ${m.beforeMB.toFixed(0)} MB)   ${detail}`);
}

const host = await startHost();
const browser = await launchBrowser();
try {
  const context = await newContext(browser);
  const page = await openApp(context);
  const pictures = await makePictures(page);
  const fill = await measured(host.proc.pid, () => storeCatalogue(page, pictures));
  const count = await page.evaluate(() => products.length);
  console.log(`catalogue: ${count} products, pictures of ${Math.round(pictures[0].length / 1024)}-${Math.round(pictures.at(-1).length / 1024)} KB (data URL, ${DISTINCT_PICTURES} distinct), stored and reloaded in ${fill.ms} ms`);
  const drawnRows = await page.evaluate(() => document.querySelectorAll('#tbody tr').length);
  console.log(`after the start: ${drawnRows} table rows drawn, alerts ${JSON.stringify(page.dialogs)}`);
  console.log('figures: wall time, peak resident memory of all browser processes during the step');

  const oldData = await measured(host.proc.pid, () => oneString(page, 'data'));
  line('data backup, one string (reference)', oldData, oldData.result.ok ? `in page ${oldData.result.pageMs.toFixed(0)} ms, ${(oldData.result.bytes / MB).toFixed(0)} MB` : `fails: ${oldData.result.message}`);
  const newData = await measured(host.proc.pid, () => viaButton(page, 'exportBackup'));
  line('data backup, the page\'s button', newData, `in page ${newData.result.pageMs.toFixed(0)} ms, file ${(newData.result.bytes / MB).toFixed(0)} MB, alerts ${JSON.stringify(newData.result.dialogs)}`);

  const expected = await expectedForPython(page, pictures);
  const t0 = Date.now();
  const check = JSON.parse(execFileSync('/usr/bin/python3', ['-c', PY_CHECK, newData.result.path, expected], { encoding: 'utf8' }));
  console.log(`python reads the data backup: ${JSON.stringify(check)} in ${Date.now() - t0} ms`);

  const oldPage = await measured(host.proc.pid, () => oneString(page, 'page'));
  line('page backup, one string (reference)', oldPage, oldPage.result.ok ? `in page ${oldPage.result.pageMs.toFixed(0)} ms, ${(oldPage.result.bytes / MB).toFixed(0)} MB` : `fails: ${oldPage.result.message}`);
  const newPage = await measured(host.proc.pid, () => viaButton(page, 'exportSourceBackup'));
  let unzip;
  try {
    unzip = execFileSync('unzip', ['-t', newPage.result.path], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } }).trim().split('\n').at(-1);
  } catch (err) {
    unzip = `unzip fails: ${String(err.stdout || err.message).trim().split('\n').at(-1)}`;
  }
  line('page backup, the page\'s button', newPage, `in page ${newPage.result.pageMs.toFixed(0)} ms, file ${(newPage.result.bytes / MB).toFixed(0)} MB, unzip -t: ${unzip}`);
  rmSync(newPage.result.path, { force: true });

  // Restore through the picker into a fresh profile, then compare the store record by record.
  const fresh = await newContext(browser);
  const restorePage = watchPage(await fresh.newPage());
  await restorePage.goto('http://127.0.0.1:41739/');
  await waitUntilLoaded(restorePage);

  // Reading the file alone, before the restore: the whole text at once (the reference) and the page's reader.
  await chooseForReading(restorePage, newData.result.path);
  for (const [label, way] of readingWays) {
    const read = await measured(host.proc.pid, () => readChosen(restorePage, way));
    line(label, read, read.result.ok ? `in page ${read.result.pageMs.toFixed(0)} ms, ${read.result.records} records` : `fails: ${read.result.message}`);
  }
  const restore = await measured(host.proc.pid, async () => {
    await restorePage.setInputFiles('#backupInput', newData.result.path);
    await restorePage.waitForFunction(() => document.getElementById('backupInput').value === '', null, { timeout: 900000, polling: 500 });
    return restorePage.dialogs.slice();
  });
  line('restore through the picker', restore, `dialogs ${JSON.stringify(restore.result)}`);
  const stored = await storeCheck(restorePage, pictures);
  console.log(`store after the restore: ${JSON.stringify(stored)}`);
  await fresh.close();
  await context.close();
  rmSync(newData.result.path, { force: true });
} finally {
  await browser.close();
  await host.stop();
}
