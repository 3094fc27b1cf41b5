// Data backup, restore, page backup, export package and reset, driven through the
// page's own controls in Chromium against the real host.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import JSZip from 'jszip';
import {
  useHostAndBrowser, newContext, openApp, openPage, waitUntilLoaded, captureDownload, artifactPath, ROOT, readStoredProducts, waitForDialogs } from './harness.mjs';

const FIXTURES = join(ROOT, 'tests', 'fixtures', 'backup');
const T = JSON.parse(readFileSync(join(FIXTURES, 'texts.json'), 'utf8'));
const PAGE_GUIDE = readFileSync(join(FIXTURES, 'page-guide.txt'));
const PACKAGE_GUIDE = readFileSync(join(FIXTURES, 'package-guide.txt'));
const PACKAGE_BACKUP = readFileSync(join(FIXTURES, 'package-backup.json'), 'utf8');
const EMPTY_FLAG = 'zezizuda_intentionally_empty';
const SETTINGS_KEY = 'zezizuda_settings_v1';
const NOTE_KEY = 'zezizuda_ad_text';
const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const LOGO = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////////////////////////2wBDAf//////////////////////////////////////////////////////////////////////////////////////wAARCAABAAEDASIAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAAA//EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAUAQEAAAAAAAAAAAAAAAAAAAAA/8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAwDAQACEQMRAD8AP//Z';

const env = useHostAndBrowser();

function record(id, name, category, available, extra = {}) {
  return {
    id, sku: 'S' + id, name, description: 'about ' + name, category,
    price: id * 1000, discountPrice: 0, purchasePrice: 0, wholesalePrice: 0, consumerPrice: 0, previousPrice: 0,
    status: available ? T.available : T.unavailable, stock: available ? 1 : 0,
    url: '', imageName: '', imageData: '', updatedAt: '2026-01-02T03:04:05.006Z', isNew: false, ...extra,
  };
}

// In memory deliberately not in id order: backups keep the in-memory order.
const CATALOGUE = [
  record(3, 'Gamma cable', 'Cables', true, { url: 'example.com/g' }),
  record(1, 'Alpha lamp', 'Lights', true, { imageName: 'a.png', imageData: PIXEL }),
  record(4, 'Delta lamp', '', true),
  record(2, 'Beta lamp', 'Lights', false),
];
const OTHER_CATALOGUE = [
  record(10, 'Omega fan', 'Fans', true, { imageName: 'o.png', imageData: PIXEL }),
  record(11, 'Sigma fan', 'Fans', false),
];

const byId = (list) => [...list].sort((a, b) => a.id - b.id);

async function withApp(run, contextOptions) {
  const context = await newContext(env.browser, contextOptions);
  try {
    const page = await openApp(context);
    await run(page, context);
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
}

// Puts a catalogue in place the way the page itself holds one: stored, in memory, drawn.
async function putCatalogue(page, records) {
  await page.evaluate(async (list) => {
    products = list;
    await saveAll(list);
    fillCats();
    apply();
  }, records);
}

const inMemory = (page) => page.evaluate(() => products);
const shownNames = (page) => page.evaluate(() => filtered.map((p) => p.name));
const tableText = (page) => page.evaluate(() => document.getElementById('tbody').textContent);
const storageEntry = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

const inStore = (page) => readStoredProducts(page);

// Memory, store and drawn list must all hold `expected`.
async function assertCatalogueIs(page, expected) {
  assert.deepEqual(await inMemory(page), expected);
  assert.deepEqual(await inStore(page), byId(expected));
  assert.deepEqual((await shownNames(page)).sort(), expected.map((p) => p.name).sort());
  const drawn = await tableText(page);
  for (const p of expected) assert.ok(drawn.includes(p.name), `${p.name} is drawn`);
}

// Chooses a file in the restore picker and waits for the restore to finish: it clears
// the picker at its end whatever the outcome.
async function chooseBackupFile(page, text, answers = []) {
  const seen = page.dialogs.length;
  page.answers.push(...answers);
  await page.setInputFiles('#backupInput', { name: 'restore.json', mimeType: 'application/json', buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.getElementById('backupInput').value === '', null, { timeout: 10000 });
  return page.dialogs.slice(seen);
}

// A store that refuses every write: each read-write transaction is aborted before it
// can commit, as when the disk is full.
async function breakStoreWrites(page) {
  await page.evaluate(() => {
    const open = IDBDatabase.prototype.transaction;
    window.__restoreStoreWrites = () => { IDBDatabase.prototype.transaction = open; };
    IDBDatabase.prototype.transaction = function (...args) {
      const tx = open.apply(this, args);
      if (args[1] === 'readwrite') queueMicrotask(() => tx.abort());
      return tx;
    };
  });
}

// Order, names and compression methods of a ZIP's entries, from its central directory.
function zipEntries(bytes) {
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'central directory header');
    const nameLength = bytes.readUInt16LE(at + 28);
    const skip = bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    entries.push({ name: bytes.toString('utf8', at + 46, at + 46 + nameLength), method: bytes.readUInt16LE(at + 10) });
    at += 46 + nameLength + skip;
  }
  return entries;
}

