// Product editor: the dialog that creates or changes one product, its price fields, and the shrinking of a
// chosen picture to a JPEG data URL (also used for the shop's logo).

let editId = null;

// Each opening of the editor gets a new number, so that a picture still being shrunk for an earlier opening
// can neither show up in, nor be saved with, a later one.
let editorOpening = 0;
// Promise of the picture chosen during this opening ({ name, data }, or null when none could be made), or null
// when no file was chosen. A later choice that is not a picture falls back to the earlier one.
let editorPictureChoice = null;
// A save in progress; a second click on the save button must not create the product twice.
let editorSaving = false;

const EDITOR_TEXT_FIELDS = [['eSku', 'sku'], ['eDescription', 'description'], ['eUrl', 'url']];
const EDITOR_PRICE_FIELDS = [
  ['ePrice', 'price'],
  ['eDiscountPrice', 'discountPrice'],
  ['ePurchasePrice', 'purchasePrice'],
  ['eWholesalePrice', 'wholesalePrice'],
  ['eConsumerPrice', 'consumerPrice'],
];
// Every key that a save may write; a failed store write puts exactly these back.
const EDITOR_WRITTEN_KEYS = [
  'sku', 'name', 'description', 'category', 'url', 'price', 'discountPrice', 'purchasePrice', 'wholesalePrice',
  'consumerPrice', 'status', 'stock', 'imageName', 'imageData', 'previousPrice', 'updatedAt', 'isNew',
];
const PICTURE_MAX_SIDE = 900;
const PICTURE_QUALITY = 0.82;

function editorField(id) {
  return document.getElementById(id);
}

// ---- price entry ----

function lumoPriceRaw(v) {
  return (v === undefined || v === null ? '' : String(v)).replace(/[^0-9]/g, '');
}

function lumoPriceFormat(v) {
  const digits = lumoPriceRaw(v);
  return digits.replace(/\B(?=(\d{3})+$)/g, ',');
}

function wirePriceField(input) {
  input.addEventListener('input', () => { input.value = lumoPriceFormat(input.value); });
  input.addEventListener('focus', () => { if (input.value === '0') input.value = ''; });
}

// Called first thing by initSettings: every listener of the three dialogs and the closing-note box.
function wireEditorControls() {
  for (const [id] of EDITOR_PRICE_FIELDS) wirePriceField(editorField(id));
  editorField('eImage').addEventListener('change', productPictureChosen);
  wireLogoPicker();
  wireClosingNote();
}

// ---- picture compression ----

// Decoding, shrinking and encoding go through image bitmaps and canvas.toBlob, which the browser runs off the
// main thread: a 12-megapixel photo decoded through an image element froze the page for seconds.

function readFileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error || new Error('file could not be read'));
    reader.readAsDataURL(file);
  });
}

// Pictures that bitmaps cannot take (SVG, for one) are decoded through an image element instead.
async function decodePicture(file) {
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch {
    picture = new Image();
    picture.src = await readFileAsDataUrl(file);
    await picture.decode();
  }
  if (!pictureWidth(picture) || !pictureHeight(picture)) throw new Error('picture has no size');
  return picture;
}

function pictureWidth(picture) {
  return picture.naturalWidth ?? picture.width;
}

function pictureHeight(picture) {
  return picture.naturalHeight ?? picture.height;
}

// Longest side at most maxSide; halves round upwards.
function scaledPictureSize(width, height, maxSide) {
  const larger = Math.max(width, height);
  if (larger <= maxSide) return { width, height };
  const k = maxSide / larger;
  return { width: Math.round(width * k), height: Math.round(height * k) };
}

