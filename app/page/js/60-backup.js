// Backups, restore, page backup, export package and reset.
// Restore and reset keep memory, the product store and the empty-store flag in step:
// a refused store write leaves all three, and the drawn list, as they were.

const BACKUP_APP_NAME = 'zezizuda-inventory';
const BACKUP_FORMAT_VERSION = '0.2.1';
const PACKAGE_FORMAT_VERSION = '1.0.5';
const BACKUP_GUIDE_ENTRY = "راهنما.txt";
const BACKUP_PAGE_GUIDE = [
  "مدیریت لیست قیمت زلوشاپ - نسخه 1.0.5",
  '',
  "1) فایل index.html را با Chrome یا Edge باز کنید.",
  "2) اطلاعات کالاها در مرورگر ذخیره میشود.",
  "3) برای انتقال اطلاعات، از دکمه پشتیبان اطلاعات استفاده کنید.",
  "4) فایل حاضر، پشتیبان کامل سورس برنامه است.",
].join('\n');
const BACKUP_PACKAGE_GUIDE = "فایل catalog را با Chrome یا Edge باز کنید. جستوجو و لینکها داخل کاتالوگ فعال هستند. برای چاپ PDF، داخل کاتالوگ دکمه چاپ را بزنید و Save as PDF را انتخاب کنید.";

function utcDateOf(isoStamp) {
  return isoStamp.slice(0, 10);
}

// ---- output in pieces ----

// Generated text is collected in pieces of a few million characters, and each full piece (a list of
// strings) is handed to `pack`, which makes it a Blob or bytes, at once: the engine caps one string near
// 512 MB, and a catalogue with pictures passes that. A piece never ends between the halves of a surrogate
// pair, so packing the pieces one by one gives the same bytes as packing the whole text.
const OUTPUT_PIECE_CHARS = 4 * 1024 * 1024;

function isHighSurrogate(code) {
  return code >= 0xD800 && code <= 0xDBFF;
}

function pieceCollector(pack, pieceChars = OUTPUT_PIECE_CHARS) {
  const packed = [];
  let pending = [];
  let pendingChars = 0;
  function flush(last) {
    const parts = pending;
    pending = [];
    pendingChars = 0;
    const tail = parts[parts.length - 1];
    if (!last && tail && isHighSurrogate(tail.charCodeAt(tail.length - 1))) {
      parts[parts.length - 1] = tail.slice(0, -1);
      pending = [tail.slice(-1)];
      pendingChars = 1;
    }
    if (parts.some((part) => part.length)) packed.push(pack(parts));
  }
  return {
    add(text) {
      if (!text) return;
      pending.push(text);
      pendingChars += text.length;
      if (pendingChars >= pieceChars) flush(false);
    },
    finish() {
      flush(true);
      return packed;
    },
  };
}

// ---- data backup ----

// The text JSON.stringify(object, null, 2) gives, written member by member and each list member element
// by element, so that no string holds more than one record. Each value is written by JSON.stringify
// itself, wrapped at the depth it has in the object and cut out again: indentation and what JSON makes of
// odd values (a member left out, null for an undefined element) are exactly its own.
// Yields after each list element, so that the writing can be spread over several turns.
function* addBackupJson(object, add) {
  let members = 0;
  for (const key of Object.keys(object)) {
    const value = object[key];
    if (Array.isArray(value)) {
      add((members ? ',\n  ' : '{\n  ') + JSON.stringify(key) + ': ');
      yield* addJsonListElements(value, add);
    } else {
      const wrapped = JSON.stringify({ [key]: value }, null, 2);
      if (wrapped === '{}') continue;
      add(members ? ',\n  ' : '{\n  ');
      add(wrapped.slice(4, -2)); // without "{\n  " and "\n}"
    }
    members += 1;
  }
  add(members ? '\n}' : '{}');
}

function* addJsonListElements(list, add) {
  if (list.length === 0) {
    add('[]');
    return;
  }
  for (let i = 0; i < list.length; i++) {
    add(i ? ',\n    ' : '[\n    ');
    add(JSON.stringify([[list[i]]], null, 2).slice(10, -6)); // without "[\n  [\n    " and "\n  ]\n]"
    yield i;
  }
  add('\n  ]');
}

