// The workspace by keyboard and for screen readers, at 1366×768: dialogs that hold the focus and give it
// back, a backdrop click that asks before typed work is dropped, Enter in the new category's field, the
// file buttons, and axe-core's checks of the workspace and each dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { useHostAndBrowser, withFreshApp, waitForDialogs, artifactPath, ROOT } from './harness.mjs';

const env = useHostAndBrowser();

const VIEWPORT = { width: 1366, height: 768 };
const AXE_SCRIPT = join(ROOT, 'node_modules', 'axe-core', 'axe.min.js');
const DISCARD_QUESTION = 'تغییرات این پنجره ذخیره نشده است. بدون ذخیره بسته شود؟';
const CATEGORY_CREATED = 'دستهبندی ایجاد شد. یک محصول نمونه داخل آن ساخته شد؛ میتوانید آن را ویرایش یا حذف کنید.';
const FIRST_EDIT_BUTTON = '#tbody button[data-action="edit"] >> nth=0';

// `first`: the focus at opening; `top`: the card's first stop, where Tab goes after its last one (the close
// button). The editor appears twice in a row: the second opening must be back at the top of its card.
const DIALOGS = [
  { what: 'the editor for a new product', opener: '#newProductButton', dialog: '#modal', title: 'محصول جدید', first: 'eName', top: 'eSku', close: '#cancelProductButton' },
  { what: 'the editor from a row', opener: FIRST_EDIT_BUTTON, dialog: '#modal', title: 'ویرایش کالا', first: 'eName', top: 'eSku', close: '#cancelProductButton' },
  { what: 'the category dialog', opener: '#categoriesButton', dialog: '#categoryModal', title: 'مدیریت دستهبندیها', first: 'newCategoryName', top: 'newCategoryName', close: '#closeCategoriesButton' },
  { what: 'the settings dialog', opener: '#settingsButton', dialog: '#settingsModal', title: 'تنظیمات فروشگاه و خروجی', first: 'sStoreName', top: 'sStoreName', close: '#cancelSettingsButton' },
];

const withApp = (fn) => withFreshApp(env.browser, fn, { contextOptions: { viewport: VIEWPORT } });

const isShown = (page, dialog) => page.evaluate((sel) => document.querySelector(sel).classList.contains('show'), dialog);
const confirms = (page) => page.dialogs.filter((d) => d.type === 'confirm').map((d) => d.message);

// Where the focus is: 'card' inside the dialog's card, 'opener' on the element marked as the opener, else its id.
function focusPlace(page, dialog) {
  return page.evaluate((sel) => {
    const active = document.activeElement;
    if (active.isOpener) return 'opener';
    if (document.querySelector(sel + ' .card').contains(active)) return 'card';
    return active.id || active.localName;
  }, dialog);
}

// Presses `key` `times` times; returns the places the focus went to and the ids seen inside the card.
async function pressInDialog(page, dialog, key, times) {
  const outside = [];
  const ids = new Set();
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    const place = await focusPlace(page, dialog);
    if (place !== 'card') outside.push(place);
    else ids.add(await page.evaluate(() => document.activeElement.id));
  }
  return { outside, ids };
}

