// List view: search, filters and sort over `products`, the grouped table, the
// counters, the category selects, the inline description autosave and the
// last-change stamp.

const ALL_CATEGORIES_LABEL = 'همه دستهها';
const NOTHING_FOUND_LABEL = 'کالایی یافت نشد.';
const NO_PICTURE_LABEL = 'بدون عکس';
const DESCRIPTION_PLACEHOLDER = 'توضیحات کالا را وارد کنید...';
const EDIT_LABEL = 'ویرایش';
const DELETE_LABEL = 'حذف';
const ITEMS_SUFFIX = ' کالا)';
const DESCRIPTION_SAVE_FAILED = 'خطا در ذخیره توضیحات: ';
const DESCRIPTION_SAVE_DELAY_MS = 450;
const SAVED_HIGHLIGHT_MS = 900;
const TABLE_COLUMNS = 8;

let filtered = [];
// product id → pending description-save timer
const descriptionTimers = new Map();
// product id → timer that ends the `saved` highlight of its description box;
// the box may be drawn anew meanwhile, so the highlight goes by id.
const savedHighlights = new Map();

const defaultTextCollator = new Intl.Collator();

function priceOf(record) {
  return Number(record.price) || 0;
}

// ---- search texts ----------------------------------------------------------

// record → the fields its search text was made from, and the text, folded
// for comparing. Kept across keystrokes, so a keystroke folds only the query;
// a field changed in place makes a new text.
const searchTexts = new WeakMap();

function searchTextOf(record) {
  const cached = searchTexts.get(record);
  if (cached && sameValue(cached.name, record.name) && sameValue(cached.sku, record.sku)
    && sameValue(cached.category, record.category) && sameValue(cached.description, record.description)) {
    return cached.text;
  }
  const text = foldForSearch(productSearchText(record));
  searchTexts.set(record, { name: record.name, sku: record.sku, category: record.category, description: record.description, text });
  return text;
}

// ---- sort orders -----------------------------------------------------------

// Each order names the fields it reads and turns them into numbers that sort
// the same way: collation ranks for texts, the value for prices. Sorting
// indexes by those numbers is stable, so records that compare equal keep
// their order in `products`.
const SORT_ORDERS = {
  category: { fields: ['category', 'name'], keys: (list) => [textRanks(list, 'category', faTextCollator), textRanks(list, 'name', faTextCollator)] },
  name: { fields: ['name'], keys: (list) => [textRanks(list, 'name', faTextCollator)] },
  priceAsc: { fields: ['price'], keys: (list) => [Float64Array.from(list, priceOf)] },
  priceDesc: { fields: ['price'], keys: (list) => [Float64Array.from(list, (record) => -priceOf(record))] },
  updated: { fields: ['updatedAt'], keys: (list) => [textRanks(list, 'updatedAt', defaultTextCollator, true)] },
};

// The rank of each record's field among all distinct values; values the
// collator calls equal share a rank.
function textRanks(list, field, collator, descending = false) {
  const texts = list.map((record) => textOf(record[field]));
  const distinct = [...new Set(texts)].sort(collator.compare);
  const rankOf = new Map();
  let rank = 0;
  distinct.forEach((text, i) => {
    if (i > 0 && collator.compare(distinct[i - 1], text) !== 0) rank++;
    rankOf.set(text, rank);
  });
  const ranks = new Float64Array(list.length);
  for (let i = 0; i < list.length; i++) ranks[i] = descending ? -rankOf.get(texts[i]) : rankOf.get(texts[i]);
  return ranks;
}

function sortRecords(list, order) {
  const keys = order.keys(list);
  const indexes = Array.from(list, (_, i) => i);
  indexes.sort((a, b) => {
    for (const key of keys) if (key[a] !== key[b]) return key[a] - key[b];
    return 0;
  });
  return indexes.map((i) => list[i]);
}

// The last sorted order with what it was made from: the records in `products`
// order and the values of the fields the order reads.
let sortedMemo = null;

function sortInputUnchanged(memo, order) {
  if (memo.order !== order || memo.records.length !== products.length) return false;
  const { fields, records, values } = memo;
  let v = 0;
  for (let i = 0; i < products.length; i++) {
    const record = products[i];
    if (record !== records[i]) return false;
    for (const field of fields) if (!sameValue(record[field], values[v++])) return false;
  }
  return true;
}

