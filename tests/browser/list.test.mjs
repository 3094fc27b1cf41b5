// The list view against the real host: search, filters, sort orders, the
// grouped table, the category selects, the description autosave and the
// escaping of record data.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, revealRow } from './harness.mjs';
import { FOLDING_RECORDS, FOLDING_CASES } from '../fixtures/search/folding-cases.mjs';

const env = useHostAndBrowser();

const NO_CATEGORY = 'بدون دستهبندی';
const AVAILABLE = 'موجود';
const UNAVAILABLE = 'ناموجود';

// One page for the tests that only draw records they put into memory, opened
// by the first of them.
let viewContext;
let view;
async function openView() {
  if (view) return;
  viewContext = await newContext(env.browser);
  view = await openApp(viewContext);
}
after(() => viewContext?.close().catch(() => {}));

// Puts `records` into memory as the list, resets the controls and redraws.
async function show(page, records, controls = {}) {
  await page.evaluate(([list, values]) => {
    products = list;
    fillCats();
    const wanted = { q: '', cat: '', st: '', sortBy: 'category', ...values };
    for (const [id, value] of Object.entries(wanted)) document.getElementById(id).value = value;
    apply();
  }, [records, controls]);
}

async function setControls(page, values) {
  await page.evaluate((wanted) => {
    for (const [id, value] of Object.entries(wanted)) document.getElementById(id).value = value;
    apply();
  }, values);
}

// What the table shows: group headers and rows in display order.
const drawnTable = (page) => page.evaluate(() => [...document.querySelectorAll('#tbody tr')].map((tr) => {
  if (tr.classList.contains('category-row')) return { group: tr.textContent };
  const cells = tr.querySelectorAll('td');
  if (cells.length === 1) return { empty: cells[0].textContent, span: cells[0].colSpan };
  return { n: cells[0].textContent, id: Number(cells[4].querySelector('textarea').dataset.id) };
}));

const shownIds = (page) => page.evaluate(() => filtered.map((p) => p.id));
const counters = (page) => page.evaluate(() =>
  ['count', 'categoryCount', 'available', 'unavailable'].map((id) => document.getElementById(id).textContent));

const SEARCH_FIXTURE = [
  { id: 1, name: 'Samsung Galaxy', sku: 'P0001', category: 'موبایل', status: AVAILABLE, price: 500 },
  { id: 2, name: 'گوشی شیائومی', sku: 'X-22', category: 'موبایل', status: UNAVAILABLE, description: 'رنگ مشکی' },
  { id: 3, name: 'يخچال ساید', sku: 'P0003', category: 'لوازم خانگی', status: AVAILABLE },
  { id: 4, name: 'کتری برقی', sku: 'K۱۲', category: '', status: UNAVAILABLE },
  { id: 5, name: 'تلویزیون', sku: 'TV12', category: NO_CATEGORY, status: AVAILABLE },
  { id: 6, name: 'هدفون', sku: 'H1' },
];