async function exportBackup() {
  try {
    await runLongWork('در حال ساخت پشتیبان اطلاعات...', async (report) => {
      const createdAt = new Date().toISOString();
      const records = recordCopies(products);
      const backup = {
        app: BACKUP_APP_NAME,
        version: BACKUP_FORMAT_VERSION,
        createdAt,
        products: records,
      };
      const pieces = pieceCollector((parts) => new Blob(parts));
      await collectInSteps(addBackupJson(backup, pieces.add), records.length, report);
      const blob = new Blob(pieces.finish(), { type: 'application/json;charset=utf-8' });
      startDownload(blob, "پشتیبان-زلوشاپ-" + utcDateOf(createdAt) + '.json', 1000);
    });
  } catch (err) {
    alert("خطا در تهیه پشتیبان اطلاعات: " + messageOf(err));
  }
}

// ---- restore ----

// A bare array is the list; otherwise the object's products member must be one.
function restoreListFrom(parsed) {
  const list = Array.isArray(parsed) ? parsed : parsed != null ? parsed.products : undefined;
  if (!Array.isArray(list)) throw new Error("ساختار فایل معتبر نیست");
  return list;
}

// Each element checked and brought to the shapes the page draws (refusing the whole file,
// by position, before anything is written). Ids: a safe whole number from 1 up (or its
// text) is kept; anything else (missing, 0, text, fractions, negatives, 2^53 and beyond)
// takes the record's position, counting from 1.
function restoredRecords(list) {
  return list.map((element, index) => {
    const record = fileRecordInShape(element, index + 1);
    record.id = usableId(element.id) || index + 1;
    return record;
  });
}

// The store keys records by id, so a repeated id would silently drop a record. Each
// later repeat gets a fresh id by the usual rule instead: the largest id so far plus 1.
function withUniqueIds(records) {
  const freeId = freeIds(records.map((r) => r.id));
  const seen = new Set();
  for (const record of records) {
    if (seen.has(record.id)) record.id = freeId();
    seen.add(record.id);
  }
  return records;
}

// Reads, checks and writes the file's records; fulfils once the store holds them and
// rejects, with nothing written, on any failure. False when the user cancelled. `job` is the long
// work it runs as: its box is taken away for the question.
async function restoreFromFile(file, job) {
  showProgressLater(job, 'در حال خواندن فایل پشتیبان...');
  const list = restoreListFrom(await readBackupFile(file));
  const records = withUniqueIds(restoredRecords(list));
  hideProgress(job);
  if (!confirm("تعداد " + list.length + " کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟")) return false;
  showProgressLater(job, 'در حال بازیابی اطلاعات...');
  await replaceAllProducts(records);
  return true;
}

// A failure is reported only while nothing is written; once the store holds the file's
// records, the page shows them.
async function importBackup(event) {
  const picker = event.target;
  const file = chosenFile(picker);
  if (!file) return;
  const job = beginLongWork();
  try {
    if (!job) return;
    let restored = false;
    try {
      restored = await restoreFromFile(file, job);
    } catch (err) {
      hideProgress(job);
      alert("خطا در بازیابی: " + messageOf(err));
    }
    if (!restored) return;
    noteStoreEmptiedByUser(products.length === 0);
    redrawList();
    hideProgress(job);
    await forgetBulkUndo();
    alert("بازیابی با موفقیت انجام شد.");
  } finally {
    if (job) endLongWork(job);
    picker.value = '';
  }
}

// ---- page backup ----

// A node's markup as the browser writes it inside its parent, for nodes other than elements.
function childNodeMarkup(holder, node) {
  holder.replaceChildren(node.cloneNode(false));
  return holder.innerHTML;
}

// An element's outer markup in pieces: start tag, children one by one, end tag. The tags come from a
// childless copy, so attributes are written exactly as the browser writes them; an element whose markup
// cannot be split that way (no element inside, a template, a void or foreign-named element) is written whole.
// Yields after each element, so that the writing can be spread over several turns.
function* addElementMarkup(element, add) {
  yield element;
  if (!element.firstElementChild || element.localName === 'template') {
    add(element.outerHTML);
    return;
  }
  const bare = element.cloneNode(false);
  const tags = bare.outerHTML;
  const endTag = '</' + element.localName + '>';
  if (!tags.endsWith(endTag)) {
    add(element.outerHTML);
    return;
  }
  add(tags.slice(0, -endTag.length));
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.ELEMENT_NODE) yield* addElementMarkup(child, add);
    else add(childNodeMarkup(bare, child));
  }
  add(endTag);
}

// The live page, with pictures drawn in its table, can pass the engine's longest string: it is written
// element by element into UTF-8 pieces, in slices so that the page stays responsive. `root` is a copy
// of the page's root element taken at the click: the page itself changes meanwhile (its whole-data
// controls are disabled while the backup is made), and the backup is the page as it was.
async function currentPageBytes(root, report) {
  const encoder = new TextEncoder();
  const pieces = pieceCollector((parts) => encoder.encode(parts.join('')));
  pieces.add('<!doctype html>\n');
  const elements = root.getElementsByTagName('*').length + 1;
  await collectInSteps(addElementMarkup(root, pieces.add), elements, report);
  return pieces.finish();
}

