// Keeping the catalogue: the browser may evict this origin's storage under disk pressure unless it is made
// persistent. The page asks once at start, says so in one quiet line when the browser will not promise it,
// and shows in the settings dialog how much room the storage takes and has left.

const STORAGE_NOTE_TEXT = 'مرورگر نگهداری دائمی اطلاعات را تضمین نکرد و ممکن است هنگام کمبود فضای دیسک آنها را پاک کند؛ لطفاً مرتب با دکمه «پشتیبان اطلاعات» پشتیبان بگیرید.';
const STORAGE_USE_PREFIX = 'فضای ذخیره: ';
const STORAGE_UNKNOWN_TEXT = STORAGE_USE_PREFIX + 'نامعلوم';
const MEBIBYTE = 1024 * 1024;

const storageSizeFormat = new Intl.NumberFormat('fa-IR', { maximumFractionDigits: 1 });

function browserStorage() {
  return navigator.storage || null;
}

function showStorageNote() {
  const note = byId('storageNote');
  note.textContent = STORAGE_NOTE_TEXT;
  note.hidden = false;
}

// Never blocks the start and never alerts: a refusal, a missing API and a failing request all lead to the note.
async function requestPersistentStorage() {
  const storage = browserStorage();
  let kept = false;
  try {
    kept = Boolean(storage && typeof storage.persist === 'function' && await storage.persist());
  } catch {
    kept = false;
  }
  if (!kept) showStorageNote();
  return kept;
}

function storageSizeText(bytes) {
  const mebibytes = bytes / MEBIBYTE;
  if (mebibytes >= 1024) return storageSizeFormat.format(mebibytes / 1024) + ' گیگابایت';
  return storageSizeFormat.format(mebibytes) + ' مگابایت';
}

async function storageUseText() {
  const storage = browserStorage();
  if (!storage || typeof storage.estimate !== 'function') return STORAGE_UNKNOWN_TEXT;
  try {
    const { usage, quota } = await storage.estimate();
    if (!Number.isFinite(usage) || !Number.isFinite(quota)) return STORAGE_UNKNOWN_TEXT;
    return STORAGE_USE_PREFIX + storageSizeText(usage) + ' استفاده شده، ' + storageSizeText(Math.max(0, quota - usage)) + ' آزاد';
  } catch {
    return STORAGE_UNKNOWN_TEXT;
  }
}

// Filled after the dialog opens; an answer for an earlier opening is dropped.
async function showStorageUse() {
  const line = byId('sStorage');
  const opening = settingsOpening;
  line.textContent = '';
  const text = await storageUseText();
  if (opening === settingsOpening) line.textContent = text;
}
