// Spreadsheet import: merges products, prices and availability from the first sheet of an
// XLSX workbook into the store, then reports what changed. Also the CSV import template.

const IMPORT_ERROR_PREFIX = "خطا در ورود فایل Excel: ";
const IMPORT_PROGRESS_TEXT = 'در حال ورود اطلاعات از Excel...';
// The rows' merge is shown as this share of the reader's work; saving them is the rest.
const IMPORT_MERGE_SHARE = 0.9;
// From this file size on, parsing the sheet holds the page for a second or more (about 0.5 s per MB of
// sheet XML): the progress box is shown before the workbook is read.
const IMPORT_LARGE_FILE_BYTES = 1048576;
const IMPORT_NO_SHEET = "شیت اکسل پیدا نشد.";
const IMPORT_NO_DATA = "فایل اکسل داده قابل ورود ندارد.";
const IMPORT_NO_LAYOUT = "ساختار ستونها شناسایی نشد. فایل باید دارای ستون نام کالا باشد یا با ساختار فایل اصلی زلوشاپ مطابقت داشته باشد.";
const IMPORT_SUMMARY_LINES = ["ورود اطلاعات انجام شد.", "کالای جدید: ", "بهروزرسانی: ", "ردیف ردشده: "];
const IMPORT_REPORT_LINES = ["گزارش تغییرات Excel", "کالای جدید: ", "تغییر قیمت: ", "تغییر وضعیت: "];
const IMPORT_TEMPLATE_HEADER = "نام کالا,کد کالا,توضیحات,دستهبندی,قیمت فروش,قیمت تخفیفدار,قیمت خرید,قیمت همکاری,قیمت مصرفکننده,وضعیت,لینک محصول";
const IMPORT_TEMPLATE_FILE_NAME = "قالب-ورود-کالا.csv";
const IMPORT_TEMPLATE_TYPE = "text/csv;charset=utf-8";
const IMPORT_HEADER_NEEDS = "نام";
const IMPORT_HEADER_ANY = ["قیمت", "مدل", "محصول"];
const IMPORT_COLUMN_VARIANTS = {
  name: ["نام کالا", "نام محصول", "عنوان محصول", "محصول", "کالا", "شرح کالا", "نام"],
  sku: ["کد کالا", "مدل کالا", "مدل", "sku", "کد"],
  description: ["توضیحات", "شرح", "شرح کالا", "مشخصات", "description"],
  category: ["دسته بندی", "دستهبندی", "دسته", "گروه", "گروه کالا"],
  price: ["قیمت فروش", "قیمت مصرف کننده", "قیمت مصرف", "قیمت همکاری", "قیمت"],
  discountPrice: ["قیمت تخفیف دار", "قیمت تخفیفدار", "قیمت تخفیف", "تخفیف دار", "قیمت ویژه"],
  status: ["وضعیت موجودی", "وضعیت", "موجودی", "موجود"],
  link: ["لینک محصول", "لینک", "url", "آدرس"],
};
const IMPORT_STATUS_OFF = ["0", "false", "2"];
const IMPORT_EXPORT_HEADERS = ["ردیف", "لینک محصول", "کد یا مدل", "نام کالا"];
// The change report of an import that stored nothing.
const IMPORT_NO_CHANGES = { added: 0, price: 0, status: 0 };

// Parts are refused before inflating when the archive says they would exceed this; a price
// list of a few hundred thousand rows stays well below it.
const IMPORT_MAX_UNZIPPED_BYTES = 100 * 1024 * 1024;
const IMPORT_TOO_BIG = 'حجم بازشده فایل از 100 مگابایت بیشتر است.';
// The browser's XML parser spends its time per element: a part of tiny elements well inside
// the byte allowance (five bytes each) would hold the page for minutes. Four million tags
// are some eighty thousand rows as LibreOffice writes them, rich-text runs included.
const IMPORT_MAX_TAGS = 4000000;
const IMPORT_REL_NS = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const IMPORT_HEADER_SEARCH_ROWS = 20;
const IMPORT_SHOP_LAYOUT_ROWS = 8;
const IMPORT_SHOP_LAYOUT = { status: 0, price: 2, name: 3, category: 4, link: 5, sku: -1, description: -1, discountPrice: -1 };