// `products` in the given order, sorted again only when the records or the
// fields the order reads have changed since the last call.
function sortedProducts(order) {
  if (sortedMemo && sortInputUnchanged(sortedMemo, order)) return sortedMemo.sorted;
  const records = products.slice();
  const values = [];
  for (const record of records) for (const field of order.fields) values.push(record[field]);
  sortedMemo = { order, fields: order.fields, records, values, sorted: sortRecords(records, order) };
  return sortedMemo.sorted;
}

function apply() {
  const query = foldForSearch(byId('q').value).trim();
  const category = byId('cat').value;
  const status = byId('st').value;
  const ordered = sortedProducts(SORT_ORDERS[byId('sortBy').value] || SORT_ORDERS.category);
  filtered = query || category || status
    ? ordered.filter((record) => (!category || record.category === category)
      && (!status || record.status === status)
      && (!query || searchTextOf(record).includes(query)))
    : ordered.slice();
  render();
}

function linkWrap(record, content, className = '') {
  const url = normalizedUrl(record.url);
  if (!url) return content;
  return `<a href="${esc(url)}" target="_blank" class="${esc(className)}">${content}</a>`;
}

function pictureCell(record) {
  const picture = record.imageData
    ? `<img class="thumb" src="${esc(record.imageData)}" alt="${esc(record.name)}">`
    : `<div class="placeholder">${NO_PICTURE_LABEL}</div>`;
  return linkWrap(record, picture);
}

// The id goes into data attributes only; the table's delegated listeners read it
// back as a number, so no script text is ever built from record data. The row's controls are
// disabled while long work runs (see 06-progress.js), also in rows drawn meanwhile.
function productRow(record, rowNumber) {
  const id = esc(record.id);
  const badge = record.status === AVAILABLE_STATUS ? 'ok' : 'no';
  const held = longWorkControlAttributes();
  return '<tr>'
    + `<td>${rowNumber}</td>`
    + `<td>${pictureCell(record)}</td>`
    + `<td>${esc(record.sku)}</td>`
    + `<td class="name">${linkWrap(record, esc(record.name), 'product-link')}</td>`
    + `<td><textarea class="inline-desc" data-id="${id}" placeholder="${DESCRIPTION_PLACEHOLDER}"${longWorkControlAttributes(true)}>${esc(record.description)}</textarea></td>`
    + `<td><strong style="font-size:16px">${fmt(record.price)}</strong></td>`
    + `<td><span class="badge ${badge}">${esc(record.status)}</span></td>`
    + '<td class="row-actions">'
    + `<button type="button" data-action="edit" data-id="${id}"${held}>${EDIT_LABEL}</button>`
    + `<button type="button" class="danger" data-action="remove" data-id="${id}"${held}>${DELETE_LABEL}</button>`
    + '</td></tr>';
}

function categoryRow(key, count) {
  return `<tr class="category-row"><td colspan="${TABLE_COLUMNS}">${esc(key)} <span class="cat-count">(${fmt(count)}${ITEMS_SUFFIX}</span></td></tr>`;
}

const nothingFoundRow = `<tr><td colspan="${TABLE_COLUMNS}">${NOTHING_FOUND_LABEL}</td></tr>`;

// The table as a list of entries in display order: a group's header (its key
// and size), then its records, each with its running number across groups.
function tableEntries(groups) {
  const entries = [];
  const numbers = new Int32Array(filtered.length + groups.size);
  let rowNumber = 0;
  for (const [key, records] of groups) {
    entries.push({ group: key, size: records.length });
    for (const record of records) {
      numbers[entries.length] = ++rowNumber;
      entries.push(record);
    }
  }
  return { entries, numbers };
}