test('each dialog takes the focus, keeps Tab and Shift+Tab in its card and gives the focus back', () => withApp(async (page) => {
  for (const [index, { what, opener, dialog, title, first, top, close }] of DIALOGS.entries()) {
    await page.locator(opener).evaluate((el) => { el.isOpener = true; });
    await page.locator(opener).focus();
    await page.keyboard.press('Enter');
    assert.ok(await isShown(page, dialog), `${what}: shown`);
    const named = page.getByRole('dialog', { name: title });
    assert.equal(await named.count(), 1, `${what}: one dialog named «${title}»`);
    assert.equal(await named.getAttribute('aria-modal'), 'true', `${what}: modal`);
    assert.equal(await page.evaluate(() => document.activeElement.id), first, `${what}: focus at opening`);
    assert.equal(await page.locator(`${dialog} .card`).evaluate((card) => card.scrollTop), 0, `${what}: opens at the top of its card`);
    await page.screenshot({ path: artifactPath(`dialog-focus-${index}.png`) });

    const forward = await pressInDialog(page, dialog, 'Tab', 40);
    assert.deepEqual(forward.outside, [], `${what}: 40 Tabs stay in the card`);
    const backward = await pressInDialog(page, dialog, 'Shift+Tab', 40);
    assert.deepEqual(backward.outside, [], `${what}: 40 Shift+Tabs stay in the card`);
    assert.ok(forward.ids.size > 10 && backward.ids.size > 10, `${what}: Tab and Shift+Tab move through the card`);
    await page.locator(close).focus();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), top, `${what}: Tab after the last stop`);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), close.slice(1), `${what}: Shift+Tab before the first stop`);

    // Left scrolled down: the next opening starts at the top again.
    await page.locator(`${dialog} .card`).evaluate((card) => { card.scrollTop = card.scrollHeight; });
    await page.locator(close).focus();
    await page.keyboard.press('Enter');
    assert.equal(await isShown(page, dialog), false, `${what}: hidden`);
    assert.equal(await focusPlace(page, dialog), 'opener', `${what}: focus back on the opener`);
    await page.locator(opener).evaluate((el) => { delete el.isOpener; });
  }
}));

test('behind the editor no row can be reached: Tab and Enter over and over never ask to delete', () => withApp(async (page) => {
  page.answers.push(false, false, false);
  await page.locator(FIRST_EDIT_BUTTON).focus();
  await page.keyboard.press('Enter');
  assert.ok(await isShown(page, '#modal'));
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    // Enter wherever the focus is, except on the card's own buttons (they close it) and its file field (a picker).
    const ownButton = await page.evaluate(() => document.querySelector('#modal .card').contains(document.activeElement)
      && document.activeElement.matches('button, select, input[type="file"]'));
    if (!ownButton) await page.keyboard.press('Enter');
  }
  assert.deepEqual(confirms(page), []);
  assert.ok(await isShown(page, '#modal'), 'the editor is still shown');
  assert.equal(await page.evaluate(() => products.length), 448);
}));

test('after a save the focus is on the same product\'s edit button, or on the table when its row is not drawn', () => withApp(async (page) => {
  const firstCode = await page.evaluate(() => filtered[0].sku);
  const cases = [
    { what: 'row still shown', search: '', sku: null, expected: 'edit button' },
    { what: 'row no longer found by the search', search: firstCode, sku: 'X-1', expected: 'table' },
  ];
  for (const { what, search, sku, expected } of cases) {
    await page.fill('#q', search);
    const id = await page.locator(FIRST_EDIT_BUTTON).getAttribute('data-id');
    await page.locator(FIRST_EDIT_BUTTON).focus();
    await page.keyboard.press('Enter');
    if (sku !== null) await page.fill('#eSku', sku);
    await page.locator('#saveProductButton').focus();
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('modal').classList.contains('show'));
    const focus = await page.evaluate((key) => {
      const active = document.activeElement;
      if (active.matches('.tablebox')) return 'table';
      return active.dataset.action === 'edit' && active.dataset.id === key && active.isConnected ? 'edit button' : active.outerHTML.slice(0, 80);
    }, id);
    assert.equal(focus, expected, what);
  }
}));

// The backdrop is the dark area around the card; the window's corner is on it.
const clickBackdrop = (page) => page.mouse.click(6, 6);