function importMissingPart(name) { return 'فایل Excel معتبر نیست: بخش ' + name + ' پیدا نشد.'; }
function importBrokenPart(name) { return 'بخش ' + name + ' فایل Excel خراب است.'; }
function importOversizedPart(name) { return 'بخش ' + name + ' فایل Excel برای یک لیست قیمت بیش از حد بزرگ است.'; }

// ---- Text helpers -------------------------------------------------------------------------

function normHeader(s) {
  return textOf(s).replace(/[\u200C\u200F\uFEFF]/g, ' ').replace(/\s+/g, ' ').trim().toLowerCase();
}

// Rows are sparse (a stray cell reference can name a far column), so only present cells are
// visited; for...in yields array indices in ascending order.
function pickCol(headers, variants) {
  for (const key in headers) {
    const text = normHeader(headers[key]);
    if (variants.some((v) => text.includes(v))) return Number(key);
  }
  return -1;
}

// A cell's text, trimmed; nothing is converted: dates and numbers arrive as the file stores them.
function importCellText(v) {
  return textOf(v).trim();
}

function importRowText(row) {
  const parts = [];
  for (const key in row) parts.push(row[key]);
  return parts.join(' ');
}

// A price cell: a decimal number as sheets typed in Iran write it too ("۱۲٬۵۰۰"); anything else,
// blanks only, or a negative number, is 0.
function importPriceFromCell(raw) {
  const n = decimalFromText(raw);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function importStatusFromCells(statusRaw, columnB) {
  let s = normHeader(statusRaw);
  if (s === '' || s.startsWith('=')) {
    const code = Number(importCellText(columnB));
    if (code === 2) s = UNAVAILABLE_STATUS;
    else if (code === 1) s = AVAILABLE_STATUS;
  }
  return s.includes(UNAVAILABLE_STATUS) || IMPORT_STATUS_OFF.includes(s) ? UNAVAILABLE_STATUS : AVAILABLE_STATUS;
}

// ---- Reading parts ------------------------------------------------------------------------

// The open archive, the declared sizes and what is left of the inflation allowance.
function importArchive(zip, buffer) {
  return { zip, sizes: zipDeclaredSizes(buffer), left: IMPORT_MAX_UNZIPPED_BYTES };
}

// Reads one entry as UTF-8 text, or null when it is absent. The declared size is checked
// before inflating, and the inflation is stopped as soon as it outgrows that size, so an
// archive that lies about its sizes cannot fill the memory either.
function importReadPart(archive, name) {
  const entry = archive.zip.file(name);
  if (!entry) return Promise.resolve(null);
  const declared = archive.sizes.has(name) ? archive.sizes.get(name) : archive.left;
  if (declared > archive.left) return Promise.reject(new Error(IMPORT_TOO_BIG));
  return new Promise((resolve, reject) => {
    const decoder = new TextDecoder('utf-8');
    const pieces = [];
    let total = 0;
    let done = false;
    const stream = entry.internalStream('uint8array');
    const fail = (err) => { if (!done) { done = true; stream.pause(); reject(err); } };
    stream
      .on('data', (chunk) => {
        if (done) return;
        total += chunk.length;
        if (total > declared) { fail(new Error(IMPORT_TOO_BIG)); return; }
        pieces.push(decoder.decode(chunk, { stream: true }));
      })
      .on('error', fail)
      .on('end', () => {
        if (done) return;
        done = true;
        archive.left -= total;
        pieces.push(decoder.decode());
        resolve(pieces.join(''));
      })
      .resume();
  });
}

function importTagCount(text) {
  let count = 0;
  for (let at = text.indexOf('<'); at >= 0 && count <= IMPORT_MAX_TAGS; at = text.indexOf('<', at + 1)) count++;
  return count;
}

function importParseXml(text, name) {
  if (importTagCount(text) > IMPORT_MAX_TAGS) throw new Error(importOversizedPart(name));
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagName('parsererror').length > 0) throw new Error(importBrokenPart(name));
  return doc;
}

async function importRequiredXml(archive, name) {
  const text = await importReadPart(archive, name);
  if (text === null) throw new Error(importMissingPart(name));
  return importParseXml(text, name);
}

// Element queries by local name, so prefixed SpreadsheetML reads like the default namespace.
function xmlAll(node, localName) { return node.getElementsByTagNameNS('*', localName); }

function xmlFirstChild(node, localName) {
  for (let el = node.firstElementChild; el; el = el.nextElementSibling) {
    if (el.localName === localName) return el;
  }
  return null;
}

