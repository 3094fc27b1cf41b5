// Backups, restore, page backup, export package and reset.
// Restore and reset keep memory, the product store and the empty-store flag in step:
// a refused store write leaves all three, and the drawn list, as they were.

const BACKUP_APP_NAME = 'zezizuda-inventory';
const BACKUP_FORMAT_VERSION = '0.2.1';
const PACKAGE_FORMAT_VERSION = '1.0.5';
const BACKUP_EMPTY_FLAG_KEY = 'zezizuda_intentionally_empty';
const BACKUP_SETTINGS_KEY = 'zezizuda_settings_v1';
const BACKUP_NOTE_KEY = 'zezizuda_ad_text';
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

function closingNoteText() {
  const box = document.getElementById('adText');
  return box ? box.value : '';
}

function jsonText(value) {
  return JSON.stringify(value, null, 2);
}

// ---- data backup ----

function exportBackup() {
  const createdAt = new Date().toISOString();
  const backup = {
    app: BACKUP_APP_NAME,
    version: BACKUP_FORMAT_VERSION,
    createdAt,
    products,
  };
  const blob = new Blob([jsonText(backup)], { type: 'application/json;charset=utf-8' });
  startDownload(blob, "پشتیبان-زلوشاپ-" + utcDateOf(createdAt) + '.json', 1000);
}

// ---- restore ----

// A bare array is the list; otherwise the object's products member must be one.
function restoreListFrom(parsed) {
  const list = Array.isArray(parsed) ? parsed : parsed != null ? parsed.products : undefined;
  if (!Array.isArray(list)) throw new Error("ساختار فایل معتبر نیست");
  return list;
}

// Ids become numbers; a missing, zero or non-numeric id takes the record's position
// (counting from 1).
function numberedRecords(list) {
  return list.map((element, index) => {
    const record = { ...element };
    const asNumber = Number(element != null ? element.id : undefined);
    record.id = asNumber ? asNumber : index + 1;
    return record;
  });
}

// The store keys records by id, so a repeated id would silently drop a record. Each
// later repeat gets a fresh id by the usual rule instead: the largest id so far plus 1.
function withUniqueIds(records) {
  let largest = records.reduce((max, r) => Math.max(max, r.id), 0);
  const seen = new Set();
  for (const record of records) {
    if (seen.has(record.id)) record.id = ++largest;
    seen.add(record.id);
  }
  return records;
}

// The store folds a whole-list write into `products` (keeping what another open copy
// stored meanwhile), so the new list must be in memory while it is written; a refused
// write puts the previous list back untouched.
async function replaceWholeCatalogue(records) {
  const previous = products;
  products = records;
  try {
    await saveAll(records);
  } catch (err) {
    products = previous;
    throw err;
  }
}

async function restoreCatalogue(records) {
  await replaceWholeCatalogue(records);
  localStorage.removeItem(BACKUP_EMPTY_FLAG_KEY);
  fillCats();
  apply();
}

async function importBackup(event) {
  const picker = event.target;
  const file = picker.files && picker.files[0];
  if (!file) return;
  try {
    const list = restoreListFrom(JSON.parse(await file.text()));
    if (!confirm("تعداد " + list.length + " کالا بازیابی شود و اطلاعات فعلی جایگزین گردد؟")) return;
    await restoreCatalogue(withUniqueIds(numberedRecords(list)));
    alert("بازیابی با موفقیت انجام شد.");
  } catch (err) {
    alert("خطا در بازیابی: " + messageOf(err));
  } finally {
    picker.value = '';
  }
}

// ---- page backup ----

function currentPageText() {
  return '<!doctype html>\n' + document.documentElement.outerHTML;
}