async function shrunkPicture(picture, size) {
  const unchanged = size.width === pictureWidth(picture) && size.height === pictureHeight(picture);
  if (unchanged || !(picture instanceof ImageBitmap)) return picture;
  return createImageBitmap(picture, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
}

async function encodeJpeg(picture, size, quality) {
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  // JPEG has no transparency: transparent parts become white rather than black.
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(picture, 0, 0, size.width, size.height);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
  if (!blob) throw new Error('picture could not be encoded');
  return readFileAsDataUrl(blob);
}

function releasePicture(picture) {
  if (picture instanceof ImageBitmap) picture.close();
}

async function compressImage(file, maxSide = PICTURE_MAX_SIDE, quality = PICTURE_QUALITY) {
  const picture = await decodePicture(file);
  const size = scaledPictureSize(pictureWidth(picture), pictureHeight(picture), maxSide);
  let shrunk = picture;
  try {
    shrunk = await shrunkPicture(picture, size);
    return await encodeJpeg(shrunk, size, quality);
  } finally {
    releasePicture(picture);
    if (shrunk !== picture) releasePicture(shrunk);
  }
}

// ---- choosing a picture ----

function showEditorPreview(data) {
  const preview = editorField('ePreview');
  if (data) preview.src = data;
  else preview.removeAttribute('src');
}

function productPictureChosen(event) {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  const opening = editorOpening;
  const earlier = editorPictureChoice;
  const choice = compressImage(file).then(
    (data) => ({ name: file.name, data }),
    () => {
      if (opening === editorOpening) alert('فایل انتخاب شده عکس نیست.');
      return earlier;
    },
  );
  editorPictureChoice = choice;
  choice.then((picture) => {
    if (picture && opening === editorOpening && choice === editorPictureChoice) showEditorPreview(picture.data);
  });
}

// ---- opening and closing ----

function beginEditorOpening(title) {
  editorOpening += 1;
  editorPictureChoice = null;
  editorField('eImage').value = '';
  editorField('productModalTitle').textContent = title;
  fillCats();
}

function openProductModal() {
  editId = null;
  beginEditorOpening('محصول جدید');
  for (const [id] of EDITOR_TEXT_FIELDS) editorField(id).value = '';
  editorField('eName').value = '';
  for (const [id] of EDITOR_PRICE_FIELDS) editorField(id).value = '';
  editorField('eStatus').value = AVAILABLE_STATUS;
  showEditorPreview('');
  const cat = editorField('eCat');
  cat.selectedIndex = cat.options.length ? 0 : -1;
  editorField('modal').classList.add('show');
  editorField('eName').focus();
}

function editorText(value) {
  return value === undefined || value === null ? '' : String(value);
}

function edit(id) {
  const rec = products.find((p) => p.id === id);
  if (!rec) return;
  editId = id;
  beginEditorOpening('ویرایش کالا');
  for (const [fieldId, key] of EDITOR_TEXT_FIELDS) editorField(fieldId).value = editorText(rec[key]);
  editorField('eName').value = editorText(rec.name);
  editorField('eCat').value = editorText(rec.category);
  editorField('eStatus').value = rec.status || AVAILABLE_STATUS;
  for (const [fieldId, key] of EDITOR_PRICE_FIELDS) editorField(fieldId).value = editorText(rec[key] ?? 0);
  showEditorPreview(rec.imageData || '');
  editorField('modal').classList.add('show');
  for (const [fieldId] of EDITOR_PRICE_FIELDS) {
    const input = editorField(fieldId);
    input.value = lumoPriceFormat(input.value);
  }
}

function closeModal() {
  editorField('modal').classList.remove('show');
}

// ---- saving ----

// The form as the save writes it, in the record's key order; read at the click, before any waiting.
function readEditorForm(name, category) {
  const text = (id) => editorField(id).value.trim();
  const price = (id) => Math.max(0, Number(editorField(id).value) || 0);
  const status = editorField('eStatus').value;
  return {
    sku: text('eSku'),
    name,
    description: text('eDescription'),
    category,
    price: price('ePrice'),
    discountPrice: price('eDiscountPrice'),
    purchasePrice: price('ePurchasePrice'),
    wholesalePrice: price('eWholesalePrice'),
    consumerPrice: price('eConsumerPrice'),
    status,
    stock: status === AVAILABLE_STATUS ? 1 : 0,
    url: text('eUrl'),
  };
}

function snapshotWrittenKeys(rec) {
  const before = {};
  for (const key of EDITOR_WRITTEN_KEYS) if (Object.hasOwn(rec, key)) before[key] = rec[key];
  return before;
}

function restoreWrittenKeys(rec, before) {
  for (const key of EDITOR_WRITTEN_KEYS) {
    if (Object.hasOwn(before, key)) rec[key] = before[key];
    else delete rec[key];
  }
}

async function saveEdit() {
  if (editorSaving) return;
  for (const [id] of EDITOR_PRICE_FIELDS) {
    const input = editorField(id);
    input.value = lumoPriceRaw(input.value);
  }
  const name = editorField('eName').value.trim();
  const category = (editorField('eCat').value || '').trim();
  if (!name) { alert('نام کالا را وارد کنید.'); return; }
  if (!category) { alert('ابتدا یک دستهبندی ایجاد کنید.'); return; }

  const values = readEditorForm(name, category);
  const opening = editorOpening;
  const targetId = editId;
  const choice = editorPictureChoice;
  editorSaving = true;
  try {
    // A picture still being shrunk is waited for rather than dropped.
    const picture = choice ? await choice : null;
    const saved = await storeEditorValues(targetId, values, picture);
    if (saved && opening === editorOpening) closeModal();
  } finally {
    editorSaving = false;
  }
}

// Writes the values into the record and the store; on a failed write, memory is put back as the store holds it.
async function storeEditorValues(targetId, values, picture) {
  const isNew = targetId === null;
  const rec = isNew ? { id: nextProductId(), ...values, imageName: '', imageData: '' } : products.find((p) => p.id === targetId);
  if (!rec) return true;
  const before = snapshotWrittenKeys(rec);
  const previousPrice = isNew ? 0 : Number(rec.price) || 0;
  Object.assign(rec, values);
  if (picture) {
    rec.imageName = picture.name;
    rec.imageData = picture.data;
  }
  rec.previousPrice = previousPrice;
  rec.updatedAt = new Date().toISOString();
  rec.isNew = isNew;
  if (isNew) products.push(rec);
  try {
    await saveOne(rec);
  } catch (err) {
    if (isNew) {
      const index = products.indexOf(rec);
      if (index >= 0) products.splice(index, 1);
    } else {
      restoreWrittenKeys(rec, before);
    }
    alert('خطا در ذخیره کالا: ' + messageOf(err));
    return false;
  }
  setLastChange();
  fillCats();
  apply();
  return true;
}

// ---- deleting ----

async function removeProduct(id) {
  const index = products.findIndex((p) => p.id === id);
  if (index < 0) return;
  const rec = products[index];
  if (!confirm('کالای «' + editorText(rec.name) + '» حذف شود؟')) return;
  products.splice(index, 1);
  try {
    await deleteOne(id);
  } catch (err) {
    if (!products.includes(rec)) products.splice(Math.min(index, products.length), 0, rec);
    alert('خطا در حذف کالا: ' + messageOf(err));
  }
  fillCats();
  apply();
}
