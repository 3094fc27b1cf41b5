// Store settings (one localStorage record, edited in the settings dialog) and the closing note under the table.

const SETTINGS_KEY = 'zezizuda_settings_v1';
const AD_TEXT_KEY = 'zezizuda_ad_text';
const DEFAULT_MAIN_COLOR = '#155e75';
const LOGO_MAX_SIDE = 500;
const LOGO_QUALITY = 0.85;

const DEFAULT_SETTINGS = {
  storeName: 'زلوشاپ',
  listNumber: 1,
  phone: '',
  website: 'https://zelo-shop.example',
  whatsapp: '',
  instagram: '',
  channel: '',
  color: DEFAULT_MAIN_COLOR,
  logoData: '',
  priceMode: 'sale-discount',
  theme: 'classic',
};

let appSettings = { ...DEFAULT_SETTINGS };

// Each opening of the dialog gets a new number; a logo still being shrunk for an earlier one is then ignored.
let settingsOpening = 0;
let logoChoice = 0;
// The closing note is written on every keystroke; a refused write is reported once, not on every key.
let closingNoteWriteFailed = false;

const SETTINGS_TEXT_FIELDS = [
  ['sPhone', 'phone'],
  ['sWebsite', 'website'],
  ['sWhatsapp', 'whatsapp'],
  ['sInstagram', 'instagram'],
  ['sChannel', 'channel'],
];

// ---- start-up ----

// Stored text that is missing, not JSON or not an object counts as no stored settings.
function readStoredSettings() {
  try {
    const text = localStorage.getItem(SETTINGS_KEY);
    const parsed = text === null ? {} : JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

// Defaults overlaid key by key; extra stored keys follow the defaults' keys.
function mergedSettings(stored) {
  const known = Object.entries(DEFAULT_SETTINGS)
    .map(([key, value]) => [key, Object.hasOwn(stored, key) ? stored[key] : value]);
  const extra = Object.entries(stored).filter(([key]) => !Object.hasOwn(DEFAULT_SETTINGS, key));
  return Object.fromEntries([...known, ...extra]);
}

function applyMainColor() {
  document.documentElement.style.setProperty('--p', appSettings.color || DEFAULT_MAIN_COLOR);
}

function saveSettingsLocal() {
  localStorage.setItem(SETTINGS_KEY, JSON.stringify(appSettings));
  applyMainColor();
}

function alertSettingsWriteFailed(err) {
  alert('خطا در ذخیره تنظیمات: ' + messageOf(err));
}

function initSettings() {
  loadClosingNote();
  appSettings = mergedSettings(readStoredSettings());
  try {
    saveSettingsLocal();
  } catch (err) {
    // The page must still start, in the settings' colour.
    applyMainColor();
    alertSettingsWriteFailed(err);
  }
}

// Back to the defaults, with no closing note: what clearing all data leaves.
function resetSettingsAndNote() {
  localStorage.removeItem(SETTINGS_KEY);
  localStorage.removeItem(AD_TEXT_KEY);
  appSettings = { ...DEFAULT_SETTINGS };
  saveSettingsLocal();
  const box = byId('adText');
  if (box) box.value = '';
}

// ---- closing note ----

function loadClosingNote() {
  let text = null;
  try {
    text = localStorage.getItem(AD_TEXT_KEY);
  } catch {
    text = null;
  }
  byId('adText').value = text === null ? '' : text;
}

// The note as the box holds it now; the outputs take it from here, not from storage.
function closingNoteText() {
  const box = byId('adText');
  return box ? box.value : '';
}

function storeClosingNote() {
  try {
    localStorage.setItem(AD_TEXT_KEY, byId('adText').value);
    closingNoteWriteFailed = false;
  } catch (err) {
    if (closingNoteWriteFailed) return;
    closingNoteWriteFailed = true;
    alert('خطا در ذخیره متن انتهای لیست: ' + messageOf(err));
  }
}

function wireClosingNote() {
  byId('adText').addEventListener('input', storeClosingNote);
}

// ---- the dialog ----

function logoChosen(event) {
  const file = chosenFile(event.target);
  if (!file) return;
  const opening = settingsOpening;
  const choice = ++logoChoice;
  compressImage(file, LOGO_MAX_SIDE, LOGO_QUALITY).then(
    (data) => { if (opening === settingsOpening && choice === logoChoice) showPicturePreview('sLogoPreview', data); },
    () => {}, // not a picture: the preview stays as it was
  );
}

// The list number is a number field: the browser drops Persian and Arabic-Indic digits before any script sees
// its value, so typed or pasted text is put in with ASCII digits instead, just before it goes in.
function insertListNumberAscii(event) {
  const text = event.data ?? event.dataTransfer?.getData('text/plain') ?? null;
  if (text === null) return;
  const ascii = asciiDigits(text);
  if (ascii === text) return;
  event.preventDefault();
  document.execCommand('insertText', false, ascii);
}

function wireListNumberDigits() {
  byId('sListNumber').addEventListener('beforeinput', insertListNumberAscii);
}

function wireLogoPicker() {
  byId('sLogo').addEventListener('change', logoChosen);
}

function openSettingsModal() {
  settingsOpening += 1;
  const s = appSettings;
  byId('sStoreName').value = s.storeName || '';
  byId('sListNumber').value = s.listNumber || 1;
  for (const [id, key] of SETTINGS_TEXT_FIELDS) byId(id).value = s[key] || '';
  byId('sColor').value = s.color || DEFAULT_MAIN_COLOR;
  byId('sPriceMode').value = s.priceMode || DEFAULT_SETTINGS.priceMode;
  byId('sTheme').value = s.theme || DEFAULT_SETTINGS.theme;
  byId('sLogo').value = '';
  showPicturePreview('sLogoPreview', s.logoData || '');
  showDialog('settingsModal');
  showStorageUse();
}

function closeSettingsModal() {
  hideDialog('settingsModal');
}

function settingsFromDialog() {
  const listNumber = byId('sListNumber').value;
  const logoSource = byId('sLogoPreview').getAttribute('src') || '';
  const text = (id) => byId(id).value.trim();
  return {
    storeName: text('sStoreName') || 'فروشگاه',
    listNumber: listNumber === '' ? 1 : Number(listNumber),
    phone: text('sPhone'),
    website: text('sWebsite'),
    whatsapp: text('sWhatsapp'),
    instagram: text('sInstagram'),
    channel: text('sChannel'),
    color: byId('sColor').value || DEFAULT_MAIN_COLOR,
    logoData: logoSource.startsWith('data:') ? logoSource : appSettings.logoData,
    priceMode: byId('sPriceMode').value,
    theme: byId('sTheme').value,
  };
}

function saveSettings() {
  const stored = appSettings;
  appSettings = settingsFromDialog();
  try {
    saveSettingsLocal();
  } catch (err) {
    // Memory goes back to what the store holds, so no output uses settings that were never kept; the dialog
    // stays open with its input, so the user can try again.
    appSettings = stored;
    alertSettingsWriteFailed(err);
    return;
  }
  closeSettingsModal();
  alert('تنظیمات ذخیره شد.');
}
