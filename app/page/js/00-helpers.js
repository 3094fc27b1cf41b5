// Shared helpers used by every part of the page: escaping, number formatting,
// link addresses, the category list and grouping, search text, elements,
// dialogs, chosen files and downloads.

// Shown, grouped and exported for a product whose category is empty.
const NO_CATEGORY = 'بدون دستهبندی';

// The status text of an available product; any other status counts as unavailable.
const AVAILABLE_STATUS = 'موجود';
// The status the page itself writes for a product that is not available.
const UNAVAILABLE_STATUS = 'ناموجود';

// Created once: building a formatter or collator per call is far slower than using one.
const faNumberFormat = new Intl.NumberFormat('fa-IR');
const faTextCollator = new Intl.Collator('fa');

const DIALOG_SHOWN_CLASS = 'show';
// How long a download's object URL stays valid when the caller names no time.
const DOWNLOAD_REVOKE_MS = 2000;

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// A stored value as text: absent (null or undefined) gives empty text.
function textOf(value) {
  return value === null || value === undefined ? '' : String(value);
}

// Text that is safe inside element content and inside quoted attribute values.
function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (ch) => HTML_ESCAPES[ch]);
}

// A number in Persian digits with the fa-IR grouping; absent, empty or 0 gives zero.
function fmt(value) {
  const number = value === null || value === undefined || value === '' ? 0 : Number(value);
  return faNumberFormat.format(number);
}

// The address a link should open; the stored url itself is never changed.
function normalizedUrl(value) {
  const text = textOf(value).trim();
  if (!text) return '';
  if (/^https?:\/\//i.test(text)) return text;
  return 'https://' + text.replace(/^\/\//, '');
}

// The effective category a record is grouped under.
function categoryLabel(record) {
  return record.category ? String(record.category) : NO_CATEGORY;
}

// Effective categories in order of first appearance, each with its records in list order.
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

// Text with each Persian (U+06F0-U+06F9) and Arabic-Indic (U+0660-U+0669) digit as its ASCII digit: the
// digit keys of a Persian keyboard type those, and every number field reads ASCII.
function asciiDigits(text) {
  return String(text).replace(/[\u06F0-\u06F9\u0660-\u0669]/g, (digit) => String(digit.charCodeAt(0) & 15));
}

// A number written as text by a person or in a sheet: blanks and the thousands separators , ، ٬ dropped,
// digits of any of the three scripts, "." or "٫" as the decimal point, an optional sign and exponent. Other text
// (words, hexadecimal, Infinity) gives NaN; text with nothing left once the separators are dropped gives null.
function decimalFromText(text) {
  const plain = asciiDigits(String(text).replace(/[,\u060C\u066C\s]/g, '')).replace(/\u066B/g, '.');
  if (plain === '') return null;
  return /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(plain) ? Number(plain) : NaN;
}

// Text as a search or a match compares it, so that what a Persian keyboard or a supplier's sheet
// gives finds what is stored: lower case; Arabic yeh, alef maksura, kaf and teh marbuta as their
// Persian letters; Persian and Arabic-Indic digits as 0-9; a zero-width non-joiner as a blank;
// diacritics and the elongation mark dropped. Only for comparing: nothing shown or stored is folded.
// Self-contained (no outer names): the catalogue document carries its source into its own script.
function foldForSearch(value) {
  return String(value)
    .toLowerCase()
    .replace(/[\u0640\u064B-\u065F\u0670]/g, '')
    .replace(/[\u064A\u0649]/g, '\u06CC')
    .replace(/\u0643/g, '\u06A9')
    .replace(/\u0629/g, '\u0647')
    .replace(/\u200C/g, ' ')
    .replace(/[\u06F0-\u06F9\u0660-\u0669]/g, (digit) => String(digit.charCodeAt(0) & 15));
}

// The lower-case text a search looks in: name, sku, category and description.
function productSearchText(record) {
  return [record.name, record.sku, record.category, record.description].map(textOf).join(' ').toLowerCase();
}

// Distinct category names of all products, in Persian alphabetical order.
function categories() {
  const names = new Set();
  for (const record of products) {
    const raw = record.category;
    if (raw === null || raw === undefined || raw === '') {
      names.add(NO_CATEGORY);
      continue;
    }
    const name = String(raw).trim();
    if (name) names.add(name);
  }
  return [...names].sort(faTextCollator.compare);
}

// The text of a failure for an alert: its message, or the value itself.
function messageOf(err) {
  if (err && err.message) return err.message;
  return String(err);
}

// ---- elements, dialogs, files and downloads ----

function byId(id) {
  return document.getElementById(id);
}

// A shown dialog holds the focus until it is hidden (08-dialog-focus.js); `focusId` names the field
// the focus starts in, by default the dialog's first.
function showDialog(id, focusId) {
  const dialog = byId(id);
  dialog.classList.add(DIALOG_SHOWN_CLASS);
  holdFocusIn(dialog, focusId);
}

function hideDialog(id) {
  const dialog = byId(id);
  dialog.classList.remove(DIALOG_SHOWN_CLASS);
  releaseFocusFrom(dialog);
}

// The first file chosen in a file input, or null.
function chosenFile(input) {
  return (input && input.files && input.files[0]) || null;
}

// Hands a Blob to the browser as a download through a detached anchor.
function startDownload(blob, name, revokeAfterMs = DOWNLOAD_REVOKE_MS) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), revokeAfterMs);
}

// data: one text, or a list of texts that are joined in the file.
function downloadBlob(data, name, type) {
  startDownload(new Blob(Array.isArray(data) ? data : [data], { type }), name);
}