const utf8Names = (bytes) => Buffer.from(bytes).toString('utf8');

// A moment whose UTC date differs from the local date of the context's zone (UTC+14).
const LATE_EVENING_UTC = '2026-03-01T20:30:00.000Z';
const FAR_EAST = { timezoneId: 'Pacific/Kiritimati' };

describe('data backup', () => {
  test('holds every product in memory order, members in order, and is named by the UTC date', () => withApp(async (page) => {
    await putCatalogue(page, CATALOGUE);
    await page.fill('#q', 'Gamma');
    assert.deepEqual(await shownNames(page), ['Gamma cable'], 'only one product is shown');
    await page.clock.setFixedTime(new Date(LATE_EVENING_UTC));
    await page.evaluate(() => {
      window.__blobTypes = [];
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => { window.__blobTypes.push(blob.type); return make(blob); };
    });

    const file = await captureDownload(page, () => page.click('#backupButton'));
    assert.equal(file.name, T.backupNamePrefix + '2026-03-01.json');
    assert.equal(file.bytes[0], '{'.charCodeAt(0), 'no byte-order mark');
    const text = file.bytes.toString('utf8');
    const backup = JSON.parse(text);
    assert.equal(text, JSON.stringify(backup, null, 2), 'two-space indentation');
    assert.deepEqual(Object.keys(backup), ['app', 'version', 'createdAt', 'products']);
    assert.equal(backup.app, 'zezizuda-inventory');
    assert.equal(backup.version, '0.2.1');
    assert.equal(backup.createdAt, LATE_EVENING_UTC);
    assert.equal(backup.createdAt.length, 24);
    assert.deepEqual(backup.products, CATALOGUE);
    assert.deepEqual(await page.evaluate(() => window.__blobTypes), ['application/json;charset=utf-8']);
  }, FAR_EAST));

  test('of an empty catalogue prints an empty list', () => withApp(async (page) => {
    await putCatalogue(page, []);
    const file = await captureDownload(page, () => page.click('#backupButton'));
    const text = file.bytes.toString('utf8');
    assert.match(text, /\n {2}"products": \[\]\n\}$/);
  }));
});

