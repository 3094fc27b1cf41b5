// The product table draws only the rows around the table box's scroll
// position. These tests scroll the real page and hold what it draws against a
// table of the whole shown list: the same rows, byte for byte, in the same
// order, with no blank part of the box, no jumping rows, the focus kept in a
// row being typed in, Tab walking through every row, and odd records drawn.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, newContext, openApp, readStoredProducts } from './harness.mjs';

const env = useHostAndBrowser();

const AVAILABLE = 'موجود';
const UNAVAILABLE = 'ناموجود';
const PIXEL = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';

// A catalogue whose rows differ in height: long names that wrap over several
// lines, pictures, groups of very different sizes, records without a category.
function catalogue(count) {
  const categories = ['لوازم خانگی', 'موبایل', 'صوتی', '', 'کامپیوتر', 'کوچک', 'Audio & <Video>'];
  return Array.from({ length: count }, (_, i) => {
    const long = i % 9 === 4;
    return {
      id: i + 1,
      sku: `S-${i % 13 ? i : `${i}-${'x'.repeat(i % 5)}`}`,
      name: long ? `کالای ${i} ${'با نامی بلند که چند خط می‌شود '.repeat(6 + (i % 4))}` : `کالای ${i} "مدل" ${String.fromCharCode(65 + (i % 26))}`,
      category: categories[(i * 7 + (i >> 5)) % categories.length],
      description: i % 4 ? `توضیح ${i} <b>'</b>` : undefined,
      price: (i * 7919) % 100000,
      status: i % 3 ? AVAILABLE : UNAVAILABLE,
      url: i % 3 === 1 ? `shop.example/p/${i}?a=1&b=2` : '',
      imageData: i % 5 === 2 ? `${PIXEL}#${i}` : '',
      updatedAt: i % 6 ? new Date(Date.UTC(2024, 0, 1) + ((i * 37) % 1000) * 3600e3).toISOString() : undefined,
    };
  });
}

// In the page: the rows a write of the whole shown list gives, as markup
// texts. Written from the drawing rules, independently of the page's drawing code.
function wholeTableRows() {
  const wrap = (record, content, cls = '') => {
    const url = normalizedUrl(record.url);
    return url ? `<a href="${esc(url)}" target="_blank" class="${esc(cls)}">${content}</a>` : content;
  };
  const groups = new Map();
  for (const record of filtered) {
    const key = record.category ? String(record.category) : 'بدون دستهبندی';
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(record);
  }
  const rows = [];
  let n = 0;
  for (const [key, records] of groups) {
    rows.push(`<tr class="category-row"><td colspan="8">${esc(key)} <span class="cat-count">(${fmt(records.length)} کالا)</span></td></tr>`);
    for (const r of records) {
      const picture = r.imageData
        ? `<img class="thumb" src="${esc(r.imageData)}" alt="${esc(r.name)}">`
        : '<div class="placeholder">بدون عکس</div>';
      rows.push(`<tr><td>${++n}</td><td>${wrap(r, picture)}</td><td>${esc(r.sku)}</td>`
        + `<td class="name">${wrap(r, esc(r.name), 'product-link')}</td>`
        + `<td><textarea class="inline-desc" data-id="${esc(r.id)}" placeholder="توضیحات کالا را وارد کنید..." data-long-work>${esc(r.description)}</textarea></td>`
        + `<td><strong style="font-size:16px">${fmt(r.price)}</strong></td>`
        + `<td><span class="badge ${r.status === 'موجود' ? 'ok' : 'no'}">${esc(r.status)}</span></td>`
        + `<td class="row-actions"><button type="button" data-action="edit" data-id="${esc(r.id)}" data-long-work>ویرایش</button>`
        + `<button type="button" class="danger" data-action="remove" data-id="${esc(r.id)}" data-long-work>حذف</button></td></tr>`);
    }
  }
  if (!filtered.length) rows.push('<tr><td colspan="8">کالایی یافت نشد.</td></tr>');
  return rows;
}