function exportSourceBackup() {
  try {
    const blob = makeZip([
      ['index.html', currentPageText()],
      [BACKUP_GUIDE_ENTRY, BACKUP_PAGE_GUIDE],
    ]);
    const fileName = "پشتیبان-کامل-برنامه-زلوشاپ-" + utcDateOf(new Date().toISOString()) + '.zip';
    startDownload(blob, fileName, 1500);
  } catch (err) {
    alert("خطا در تهیه پشتیبان کامل برنامه: " + messageOf(err));
  }
}

// ---- JSON as Blob parts ----

// Texts of about this many UTF-16 units are handed to the Blob at a time: large enough that the Blob
// is not made of tens of thousands of tiny parts, small enough never to near the engine's string limit.
const JSON_PART_UNITS = 1 << 20;

// The text JSON.stringify(value, null, 2) gives for the object `value`, as Blob parts: the array
// member `listKey` is written one element at a time, so the whole list is never one string (a
// catalogue with pictures can be larger than the longest string the engine allows).
function indentedJsonParts(value, listKey) {
  const parts = [];
  let pending = '{';
  const add = (text) => {
    pending += text;
    if (pending.length >= JSON_PART_UNITS) {
      parts.push(pending);
      pending = '';
    }
  };
  let first = true;
  for (const [key, member] of Object.entries(value)) {
    const lead = (first ? '\n  ' : ',\n  ') + JSON.stringify(key) + ': ';
    if (key === listKey && Array.isArray(member) && member.length) {
      add(lead + '[');
      member.forEach((element, i) => {
        const text = JSON.stringify(element, null, 2) ?? 'null';
        add((i ? ',\n    ' : '\n    ') + text.replace(/\n/g, '\n    '));
      });
      add('\n  ]');
    } else {
      const text = JSON.stringify(member, null, 2);
      if (text === undefined) continue;
      add(lead + text.replace(/\n/g, '\n  '));
    }
    first = false;
  }
  parts.push(pending + (first ? '}' : '\n}'));
  return parts;
}

// ---- export package ----

const PACKAGE_FAILURE_PREFIX = "خطا در ساخت بسته خروجی: ";

function packageBackupParts() {
  return indentedJsonParts({
    version: PACKAGE_FORMAT_VERSION,
    settings: appSettings,
    products,
    adText: closingNoteText(),
  }, 'products');
}

// Every text is taken before the first await, so the package is one consistent moment.
async function exportAllPackage() {
  try {
    const listNumber = String(appSettings.listNumber);
    const entries = [
      ['catalog-' + listNumber + '.html', [catalogHtml({ interactive: true })]],
      ['backup.json', packageBackupParts()],
      [BACKUP_GUIDE_ENTRY, [BACKUP_PACKAGE_GUIDE]],
    ];
    const blob = await makeDeflatedZip(entries, new Date());
    startDownload(blob, 'zezizuda-package-' + listNumber + '.zip', 2000);
  } catch (err) {
    alert(PACKAGE_FAILURE_PREFIX + messageOf(err));
  }
}

// ---- reset ----

function resetSettingsAndNote() {
  localStorage.setItem(BACKUP_EMPTY_FLAG_KEY, '1');
  localStorage.removeItem(BACKUP_SETTINGS_KEY);
  localStorage.removeItem(BACKUP_NOTE_KEY);
  appSettings = { ...DEFAULT_SETTINGS };
  saveSettingsLocal();
  const box = document.getElementById('adText');
  if (box) box.value = '';
}

async function clearAllData() {
  if (!confirm("هشدار: کلیه کالاها، دستهبندیها و تنظیمات برنامه پاک میشوند. آیا ادامه میدهید؟")) return;
  if (!confirm("تأیید نهایی: این عملیات قابل بازگشت نیست مگر اینکه قبلاً پشتیبان گرفته باشید. مطمئن هستید؟")) return;
  try {
    await replaceWholeCatalogue([]);
    resetSettingsAndNote();
    fillCats();
    apply();
    alert("کلیه اطلاعات برنامه پاک شد.");
  } catch (err) {
    alert("خطا در پاک کردن اطلاعات: " + messageOf(err));
  }
}