describe('restore', () => {
  const askAbout = (n) => ({ type: 'confirm', message: T.askRestoreBefore + n + T.askRestoreAfter });
  const done = { type: 'alert', message: T.restoreOk };
  const failed = (why) => ({ type: 'alert', message: T.restoreError + why });
  const parserMessage = (page, text) => page.evaluate((t) => { try { JSON.parse(t); } catch (e) { return e.message; } }, text);

  // `restored` is the catalogue expected afterwards; null means nothing may change.
  const cases = [
    {
      name: 'a data backup',
      file: JSON.stringify({ app: 'zezizuda-inventory', version: '0.2.1', createdAt: LATE_EVENING_UTC, products: OTHER_CATALOGUE }, null, 2),
      dialogs: [askAbout(2), done],
      restored: OTHER_CATALOGUE,
    },
    { name: 'a bare array', file: JSON.stringify(OTHER_CATALOGUE), dialogs: [askAbout(2), done], restored: OTHER_CATALOGUE },
    {
      name: 'ids that are missing, 0 or text are numbered by position',
      file: JSON.stringify([{ name: 'no id' }, { id: 0, name: 'zero' }, { id: 'abc', name: 'text' }, { id: '7', name: 'seven' }]),
      dialogs: [askAbout(4), done],
      restored: [{ name: 'no id', id: 1 }, { id: 2, name: 'zero' }, { id: 3, name: 'text' }, { id: 7, name: 'seven' }],
    },
    {
      name: 'repeated ids keep every record, later repeats taking the next free id',
      file: JSON.stringify([{ id: 5, name: 'first five' }, { id: 5, name: 'second five' }, { id: '2', name: 'two' }, { name: 'fourth' }, { id: 2, name: 'another two' }]),
      dialogs: [askAbout(5), done],
      restored: [
        { id: 5, name: 'first five' }, { id: 6, name: 'second five' }, { id: 2, name: 'two' }, { name: 'fourth', id: 4 },
        { id: 7, name: 'another two' },
      ],
    },
    {
      name: 'backup.json of an export package restores products only',
      file: PACKAGE_BACKUP,
      dialogs: [askAbout(2), done],
      restored: JSON.parse(PACKAGE_BACKUP).products,
    },
    { name: 'not JSON', file: '{"products": [', dialogs: 'parser', restored: null },
    { name: 'JSON without a list', file: '{"items": []}', dialogs: [failed(T.badStructure)], restored: null },
    { name: 'a products member that is no list', file: '{"products": {"1": {}}}', dialogs: [failed(T.badStructure)], restored: null },
    { name: 'JSON null', file: 'null', dialogs: [failed(T.badStructure)], restored: null },
    { name: 'cancelled', file: JSON.stringify(OTHER_CATALOGUE), answers: [false], dialogs: [askAbout(2)], restored: null },
  ];

  for (const c of cases) {
    test(c.name, () => withApp(async (page) => {
      await putCatalogue(page, CATALOGUE);
      await page.evaluate(() => {
        localStorage.setItem('zezizuda_intentionally_empty', '1');
        document.getElementById('adText').value = 'kept note';
      });
      const settingsBefore = await page.evaluate(() => JSON.stringify(appSettings));

      const dialogs = await chooseBackupFile(page, c.file, c.answers);

      const expectedDialogs = c.dialogs === 'parser' ? [failed(await parserMessage(page, c.file))] : c.dialogs;
      assert.deepEqual(dialogs, expectedDialogs);
      await assertCatalogueIs(page, c.restored ?? CATALOGUE);
      assert.equal(await storageEntry(page, EMPTY_FLAG), c.restored ? null : '1');
      assert.equal(await page.evaluate(() => JSON.stringify(appSettings)), settingsBefore, 'settings never restored');
      assert.equal(await page.evaluate(() => document.getElementById('adText').value), 'kept note', 'note never restored');
    }));
  }

  test('the same file can be chosen again after a cancel', () => withApp(async (page) => {
    await putCatalogue(page, CATALOGUE);
    const file = JSON.stringify(OTHER_CATALOGUE);
    assert.deepEqual(await chooseBackupFile(page, file, [false]), [askAbout(2)]);
    assert.deepEqual(await chooseBackupFile(page, file, [true]), [askAbout(2), done]);
    await assertCatalogueIs(page, OTHER_CATALOGUE);
  }));

  test('an empty list empties the store, sets the flag, and the next start keeps it empty', () => withApp(async (page) => {
    await putCatalogue(page, CATALOGUE);
    assert.deepEqual(await chooseBackupFile(page, '[]'), [askAbout(0), done]);
    await assertCatalogueIs(page, []);
    assert.equal(await storageEntry(page, EMPTY_FLAG), '1');

    await page.reload();
    await waitUntilLoaded(page);
    await assertCatalogueIs(page, []);
  }));

  test('a refused store write leaves memory, store and flag as they were', () => withApp(async (page) => {
    await putCatalogue(page, CATALOGUE);
    await page.evaluate(() => localStorage.setItem('zezizuda_intentionally_empty', '1'));
    await breakStoreWrites(page);

    const dialogs = await chooseBackupFile(page, JSON.stringify(OTHER_CATALOGUE));
    assert.equal(dialogs.length, 2);
    assert.deepEqual(dialogs[0], askAbout(2));
    assert.equal(dialogs[1].type, 'alert');
    assert.ok(dialogs[1].message.startsWith(T.restoreError), dialogs[1].message);
    assert.ok(dialogs[1].message.length > T.restoreError.length, 'the failure says why');
    await assertCatalogueIs(page, CATALOGUE);
    assert.equal(await storageEntry(page, EMPTY_FLAG), '1');

    await page.reload();
    await waitUntilLoaded(page);
    assert.deepEqual(await inMemory(page), byId(CATALOGUE));
  }));
});

