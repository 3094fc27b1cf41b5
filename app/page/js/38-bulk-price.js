// Bulk price change: the dialog that raises or lowers the prices of the shown list at once, by a
// percent or an amount, rounded; its live preview; and applying it with an undo kept (39-bulk-undo.js).

// [check box id, price field], in the order of the dialog.
const BULK_PRICE_FIELDS = [
  ['bPrice', 'price'],
  ['bDiscountPrice', 'discountPrice'],
  ['bPurchasePrice', 'purchasePrice'],
  ['bWholesalePrice', 'wholesalePrice'],
  ['bConsumerPrice', 'consumerPrice'],
];
// How many products the preview shows with their prices before and after.
const BULK_PREVIEW_ROWS = 5;

const BULK_PROGRESS_TEXT = 'در حال تغییر گروهی قیمتها...';
const BULK_APPLY_FAILED = 'خطا در تغییر گروهی قیمت: ';
const BULK_NO_PRODUCTS = 'لیست نمایش داده شده کالایی ندارد؛ ابتدا با جستوجو یا فیلترها کالاها را نمایش دهید.';
const BULK_NO_FIELD = 'دست کم یکی از قیمتها را برای تغییر انتخاب کنید.';
const BULK_VALUE_REFUSALS = {
  [PRICE_VALUE_EMPTY]: 'مقدار تغییر را وارد کنید.',
  [PRICE_VALUE_NOT_NUMBER]: 'مقدار تغییر باید عدد باشد: درصد با ممیز دلخواه، مبلغ به ریال بدون ممیز.',
  [PRICE_VALUE_ALL_OFF]: 'کاهش درصدی باید کمتر از 100 درصد باشد.',
};
const BULK_TOO_LARGE = 'با این تغییر بعضی قیمتها بیش از حد بزرگ میشوند.';
const BULK_NOTHING_CHANGES = 'با این تغییر هیچ قیمتی عوض نمیشود.';
const BULK_PRICE_LABELS = {
  price: 'قیمت فروش',
  discountPrice: 'قیمت تخفیفدار',
  purchasePrice: 'قیمت خرید',
  wholesalePrice: 'قیمت همکاری',
  consumerPrice: 'قیمت مصرفکننده',
};

// The shown list at the moment the dialog opened: the products it acts on.
let bulkScope = [];

// ---- the dialog ----

function roundingStepText(step) {
  return step === 1 ? 'ریال کامل' : 'نزدیکترین ' + fmt(step) + ' ریال';
}

function wireBulkPriceControls() {
  for (const option of byId('bRound').options) option.textContent = roundingStepText(Number(option.value));
  for (const id of ['bValue', 'bKind', 'bRound', ...BULK_PRICE_FIELDS.map(([fieldId]) => fieldId)]) {
    byId(id).addEventListener(id === 'bValue' ? 'input' : 'change', drawBulkPreview);
  }
  wireBulkUndo();
}

function openBulkPriceModal() {
  if (longWorkRunning()) return;
  bulkScope = filtered.slice();
  BULK_PRICE_FIELDS.forEach(([id], index) => { byId(id).checked = index === 0; });
  byId('bKind').selectedIndex = 0;
  byId('bValue').value = '';
  byId('bScope').textContent = 'تغییر روی ' + fmt(bulkScope.length) + ' کالای نمایش داده شده در لیست اعمال میشود.';
  drawBulkPreview();
  showDialog('bulkModal');
  byId('bValue').focus();
}

function closeBulkPriceModal() {
  hideDialog('bulkModal');
}

// ---- reading the form and the change it asks for ----

// The products of the scope still in the catalogue (another copy may have deleted some meanwhile).
function bulkScopeNow() {
  const present = new Set(products);
  return bulkScope.filter((record) => present.has(record));
}