// In the page: scrolls the table box from top to bottom in steps of `step` px
// (or to the given positions) and reports, for each position, in the frame
// after the scroll: the drawn rows' indexes in the whole table, the markup
// texts written into the body, and whether the visible part of the box is
// covered by drawn rows.
// Without the whole table (too big to build), rows are reported by their
// running numbers, and category rows left out.
async function sweepInPage([wholeSource, step, positions]) {
  const whole = wholeSource ? (0, eval)(`(${wholeSource})`)() : null;
  const parsed = document.createElement('tbody');
  if (whole) parsed.innerHTML = whole.join('');
  const indexOfRow = new Map([...parsed.rows].map((row, i) => [row.outerHTML, i]));
  const indexOfText = new Map(whole?.map((text, i) => [text, i]));
  const identify = whole
    ? (rows) => rows.map((row) => indexOfRow.get(row.outerHTML) ?? -1)
    : (rows) => rows.filter((row) => !row.classList.contains('category-row')).map((row) => Number(row.cells[0].textContent) - 1);
  const box = document.querySelector('.tablebox');
  const body = document.getElementById('tbody');
  const writes = [];
  const inner = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');
  Object.defineProperty(body, 'innerHTML', {
    configurable: true,
    get() { return inner.get.call(this); },
    set(text) { writes.push(text); inner.set.call(this, text); },
  });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  // The whole box in the window, below the sticky header bar.
  window.scrollTo(0, box.getBoundingClientRect().top + window.scrollY - document.querySelector('header.top').offsetHeight - 4);
  const seen = [];
  try {
    const visit = async (top) => {
      box.scrollTop = top;
      await frame();
      const rows = [...body.rows].filter((row) => !row.classList.contains('list-gap'));
      const boxRect = box.getBoundingClientRect();
      const headBottom = box.querySelector('thead th').getBoundingClientRect().bottom;
      const probeX = boxRect.left + box.clientWidth / 2;
      const boxBottom = boxRect.top + box.clientTop + box.clientHeight;
      const probes = [headBottom + 1, (headBottom + boxBottom) / 2, boxBottom - 2];
      const blank = probes.filter((y) => {
        const hit = document.elementFromPoint(probeX, y);
        return !hit || !body.contains(hit);
      }).length;
      seen.push({
        top: box.scrollTop,
        atEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 1,
        rows: identify(rows),
        writes: writes.splice(0).map((text) => (whole ? text.split(/(?=<tr[ >])/).map((piece) => indexOfText.get(piece) ?? -1) : [])),
        blank,
        lastBottom: rows.length ? rows[rows.length - 1].getBoundingClientRect().bottom - boxBottom : null,
      });
    };
    if (positions) for (const top of positions) await visit(top);
    else {
      await visit(0);
      while (!seen[seen.length - 1].atEnd) await visit(box.scrollTop + step);
    }
  } finally {
    delete body.innerHTML;
  }
  return { total: whole ? whole.length : filtered.length, seen };
}

const isRun = (indexes) => indexes.every((index, k) => index >= 0 && (k === 0 || index === indexes[k - 1] + 1));

// Checks a sweep: every drawn set of rows and every write is a run of
// consecutive rows of the whole table, every row was drawn at some point, and
// the box never showed a blank part.
function checkSweep({ total, seen }, what) {
  const drawn = new Set();
  for (const step of seen) {
    assert.ok(step.rows.length > 0 && isRun(step.rows), `${what}: rows at ${step.top} are a run of the whole table: ${step.rows}`);
    for (const write of step.writes) assert.ok(isRun(write), `${what}: a write at ${step.top} is a run of the whole table's rows: ${write}`);
    assert.equal(step.blank, 0, `${what}: blank part of the box at ${step.top}`);
    for (const index of step.rows) drawn.add(index);
  }
  assert.equal(drawn.size, total, `${what}: every row drawn once scrolled to`);
  const last = seen[seen.length - 1];
  assert.ok(last.atEnd && last.rows.includes(total - 1), `${what}: the last row is drawn at the end`);
  assert.ok(Math.abs(last.lastBottom) <= 1, `${what}: the last row ends at the bottom of the box (${last.lastBottom})`);
}

// Puts `records` into memory as the list, sets the controls and redraws.
async function show(page, records, controls = {}) {
  await page.evaluate(([list, values]) => {
    if (list) products = list;
    fillCats();
    const wanted = { q: '', cat: '', st: '', sortBy: 'category', ...values };
    for (const [id, value] of Object.entries(wanted)) document.getElementById(id).value = value;
    apply();
  }, [records, controls]);
}