describe('page backup', () => {
  test('zips the live page and the guide; the saved page starts from disk', async () => {
    let saved;
    await withApp(async (page) => {
      await putCatalogue(page, CATALOGUE);
      await page.evaluate(() => { appSettings.color = '#aa0000'; saveSettingsLocal(); });
      await page.clock.setFixedTime(new Date(LATE_EVENING_UTC));

      const file = await captureDownload(page, () => page.click('#pageBackupButton'));
      assert.equal(file.name, T.pageBackupNamePrefix + '2026-03-01.zip');
      assert.deepEqual(zipEntries(file.bytes).map((e) => [e.name, e.method]), [['index.html', 0], [T.guideEntry, 0]]);

      const zip = await JSZip.loadAsync(file.bytes, { decodeFileName: utf8Names });
      assert.deepEqual(await zip.file(T.guideEntry).async('nodebuffer'), PAGE_GUIDE);
      const html = await zip.file('index.html').async('string');
      assert.ok(html.startsWith('<!doctype html>\n<html'), html.slice(0, 40));
      const drawn = await page.evaluate(() => document.getElementById('tbody').innerHTML);
      assert.ok(drawn.includes('Alpha lamp') && drawn.includes(PIXEL), 'the table is drawn with its picture');
      assert.ok(html.includes(drawn), 'the drawn table is in the saved page');
      assert.match(html, /<html[^>]*style="[^"]*--p:\s*#aa0000/, 'the colour set on the root element');
      saved = artifactPath('page-backup-index.html');
      writeFileSync(saved, html);
    }, FAR_EAST);

    const context = await newContext(env.browser);
    try {
      const page = await openPage(context, pathToFileURL(saved).href);
      await page.waitForFunction(() => typeof products !== 'undefined' && products.length === 448, null, { timeout: 15000 });
      await page.waitForFunction(() => document.getElementById('tbody').textContent.includes(filtered[0].name));
      await page.screenshot({ path: artifactPath('page-backup-from-disk.png') });
      assert.deepEqual(page.errors, []);
      assert.deepEqual(page.dialogs, []);
    } finally {
      await context.close();
    }
  });
});

describe('export package', () => {
  test('catalogue of the shown available list, all products, settings and untrimmed note, DEFLATE', () => withApp(async (page) => {
    const note = '  first line\nsecond line  \n';
    await putCatalogue(page, CATALOGUE);
    await page.evaluate(([logo, text]) => {
      appSettings.listNumber = 2;
      appSettings.logoData = logo;
      saveSettingsLocal();
      document.getElementById('adText').value = text;
    }, [LOGO, note]);
    await page.fill('#q', 'lamp');
    await page.check('#onlyAvailableOutput');
    assert.deepEqual((await shownNames(page)).sort(), ['Alpha lamp', 'Beta lamp', 'Delta lamp']);
    const settings = await page.evaluate(() => appSettings);

    const file = await captureDownload(page, () => page.click('#packageButton'));
    assert.equal(file.name, 'zezizuda-package-2.zip');
    const names = ['catalog-2.html', 'backup.json', T.guideEntry];
    assert.deepEqual(zipEntries(file.bytes), names.map((name) => ({ name, method: 8 })));

    // The system's unzip agrees on order and content.
    const unzipEnv = { ...process.env, LC_ALL: 'C.UTF-8' };
    assert.deepEqual(execFileSync('unzip', ['-Z1', file.path], { env: unzipEnv, encoding: 'utf8' }).trim().split('\n'), names);
    const dir = mkdtempSync(artifactPath('package-'));
    execFileSync('unzip', ['-q', '-o', file.path, '-d', dir], { env: unzipEnv });
    const unzipped = Object.fromEntries(names.map((n) => [n, readFileSync(join(dir, n))]));
    const zip = await JSZip.loadAsync(file.bytes, { decodeFileName: utf8Names });
    assert.deepEqual(Object.keys(zip.files), names);
    for (const n of names) assert.deepEqual(await zip.file(n).async('nodebuffer'), unzipped[n], n);

    assert.deepEqual(unzipped[T.guideEntry], PACKAGE_GUIDE);
    const catalogue = unzipped['catalog-2.html'].toString('utf8');
    assert.equal(catalogue.match(/class="item"/g)?.length, 2, 'only the shown available products');
    for (const shown of ['Alpha lamp', 'Delta lamp']) assert.ok(catalogue.includes(shown), shown);
    for (const hidden of ['Beta lamp', 'Gamma cable']) assert.ok(!catalogue.includes(hidden), hidden);

    const text = unzipped['backup.json'].toString('utf8');
    const backup = JSON.parse(text);
    assert.equal(text, JSON.stringify(backup, null, 2));
    assert.deepEqual(Object.keys(backup), ['version', 'settings', 'products', 'adText']);
    assert.equal(backup.version, '1.0.5');
    assert.deepEqual(backup.settings, settings);
    assert.equal(backup.settings.logoData, LOGO);
    assert.deepEqual(backup.products, CATALOGUE);
    assert.equal(backup.adText, note);
  }));
});

