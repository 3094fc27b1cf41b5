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
// description box → timer that takes its `saved` highlight away again
const savedHighlightTimers = new WeakMap();

const defaultTextCollator = new Intl.Collator();

function textOf(value) {
  return value === null || value === undefined ? '' : String(value);
}

function priceOf(record) {
  return Number(record.price) || 0;
}

// Comparisons of the sort selector's orders; Array.prototype.sort is stable,
// so records that compare equal keep their order in `products`.
const SORT_ORDERS = {
  category: (a, b) => faTextCollator.compare(textOf(a.category), textOf(b.category))
    || faTextCollator.compare(textOf(a.name), textOf(b.name)),
  name: (a, b) => faTextCollator.compare(textOf(a.name), textOf(b.name)),
  priceAsc: (a, b) => priceOf(a) - priceOf(b),
  priceDesc: (a, b) => priceOf(b) - priceOf(a),
  updated: (a, b) => defaultTextCollator.compare(textOf(b.updatedAt), textOf(a.updatedAt)),
};

function searchTextOf(record) {
  return [record.name, record.sku, record.category, record.description].map(textOf).join(' ').toLowerCase();
}

function apply() {
  const query = document.getElementById('q').value.trim().toLowerCase();
  const category = document.getElementById('cat').value;
  const status = document.getElementById('st').value;
  const order = SORT_ORDERS[document.getElementById('sortBy').value] || SORT_ORDERS.category;
  filtered = products
    .filter((record) => (!query || searchTextOf(record).includes(query))
      && (!category || record.category === category)
      && (!status || record.status === status))
    .sort(order);
  render();
}

function groupByCategory(records) {
  const groups = new Map();
  for (const record of records) {
    const key = categoryLabel(record);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = []));
    group.push(record);
  }
  return groups;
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
// back as a number, so no script text is ever built from record data.
function productRow(record, rowNumber) {
  const id = esc(record.id);
  const badge = record.status === AVAILABLE_STATUS ? 'ok' : 'no';
  return '<tr>'
    + `<td>${rowNumber}</td>`
    + `<td>${pictureCell(record)}</td>`
    + `<td>${esc(record.sku)}</td>`
    + `<td class="name">${linkWrap(record, esc(record.name), 'product-link')}</td>`
    + `<td><textarea class="inline-desc" data-id="${id}" placeholder="${DESCRIPTION_PLACEHOLDER}">${esc(record.description)}</textarea></td>`
    + `<td><strong style="font-size:16px">${fmt(record.price)}</strong></td>`
    + `<td><span class="badge ${badge}">${esc(record.status)}</span></td>`
    + '<td class="row-actions">'
    + `<button type="button" data-action="edit" data-id="${id}">${EDIT_LABEL}</button>`
    + `<button type="button" class="danger" data-action="remove" data-id="${id}">${DELETE_LABEL}</button>`
    + '</td></tr>';
}

function categoryRow(key, count) {
  return `<tr class="category-row"><td colspan="${TABLE_COLUMNS}">${esc(key)} <span class="cat-count">(${fmt(count)}${ITEMS_SUFFIX}</span></td></tr>`;
}

function render() {
  const groups = groupByCategory(filtered);
  const parts = [];
  let rowNumber = 0;
  for (const [key, records] of groups) {
    parts.push(categoryRow(key, records.length));
    for (const record of records) parts.push(productRow(record, ++rowNumber));
  }
  if (!filtered.length) parts.push(`<tr><td colspan="${TABLE_COLUMNS}">${NOTHING_FOUND_LABEL}</td></tr>`);
  document.getElementById('tbody').innerHTML = parts.join('');

  const available = filtered.filter((record) => record.status === AVAILABLE_STATUS).length;
  document.getElementById('count').textContent = fmt(filtered.length);
  document.getElementById('categoryCount').textContent = fmt(groups.size);
  document.getElementById('available').textContent = fmt(available);
  document.getElementById('unavailable').textContent = fmt(filtered.length - available);
}

function fillCats() {
  const names = categories();
  const options = names.map((name) => `<option value="${esc(name)}">${esc(name)}</option>`).join('');

  const filter = document.getElementById('cat');
  const chosenFilter = filter.value;
  filter.innerHTML = `<option value="">${ALL_CATEGORIES_LABEL}</option>` + options;
  filter.value = names.includes(chosenFilter) ? chosenFilter : '';

  const editorSelect = document.getElementById('eCat');
  if (!editorSelect) return;
  const chosenEditor = editorSelect.value;
  editorSelect.innerHTML = options;
  if (names.includes(chosenEditor)) editorSelect.value = chosenEditor;
}

function setLastChange() {
  document.getElementById('updated').textContent = new Date().toLocaleString('fa-IR');
}

function queueDescriptionSave(id, box) {
  const record = products.find((p) => p.id === id);
  if (!record) return;
  record.description = box.value;
  clearTimeout(descriptionTimers.get(id));
  descriptionTimers.set(id, setTimeout(() => saveDescription(id, record, box), DESCRIPTION_SAVE_DELAY_MS));
}

async function saveDescription(id, record, box) {
  descriptionTimers.delete(id);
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
  box.classList.add('saved');
  setLastChange();
  clearTimeout(savedHighlightTimers.get(box));
  savedHighlightTimers.set(box, setTimeout(() => box.classList.remove('saved'), SAVED_HIGHLIGHT_MS));
}

// One set of listeners on the table body serves every row ever drawn.
function wireTableEvents() {
  const tbody = document.getElementById('tbody');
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

wireTableEvents();
