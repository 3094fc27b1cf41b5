// Shared helpers used by every part of the page: escaping, number formatting,
// link addresses and the category list.

// Shown, grouped and exported for a product whose category is empty.
const NO_CATEGORY = 'بدون دستهبندی';

// The status text of an available product; any other status counts as unavailable.
const AVAILABLE_STATUS = 'موجود';
// The status the page itself writes for a product that is not available.
const UNAVAILABLE_STATUS = 'ناموجود';

// Created once: building a formatter or collator per call is far slower than using one.
const faNumberFormat = new Intl.NumberFormat('fa-IR');
const faTextCollator = new Intl.Collator('fa');

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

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
  const text = value === null || value === undefined ? '' : String(value).trim();
  if (!text) return '';
  if (/^https?:\/\//i.test(text)) return text;
  return 'https://' + text.replace(/^\/\//, '');
}

// The effective category a record is grouped under.
function categoryLabel(record) {
  return record.category ? String(record.category) : NO_CATEGORY;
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