test('search and filters', async () => {
  await openView();
  await show(view, SEARCH_FIXTURE);
  const cases = [
    { name: 'nothing chosen shows all', controls: {}, ids: [1, 2, 3, 4, 5, 6] },
    { name: 'a query of spaces filters nothing', controls: { q: '    ' }, ids: [1, 2, 3, 4, 5, 6] },
    { name: 'capitals find small letters', controls: { q: 'SAMSUNG' }, ids: [1] },
    { name: 'small letters find capitals, query trimmed', controls: { q: '  galaxy ' }, ids: [1] },
    { name: 'a match across name and code', controls: { q: 'galaxy p0001' }, ids: [1] },
    { name: 'a match across code and category', controls: { q: 'x-22 موبایل' }, ids: [2] },
    { name: 'description is searched', controls: { q: 'مشکی' }, ids: [2] },
    { name: 'Persian yeh finds Arabic yeh', controls: { q: 'یخچال' }, ids: [3] },
    { name: 'Arabic yeh finds Arabic yeh', controls: { q: 'يخچال' }, ids: [3] },
    { name: 'Latin digits find Persian digits', controls: { q: 'k12' }, ids: [4] },
    { name: 'Persian digits find Persian digits', controls: { q: 'k۱۲' }, ids: [4] },
    { name: 'the words are not split', controls: { q: 'galaxy samsung' }, ids: [] },
    { name: 'the no-category label in the search finds only the literal one', controls: { q: NO_CATEGORY }, ids: [5] },
    { name: 'category filter', controls: { cat: 'موبایل' }, ids: [1, 2] },
    { name: 'no-category label in the filter shows only the literal one', controls: { cat: NO_CATEGORY }, ids: [5] },
    { name: 'available', controls: { st: AVAILABLE }, ids: [1, 3, 5] },
    { name: 'unavailable is literal: a missing status is neither', controls: { st: UNAVAILABLE }, ids: [2, 4] },
    { name: 'category and status together', controls: { cat: 'موبایل', st: UNAVAILABLE }, ids: [2] },
    { name: 'query and category together', controls: { q: 'p000', cat: 'لوازم خانگی' }, ids: [3] },
  ];
  for (const { name, controls, ids } of cases) {
    await setControls(view, { q: '', cat: '', st: '', sortBy: 'category', ...controls });
    assert.deepEqual((await shownIds(view)).sort((a, b) => a - b), ids, name);
    const drawn = await drawnTable(view);
    assert.equal(drawn.filter((row) => 'id' in row).length, ids.length, name);
  }
});

test('the search folds letters, digits, the non-joiner and marks on both sides; rows show the stored text', async () => {
  await openView();
  await show(view, FOLDING_RECORDS.map((record) => ({ ...record, category: 'c', status: AVAILABLE })));
  for (const { rule, query, finds } of FOLDING_CASES) {
    await view.fill('#q', query);
    assert.deepEqual((await shownIds(view)).sort((a, b) => a - b), finds, `${rule}: ${query}`);
  }
  await view.fill('#q', 'کم مصرف');
  assert.equal(await view.textContent('#tbody td.name'), 'كم مصرف');
  assert.equal(await view.evaluate(() => products.find((p) => p.id === 6).name), 'كم مصرف');

  // Each record is folded once and kept; a keystroke folds only its query.
  const folds = await view.evaluate(() => {
    const fold = foldForSearch;
    let calls = 0;
    foldForSearch = (value) => { calls++; return fold(value); };
    try {
      const q = document.getElementById('q');
      for (const text of ['ک', 'کا', 'کاب']) {
        q.value = text;
        q.dispatchEvent(new Event('input'));
      }
    } finally {
      foldForSearch = fold;
    }
    return calls;
  });
  assert.equal(folds, 3);
});

// Records in `products` order, built so that every order below differs.
const SORT_FIXTURE = [
  { id: 1, name: 'ب', category: 'دسته ب', price: 300, status: AVAILABLE, updatedAt: '2024-01-02T00:00:00.000Z' },
  { id: 2, name: 'آ', category: 'دسته ب', price: '', status: UNAVAILABLE },
  { id: 3, name: 'ب', category: 'دسته الف', price: 300, status: AVAILABLE, updatedAt: '2024-03-01T00:00:00.000Z' },
  { id: 4, name: 'پ', category: '', price: 100, status: AVAILABLE },
  { id: 5, name: 'آ', category: 'دسته ب', status: UNAVAILABLE, updatedAt: '2024-01-02T00:00:00.000Z' },
  { id: 6, name: 'ت', category: 'دسته الف', price: 300 },
];

