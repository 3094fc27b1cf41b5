// Shapes of a product record's fields. The list, the catalogue, the workbook and the
// backups read the text fields as texts and the prices as finite numbers; a value of
// another kind (an object whose text cannot be made, say) would make them throw.
// Records from a restore file are checked before anything is written: a value with an
// honest reading is brought to its shape, any other refuses the whole file. Records
// already stored in another shape (written before this check existed) are brought to
// shape in memory as they are read, so that drawing never meets them.

const RECORD_TEXT_KEYS = ['sku', 'name', 'description', 'category', 'status', 'url', 'imageName', 'imageData', 'updatedAt'];
const RECORD_NUMBER_KEYS = ['price', 'discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice', 'previousPrice', 'stock'];
// Returned by the readings below when a value has no honest reading.
const NO_READING = Symbol('no reading');

function fileRecordNotObject(position) { return 'کالای شماره ' + position + ' فایل یک رکورد کالا نیست.'; }
function fileRecordNotText(position, key) { return 'کالای شماره ' + position + ' فایل: مقدار ' + key + ' باید متن باشد.'; }
function fileRecordNotNumber(position, key) { return 'کالای شماره ' + position + ' فایل: مقدار ' + key + ' باید عدد باشد.'; }

// A text field: text stays, a finite number becomes its text, null becomes empty text.
function textReading(value) {
  if (typeof value === 'string') return value;
  if (value === null) return '';
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return NO_READING;
}

// A number field: a finite number stays; null or blank text is no price, 0; a decimal text
// (the page's own Persian form "۱۲٬۰۰۰" included) becomes its number.
function numberReading(value) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : NO_READING;
  if (value === null) return 0;
  if (typeof value !== 'string') return NO_READING;
  const number = decimalFromText(value);
  if (number === null) return 0;
  return Number.isFinite(number) ? number : NO_READING;
}

function isRecordObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A copy of one element of a restore file with every field in its shape; throws, naming
// the element's position (from 1), when an element or a field has no honest reading.
function fileRecordInShape(element, position) {
  if (!isRecordObject(element)) throw new Error(fileRecordNotObject(position));
  const record = { ...element };
  for (const key of RECORD_TEXT_KEYS) {
    if (record[key] === undefined) continue;
    const text = textReading(record[key]);
    if (text === NO_READING) throw new Error(fileRecordNotText(position, key));
    record[key] = text;
  }
  for (const key of RECORD_NUMBER_KEYS) {
    if (record[key] === undefined) continue;
    const number = numberReading(record[key]);
    if (number === NO_READING) throw new Error(fileRecordNotNumber(position, key));
    record[key] = number;
  }
  return record;
}

// Some text for a stored value without an honest reading: what JSON makes of it, or empty.
function storedValueText(value) {
  try {
    return typeof value === 'object' ? JSON.stringify(value) ?? '' : String(value);
  } catch (ignored) {
    return '';
  }
}

function recordInShape(record) {
  for (const key of RECORD_TEXT_KEYS) {
    const value = record[key];
    if (value !== undefined && typeof value !== 'string') return false;
  }
  for (const key of RECORD_NUMBER_KEYS) {
    const value = record[key];
    if (value !== undefined && !(typeof value === 'number' && Number.isFinite(value))) return false;
  }
  return true;
}

// Brings a record read from the store to shape, in place: honest readings as for a file,
// otherwise some text or 0. Absent fields stay absent. Returns the record.
function bringToShape(record) {
  if (recordInShape(record)) return record;
  for (const key of RECORD_TEXT_KEYS) {
    if (record[key] === undefined || typeof record[key] === 'string') continue;
    const text = textReading(record[key]);
    record[key] = text === NO_READING ? storedValueText(record[key]) : text;
  }
  for (const key of RECORD_NUMBER_KEYS) {
    if (record[key] === undefined) continue;
    const number = numberReading(record[key]);
    record[key] = number === NO_READING ? 0 : number;
  }
  return record;
}

// The record itself when it is in shape, else a copy brought to shape.
function inShape(record) {
  return recordInShape(record) ? record : bringToShape({ ...record });
}

// Copies of the records as they are now, for an output written over several turns: nothing
// changed meanwhile (a deleted product, an edit, another copy's news) reaches it or shifts its slices.
// Only plain objects are copied: anything else in the list is written as it is.
function recordCopies(list) {
  return list.map((record) => (isRecordObject(record) && Object.getPrototypeOf(record) === Object.prototype ? { ...record } : record));
}

// ---- ids of stored records ----

// An id the page can look a record up by: a safe whole number from 1 up, as a number. Row buttons
// and description boxes hand ids back as numbers, so an id stored as text ("7", "a7") is never found.
function hasSafeId(record) {
  return typeof record.id === 'number' && usableId(record.id) === record.id;
}

// Brings the ids of stored records to the rule a restore applies, in place: a safe id stays; text
// holding one ("7") becomes that number unless another record has it; any other id ("a7", 0, 2.5,
// 2^53) takes a free one. Returns [old id, record] for each record whose id changed.
function renumberUnsafeIds(records) {
  const taken = new Set(records.filter(hasSafeId).map((record) => record.id));
  const renumbered = [];
  const renumber = (record, id) => {
    renumbered.push([record.id, record]);
    record.id = id;
    taken.add(id);
  };
  const unsafe = records.filter((record) => !hasSafeId(record));
  const rest = [];
  for (const record of unsafe) {
    const number = usableId(record.id);
    if (number && !taken.has(number)) renumber(record, number);
    else rest.push(record);
  }
  const freeId = freeIds([...taken]);
  for (const record of rest) renumber(record, freeId());
  return renumbered;
}
