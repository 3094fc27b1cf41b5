// Category management: categories live only in the products' category field, so adding makes a placeholder
// product, renaming rewrites the records, and deleting is refused while any record still uses the name.

function openCategoryModal() {
  renderCategoryList();
  showDialog('categoryModal');
  byId('newCategoryName').focus();
}

function closeCategoryModal() {
  hideDialog('categoryModal');
}

// The names as the list last drew them, by row: a click takes its name from here, so no name is
// ever written into script text.
let categoryListNames = [];

function categoryRowMarkup(name, index) {
  return '<div class="category-item" data-index="' + index + '">'
    + '<input type="text" id="catname-' + index + '" aria-label="نام دستهبندی" value="' + esc(name) + '">'
    + '<button type="button" data-action="rename"' + longWorkControlAttributes() + '>تغییر نام</button>'
    + '<button type="button" class="danger" data-action="delete"' + longWorkControlAttributes() + '>حذف</button>'
    + '</div>';
}

function renderCategoryList() {
  const list = byId('categoryList');
  const names = categories();
  categoryListNames = names;
  if (!names.length) {
    list.innerHTML = '<div style="padding:12px">دستهبندیای وجود ندارد.</div>';
    return;
  }
  list.innerHTML = names.map(categoryRowMarkup).join('');
}

// One listener on the list serves the buttons of every row ever drawn.
function wireCategoryList() {
  const list = byId('categoryList');
  list.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    const row = button && list.contains(button) ? button.closest('.category-item') : null;
    if (!row) return;
    const index = Number(row.dataset.index);
    const name = categoryListNames[index];
    if (name === undefined) return;
    if (button.dataset.action === 'rename') renameCategory(index, name);
    else if (button.dataset.action === 'delete') deleteCategory(name);
  });
}

function placeholderProduct(category) {
  return {
    id: nextProductId(),
    sku: '',
    name: 'محصول جدید',
    category,
    price: 0,
    status: UNAVAILABLE_STATUS,
    stock: 0,
    url: '',
    imageName: '',
    imageData: '',
    _placeholder: true,
  };
}

async function addCategory() {
  const field = byId('newCategoryName');
  const name = field.value.trim();
  if (!name) return;
  if (categories().includes(name)) { alert('این دستهبندی از قبل وجود دارد.'); return; }
  try {
    await addProduct(placeholderProduct(name));
  } catch (err) {
    alert('خطا در ایجاد دستهبندی: ' + messageOf(err));
    return;
  }
  field.value = '';
  redrawList();
  renderCategoryList();
  alert('دستهبندی ایجاد شد. یک محصول نمونه داخل آن ساخته شد؛ میتوانید آن را ویرایش یا حذف کنید.');
}

async function renameCategory(index, oldName) {
  const field = byId('catname-' + index);
  const newName = field ? field.value.trim() : '';
  if (!newName || newName === oldName) return;
  if (categories().includes(newName)) { alert('نام دستهبندی تکراری است.'); return; }
  const moved = products.filter((p) => p.category === oldName);
  try {
    await updateProducts(moved.map((rec) => [rec, { category: newName }]));
  } catch (err) {
    alert('خطا در تغییر نام دستهبندی: ' + messageOf(err));
  }
  redrawList();
  renderCategoryList();
}

async function deleteCategory(name) {
  const inUse = products.filter((p) => p.category === name).length;
  if (inUse) {
    alert('این دستهبندی ' + String(inUse) + ' کالا دارد. ابتدا کالاها را حذف یا به دسته دیگری منتقل کنید.');
    return;
  }
  if (confirm('دستهبندی «' + name + '» حذف شود؟')) renderCategoryList();
}