test('sort orders, stable, and always drawn grouped by category', async () => {
  await openView();
  const cases = [
    { sortBy: 'category', ids: [4, 3, 6, 2, 5, 1], drawn: [4, 3, 6, 2, 5, 1] },
    { sortBy: '', ids: [4, 3, 6, 2, 5, 1], drawn: [4, 3, 6, 2, 5, 1] },
    // A category spread through the name order still forms one group, placed
    // where its first product falls.
    { sortBy: 'name', ids: [2, 5, 1, 3, 4, 6], drawn: [2, 5, 1, 3, 6, 4] },
    { sortBy: 'priceAsc', ids: [2, 5, 4, 1, 3, 6], drawn: [2, 5, 1, 4, 3, 6] },
    { sortBy: 'priceDesc', ids: [1, 3, 6, 4, 2, 5], drawn: [1, 2, 5, 3, 6, 4] },
    { sortBy: 'updated', ids: [3, 1, 5, 2, 4, 6], drawn: [3, 6, 1, 5, 2, 4] },
  ];
  for (const { sortBy, ids, drawn } of cases) {
    await show(view, SORT_FIXTURE, { sortBy });
    assert.deepEqual(await shownIds(view), ids, `filtered under ${sortBy || 'empty'}`);
    const rows = await drawnTable(view);
    assert.deepEqual(rows.filter((row) => 'id' in row).map((row) => row.id), drawn, `drawn under ${sortBy || 'empty'}`);
    assert.deepEqual(rows.filter((row) => 'id' in row).map((row) => row.n), ['1', '2', '3', '4', '5', '6']);
    assert.equal(rows.filter((row) => 'group' in row).length, 3);
  }
  await show(view, SORT_FIXTURE, { sortBy: 'category' });
  assert.equal((await drawnTable(view))[0].group, `${NO_CATEGORY} (۱ کالا)`);
});

// The sorted order and the search texts are kept between keystrokes; any
// change to the records must still show at the next apply().
test('kept sort order and search texts follow records changed in place, added, removed or replaced', async () => {
  await openView();
  const cases = [
    { what: 'a name changed in place', change: () => { products[0].name = 'ی'; }, sortBy: 'name' },
    { what: 'a category changed in place', change: () => { products[3].category = 'دسته الف'; }, sortBy: 'category' },
    { what: 'a price changed in place', change: () => { products[1].price = 999; }, sortBy: 'priceAsc' },
    { what: 'a price of odd text', change: () => { products[2].price = 'abc'; }, sortBy: 'priceDesc' },
    { what: 'a save stamp', change: () => { products[5].updatedAt = '2030-01-01T00:00:00.000Z'; }, sortBy: 'updated' },
    { what: 'a record added', change: () => { products.push({ id: 9, name: 'آآ', category: 'دسته الف', price: 1 }); }, sortBy: 'name' },
    { what: 'a record removed', change: () => { products.splice(2, 1); }, sortBy: 'priceAsc' },
    { what: 'the list replaced in another order', change: () => { products = [...products].reverse(); }, sortBy: 'updated' },
  ];
  for (const { what, change, sortBy } of cases) {
    await show(view, SORT_FIXTURE, { sortBy });
    const [got, expected] = await view.evaluate(([changeSource, order]) => {
      (0, eval)(`(${changeSource})`)();
      apply();
      const text = (v) => (v === null || v === undefined ? '' : String(v));
      const collator = new Intl.Collator('fa');
      const price = (r) => Number(r.price) || 0;
      const compare = {
        name: (a, b) => collator.compare(text(a.name), text(b.name)),
        category: (a, b) => collator.compare(text(a.category), text(b.category)) || collator.compare(text(a.name), text(b.name)),
        priceAsc: (a, b) => price(a) - price(b),
        priceDesc: (a, b) => price(b) - price(a),
        updated: (a, b) => new Intl.Collator().compare(text(b.updatedAt), text(a.updatedAt)),
      }[order];
      return [filtered.map((r) => r.id), [...products].sort(compare).map((r) => r.id)];
    }, [change.toString(), sortBy]);
    assert.deepEqual(got, expected, what);
  }
  // A description typed in place is found by the next search.
  await show(view, SEARCH_FIXTURE, { q: 'طلایی' });
  assert.deepEqual(await shownIds(view), []);
  await view.evaluate(() => { products[3].description = 'رنگ طلایی'; apply(); });
  assert.deepEqual(await shownIds(view), [4]);
  // A keystroke redraws at once: by the time the input event has been handled.
  const atOnce = await view.evaluate(() => {
    const q = document.getElementById('q');
    q.value = 'samsung';
    q.dispatchEvent(new Event('input'));
    return [filtered.map((r) => r.id), document.querySelector('#tbody tr:not(.category-row) td.name').textContent];
  });
  assert.deepEqual(atOnce, [[1], 'Samsung Galaxy']);
});