describe('reset', () => {
  async function prepare(page) {
    await putCatalogue(page, CATALOGUE);
    await page.evaluate(() => {
      appSettings.storeName = 'Changed shop';
      appSettings.color = '#aa0000';
      saveSettingsLocal();
      const box = document.getElementById('adText');
      box.value = 'old note';
      box.dispatchEvent(new Event('input'));
    });
  }

  const snapshot = (page) => page.evaluate(() => ({
    products: structuredClone(products),
    appSettings: structuredClone(appSettings),
    settingsEntry: localStorage.getItem('zezizuda_settings_v1'),
    noteEntry: localStorage.getItem('zezizuda_ad_text'),
    noteBox: document.getElementById('adText').value,
    flag: localStorage.getItem('zezizuda_intentionally_empty'),
    colour: document.documentElement.style.getPropertyValue('--p').trim(),
  }));

  const ask1 = { type: 'confirm', message: T.resetAsk1 };
  const ask2 = { type: 'confirm', message: T.resetAsk2 };

  for (const [name, answers, dialogs] of [
    ['cancelling the first question changes nothing', [false], [ask1]],
    ['cancelling the second question changes nothing', [true, false], [ask1, ask2]],
  ]) {
    test(name, () => withApp(async (page) => {
      await prepare(page);
      const before = await snapshot(page);
      page.answers.push(...answers);
      await page.click('#clearAllButton');
      await waitForDialogs(page, dialogs.length);
      assert.deepEqual(page.dialogs, dialogs);
      assert.deepEqual(await snapshot(page), before);
      await assertCatalogueIs(page, CATALOGUE);
    }));
  }

  test('clears products, settings, colour and note, and the next start stays empty until a restore', () => withApp(async (page) => {
    await prepare(page);
    assert.equal(await storageEntry(page, NOTE_KEY), 'old note');
    page.answers.push(true, true);
    await page.click('#clearAllButton');
    await waitForDialogs(page, 3);
    assert.deepEqual(page.dialogs, [ask1, ask2, { type: 'alert', message: T.resetOk }]);

    const defaults = await page.evaluate(() => DEFAULT_SETTINGS);
    const after = await snapshot(page);
    await assertCatalogueIs(page, []);
    assert.deepEqual(after.appSettings, defaults);
    assert.deepEqual(JSON.parse(after.settingsEntry), defaults);
    assert.equal(after.colour, '#155e75');
    assert.equal(after.noteBox, '');
    assert.equal(after.noteEntry, null);
    assert.equal(after.flag, '1');

    await page.reload();
    await waitUntilLoaded(page);
    await assertCatalogueIs(page, []);
    assert.deepEqual(await page.evaluate(() => appSettings), defaults);

    assert.deepEqual(await chooseBackupFile(page, JSON.stringify(OTHER_CATALOGUE)),
      [{ type: 'confirm', message: T.askRestoreBefore + 2 + T.askRestoreAfter }, { type: 'alert', message: T.restoreOk }]);
    assert.equal(await storageEntry(page, EMPTY_FLAG), null);
    await page.reload();
    await waitUntilLoaded(page);
    await assertCatalogueIs(page, byId(OTHER_CATALOGUE));
  }));

  test('a refused store write changes nothing but shows the failure', () => withApp(async (page) => {
    await prepare(page);
    const before = await snapshot(page);
    await breakStoreWrites(page);
    page.answers.push(true, true);
    await page.click('#clearAllButton');
    await waitForDialogs(page, 3);
    const failure = page.dialogs[2];
    assert.equal(failure.type, 'alert');
    assert.ok(failure.message.startsWith(T.resetError), failure.message);
    assert.ok(failure.message.length > T.resetError.length, 'the failure says why');
    assert.deepEqual(await snapshot(page), before);
    await assertCatalogueIs(page, CATALOGUE);
  }));
});