// Packing takes about as long as writing the markup.
const PAGE_BACKUP_MARKUP_SHARE = 0.5;

async function exportSourceBackup() {
  if (longWorkRunning()) return;
  // A copy within this document: in a document without scripting, noscript would be written differently.
  const root = document.documentElement.cloneNode(true);
  try {
    await runLongWork('در حال ساخت پشتیبان کامل برنامه...', async (report) => {
      const page = await currentPageBytes(root, (done) => report(done * PAGE_BACKUP_MARKUP_SHARE));
      await yieldToBrowser();
      const blob = makeZip([
        ['index.html', page],
        [BACKUP_GUIDE_ENTRY, BACKUP_PAGE_GUIDE],
      ]);
      const fileName = "پشتیبان-کامل-برنامه-زلوشاپ-" + utcDateOf(new Date().toISOString()) + '.zip';
      startDownload(blob, fileName, 1500);
    });
  } catch (err) {
    alert("خطا در تهیه پشتیبان کامل برنامه: " + messageOf(err));
  }
}

// ---- export package ----

const PACKAGE_FAILURE_PREFIX = "خطا در ساخت بسته خروجی: ";

// Copies of the records and settings as they are at the click. The package is written in slices while
// the user may go on editing; from the copies its catalogue and its backup still show one moment.
function packageMoment() {
  const copies = new Map(products.map((record) => [record, { ...record }]));
  return {
    listNumber: String(appSettings.listNumber),
    settings: { ...appSettings },
    products: [...copies.values()],
    shown: outProducts().map((record) => copies.get(record) ?? { ...record }),
    adText: closingNoteText(),
  };
}

// The package backup as Blobs of a few million characters each, written like the data backup.
async function packageBackupParts(moment, report) {
  const pieces = pieceCollector((parts) => new Blob(parts));
  const backup = { version: PACKAGE_FORMAT_VERSION, settings: moment.settings, products: moment.products, adText: moment.adText };
  await collectInSteps(addBackupJson(backup, pieces.add), moment.products.length, report);
  return pieces.finish();
}

// Writing the two texts takes about a third of the package's time; compressing them the rest.
const PACKAGE_TEXT_SHARE = 0.3;

async function exportAllPackage() {
  try {
    await runLongWork('در حال ساخت بسته خروجی...', async (report) => {
      const madeAt = new Date();
      const moment = packageMoment();
      // The catalogue's frame is laid out now, in the same turn as the copies. The catalogue is
      // compressed in its worker while the backup is being written.
      const catalog = catalogHtmlInSteps({ interactive: true, items: moment.shown }, (done) => report(done * PACKAGE_TEXT_SHARE / 2));
      const backup = catalog.then(() => packageBackupParts(moment, (done) => report((1 + done) * PACKAGE_TEXT_SHARE / 2)));
      const entries = [
        [catalogFileName(moment.listNumber), catalog],
        ['backup.json', backup],
        [BACKUP_GUIDE_ENTRY, [BACKUP_PACKAGE_GUIDE]],
      ];
      const blob = await makeDeflatedZip(entries, madeAt, (done) => report(PACKAGE_TEXT_SHARE + done * (1 - PACKAGE_TEXT_SHARE)));
      startDownload(blob, 'zezizuda-package-' + moment.listNumber + '.zip', 2000);
    });
  } catch (err) {
    alert(PACKAGE_FAILURE_PREFIX + messageOf(err));
  }
}

// ---- reset ----

async function clearAllData() {
  if (longWorkRunning()) return;
  if (!confirm("هشدار: کلیه کالاها، دستهبندیها و تنظیمات برنامه پاک میشوند. آیا ادامه میدهید؟")) return;
  if (!confirm("تأیید نهایی: این عملیات قابل بازگشت نیست مگر اینکه قبلاً پشتیبان گرفته باشید. مطمئن هستید؟")) return;
  try {
    await runLongWork('در حال پاک کردن اطلاعات...', async () => {
      await replaceAllProducts([]);
      noteStoreEmptiedByUser(true);
      resetSettingsAndNote();
      redrawList();
    });
    await forgetBulkUndo();
    alert("کلیه اطلاعات برنامه پاک شد.");
  } catch (err) {
    alert("خطا در پاک کردن اطلاعات: " + messageOf(err));
  }
}