// The texts of all `t` elements below the node, in document order (plain, rich-text and
// phonetic runs alike). Walked by hand: a query per string costs more than the walk.
function xmlJoinedTexts(node) {
  let text = '';
  for (let el = node.firstElementChild; el; el = el.nextElementSibling) {
    text += el.localName === 't' ? el.textContent : xmlJoinedTexts(el);
  }
  return text;
}

// The first sheet in the workbook's order, found through its relationship.
async function importFirstSheetPath(archive) {
  const workbook = await importRequiredXml(archive, 'xl/workbook.xml');
  const rels = await importRequiredXml(archive, 'xl/_rels/workbook.xml.rels');
  const sheet = xmlAll(workbook, 'sheet')[0];
  if (!sheet) throw new Error(IMPORT_NO_SHEET);
  const id = sheet.getAttribute('r:id') || sheet.getAttributeNS(IMPORT_REL_NS, 'id');
  let target = 'worksheets/sheet1.xml';
  for (const rel of xmlAll(rels, 'Relationship')) {
    if (rel.getAttribute('Id') === id) target = rel.getAttribute('Target') || '';
  }
  if (target.startsWith('/')) target = target.slice(1);
  if (target.startsWith('xl/')) target = target.slice(3);
  return 'xl/' + target;
}

async function importSharedStrings(archive) {
  const text = await importReadPart(archive, 'xl/sharedStrings.xml');
  if (text === null) return [];
  const doc = importParseXml(text, 'xl/sharedStrings.xml');
  return Array.from(xmlAll(doc, 'si'), xmlJoinedTexts);
}