describe('export package writer', () => {
  const FAILURE_PREFIX = 'خطا در ساخت بسته خروجی: ';
  const clickPackage = (page) => page.click('#packageButton');

  // Pictures large enough that the package backup is many times the size of one product's text.
  const PICTURE = 'data:image/jpeg;base64,' + 'QUJD'.repeat(5000);
  const PICTURED = [1, 2, 3, 4, 5, 6].map((id) => record(id, 'Lamp ' + id, 'Lights', id % 2 === 1, { imageName: id + '.jpg', imageData: PICTURE }));

  // The entries of a downloaded package, by name, read by JSZip after `unzip -t` has accepted the file.
  async function packageEntries(file) {
    assert.match(execFileSync('unzip', ['-t', file.path], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } }), /No errors detected/);
    const zip = await JSZip.loadAsync(file.bytes, { decodeFileName: utf8Names });
    const entries = {};
    for (const name of Object.keys(zip.files)) entries[name] = await zip.file(name).async('string');
    return entries;
  }

  // Counts the workers started and the errors they raised. 'refuse': every start fails, as it may for a
  // page opened from disk; 'break': each worker starts and then fails on the work it is given.
  function watchWorkers(mode) {
    window.__workersStarted = 0;
    window.__workerErrors = 0;
    const Original = window.Worker;
    const broken = URL.createObjectURL(new Blob(['onmessage = () => { throw new Error("worker broke"); };'], { type: 'text/javascript' }));
    window.Worker = function (url) {
      window.__workersStarted += 1;
      if (mode === 'refuse') throw new DOMException('Access to the script is denied', 'SecurityError');
      const worker = new Original(mode === 'break' ? broken : url);
      worker.addEventListener('error', () => { window.__workerErrors += 1; });
      return worker;
    };
  }

  for (const [name, mode, workerErrors] of [
    ['in workers', 'start', 0],
    ['on the page thread where no worker may start', 'refuse', 0],
    ['on the page thread where each worker fails after it started', 'break', 3],
  ]) {
    test(`built ${name}: valid archive whose backup.json restores every product`, () => withApp(async (page) => {
      await putCatalogue(page, PICTURED);
      await page.evaluate(watchWorkers, mode);
      const file = await captureDownload(page, () => clickPackage(page));
      assert.deepEqual(await page.evaluate(() => ({ started: window.__workersStarted, errors: window.__workerErrors })),
        { started: 3, errors: workerErrors }, 'one worker tried for each entry');
      assert.deepEqual(zipEntries(file.bytes).map((e) => e.method), [8, 8, 8]);
      const entries = await packageEntries(file);
      assert.equal(entries[T.guideEntry], PACKAGE_GUIDE.toString('utf8'));
      assert.equal(entries['catalog-1.html'].match(/class="item"/g)?.length, PICTURED.length);
      assert.deepEqual(JSON.parse(entries['backup.json']).products, PICTURED);

      await putCatalogue(page, CATALOGUE);
      assert.deepEqual(await chooseBackupFile(page, entries['backup.json']),
        [{ type: 'confirm', message: T.askRestoreBefore + PICTURED.length + T.askRestoreAfter }, { type: 'alert', message: T.restoreOk }]);
      await assertCatalogueIs(page, PICTURED);
    }));
  }

  test('never turns the whole product list into one JSON text', () => withApp(async (page) => {
    await putCatalogue(page, PICTURED);
    await page.evaluate(() => {
      window.__longestJson = 0;
      const stringify = JSON.stringify;
      JSON.stringify = (...args) => {
        const text = stringify(...args);
        window.__longestJson = Math.max(window.__longestJson, text ? text.length : 0);
        return text;
      };
    });
    const file = await captureDownload(page, () => clickPackage(page));
    const backup = (await packageEntries(file))['backup.json'];
    const longest = await page.evaluate(() => window.__longestJson);
    assert.ok(longest > PICTURE.length, 'one product at a time is written with JSON.stringify');
    assert.ok(longest < 2 * PICTURE.length, `longest JSON text ${longest} of a ${backup.length}-character backup`);
  }));

  // Each failure point of the build: the alert carries the failure's own message and nothing is downloaded.
  for (const [name, plant, message] of [
    ['the catalogue document is too large', () => { catalogHtmlInSteps = async () => { throw new RangeError('Invalid string length'); }; }, 'Invalid string length'],
    ['a record cannot be written as JSON', () => { products[0].price = 10n; }, 'Do not know how to serialize a BigInt'],
    ['the compressor fails', () => {
      window.Worker = undefined;
      window.CompressionStream = function () { throw new Error('compressor out of memory'); };
    }, 'compressor out of memory'],
  ]) {
    test(`a failed build is alerted when ${name}`, () => withApp(async (page) => {
      await putCatalogue(page, PICTURED);
      await page.evaluate(() => {
        window.__downloads = [];
        startDownload = (blob, fileName) => window.__downloads.push(fileName);
      });
      await page.evaluate(plant);
      await clickPackage(page);
      await waitForDialogs(page, 1);
      assert.deepEqual(page.dialogs, [{ type: 'alert', message: FAILURE_PREFIX + message }]);
      assert.deepEqual(await page.evaluate(() => window.__downloads), []);
    }));
  }
});