// Only the rows around the table box's scroll position are drawn; each one is
// the same markup as in a table of the whole shown list.
function render() {
  const groups = groupByCategory(filtered);
  const { entries, numbers } = tableEntries(groups);
  const isHeader = (i) => numbers[i] === 0;
  if (entries.length) {
    showTableRows({
      count: entries.length,
      markupOf: (i) => (isHeader(i) ? categoryRow(entries[i].group, entries[i].size) : productRow(entries[i], numbers[i])),
      kindOf: (i) => (isHeader(i) ? 'group' : 'row'),
      keyOf: (i) => (isHeader(i) ? 'group ' + entries[i].group : entries[i]),
      afterDraw: showSavedHighlights,
    });
  } else {
    showTableRows({ count: 1, markupOf: () => nothingFoundRow, kindOf: () => 'other', keyOf: () => 'nothing found', afterDraw() {} });
  }

  let available = 0;
  for (const record of filtered) if (record.status === AVAILABLE_STATUS) available++;
  byId('count').textContent = fmt(filtered.length);
  byId('categoryCount').textContent = fmt(groups.size);
  byId('available').textContent = fmt(available);
  byId('unavailable').textContent = fmt(filtered.length - available);
}

function fillCats() {
  const names = categories();
  const options = names.map((name) => `<option value="${esc(name)}">${esc(name)}</option>`).join('');

  const filter = byId('cat');
  const chosenFilter = filter.value;
  filter.innerHTML = `<option value="">${ALL_CATEGORIES_LABEL}</option>` + options;
  filter.value = names.includes(chosenFilter) ? chosenFilter : '';

  const editorSelect = byId('eCat');
  if (!editorSelect) return;
  const chosenEditor = editorSelect.value;
  editorSelect.innerHTML = options;
  if (names.includes(chosenEditor)) editorSelect.value = chosenEditor;
}

// The category choices and the shown list, drawn again after the records changed.
function redrawList() {
  fillCats();
  apply();
}

// The same after records changed behind the user's back, keeping the caret in a
// description box that is being typed in.
function redrawKeepingTyping() {
  const active = document.activeElement;
  const typing = active && active.classList && active.classList.contains('inline-desc') ? active : null;
  const caret = typing ? [typing.dataset.id, typing.selectionStart, typing.selectionEnd] : null;
  redrawList();
  if (!caret) return;
  const box = [...document.querySelectorAll('#tbody textarea.inline-desc')].find((el) => el.dataset.id === caret[0]);
  if (!box) return;
  box.focus();
  box.setSelectionRange(caret[1], caret[2]);
}

function setLastChange() {
  byId('updated').textContent = new Date().toLocaleString('fa-IR');
}

function queueDescriptionSave(id, box) {
  const record = products.find((p) => p.id === id);
  if (!record) return;
  record.description = box.value;
  clearTimeout(descriptionTimers.get(id));
  descriptionTimers.set(id, setTimeout(() => saveDescription(id, record), DESCRIPTION_SAVE_DELAY_MS));
}

async function saveDescription(id, record) {
  descriptionTimers.delete(id);
  // Typed just before long work began: written once it has ended.
  await whenListFree();
  // Deleted, or dropped by a whole-list replace, while the timer ran: writing it
  // now would bring it back.
  if (!products.includes(record)) return;
  record.updatedAt = new Date().toISOString();
  try {
    await saveOne(record);
  } catch (err) {
    alert(DESCRIPTION_SAVE_FAILED + messageOf(err));
    return;
  }
  setLastChange();
  clearTimeout(savedHighlights.get(id));
  savedHighlights.set(id, setTimeout(() => {
    savedHighlights.delete(id);
    drawnDescriptionBox(id)?.classList.remove('saved');
  }, SAVED_HIGHLIGHT_MS));
  drawnDescriptionBox(id)?.classList.add('saved');
}

function drawnDescriptionBox(id) {
  const key = String(id);
  for (const box of document.querySelectorAll('#tbody textarea.inline-desc')) if (box.dataset.id === key) return box;
  return null;
}

// A row drawn again while its save is being shown shows it too.
function showSavedHighlights() {
  for (const id of savedHighlights.keys()) drawnDescriptionBox(id)?.classList.add('saved');
}

// One set of listeners on the table body serves every row ever drawn.
function wireTableEvents() {
  const tbody = byId('tbody');
  tbody.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button || !tbody.contains(button)) return;
    const id = Number(button.dataset.id);
    if (button.dataset.action === 'edit') edit(id);
    else if (button.dataset.action === 'remove') removeProduct(id);
  });
  tbody.addEventListener('input', (event) => {
    const box = event.target;
    if (box.matches('textarea.inline-desc')) queueDescriptionSave(Number(box.dataset.id), box);
  });
}