function importColumnIndex(ref) {
  const letters = /[A-Z]+/.exec(ref || '');
  if (!letters) return 0;
  let n = 0;
  for (const ch of letters[0]) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

function importCellValue(c, shared) {
  const type = c.getAttribute('t');
  if (type === 'inlineStr') {
    const inline = xmlFirstChild(c, 'is');
    return inline ? xmlJoinedTexts(inline) : '';
  }
  const v = xmlFirstChild(c, 'v');
  if (!v) return '';
  const text = v.textContent;
  if (type !== 's') return text;
  const s = /^\s*\d+\s*$/.test(text) ? shared[Number(text)] : undefined;
  return typeof s === 'string' ? s : '';
}

// The sheet as rows in document order (row numbers in the file leave no gaps), each a sparse
// array of cell texts by column; the file's own row numbers are kept beside for hyperlinks.
function importSheetGrid(doc, shared) {
  const rows = [];
  const rowNumbers = [];
  const sheetData = xmlAll(doc, 'sheetData')[0];
  if (!sheetData) return { rows, rowNumbers };
  for (let rowEl = sheetData.firstElementChild; rowEl; rowEl = rowEl.nextElementSibling) {
    if (rowEl.localName !== 'row') continue;
    const row = [];
    for (let c = rowEl.firstElementChild; c; c = c.nextElementSibling) {
      if (c.localName === 'c') row[importColumnIndex(c.getAttribute('r'))] = importCellValue(c, shared);
    }
    const stated = Number(rowEl.getAttribute('r'));
    rowNumbers.push(Number.isInteger(stated) && stated > 0 ? stated : (rowNumbers.length ? rowNumbers[rowNumbers.length - 1] + 1 : 1));
    rows.push(row);
  }
  return { rows, rowNumbers };
}

// Hyperlink targets of column B by the file's row number, from the sheet's relationships.
async function importColumnBLinks(archive, sheetPath, sheetDoc) {
  const links = new Map();
  const slash = sheetPath.lastIndexOf('/');
  const relsPath = sheetPath.slice(0, slash + 1) + '_rels/' + sheetPath.slice(slash + 1) + '.rels';
  const text = await importReadPart(archive, relsPath);
  if (text === null) return links;
  const targets = new Map();
  for (const rel of xmlAll(importParseXml(text, relsPath), 'Relationship')) {
    targets.set(rel.getAttribute('Id'), rel.getAttribute('Target') || '');
  }
  for (const link of xmlAll(sheetDoc, 'hyperlink')) {
    const ref = /^B(\d+)(?::|$)/.exec(link.getAttribute('ref') || '');
    const id = link.getAttribute('r:id') || link.getAttributeNS(IMPORT_REL_NS, 'id');
    if (ref && targets.has(id)) links.set(Number(ref[1]), targets.get(id));
  }
  return links;
}

// ---- Layout -------------------------------------------------------------------------------

// The word for "name" is also the start of the word for "unavailable"; without setting that
// word aside, a data row of an unavailable product whose name holds "model" would be taken
// for the header row and the rows below it read with nonsense columns.
function importFindHeaderRow(rows) {
  const limit = Math.min(IMPORT_HEADER_SEARCH_ROWS, rows.length);
  for (let i = 0; i < limit; i++) {
    const text = normHeader(importRowText(rows[i]));
    const withoutStatus = text.split(UNAVAILABLE_STATUS).join(' ');
    if (withoutStatus.includes(IMPORT_HEADER_NEEDS) && IMPORT_HEADER_ANY.some((w) => text.includes(w))) return i;
  }
  return -1;
}

// A code column such as "کد کالا" also holds a name word; when it comes first it would be
// read as the name column too and every name would be replaced by a code. A column of its
// own that holds a name word is taken instead, when there is one.
function importNameColumn(header, skuCol) {
  const nameCol = pickCol(header, IMPORT_COLUMN_VARIANTS.name);
  if (nameCol < 0 || nameCol !== skuCol) return nameCol;
  const others = {};
  for (const key in header) if (Number(key) !== skuCol) others[key] = header[key];
  const other = pickCol(others, IMPORT_COLUMN_VARIANTS.name);
  return other >= 0 ? other : nameCol;
}

function importHeaderColumns(header) {
  const map = {};
  for (const field of Object.keys(IMPORT_COLUMN_VARIANTS)) map[field] = pickCol(header, IMPORT_COLUMN_VARIANTS[field]);
  map.name = importNameColumn(header, map.sku);
  return map;
}

// Our own export heads column B "لینک محصول" and fills it with a label, the link itself being
// a hyperlink; by the column words that label would become every name and link.
function importIsOwnExport(header) {
  return IMPORT_EXPORT_HEADERS.every((title, i) => normHeader(header[i]) === normHeader(title));
}

function importHasShopLayout(rows) {
  const limit = Math.min(IMPORT_SHOP_LAYOUT_ROWS, rows.length);
  for (let i = 0; i < limit; i++) {
    if ([3, 4, 5].every((col) => importCellText(rows[i][col]) !== '')) return true;
  }
  return false;
}

// Column map, first data row and whether the links come from column B's hyperlinks.
function importChooseLayout(rows) {
  if (rows.length < 2) throw new Error(IMPORT_NO_DATA);
  const headerAt = importFindHeaderRow(rows);
  if (headerAt >= 0) {
    const header = rows[headerAt];
    const map = importHeaderColumns(header);
    const ownExport = importIsOwnExport(header);
    if (ownExport) { map.name = 3; map.link = 1; }
    return { map, start: headerAt + 1, ownExport };
  }
  if (!importHasShopLayout(rows)) throw new Error(IMPORT_NO_LAYOUT);
  return { map: { ...IMPORT_SHOP_LAYOUT }, start: 0, ownExport: false };
}

// ---- Merging ------------------------------------------------------------------------------

// A sku or name as the import matches it: folded as the search folds it, so that a sheet's Arabic
// letters or Persian digits find the stored product, then its blanks evened out.
function importMatchKey(value) {
  return normHeader(foldForSearch(textOf(value)));
}

// Finds "the first record whose sku (or name) equals this after importMatchKey" without scanning
// the whole list for every row. Each key lists the positions that ever carried it; a position
// counts only while the record still carries that key.
function importKeyIndex(field, records) {
  const current = [];
  const byKey = new Map();
  const note = (pos) => {
    const key = importMatchKey(records[pos][field]);
    if (current[pos] === key) return;
    current[pos] = key;
    const list = byKey.get(key);
    if (list) list.push(pos);
    else byKey.set(key, [pos]);
  };
  const first = (key) => {
    let best = -1;
    for (const pos of byKey.get(key) || []) {
      if (current[pos] === key && (best < 0 || pos < best)) best = pos;
    }
    return best;
  };
  for (let pos = 0; pos < records.length; pos++) note(pos);
  return { note, first };
}

function importFindRecord(indexes, sku, name) {
  let pos = -1;
  if (sku !== '') pos = indexes.sku.first(importMatchKey(sku));
  if (pos < 0) pos = indexes.name.first(importMatchKey(name));
  return pos;
}

function importHasText(v) { return textOf(v) !== ''; }

function importWritePrice(record, key, cells, col) {
  if (col < 0) return;
  const raw = cells[col];
  if (raw === undefined || raw === null || raw === '') return;
  record[key] = importPriceFromCell(raw);
}

function importWriteFields(record, isNew, cells, map, name, sku, link) {
  record.name = name;
  if (sku !== '') record.sku = sku;
  else if (isNew) record.sku = '';
  if (map.description >= 0) record.description = importCellText(cells[map.description]);
  const category = map.category >= 0 ? importCellText(cells[map.category]) : '';
  if (category !== '') record.category = category;
  else if (!importHasText(record.category)) record.category = NO_CATEGORY;
  importWritePrice(record, 'price', cells, map.price);
  importWritePrice(record, 'discountPrice', cells, map.discountPrice);
  if (link !== '') record.url = link;
  if (map.status >= 0) record.status = importStatusFromCells(cells[map.status], cells[1]);
  else if (!importHasText(record.status)) record.status = AVAILABLE_STATUS;
  record.stock = record.status === AVAILABLE_STATUS ? 1 : 0;
}

// The merge works on its own view of the list: the records as they were when it started, each
// replaced by a working copy once a row changes it, then the records it creates. It holds
// records, not positions in `products`, so a record deleted meanwhile (here or by another open
// copy) never makes a row land on another one; nothing reaches `products` before the end.
function importNewMerge() {
  return { entries: products.slice(), touched: new Map(), added: new Set() };
}

// The working copy of the record at `pos`, made when a row first changes it: beside it the
// record itself and a snapshot of it as it was then, which the change report compares with.
function importWorkingRecord(merge, pos) {
  const entry = merge.entries[pos];
  if (merge.touched.has(entry) || merge.added.has(entry)) return entry;
  const copy = { ...entry };
  merge.touched.set(copy, { record: entry, before: { ...entry }, rows: 0 });
  merge.entries[pos] = copy;
  return copy;
}

// Merges the sheet's rows into the merge's view one row per step, counting into `counts`.
// A new record takes its id when it joins the list at the end, from the list as it is then.
function* importMergeSteps(grid, layout, links, merge, counts) {
  const { map, start } = layout;
  const indexes = { sku: importKeyIndex('sku', merge.entries), name: importKeyIndex('name', merge.entries) };
  for (let i = start; i < grid.rows.length; i++) {
    yield i;
    const cells = grid.rows[i];
    const name = importCellText(cells[map.name]);
    if (name === '') { counts.skipped++; continue; }
    const sku = map.sku >= 0 ? importCellText(cells[map.sku]) : '';
    let pos = importFindRecord(indexes, sku, name);
    const isNew = pos < 0;
    const record = isNew ? { id: null, imageName: '', imageData: '' } : importWorkingRecord(merge, pos);
    const link = layout.ownExport ? importCellText(links.get(grid.rowNumbers[i]))
      : (map.link >= 0 ? importCellText(cells[map.link]) : '');
    importWriteFields(record, isNew, cells, map, name, sku, link);
    if (isNew) {
      pos = merge.entries.push(record) - 1;
      merge.added.add(record);
      counts.added++;
    } else {
      counts.updated++;
      if (merge.touched.has(record)) merge.touched.get(record).rows++;
    }
    indexes.sku.note(pos);
    indexes.name.note(pos);
  }
}

function importNewCounts() {
  return { added: 0, updated: 0, skipped: 0 };
}

// The merge in slices, giving the browser turns between them; report hears the share of rows done.
async function importMergeRowsInSteps(grid, layout, links, merge, report) {
  const counts = importNewCounts();
  await collectInSteps(importMergeSteps(grid, layout, links, merge, counts), grid.rows.length - layout.start, report);
  return counts;
}

// ---- The reader and the change report -----------------------------------------------------

async function importReadWorkbook(file) {
  const buffer = await file.arrayBuffer();
  const archive = importArchive(await JSZip.loadAsync(buffer), buffer);
  const sheetPath = await importFirstSheetPath(archive);
  const shared = await importSharedStrings(archive);
  const sheetDoc = await importRequiredXml(archive, sheetPath);
  const grid = importSheetGrid(sheetDoc, shared);
  const layout = importChooseLayout(grid.rows);
  const links = layout.ownExport ? await importColumnBLinks(archive, sheetPath, sheetDoc) : null;
  return { grid, layout, links };
}

// Reads the chosen workbook and merges it into a view of its own; shows the error when that
// fails. Fulfils with the merge and the reader's counts, or with null when there is nothing to
// store. `job` is the long work it runs as: its box is taken away before every alert.
async function importExcelReader(event, job) {
  const input = event && event.target;
  const file = chosenFile(input);
  if (!file) return null;
  try {
    if (file.size >= IMPORT_LARGE_FILE_BYTES) await showProgressBeforeLongStep(job);
    const { grid, layout, links } = await importReadWorkbook(file);
    const merge = importNewMerge();
    const counts = await importMergeRowsInSteps(grid, layout, links, merge, (done) => reportProgress(job, done * IMPORT_MERGE_SHARE));
    return { merge, counts };
  } catch (err) {
    hideProgress(job);
    alert(IMPORT_ERROR_PREFIX + messageOf(err));
    return null;
  } finally {
    input.value = '';
  }
}

function importAsNumber(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// The fields the rows wrote into a working copy: those that differ from its snapshot.
function importWrittenFields(copy, before) {
  const fields = {};
  for (const key of Object.keys(copy)) if (!sameValue(copy[key], before[key])) fields[key] = copy[key];
  return fields;
}

// What the import changes, as the store takes it: for each record still in the list, the fields
// its rows wrote and its marks; the new records, marked. Each record is compared with its own
// snapshot. The rows of a record deleted while the merge ran count as skipped, not updated.
function importChangeSet(merge, counts) {
  const now = new Date().toISOString();
  const listed = new Set(products);
  const report = { added: 0, price: 0, status: 0 };
  const changes = [];
  for (const [copy, { record, before, rows }] of merge.touched) {
    if (!listed.has(record)) {
      counts.updated -= rows;
      counts.skipped += rows;
      continue;
    }
    const fields = importWrittenFields(copy, before);
    const priceChanged = importAsNumber(copy.price) !== importAsNumber(before.price);
    const statusChanged = copy.status !== before.status;
    if (priceChanged || statusChanged) fields.updatedAt = now;
    if (priceChanged) {
      report.price++;
      fields.previousPrice = importAsNumber(before.price);
    }
    if (statusChanged) report.status++;
    if (Object.keys(fields).length) changes.push([record, fields]);
  }
  for (const record of merge.added) {
    record.updatedAt = now;
    record.isNew = true;
    report.added++;
  }
  return { changes, added: [...merge.added], report };
}

function importSummaryText(counts) {
  return [IMPORT_SUMMARY_LINES[0], IMPORT_SUMMARY_LINES[1] + counts.added,
    IMPORT_SUMMARY_LINES[2] + counts.updated, IMPORT_SUMMARY_LINES[3] + counts.skipped].join('\n');
}

// Stores the merge with its marks in one write and shows the import summary; on a refused
// write memory stays as the store holds it and the error is shown. Fulfils with the change
// counts that were stored.
async function importStoreMerge(merge, counts, job) {
  const { changes, added, report } = importChangeSet(merge, counts);
  try {
    await updateProducts(changes, added);
  } catch (err) {
    hideProgress(job);
    alert(IMPORT_ERROR_PREFIX + messageOf(err));
    return IMPORT_NO_CHANGES;
  }
  redrawList();
  setLastChange();
  hideProgress(job);
  alert(importSummaryText(counts));
  return report;
}

function importReportText(counts) {
  return [IMPORT_REPORT_LINES[0], IMPORT_REPORT_LINES[1] + counts.added,
    IMPORT_REPORT_LINES[2] + counts.price, IMPORT_REPORT_LINES[3] + counts.status].join('\n');
}

// The reader, then the change report: after a failed read or a refused write nothing is stored
// and the report says nothing changed. Runs as the page's one long work: while another runs, the
// chosen file is let go and nothing starts.
async function importExcel(event) {
  const job = beginLongWork();
  if (!job) {
    if (event && event.target) event.target.value = '';
    return;
  }
  try {
    showProgressLater(job, IMPORT_PROGRESS_TEXT);
    const read = await importExcelReader(event, job);
    const report = read ? await importStoreMerge(read.merge, read.counts, job) : IMPORT_NO_CHANGES;
    hideProgress(job);
    alert(importReportText(report));
    apply();
  } finally {
    endLongWork(job);
  }
}

function downloadExcelTemplate() {
  downloadBlob('\uFEFF' + IMPORT_TEMPLATE_HEADER + '\n', IMPORT_TEMPLATE_FILE_NAME, IMPORT_TEMPLATE_TYPE);
}
