// Product editor: the dialog that creates or changes one product, its price fields and its picture.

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

// ---- price entry ----

// The digits of a price as ASCII; a Persian keyboard's digits count, everything else is dropped.
function lumoPriceRaw(v) {
  return asciiDigits(textOf(v)).replace(/[^0-9]/g, '');
}

function lumoPriceFormat(v) {
  const digits = lumoPriceRaw(v);
  return digits.replace(/\B(?=(\d{3})+$)/g, ',');
}

// Where the caret goes in grouped text: right after its `count`th digit.
function caretAfterDigits(text, count) {
  if (count <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] >= '0' && text[i] <= '9' && ++seen === count) return i + 1;
  }
  return text.length;
}

// Rewrites the field grouped; the caret stays after the same digits, so typing or deleting in the middle of a
// price goes on where the user was instead of jumping to the end.
function regroupPriceField(input) {
  const text = input.value;
  const grouped = lumoPriceFormat(text);
  if (grouped === text) return;
  const caret = input.selectionStart ?? text.length;
  const digitsBeforeCaret = lumoPriceRaw(text.slice(0, caret)).length;
  input.value = grouped;
  const at = caretAfterDigits(grouped, digitsBeforeCaret);
  input.setSelectionRange(at, at);
}

// Backspace or Delete against a grouping comma takes the digit beyond it: the comma alone would come straight
// back at the regrouping and the key would seem to do nothing.
function stepOverGroupingComma(event) {
  const input = event.target;
  const at = input.selectionStart;
  if (at === null || at !== input.selectionEnd) return;
  if (event.inputType === 'deleteContentBackward' && input.value[at - 1] === ',') input.setSelectionRange(at - 1, at - 1);
  else if (event.inputType === 'deleteContentForward' && input.value[at] === ',') input.setSelectionRange(at + 1, at + 1);
}

function wirePriceField(input) {
  input.addEventListener('beforeinput', stepOverGroupingComma);
  input.addEventListener('input', () => regroupPriceField(input));
  input.addEventListener('focus', () => { if (input.value === '0') input.value = ''; });
}

// The editor's own listeners: its price fields and its picture.
function wireEditorControls() {
  for (const [id] of EDITOR_PRICE_FIELDS) wirePriceField(byId(id));
  wireListNumberDigits();
  byId('eImage').addEventListener('change', productPictureChosen);
}

// ---- choosing a picture ----

function productPictureChosen(event) {
  const file = chosenFile(event.target);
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
    if (picture && opening === editorOpening && choice === editorPictureChoice) showPicturePreview('ePreview', picture.data);
  });
}

// ---- opening and closing ----

function beginEditorOpening(title) {
  editorOpening += 1;
  editorPictureChoice = null;
  byId('eImage').value = '';
  byId('productModalTitle').textContent = title;
  fillCats();
}

function openProductModal() {
  editId = null;
  beginEditorOpening('محصول جدید');
  for (const [id] of EDITOR_TEXT_FIELDS) byId(id).value = '';
  byId('eName').value = '';
  for (const [id] of EDITOR_PRICE_FIELDS) byId(id).value = '';
  byId('eStatus').value = AVAILABLE_STATUS;
  showPicturePreview('ePreview', '');
  const cat = byId('eCat');
  cat.selectedIndex = cat.options.length ? 0 : -1;
  showDialog('modal', 'eName');
}

function edit(id) {
  const rec = products.find((p) => p.id === id);
  if (!rec) return;
  editId = id;
  beginEditorOpening('ویرایش کالا');
  for (const [fieldId, key] of EDITOR_TEXT_FIELDS) byId(fieldId).value = textOf(rec[key]);
  byId('eName').value = textOf(rec.name);
  byId('eCat').value = textOf(rec.category);
  byId('eStatus').value = rec.status || AVAILABLE_STATUS;
  for (const [fieldId, key] of EDITOR_PRICE_FIELDS) byId(fieldId).value = textOf(rec[key] ?? 0);
  showPicturePreview('ePreview', rec.imageData || '');
  showDialog('modal', 'eName');
  for (const [fieldId] of EDITOR_PRICE_FIELDS) {
    const input = byId(fieldId);
    input.value = lumoPriceFormat(input.value);
  }
}

function closeModal() {
  hideDialog('modal');
}

// ---- saving ----

// The form as the save writes it, in the record's key order; read at the click, before any waiting.
function readEditorForm(name, category) {
  const text = (id) => byId(id).value.trim();
  const price = (id) => Math.max(0, Number(byId(id).value) || 0);
  const status = byId('eStatus').value;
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

async function saveEdit() {
  if (editorSaving) return;
  for (const [id] of EDITOR_PRICE_FIELDS) {
    const input = byId(id);
    input.value = lumoPriceRaw(input.value);
  }
  const name = byId('eName').value.trim();
  const category = (byId('eCat').value || '').trim();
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
    // Its button is disabled while long work runs; a save already under way waits for its end.
    await whenListFree();
    const saved = await storeEditorValues(targetId, values, picture);
    if (saved && opening === editorOpening) closeModal();
  } finally {
    editorSaving = false;
  }
}

// The fields a save writes, in the order they are written.
function editorSavedFields(values, picture, previousPrice, isNew) {
  const fields = { ...values };
  if (picture) {
    fields.imageName = picture.name;
    fields.imageData = picture.data;
  }
  fields.previousPrice = previousPrice;
  fields.updatedAt = new Date().toISOString();
  fields.isNew = isNew;
  return fields;
}

// Writes the values into the record and the store; on a failed write, memory is put back as the store holds it.
async function storeEditorValues(targetId, values, picture) {
  const isNew = targetId === null;
  const rec = isNew ? null : products.find((p) => p.id === targetId);
  if (!isNew && !rec) return true;
  try {
    if (isNew) {
      const fields = editorSavedFields(values, picture, 0, true);
      await addProduct(Object.assign({ id: nextProductId(), ...values, imageName: '', imageData: '' }, fields));
    } else {
      await updateProduct(rec, editorSavedFields(values, picture, Number(rec.price) || 0, false));
    }
  } catch (err) {
    alert('خطا در ذخیره کالا: ' + messageOf(err));
    return false;
  }
  setLastChange();
  redrawList();
  return true;
}

// ---- deleting ----

async function removeProduct(id) {
  const rec = products.find((p) => p.id === id);
  if (!rec) return;
  if (!confirm('کالای «' + textOf(rec.name) + '» حذف شود؟')) return;
  try {
    await deleteProduct(rec);
  } catch (err) {
    alert('خطا در حذف کالا: ' + messageOf(err));
  }
  redrawList();
}