// { changes, fields } for the dialog as it stands, or { refusal } with the sentence saying why not.
function bulkChangeAsked() {
  const records = bulkScopeNow();
  if (!records.length) return { refusal: BULK_NO_PRODUCTS };
  const fields = BULK_PRICE_FIELDS.filter(([id]) => byId(id).checked).map(([, field]) => field);
  if (!fields.length) return { refusal: BULK_NO_FIELD };
  const kind = byId('bKind').value;
  const read = readPriceChangeValue(byId('bValue').value, kind);
  if (read.refused) return { refusal: BULK_VALUE_REFUSALS[read.refused] };
  const changes = priceChangesOf(records, fields, kind, read.value, Number(byId('bRound').value));
  if (changes.some(({ prices }) => Object.values(prices).includes(Infinity))) return { refusal: BULK_TOO_LARGE };
  return { changes, records };
}

// ---- the preview ----

function changedPriceCount(changes) {
  let count = 0;
  for (const { prices } of changes) count += Object.keys(prices).length;
  return count;
}

function bulkPreviewRow({ record, prices }) {
  const parts = Object.entries(prices).map(([field, now]) =>
    `<span class="price-change">${esc(BULK_PRICE_LABELS[field])}: ${esc(fmt(record[field]))} ← ${esc(fmt(now))}</span>`);
  return `<li><b>${esc(record.name)}</b> ${parts.join('، ')}</li>`;
}

function drawBulkPreview() {
  const preview = byId('bPreview');
  const asked = bulkChangeAsked();
  if (asked.refusal) {
    preview.textContent = asked.refusal;
    return;
  }
  const { changes, records } = asked;
  const summary = 'از ' + fmt(records.length) + ' کالای نمایش داده شده، ' + fmt(changes.length) + ' کالا و '
    + fmt(changedPriceCount(changes)) + ' قیمت تغییر میکند.';
  const rows = changes.slice(0, BULK_PREVIEW_ROWS).map(bulkPreviewRow).join('');
  preview.innerHTML = `<div>${esc(summary)}</div>` + (rows ? `<ul>${rows}</ul>` : '');
}

// ---- applying ----

// The product list with the changes made, new records in place of the changed ones (memory keeps the
// old ones until the store has the new), and the undo entry.
function listWithBulkChanges(changes, at) {
  const positions = new Map(products.map((record, index) => [record, index]));
  const list = products.slice();
  const undo = [];
  for (const { record, prices } of changes) {
    undo.push(bulkUndoChange(record, prices));
    const changed = { ...record, ...prices };
    if ('price' in prices) changed.previousPrice = record.price;
    changed.updatedAt = at;
    list[positions.get(record)] = changed;
  }
  return { list, entry: { madeAt: at, changes: undo } };
}

// Stores the changed products with their undo. Fulfils with a failure to keep the undo (the prices
// are stored then), or null.
async function storeBulkChanges(changes) {
  const { list, entry } = listWithBulkChanges(changes, new Date().toISOString());
  const slot = await writeBulkUndoSlot(entry);
  try {
    await replaceAllProducts(list);
  } catch (err) {
    await discardBulkUndoSlot(slot);
    throw err;
  }
  setLastChange();
  redrawList();
  try {
    await pointBulkUndoAt(slot);
  } catch (err) {
    return err;
  }
  return null;
}

async function applyBulkPriceChange() {
  if (longWorkRunning()) return;
  const asked = bulkChangeAsked();
  if (asked.refusal) {
    alert(asked.refusal);
    return;
  }
  const { changes } = asked;
  if (!changes.length) {
    alert(BULK_NOTHING_CHANGES);
    return;
  }
  if (!confirm('قیمت ' + changes.length + ' کالا تغییر کند؟ این تغییر را میتوانید با دکمه «برگرداندن تغییر گروهی» برگردانید.')) return;
  let outcome;
  try {
    outcome = await runLongWork(BULK_PROGRESS_TEXT, () => storeBulkChanges(changes));
  } catch (err) {
    redrawList();
    alert(BULK_APPLY_FAILED + messageOf(err));
    return;
  }
  if (outcome === undefined) return;
  closeBulkPriceModal();
  alert('قیمت ' + changes.length + ' کالا تغییر کرد.');
  if (outcome) alert(BULK_UNDO_KEEP_FAILED + messageOf(outcome));
}
