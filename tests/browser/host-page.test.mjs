// The real host serves the joined page, the page starts cleanly, and the host
// asked for the browser at the page address.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { useHostAndBrowser, newContext, openPage, PAGE_URL, PAGE_FILE } from './harness.mjs';

const env = useHostAndBrowser();

test('the page from the host is the built document and starts without a script error', async () => {
  const context = await newContext(env.browser);
  const page = await openPage(context);
  const served = await page.evaluate(async () => (await fetch('/')).text());
  assert.equal(served, readFileSync(PAGE_FILE, 'utf8'));
  assert.equal(await page.title(), 'مدیریت لیست قیمت زلوشاپ - نسخه 1.0.5');
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');
  assert.equal(await page.evaluate(() => typeof JSZip), 'function');
  await page.waitForTimeout(200);
  assert.deepEqual(page.errors.map(String), []);
  await context.close();
});

test('the host opens the browser at the page address once, about 250 ms after start', async () => {
  await new Promise((r) => setTimeout(r, 400));
  assert.deepEqual(env.host.openedAddresses(), [PAGE_URL]);
});