let shared;
async function sharedPage() {
  if (shared) return shared.page;
  const context = await newContext(env.browser);
  shared = { context, page: await openApp(context) };
  return shared.page;
}
after(() => shared?.context.close().catch(() => {}));

// Runs `fn` on the app in a context of its own, closed also when an assertion fails.
async function withApp(options, fn) {
  const context = await newContext(env.browser, options);
  try {
    await fn(await openApp(context));
  } finally {
    await context.close();
  }
}

test('scrolled through, the drawn rows are the whole table, byte for byte', async () => {
  const page = await sharedPage();
  const big = catalogue(3000);
  const cases = [
    { what: 'the seed', records: null, controls: {} },
    { what: 'the seed, a search', records: null, controls: { q: 'سامسونگ' } },
    { what: 'the seed by name, available only', records: null, controls: { sortBy: 'name', st: AVAILABLE } },
    { what: 'the seed by price', records: null, controls: { sortBy: 'priceAsc' } },
    { what: 'the seed by price, falling', records: null, controls: { sortBy: 'priceDesc' } },
    { what: 'the seed by last change', records: null, controls: { sortBy: 'updated' } },
    { what: 'nothing found', records: null, controls: { q: 'چیزی که نیست' } },
    { what: '3,000 by category', records: big, controls: {}, step: 900 },
    { what: '3,000 by name, a search', records: big, controls: { sortBy: 'name', q: 'مدل' }, step: 700 },
    { what: '3,000 by price, one category', records: big, controls: { sortBy: 'priceDesc', cat: 'موبایل' } },
    { what: '3,000 by last change, unavailable', records: big, controls: { sortBy: 'updated', st: UNAVAILABLE } },
  ];
  for (const { what, records, controls, step = 500 } of cases) {
    await show(page, records, controls);
    checkSweep(await page.evaluate(sweepInPage, [wholeTableRows.toString(), step]), what);
  }
  // The counters describe the whole shown list.
  await show(page, big, { cat: 'موبایل', st: AVAILABLE });
  const expected = big.filter((r) => r.category === 'موبایل' && r.status === AVAILABLE).length;
  const counters = await page.evaluate(() => ['count', 'categoryCount', 'available', 'unavailable']
    .map((id) => document.getElementById(id).textContent));
  assert.deepEqual(counters, [expected, 1, expected, 0].map((n) => n.toLocaleString('fa-IR')));
  assert.deepEqual(page.errors.map(String), []);
});

test('a jump anywhere shows its rows in the same frame; the end shows the last rows', async () => {
  const page = await sharedPage();
  await show(page, catalogue(3000));
  const height = await page.evaluate(() => document.querySelector('.tablebox').scrollHeight);
  const positions = [height, 0, height * 0.5, height * 0.13, height * 0.87, height * 0.5 + 3, 1e9, height * 0.31];
  const sweep = await page.evaluate(sweepInPage, [wholeTableRows.toString(), 0, positions]);
  for (const step of sweep.seen) {
    assert.equal(step.blank, 0, `blank part of the box at ${step.top}`);
    assert.ok(isRun(step.rows), `rows at ${step.top}`);
  }
  for (const at of [0, 6]) {
    const end = sweep.seen[at];
    assert.ok(end.atEnd && end.rows.includes(sweep.total - 1) && Math.abs(end.lastBottom) <= 1, `the end shows the last row: ${JSON.stringify(end)}`);
  }
});

// In the page: scrolls by `delta` px `steps` times; before each step notes the
// row in the middle of the box and where it is, and after the step (next
// frame) where that row is now. A row must move by exactly the step.
async function driftInPage([start, delta, steps]) {
  const box = document.querySelector('.tablebox');
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  box.scrollTop = start;
  await frame();
  await frame();
  const drifts = [];
  for (let i = 0; i < steps; i++) {
    const rect = box.getBoundingClientRect();
    const probe = document.elementFromPoint(rect.left + box.clientWidth / 2, rect.top + box.clientHeight / 2).closest('tr');
    const markup = probe.outerHTML;
    const before = probe.getBoundingClientRect().top;
    const scrollBefore = box.scrollTop;
    box.scrollTop += delta;
    await frame();
    if (box.scrollTop === scrollBefore) break;
    // A redraw makes new row nodes: find the row again by its markup.
    const now = [...document.getElementById('tbody').rows].find((row) => row.outerHTML === markup);
    drifts.push(now ? now.getBoundingClientRect().top - (before - delta) : 'row gone');
    if (!now) break;
  }
  return drifts;
}

