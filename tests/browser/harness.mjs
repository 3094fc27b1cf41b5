// Shared browser-test harness: starts the real host binary on 127.0.0.1:41739
// and drives Debian's chromium through playwright-core, one fresh context
// (own storage, fa-IR locale, fixed time zone) per test.
import { before, after } from 'node:test';
import { spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync, chmodSync, mkdirSync, readFileSync, existsSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const HOST_BIN = join(ROOT, 'build', 'native', 'app', 'lumo-price-manager');
export const PAGE_FILE = join(ROOT, 'build', 'native', 'app', 'index.html');
export const PAGE_URL = 'http://127.0.0.1:41739/';
export const ARTIFACTS = join(ROOT, 'test-artifacts');
export const TIME_ZONE = 'Asia/Tehran';

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
];

export function artifactPath(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return join(ARTIFACTS, name);
}

function portAccepts() {
  return new Promise((ok) => {
    const s = connect(41739, '127.0.0.1');
    s.once('connect', () => { s.destroy(); ok(true); });
    s.once('error', () => ok(false));
  });
}

async function waitFor(check, ms, what) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The host opens the browser through xdg-open; a stand-in records the call
// instead, so no desktop browser starts.
export async function startHost() {
  if (!existsSync(HOST_BIN)) throw new Error(`host not built: ${HOST_BIN}`);
  if (await portAccepts()) throw new Error('port 41739 is already taken');
  const bin = mkdtempSync(join(tmpdir(), 'lumo-bin-'));
  const browserLog = join(bin, 'opened.log');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> '${browserLog}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  const proc = spawn(HOST_BIN, [], {
    env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
    stdio: 'ignore',
  });
  await waitFor(portAccepts, 5000, 'the host to accept');
  return {
    proc,
    browserLog,
    openedAddresses: () => (existsSync(browserLog) ? readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : []),
    async stop() {
      if (proc.exitCode === null) {
        proc.kill('SIGKILL');
        await new Promise((r) => proc.once('exit', r));
      }
    },
  };
}

export function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

// Registers suite-wide set-up: one host and one browser for the test file.
// Returns an object whose `host` and `browser` are filled before the tests run.
export function useHostAndBrowser() {
  const env = { host: null, browser: null };
  before(async () => {
    env.host = await startHost();
    env.browser = await launchBrowser();
  });
  after(async () => {
    await env.browser?.close();
    await env.host?.stop();
  });
  return env;
}

// A fresh context: its own storage (a new profile), fa-IR, fixed zone.
export function newContext(browser, options = {}) {
  return browser.newContext({
    locale: 'fa-IR',
    timezoneId: TIME_ZONE,
    acceptDownloads: true,
    viewport: { width: 1400, height: 900 },
    ...options,
  });
}

// Opens a page that records its script errors in `page.errors` and its alert
// and confirm boxes in `page.dialogs` ({type, message}). Answers to confirm
// boxes are taken from `page.answers` (true = OK); without one, OK.
export async function openPage(context, url = PAGE_URL) {
  const page = await context.newPage();
  watchPage(page);
  await page.goto(url);
  return page;
}

export function watchPage(page) {
  page.errors = [];
  page.dialogs = [];
  page.answers = [];
  page.on('pageerror', (err) => page.errors.push(err));
  page.on('dialog', async (dialog) => {
    page.dialogs.push({ type: dialog.type(), message: dialog.message() });
    const answer = page.answers.length ? page.answers.shift() : true;
    if (answer === false) await dialog.dismiss();
    else await dialog.accept(typeof answer === 'string' ? answer : undefined);
  });
  return page;
}

// Opens the app and waits until the start-up load has drawn the list (the
// last-change stamp is set then).
export async function openApp(context, url = PAGE_URL) {
  const page = await openPage(context, url);
  await waitUntilLoaded(page);
  return page;
}

export async function waitUntilLoaded(page) {
  await page.waitForFunction(() => {
    const stamp = document.getElementById('updated');
    return stamp && stamp.textContent.trim() !== '-';
  }, null, { timeout: 15000 });
}

// Runs `action` and returns the download it causes: name, bytes and path.
export async function captureDownload(page, action) {
  const [download] = await Promise.all([page.waitForEvent('download'), action()]);
  const path = artifactPath(`dl-${Date.now()}-${download.suggestedFilename()}`);
  await download.saveAs(path);
  return { name: download.suggestedFilename(), path, bytes: readFileSync(path) };
}

// Every record of a database's product store, read directly in the page
// (not through the page's own store code), in key order.
export function readStoredProducts(page, dbName = 'zelo_inventory_v021') {
  return page.evaluate((name) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name, 1);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const req = db.transaction('products').objectStore('products').getAll();
      req.onsuccess = () => { db.close(); resolve(req.result); };
      req.onerror = () => reject(req.error);
    };
  }), dbName);
}

// Long work made slow on purpose: the page's next slice-by-slice walk (`collectInSteps`) stops once
// it has taken `steps` values and waits until `window.releaseSlices()`; `window.slicesHeld` tells
// when it has stopped. Later walks run as usual.
export function holdSlicesAt(page, steps) {
  return page.evaluate((at) => {
    const real = collectInSteps;
    window.slicesHeld = false;
    window.collectInSteps = async (iterator, total, report) => {
      window.collectInSteps = real;
      const out = [];
      for (const value of iterator) {
        out.push(value);
        if (out.length === at) {
          await new Promise((resolve) => { window.releaseSlices = resolve; window.slicesHeld = true; });
        }
      }
      if (report) report(1);
      return out;
    };
  }, steps);
}

// Waits until the page has shown `count` alert or confirm boxes (see `openApp`).
export async function waitForDialogs(page, count) {
  const end = Date.now() + 10000;
  while (page.dialogs.length < count) {
    if (Date.now() > end) throw new Error(`expected ${count} dialogs, saw ${JSON.stringify(page.dialogs)}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Runs `fn(page)` on the app in a fresh context and then checks that the page
// had no script error. `init`, if given, runs in the page before its scripts;
// `contextOptions` (a viewport, say) go to the new context.
export async function withFreshApp(browser, fn, { init, contextOptions } = {}) {
  const context = await newContext(browser, contextOptions);
  if (init) await context.addInitScript(init);
  try {
    const page = await openApp(context);
    await fn(page);
    assert.deepEqual(page.errors.map(String), [], 'script errors on the page');
  } finally {
    await context.close();
  }
}

// The product table draws only the rows around its scroll position: scrolls
// the table box until the row of product `id` is drawn and in view. Waits on
// scroll events, not frames, so it also works under an installed fake clock.
export async function revealRow(page, id) {
  await page.evaluate(async (key) => {
    const box = document.querySelector('.tablebox');
    const drawn = () => [...document.querySelectorAll('#tbody textarea.inline-desc')].find((t) => t.dataset.id === String(key));
    const scrollTo = async (top) => {
      const scrolled = new Promise((resolve) => box.addEventListener('scroll', resolve, { once: true }));
      const before = box.scrollTop;
      box.scrollTop = top;
      if (box.scrollTop !== before) await scrolled;
    };
    await scrollTo(0);
    while (!drawn() && box.scrollTop + box.clientHeight < box.scrollHeight - 1) await scrollTo(box.scrollTop + box.clientHeight / 2);
    const row = drawn()?.closest('tr');
    if (!row) throw new Error(`product ${key} is not in the shown list`);
    const head = box.querySelector('thead').offsetHeight;
    await scrollTo(box.scrollTop + row.getBoundingClientRect().top - box.getBoundingClientRect().top - head - 40);
  }, id);
}