test('a backdrop click asks before typed work is dropped, and hides at once when nothing was changed', () => withApp(async (page) => {
  const cases = [
    // A product with prices: the opening formats them, and focusing a field that shows 0 empties it.
    { what: 'editor', dialog: '#modal', open: () => page.evaluate(() => edit(products.find((p) => p.price > 1000 && !p.purchasePrice).id)), untyped: '#ePurchasePrice', field: '#eDescription', asks: true },
    { what: 'settings', dialog: '#settingsModal', open: () => page.click('#settingsButton'), untyped: '#sListNumber', field: '#sPhone', asks: true },
    { what: 'categories', dialog: '#categoryModal', open: () => page.click('#categoriesButton'), untyped: '#newCategoryName', field: '#newCategoryName', asks: false },
  ];
  for (const { what, dialog, open, untyped, field, asks } of cases) {
    await open();
    await page.focus(untyped);
    await clickBackdrop(page);
    assert.equal(await isShown(page, dialog), false, `${what}: nothing changed, hidden at once`);
    assert.deepEqual(confirms(page), [], `${what}: nothing asked`);

    await open();
    await page.locator(field).pressSequentially('متن تازه');
    if (asks) {
      page.answers.push(false);
      await clickBackdrop(page);
      assert.deepEqual(confirms(page), [DISCARD_QUESTION], `${what}: asked`);
      assert.ok(await isShown(page, dialog), `${what}: declined, still shown`);
      assert.ok((await page.locator(field).inputValue()).includes('متن تازه'), `${what}: the typed text kept`);
      page.answers.push(true);
      await clickBackdrop(page);
      assert.equal(confirms(page).length, 2, `${what}: asked again`);
    } else {
      await clickBackdrop(page);
    }
    assert.equal(await isShown(page, dialog), false, `${what}: hidden`);
    page.dialogs.length = 0;
  }
}));

test('Enter in the new category\'s field adds the category', () => withApp(async (page) => {
  await page.click('#categoriesButton');
  await page.keyboard.type('ابزار باغ');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => categories().includes('ابزار باغ'), null, { timeout: 5000 });
  // The list changes before the write is stored; the alert comes after it.
  await waitForDialogs(page, 1);
  assert.deepEqual(page.dialogs.map((d) => d.message), [CATEGORY_CREATED]);
  assert.equal(await page.inputValue('#newCategoryName'), '');
  assert.ok((await page.$$eval('#categoryList input', (inputs) => inputs.map((i) => i.value))).includes('ابزار باغ'));
}));

test('the two file buttons are in the Tab order and open the file picker with Enter and with Space', () => withApp(async (page) => {
  // One listener for the whole test: the driver intercepts pickers only while one listens, and turns
  // that on and off asynchronously, so a listener per key press could miss the picker it waits for.
  const choosers = [];
  page.on('filechooser', (chooser) => choosers.push(chooser));
  await page.evaluate(() => 0);
  for (const [before, input] of [['backupButton', 'backupInput'], ['clearAllButton', 'excelInput']]) {
    await page.focus(`#${before}`);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), input, `Tab from #${before}`);
    for (const key of ['Enter', 'Space']) {
      const seen = choosers.length;
      await page.keyboard.press(key);
      const end = Date.now() + 5000;
      while (choosers.length === seen && Date.now() < end) await new Promise((r) => setTimeout(r, 20));
      assert.equal(choosers.length, seen + 1, `${key} on #${input} opens one picker`);
      const chooser = choosers.at(-1);
      assert.equal(await chooser.element().evaluate((el) => el.id), input, `${key} on #${input}`);
      // Answered with no file, as a user cancelling: the browser opens no second picker while one is open.
      await chooser.setFiles([]);
    }
  }
}));

// Critical and serious findings of axe-core, as rule, impact, count and the first elements.
async function axeFindings(page) {
  if (!(await page.evaluate(() => typeof axe !== 'undefined'))) await page.addScriptTag({ path: AXE_SCRIPT });
  const { violations } = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] }));
  return violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious')
    .map((v) => `${v.id} (${v.impact}) ×${v.nodes.length}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
}

test('axe-core finds nothing critical or serious on the workspace or in any dialog', () => withApp(async (page) => {
  assert.deepEqual(await axeFindings(page), [], 'the workspace');
  for (const { what, opener, dialog, close } of DIALOGS) {
    await page.click(opener);
    assert.ok(await isShown(page, dialog));
    assert.deepEqual(await axeFindings(page), [], what);
    await page.click(close);
  }
}));