test('rows of different heights do not make the content jump, up or down', async () => {
  const page = await sharedPage();
  for (const [what, controls] of [['by category', {}], ['by name', { sortBy: 'name' }]]) {
    await show(page, catalogue(3000), controls);
    const height = await page.evaluate(() => document.querySelector('.tablebox').scrollHeight);
    for (const [start, delta] of [[height * 0.6, -53], [height * 0.3, 61], [height - 100, -97]]) {
      const drifts = await page.evaluate(driftInPage, [start, delta, 60]);
      assert.ok(drifts.length > 20, `${what}: scrolled ${drifts.length} steps`);
      for (const drift of drifts) assert.ok(Math.abs(drift) <= 1, `${what}, steps of ${delta} from ${start}: a row moved by ${drift} px more than the step (${drifts})`);
    }
  }
});

test('the head row stays in view, and resizes and narrow windows keep the rows complete', () => withApp({ viewport: { width: 1400, height: 900 } }, async (page) => {
  await show(page, catalogue(1200));
  const headOffset = () => page.evaluate(() => {
    const box = document.querySelector('.tablebox');
    box.scrollTop = box.scrollHeight / 3;
    return new Promise((resolve) => requestAnimationFrame(() => resolve(
      box.querySelector('thead th').getBoundingClientRect().top - box.getBoundingClientRect().top)));
  });
  assert.ok(Math.abs(await headOffset() - 1) <= 1);
  for (const viewport of [{ width: 900, height: 600 }, { width: 1300, height: 1000 }, { width: 1900, height: 500 }]) {
    await page.setViewportSize(viewport);
    const mid = await page.evaluate(sweepInPage, [wholeTableRows.toString(), 0, [12345]]);
    assert.equal(mid.seen[0].blank, 0, `${viewport.width}: the box is covered after the resize`);
    checkSweep(await page.evaluate(sweepInPage, [wholeTableRows.toString(), 800]), `${viewport.width} px wide`);
    assert.ok(Math.abs(await headOffset() - 1) <= 1, `${viewport.width}: head row at the top of the box`);
  }
  assert.deepEqual(page.errors.map(String), []);
}));

// The description box of product `id` and what the page knows of it.
const descriptionBox = (page, id) => page.locator(`#tbody textarea.inline-desc[data-id="${id}"]`);