// Both backups are written in pieces so that a large catalogue with pictures never has to be one string;
// the files must stay byte for byte what one string would have given.
describe('backups written in pieces', () => {
  const BACKUP_ERROR = 'خطا در تهیه پشتیبان اطلاعات: ';
  // Captures the Blob of every download the page starts.
  const captureBlobs = (page) => page.evaluate(() => {
    window.__blobs = [];
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => { window.__blobs.push(blob); return make(blob); };
  });

  test('pieces end on whole characters: packed one by one they give the bytes of the whole text', () => withApp(async (page) => {
    const results = await page.evaluate(() => {
      const parts = ['ab\ud83d', '\ude00c', '\ud83d', '\ude00', 'x'.repeat(7), '\ud83d\ude00\ud83d', '\ude00', 'end\ud800'];
      const encoder = new TextEncoder();
      const whole = Array.from(encoder.encode(parts.join('')));
      return [1, 2, 3, 4, 5, 100].map((size) => {
        const pieces = pieceCollector((texts) => encoder.encode(texts.join('')), size);
        for (const part of parts) pieces.add(part);
        const packed = pieces.finish();
        return { size, count: packed.length, same: JSON.stringify(packed.flatMap((p) => Array.from(p))) === JSON.stringify(whole) };
      });
    });
    for (const r of results) assert.ok(r.same, `piece size ${r.size}`);
    assert.ok(results[0].count > 5, 'small pieces really split the text');
  }));

  test('the data backup is exactly JSON.stringify(backup, null, 2) for odd and large catalogues', () => withApp(async (page) => {
    await page.clock.setFixedTime(new Date(LATE_EVENING_UTC));
    await captureBlobs(page);
    const results = await page.evaluate(async () => {
      const odd = {
        id: 1, name: 'two\nlines "quoted" \\ back\tslash', nested: { a: [], b: {}, c: [1, [2, [3, []]]], d: null },
        dropped: undefined, method() {}, negativeZero: -0, nan: NaN, infinite: -Infinity, when: new Date(0),
        'key "q"\n': '\u2028\u2029\ud83d\ude00 lone \ud800 end \udc00', persian: 'لامپ ۱۲ وات',
      };
      const sparse = [{ id: 1 }];
      sparse[3] = { id: 4 };
      const catalogues = {
        empty: [],
        one: [{ id: 1, name: 'x' }],
        odd: [odd, null, undefined, () => 1, Symbol('s'), 'text', 42, true, [], {}, [[]], [odd]],
        sparse,
        // Over two pieces, each record's picture ending in a character outside the basic plane.
        large: Array.from({ length: 30 }, (_, i) => ({ id: i + 1, imageData: 'data:image/jpeg;base64,' + String.fromCharCode(65 + i).repeat(300000) + '\ud83d\ude00' })),
      };
      const encoder = new TextEncoder();
      const out = [];
      for (const [name, list] of Object.entries(catalogues)) {
        products = list;
        const seen = window.__blobs.length;
        await exportBackup();
        const blob = window.__blobs[seen];
        const expected = encoder.encode(JSON.stringify({ app: 'zezizuda-inventory', version: '0.2.1', createdAt: new Date().toISOString(), products: list }, null, 2));
        const got = new Uint8Array(await blob.arrayBuffer());
        let firstDifference = -1;
        const n = Math.max(got.length, expected.length);
        for (let i = 0; i < n && firstDifference < 0; i++) if (got[i] !== expected[i]) firstDifference = i;
        out.push({ name, type: blob.type, size: got.length, expectedSize: expected.length, firstDifference });
      }
      return out;
    });
    for (const r of results) {
      assert.equal(r.firstDifference, -1, `${r.name}: first different byte at ${r.firstDifference} (${r.size} vs ${r.expectedSize} bytes)`);
      assert.equal(r.type, 'application/json;charset=utf-8', r.name);
    }
    assert.ok(results.find((r) => r.name === 'large').size > 9e6, 'the large catalogue spans several pieces');
  }));

  test('the page backup holds the doctype and the outer markup byte for byte, odd markup included', () => withApp(async (page) => {
    await putCatalogue(page, CATALOGUE);
    await page.evaluate(() => {
      const odd = document.createElement('div');
      odd.id = 'oddMarkup';
      odd.hidden = true;
      odd.setAttribute('data-q', `"quoted" & 'single' \u00a0 <tag>`);
      odd.innerHTML = '<template><p>in a template</p><b>bold</b></template>'
        + '<svg viewBox="0 0 1 1"><foreignObject><div>inside</div></foreignObject><linearGradient id="g"/></svg>'
        + 'text & <less> \u00a0 nbsp<!-- a comment --><style>p > b { color: red }</style><pre>\nleading line</pre>'
        + '<table><tbody><tr><td>cell</td></tr></tbody></table><noscript><b>no script</b></noscript>';
      const br = document.createElement('br');
      br.append(document.createElement('span'));
      const foreign = document.createElementNS('urn:lumo:test', 'x:item');
      foreign.append(document.createElement('i'), 'after');
      odd.append(br, foreign, 'half a pair \ud83d', '\ude00 joined');
      // Large enough to span several pieces.
      for (let i = 0; i < 3; i++) {
        const block = document.createElement('div');
        block.append(document.createElement('span'), 'ب'.repeat(2500000));
        odd.append(block);
      }
      document.body.append(odd);
    });
    await captureBlobs(page);
    const check = await page.evaluate(async () => {
      await exportSourceBackup();
      const expected = new TextEncoder().encode('<!doctype html>\n' + document.documentElement.outerHTML);
      const zip = new Uint8Array(await window.__blobs[0].arrayBuffer());
      const view = new DataView(zip.buffer);
      const nameLength = view.getUint16(26, true);
      const size = view.getUint32(18, true);
      const entry = zip.subarray(30 + nameLength, 30 + nameLength + size);
      let firstDifference = -1;
      const n = Math.max(entry.length, expected.length);
      for (let i = 0; i < n && firstDifference < 0; i++) if (entry[i] !== expected[i]) firstDifference = i;
      return { firstDifference, size, expectedSize: expected.length, name: new TextDecoder().decode(zip.subarray(30, 30 + nameLength)) };
    });
    assert.equal(check.name, 'index.html');
    assert.equal(check.firstDifference, -1, `first different byte at ${check.firstDifference} (${check.size} vs ${check.expectedSize})`);
    assert.ok(check.size > 15e6, 'the page spans several pieces');
    // The archive's sizes and checksums agree with an independent reader.
    const file = await captureDownload(page, () => page.click('#pageBackupButton'));
    assert.match(execFileSync('unzip', ['-t', file.path], { encoding: 'utf8', env: { ...process.env, LC_ALL: 'C.UTF-8' } }), /No errors detected/);
  }));

  const failures = [
    {
      name: 'a record JSON cannot write stops the data backup with its alert',
      button: '#backupButton',
      spoil: () => { products = [{ id: 1, name: 'ok' }, { id: 2, price: 10n }]; },
      prefix: BACKUP_ERROR,
    },
    {
      name: 'a failing archive stops the page backup with its alert',
      button: '#pageBackupButton',
      spoil: () => { window.makeZip = () => { throw new RangeError('Array buffer allocation failed'); }; },
      prefix: T.pageBackupError,
    },
  ];
  for (const c of failures) {
    test(c.name, () => withApp(async (page) => {
      await captureBlobs(page);
      await page.evaluate(c.spoil);
      await page.click(c.button);
      await waitForDialogs(page, 1);
      assert.equal(page.dialogs.length, 1);
      assert.equal(page.dialogs[0].type, 'alert');
      assert.ok(page.dialogs[0].message.startsWith(c.prefix), page.dialogs[0].message);
      assert.ok(page.dialogs[0].message.length > c.prefix.length, 'the failure says why');
      assert.equal(await page.evaluate(() => window.__blobs.length), 0, 'no download starts');
    }));
  }
});