test('the table: group headers, cells, links, counters, the empty row, one markup write', async () => {
  await openView();
  const records = [
    { id: 7, sku: 'A-7', name: 'با عکس', category: 'دسته', price: 1250000, status: AVAILABLE, url: 'shop.example/p/7', imageData: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=' },
    { id: 8, sku: '', name: 'بی عکس', category: 'دسته', status: 'در راه', url: '' },
    ...Array.from({ length: 10 }, (_, i) => ({ id: 20 + i, name: `کالای ${i}`, category: 'دسته دوم', price: i, status: AVAILABLE })),
  ];
  await show(view, records);
  const cells = await view.evaluate(() => {
    const rows = [...document.querySelectorAll('#tbody tr:not(.category-row)')];
    const describe = (tr) => {
      const td = tr.querySelectorAll('td');
      const picture = td[1].querySelector('img.thumb, div.placeholder');
      const link = td[3].querySelector('a');
      const price = td[5].firstElementChild;
      return {
        cells: td.length,
        pictureLink: td[1].querySelector('a')?.getAttribute('href') ?? null,
        picture: picture.tagName === 'IMG' ? { src: picture.getAttribute('src'), alt: picture.alt } : picture.textContent,
        sku: td[2].textContent,
        nameClass: td[3].className,
        link: link && { href: link.getAttribute('href'), target: link.target, cls: link.getAttribute('class') },
        name: td[3].textContent,
        desc: td[4].querySelector('textarea.inline-desc').placeholder,
        price: price.textContent,
        priceLook: [getComputedStyle(price).fontWeight, getComputedStyle(price).fontSize],
        badge: td[6].querySelector('.badge').className + ':' + td[6].textContent,
        actions: td[7].className + ':' + [...td[7].querySelectorAll('button')].map((b) => `${b.className}/${b.textContent}`).join(','),
      };
    };
    return {
      first: describe(rows[0]),
      second: describe(rows[1]),
      numbers: rows.map((tr) => tr.cells[0].textContent),
      groups: [...document.querySelectorAll('#tbody tr.category-row td')].map((td) => [td.colSpan, td.innerHTML]),
    };
  });
  assert.deepEqual(cells.first, {
    cells: 8,
    pictureLink: 'https://shop.example/p/7',
    picture: { src: records[0].imageData, alt: 'با عکس' },
    sku: 'A-7',
    nameClass: 'name',
    link: { href: 'https://shop.example/p/7', target: '_blank', cls: 'product-link' },
    name: 'با عکس',
    desc: 'توضیحات کالا را وارد کنید...',
    price: '۱٬۲۵۰٬۰۰۰',
    priceLook: ['700', '16px'],
    badge: `badge ok:${AVAILABLE}`,
    actions: 'row-actions:/ویرایش,danger/حذف',
  });
  assert.equal(cells.second.pictureLink, null);
  assert.equal(cells.second.picture, 'بدون عکس');
  assert.equal(cells.second.link, null);
  assert.equal(cells.second.price, '۰');
  assert.equal(cells.second.badge, 'badge no:در راه');
  assert.deepEqual(cells.numbers, Array.from({ length: 12 }, (_, i) => String(i + 1)));
  assert.deepEqual(cells.groups, [
    [8, 'دسته <span class="cat-count">(۲ کالا)</span>'],
    [8, 'دسته دوم <span class="cat-count">(۱۰ کالا)</span>'],
  ]);
  assert.deepEqual(await counters(view), ['۱۲', '۲', '۱۱', '۱']);

  // The counters describe what is shown.
  await setControls(view, { q: 'عکس' });
  assert.deepEqual(await counters(view), ['۲', '۱', '۱', '۱']);

  // Nothing matches: one row over all columns, counters zero.
  await setControls(view, { q: 'چیزی که نیست' });
  assert.deepEqual(await drawnTable(view), [{ empty: 'کالایی یافت نشد.', span: 8 }]);
  assert.deepEqual(await counters(view), ['۰', '۰', '۰', '۰']);

  // A redraw replaces the body in one step.
  const mutations = await view.evaluate(async () => {
    document.getElementById('q').value = '';
    const seen = [];
    const observer = new MutationObserver((list) => seen.push(...list));
    observer.observe(document.getElementById('tbody'), { childList: true, subtree: true, characterData: true, attributes: true });
    apply();
    await Promise.resolve();
    observer.disconnect();
    return seen.map((m) => [m.type, m.target.id, m.removedNodes.length > 0, m.addedNodes.length]);
  });
  assert.deepEqual(mutations, [['childList', 'tbody', true, 14]]);
});

test('category selects follow the records; a vanished filter category falls back to all', async () => {
  await openView();
  const records = [
    { id: 1, name: 'یک', category: 'الف', status: AVAILABLE },
    { id: 2, name: 'دو', category: 'ب', status: AVAILABLE },
    { id: 3, name: 'سه', category: 'ب', status: AVAILABLE },
  ];
  await show(view, records);
  const selects = () => view.evaluate(() => ['cat', 'eCat'].map((id) => {
    const select = document.getElementById(id);
    return { value: select.value, options: [...select.options].map((o) => [o.value, o.textContent]) };
  }));
  assert.deepEqual(await selects(), [
    { value: '', options: [['', 'همه دستهها'], ['الف', 'الف'], ['ب', 'ب']] },
    { value: 'الف', options: [['الف', 'الف'], ['ب', 'ب']] },
  ]);

  await view.evaluate(() => { document.getElementById('eCat').value = 'ب'; });
  await setControls(view, { cat: 'ب' });
  assert.deepEqual(await shownIds(view), [2, 3]);
  // A category that still exists stays chosen in both selects.
  await view.evaluate(() => { products.push({ id: 4, name: 'چهار', category: 'پ' }); fillCats(); apply(); });
  assert.deepEqual((await selects()).map((s) => s.value), ['ب', 'ب']);

  // Its last products move away: both selects let go of it.
  await view.evaluate(() => {
    for (const record of products) if (record.category === 'ب') record.category = 'الف';
    fillCats();
    apply();
  });
  assert.deepEqual((await selects()).map((s) => s.value), ['', 'الف']);
  assert.deepEqual((await shownIds(view)).sort(), [1, 2, 3, 4]);

  // No categories at all: the editor's select is empty.
  await show(view, []);
  assert.deepEqual(await selects(), [{ value: '', options: [['', 'همه دستهها']] }, { value: '', options: [] }]);
});

test('record data shows as text and never runs', async () => {
  await openView();
  const payload = `<img src=x onerror="window.__ran=(window.__ran||0)+1">'"</textarea><script>window.__ran=1</script>`;
  const records = [{
    id: 1,
    name: payload,
    sku: payload,
    category: payload,
    description: payload,
    status: payload,
    price: 5,
    url: 'javascript:window.__ran=1',
    imageData: `x" onerror="window.__ran=1`,
  }, {
    id: 2, name: 'دوم', category: 'ساده', url: `" onmouseover="window.__ran=1`,
  }];
  await show(view, records);
  await view.waitForTimeout(300);
  const seen = await view.evaluate(() => {
    const row = document.querySelector('#tbody tr:not(.category-row)');
    const td = row.querySelectorAll('td');
    return {
      ran: window.__ran ?? 0,
      scripts: document.querySelectorAll('#tbody script, #tbody [onerror], #tbody [onclick], #tbody [oninput], #tbody [onmouseover]').length,
      group: document.querySelector('#tbody tr.category-row td').firstChild.textContent,
      sku: td[2].textContent,
      name: td[3].textContent,
      description: td[4].querySelector('textarea').value,
      status: td[6].textContent,
      imgSrc: td[1].querySelector('img').getAttribute('src'),
      href: td[3].querySelector('a').getAttribute('href'),
      secondHref: document.querySelectorAll('#tbody a.product-link')[1].getAttribute('href'),
      option: [...document.getElementById('cat').options].map((o) => o.value),
    };
  });
  assert.equal(seen.ran, 0);
  assert.equal(seen.scripts, 0);
  assert.equal(seen.group, `${payload} `);
  assert.equal(seen.sku, payload);
  assert.equal(seen.name, payload);
  assert.equal(seen.description, payload);
  assert.equal(seen.status, payload);
  assert.equal(seen.imgSrc, 'x" onerror="window.__ran=1');
  assert.equal(seen.href, 'https://javascript:window.__ran=1');
  assert.equal(seen.secondHref, 'https://" onmouseover="window.__ran=1');
  assert.ok(seen.option.includes(payload));
  assert.deepEqual(view.errors.map(String), []);
});

test('row buttons hand the numeric id to edit and removeProduct', async () => {
  await openView();
  await show(view, [{ id: 41, name: 'a', category: 'x' }, { id: 42, name: 'b', category: 'x' }]);
  const calls = await view.evaluate(() => {
    const seen = [];
    const saved = [window.edit, window.removeProduct];
    window.edit = (id) => seen.push(['edit', id, typeof id]);
    window.removeProduct = (id) => seen.push(['remove', id, typeof id]);
    try {
      for (const button of document.querySelectorAll('#tbody .row-actions button')) button.click();
      // A click beside the buttons does nothing.
      document.querySelector('#tbody .row-actions').click();
    } finally {
      [window.edit, window.removeProduct] = saved;
    }
    return seen;
  });
  assert.deepEqual(calls, [['edit', 41, 'number'], ['remove', 41, 'number'], ['edit', 42, 'number'], ['remove', 42, 'number']]);
});

// The autosave tests run on the real store, with the page's clock under the
// test's control so that the pauses are exact.
async function autosavePage() {
  const context = await newContext(env.browser);
  await context.clock.install();
  const page = await openApp(context);
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  await page.evaluate(() => {
    window.writes = [];
    const realSaveOne = saveOne;
    window.saveOne = (record) => {
      writes.push({ id: record.id, description: record.description, at: Date.now() });
      return realSaveOne(record);
    };
  });
  return { context, page };
}

async function until(check) {
  const end = Date.now() + 15000;
  while (!check()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const box = (page, id) => page.locator(`#tbody textarea.inline-desc[data-id="${id}"]`);
const writes = (page) => page.evaluate(() => writes.map(({ id, description }) => [id, description]));
const storedRecord = (page, id) => page.evaluate(async (key) => (await readAll()).find((r) => r.id === key), id);
const hasSaved = (page, id) => page.evaluate((key) =>
  document.querySelector(`#tbody textarea.inline-desc[data-id="${key}"]`).classList.contains('saved'), id);

test('description autosave', async (t) => {
  const { context, page } = await autosavePage();

  await t.test('continuous typing writes once, 450 ms after the last key; saved comes and goes', async () => {
    const before = await page.evaluate(() => document.getElementById('updated').textContent);
    await revealRow(page, 3);
    for (const key of 'سلام ') {
      await box(page, 3).pressSequentially(key);
      await page.clock.runFor(300);
    }
    await box(page, 3).pressSequentially('دنیا');
    assert.equal(await page.evaluate(() => products.find((p) => p.id === 3).description), 'سلام دنیا');
    await page.clock.runFor(449);
    assert.deepEqual(await writes(page), []);
    await page.clock.runFor(1);
    assert.deepEqual(await writes(page), [[3, 'سلام دنیا']]);
    await page.waitForFunction(() => document.querySelector('textarea.inline-desc[data-id="3"]').classList.contains('saved'), null, { polling: 20 });
    const stored = await storedRecord(page, 3);
    assert.equal(stored.description, 'سلام دنیا');
    assert.match(stored.updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.notEqual(await page.evaluate(() => document.getElementById('updated').textContent), before);
    await page.clock.runFor(899);
    assert.equal(await hasSaved(page, 3), true);
    await page.clock.runFor(1);
    assert.equal(await hasSaved(page, 3), false);
    // Untrimmed, and no redraw: the row stays even though the search no longer matches.
    await page.evaluate(() => { document.getElementById('q').value = 'سلام'; apply(); });
    await box(page, 3).fill('  فقط فاصله  ');
    await page.clock.runFor(450);
    await page.waitForFunction(() => document.querySelector('textarea.inline-desc[data-id="3"]').classList.contains('saved'), null, { polling: 20 });
    assert.equal((await storedRecord(page, 3)).description, '  فقط فاصله  ');
    await page.evaluate(() => { document.getElementById('q').value = ''; apply(); });
  });

  await t.test('typing in two boxes in turn writes both records', async () => {
    await page.evaluate(() => { writes.length = 0; });
    await revealRow(page, 4);
    await box(page, 4).pressSequentially('چهار');
    await page.clock.runFor(200);
    await revealRow(page, 5);
    await box(page, 5).pressSequentially('پنج');
    await page.clock.runFor(300);
    assert.deepEqual(await writes(page), [[4, 'چهار']]);
    await page.clock.runFor(200);
    assert.deepEqual(await writes(page), [[4, 'چهار'], [5, 'پنج']]);
    await page.waitForFunction(() => document.querySelector('textarea.inline-desc[data-id="5"]').classList.contains('saved'), null, { polling: 20 });
    assert.equal((await storedRecord(page, 4)).description, 'چهار');
    assert.equal((await storedRecord(page, 5)).description, 'پنج');
  });

  await t.test('a save pending when its record is deleted, or the list replaced, does not bring it back', async () => {
    await page.evaluate(() => { writes.length = 0; });
    await revealRow(page, 6);
    await box(page, 6).pressSequentially('شش');
    await page.evaluate(async () => {
      products.splice(products.findIndex((p) => p.id === 6), 1);
      await deleteOne(6);
      fillCats();
      apply();
    });
    await revealRow(page, 7);
    await box(page, 7).pressSequentially('هفت');
    await page.evaluate(async () => {
      products = [];
      await saveAll(products);
      fillCats();
      apply();
    });
    await page.clock.runFor(1000);
    await page.waitForTimeout(200);
    assert.deepEqual(await writes(page), []);
    assert.deepEqual(await page.evaluate(() => readAll()), []);
  });
  await context.close();
});

test('description autosave: a failed write alerts and keeps the text', async () => {
  const { context, page } = await autosavePage();
  await page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      IDBObjectStore.prototype.put = put;
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
  });
  await revealRow(page, 9);
  await box(page, 9).pressSequentially('متن ماندگار');
  await page.clock.runFor(450);
  await until(() => page.dialogs.length > 0);
  assert.equal(page.dialogs.length, 1);
  assert.match(page.dialogs[0].message, /^خطا در ذخیره توضیحات: .+/);
  assert.equal(await box(page, 9).inputValue(), 'متن ماندگار');
  const record = await page.evaluate(() => products.find((p) => p.id === 9));
  assert.equal(record.description, 'متن ماندگار');
  assert.ok(record.updatedAt);
  assert.equal(await hasSaved(page, 9), false);
  assert.equal((await storedRecord(page, 9)).description, undefined);
  // The next input schedules a new save, which now succeeds.
  await box(page, 9).pressSequentially('!');
  await page.clock.runFor(450);
  await page.waitForFunction(() => document.querySelector('textarea.inline-desc[data-id="9"]').classList.contains('saved'), null, { polling: 20 });
  assert.equal((await storedRecord(page, 9)).description, 'متن ماندگار!');
  await context.close();
});