test('a description being typed keeps focus, caret and text through redraws and while scrolled away', () => withApp({}, async (page) => {
  // The seed's row of product 5 is far down the list; find it by its code first.
  const sku = await page.evaluate(() => products.find((p) => p.id === 5).sku);
  await show(page, null, { q: sku });
  const box = descriptionBox(page, 5);
  await box.click();
  await page.keyboard.type('سلام');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  // A property of the node itself, not an attribute: the same node must stay.
  await page.evaluate(() => { document.activeElement.typedIn = 'typed-in'; });
  // A redraw of the whole list while the focus stays in the box: the row keeps its node.
  await page.evaluate(() => { document.getElementById('q').value = ''; apply(); });
  const state = () => page.evaluate(() => {
    const active = document.activeElement;
    const box = document.querySelector('.tablebox');
    const row = active.closest('tr');
    return {
      mark: active.typedIn ?? null,
      value: active.value,
      caret: [active.selectionStart, active.selectionEnd],
      number: row?.cells[0].textContent,
      inBody: document.getElementById('tbody').contains(active),
      visible: row ? row.getBoundingClientRect().bottom > box.getBoundingClientRect().top
        && row.getBoundingClientRect().top < box.getBoundingClientRect().bottom : false,
    };
  });
  let now = await state();
  assert.deepEqual([now.mark, now.value, now.caret, now.inBody], ['typed-in', 'سلام', [2, 2], true]);
  // The row number product 5 has in a whole table of the shown list.
  const wholeNumber = () => page.evaluate((source) => {
    const parsed = document.createElement('tbody');
    parsed.innerHTML = (0, eval)(`(${source})`)().join('');
    return parsed.querySelector('textarea[data-id="5"]').closest('tr').cells[0].textContent;
  }, wholeTableRows.toString());
  const byCategory = await wholeNumber();

  // Scrolled far away, twice, and redrawn there by a change of sort order: still the same box.
  for (const top of [30000, 2000]) {
    await page.evaluate((t) => new Promise((resolve) => {
      document.querySelector('.tablebox').scrollTop = t;
      requestAnimationFrame(() => requestAnimationFrame(resolve));
    }), top);
    now = await state();
    assert.deepEqual([now.mark, now.value, now.caret, now.inBody, now.visible], ['typed-in', 'سلام', [2, 2], true, false], `scrolled to ${top}`);
  }
  await page.evaluate(() => { document.getElementById('sortBy').value = 'name'; apply(); });
  now = await state();
  const byName = await wholeNumber();
  assert.notEqual(byName, byCategory);
  assert.deepEqual([now.mark, now.caret, now.number], ['typed-in', [2, 2], byName], 'the kept row shows its new number');
  // The kept row is the whole table's row for it (its markup text follows the record).
  const kept = await page.evaluate((source) => {
    const whole = (0, eval)(`(${source})`)();
    const parsed = document.createElement('tbody');
    parsed.innerHTML = whole.join('');
    // The highlight of a save that may have landed meanwhile is a passing class, not the row's markup.
    const row = document.activeElement.closest('tr').cloneNode(true);
    row.querySelector('textarea.inline-desc').classList.remove('saved');
    return [...parsed.rows].some((r) => r.outerHTML === row.outerHTML);
  }, wholeTableRows.toString());
  assert.ok(kept, 'the kept row is byte for byte a row of the whole table');

  // Typing on while scrolled away, then the save.
  await page.keyboard.type('X');
  now = await state();
  assert.deepEqual([now.mark, now.value, now.caret], ['typed-in', 'سلXام', [3, 3]]);
  // The pending save lands within a second (a promise returned to waitForFunction would count as true at once).
  const storedDescription = async () => (await readStoredProducts(page)).find((r) => r.id === 5).description;
  for (let tries = 0; tries < 100 && (await storedDescription()) !== 'سلXام'; tries++) await new Promise((r) => setTimeout(r, 50));
  // Back on screen, still the same box.
  await page.evaluate(() => document.activeElement.closest('tr').scrollIntoView({ block: 'center' }));
  now = await state();
  assert.deepEqual([now.mark, now.visible], ['typed-in', true]);
  assert.equal((await readStoredProducts(page)).find((r) => r.id === 5).description, 'سلXام');
  assert.deepEqual(page.errors.map(String), []);
}));

// In the page, after the next frame: where the row noted by `probeRow` is now,
// and whether the box stands at an end.
function probeRow() {
  const box = document.querySelector('.tablebox');
  const rect = box.getBoundingClientRect();
  const row = document.elementFromPoint(rect.left + box.clientWidth / 2, rect.top + box.clientHeight / 2).closest('tr');
  return { markup: row.outerHTML, top: row.getBoundingClientRect().top, scrollTop: box.scrollTop };
}

function probeAfterStep([markup, scrollTop]) {
  const box = document.querySelector('.tablebox');
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  return (async () => {
    // A wheel scroll lands with a frame; the redraw it starts runs in that frame.
    for (let i = 0; i < 10 && box.scrollTop === scrollTop; i++) await frame();
    await frame();
    const row = [...document.getElementById('tbody').rows].find((r) => r.outerHTML === markup);
    return {
      top: row ? row.getBoundingClientRect().top : null,
      atTop: box.scrollTop <= 0,
      atEnd: box.scrollTop + box.clientHeight >= box.scrollHeight - 1,
    };
  })();
}

// Scrolls the box by `delta` per step, with the mouse wheel or as the scroll
// bar does (setting the position), until it stands at the end it moves to.
// Each step must move the row in the middle of the box by exactly the step:
// anything else is a jump. Returns the number of steps.
async function scrollToEnd(page, how, delta, what) {
  const box = await page.locator('.tablebox').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let steps = 1; steps < 400; steps++) {
    const before = await page.evaluate(probeRow);
    if (how === 'wheel') await page.mouse.wheel(0, delta);
    else await page.evaluate((d) => { document.querySelector('.tablebox').scrollTop += d; }, delta);
    const after = await page.evaluate(probeAfterStep, [before.markup, before.scrollTop]);
    const done = delta > 0 ? after.atEnd : after.atTop;
    if (!done) {
      assert.notEqual(after.top, null, `${what}: the row in the middle is still drawn after step ${steps}`);
      assert.ok(Math.abs(before.top - delta - after.top) <= 1, `${what}: step ${steps} from ${before.scrollTop} moved the rows by ${before.top - after.top} px, not ${delta}`);
    }
    if (done) return steps;
  }
  assert.fail(`${what}: never reached the end`);
}

test('with a description box in focus the list scrolls to its end and back, with no jump, the box kept', () => withApp({ viewport: { width: 1366, height: 768 } }, async (page) => {
  const cases = [
    { what: 'the first row typed in', at: 'top', there: ['wheel', 500], back: ['scroll bar', -700] },
    { what: 'the last row typed in', at: 'end', there: ['wheel', -500], back: ['scroll bar', 700] },
  ];
  for (const { what, at, there, back } of cases) {
    await page.evaluate(async (end) => {
      const box = document.querySelector('.tablebox');
      box.scrollTop = end ? box.scrollHeight : 0;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }, at === 'end');
    const boxes = page.locator('#tbody textarea.inline-desc');
    await (at === 'end' ? boxes.last() : boxes.first()).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('سلام');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const kept = await page.evaluate(() => {
      const box = document.activeElement;
      box.typedIn = 'typed-in';
      return { value: box.value, caret: [box.selectionStart, box.selectionEnd] };
    });
    assert.deepEqual(kept.caret, [kept.value.length - 2, kept.value.length - 2], `${what}: caret set`);
    const outward = await scrollToEnd(page, ...there, `${what}, ${there[0]}`);
    const inward = await scrollToEnd(page, ...back, `${what}, back by ${back[0]}`);
    assert.ok(outward > 30 && inward > 20, `${what}: the whole list was scrolled (${outward}, ${inward} steps)`);
    const now = await page.evaluate(() => {
      const box = document.activeElement;
      return { mark: box.typedIn, value: box.value, caret: [box.selectionStart, box.selectionEnd], inBody: document.getElementById('tbody').contains(box) };
    });
    assert.deepEqual(now, { mark: 'typed-in', ...kept, inBody: true }, `${what}: the same box, its text and caret`);
  }
  assert.deepEqual(page.errors.map(String), []);
}));

test('the saved highlight shows on a box drawn again while it lasts', () => withApp({}, async (page) => {
  await show(page, null, { sortBy: 'priceAsc' });
  const id = await page.evaluate(() => filtered[1].id);
  await descriptionBox(page, id).click();
  await page.keyboard.type('متن');
  // Focus elsewhere, then the row is scrolled away and back before the save ends.
  await page.locator('#q').focus();
  await page.waitForFunction((key) => document.querySelector(`#tbody textarea.inline-desc[data-id="${key}"]`)?.classList.contains('saved'), id, { polling: 10 });
  const highlighted = await page.evaluate((key) => new Promise((resolve) => {
    const box = document.querySelector('.tablebox');
    box.scrollTop = 20000;
    requestAnimationFrame(() => {
      const away = document.querySelector(`#tbody textarea.inline-desc[data-id="${key}"]`);
      box.scrollTop = 0;
      requestAnimationFrame(() => {
        const back = document.querySelector(`#tbody textarea.inline-desc[data-id="${key}"]`);
        resolve({ away: away !== null, back: back?.classList.contains('saved') });
      });
    });
  }), id);
  assert.deepEqual(highlighted, { away: false, back: true });
  await page.waitForFunction((key) => !document.querySelector(`#tbody textarea.inline-desc[data-id="${key}"]`).classList.contains('saved'), id);
}));

// A Tab key held down moves the focus faster than frames come: the table box's
// scroll events (which come with the next frame) are then held back here, and
// the focus alone must draw the rows further on.
test('Tab and Shift+Tab walk through the controls of every row, drawing further rows', () => withApp({ viewport: { width: 1400, height: 700 } }, async (page) => {
  await show(page, catalogue(400), { sortBy: 'name' });
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    const row = el.closest('#tbody > tr');
    if (!row) return 'outside';
    return `${row.cells[0].textContent}:${el.matches('textarea') ? 'text' : el.dataset.action || (el.querySelector('img, .placeholder') ? 'picture' : 'name')}`;
  });
  // What a whole table would give: each row's controls in display order (the
  // groups interleave by name; numbers run across groups).
  const display = await page.evaluate(() => {
    const list = [];
    const groups = new Map();
    for (const r of filtered) {
      const key = r.category ? String(r.category) : 'بدون دستهبندی';
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(r);
    }
    for (const records of groups.values()) list.push(...records);
    return list.map((r) => normalizedUrl(r.url) !== '');
  });
  const inDisplayOrder = display.flatMap((linked, i) => [...(linked ? [`${i + 1}:picture`, `${i + 1}:name`] : []), `${i + 1}:text`, `${i + 1}:edit`, `${i + 1}:remove`]);
  for (const scrollEvents of ['handled', 'held back']) {
    await page.evaluate(async (hold) => {
      document.activeElement.blur();
      const box = document.querySelector('.tablebox');
      box.scrollTop = 0;
      await new Promise((resolve) => requestAnimationFrame(resolve));
      if (hold) box.addEventListener('scroll', (event) => event.stopImmediatePropagation(), { capture: true });
    }, scrollEvents === 'held back');
    const drawnRows = await page.evaluate(() => [...document.querySelectorAll('#tbody > tr:not(.category-row)')].length);
    assert.ok(drawnRows < 60, `${scrollEvents}: only a window is drawn (${drawnRows} rows)`);
    await page.locator('#tbody a, #tbody textarea').first().focus();
    const walked = [await focused()];
    for (let i = 0; i < 260; i++) {
      await page.keyboard.press('Tab');
      walked.push(await focused());
    }
    assert.deepEqual(walked, inDisplayOrder.slice(0, walked.length), `${scrollEvents}: Tab order`);
    const back = [walked[walked.length - 1]];
    for (let i = 0; i < 120; i++) {
      await page.keyboard.press('Shift+Tab');
      back.push(await focused());
    }
    const end = inDisplayOrder.indexOf(walked[walked.length - 1]);
    assert.deepEqual(back, inDisplayOrder.slice(end - 120, end + 1).reverse(), `${scrollEvents}: Shift+Tab order`);
  }
}));

test('odd records draw without an error, and 150,000 records draw and scroll', () => withApp({}, async (page) => {
  const odd = [
    { id: 1, name: 12345, sku: 987, category: 42, price: 'abc', status: 0, description: null },
    { id: 2 },
    { id: 3, name: 'بزرگ', description: 'توضیح '.repeat(20000), category: '   ' },
    { id: 4, name: null, category: null, url: 77, imageData: null, updatedAt: 12 },
    { name: 'بی شناسه', category: 'الف', price: -5, status: AVAILABLE },
  ];
  for (const sortBy of ['category', 'name', 'priceAsc', 'priceDesc', 'updated']) {
    await show(page, odd, { sortBy });
    checkSweep(await page.evaluate(sweepInPage, [wholeTableRows.toString(), 300]), `odd records by ${sortBy}`);
  }
  await show(page, odd, { q: '123' });
  assert.deepEqual(await page.evaluate(() => filtered.map((r) => r.id)), [1]);

  await page.evaluate(() => {
    const list = [];
    for (let i = 0; i < 150000; i++) {
      list.push({ id: i + 1, sku: `K${i}`, name: `کالای شماره ${i}`, category: `دسته ${i % 40}`, price: (i * 7919) % 100000, status: i % 2 ? 'موجود' : 'ناموجود' });
    }
    products = list;
    fillCats();
    document.getElementById('q').value = '';
    apply();
  });
  const height = await page.evaluate(() => document.querySelector('.tablebox').scrollHeight);
  assert.ok(height > 150000 * 40, `the scroll bar spans the whole list (${height} px)`);
  const sweep = await page.evaluate(sweepInPage, [null, 0, [height / 2, height * 0.9, 1e9, 0, 777777]]);
  for (const step of sweep.seen) {
    assert.equal(step.blank, 0, `blank part at ${step.top}`);
    assert.ok(isRun(step.rows), `rows at ${step.top}`);
  }
  assert.ok(sweep.seen[2].rows.includes(sweep.total - 1));
  // 1499, 14990–14999 and 149900–149999.
  await show(page, undefined, { q: 'شماره 1499' });
  assert.equal(await page.evaluate(() => filtered.length), 111);
  assert.deepEqual(await page.evaluate(() => document.getElementById('count').textContent), '۱۱۱');
  assert.deepEqual(page.errors.map(String), []);
}));
