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

function categoryRowMarkup(name, index) {
  return '<div class="category-item">'
    + '<input type="text" id="catname-' + index + '" value="' + esc(name) + '">'
    + '<button type="button" data-action="rename"' + longWorkControlAttributes() + '>تغییر نام</button>'
    + '<button type="button" class="danger" data-action="delete"' + longWorkControlAttributes() + '>حذف</button>'
    + '</div>';
}

// The buttons get the exact name through closures: no name is ever written into script text.
function renderCategoryList() {
  const list = byId('categoryList');
  const names = categories();
  if (!names.length) {
    list.innerHTML = '<div style="padding:12px">دستهبندیای وجود ندارد.</div>';
    return;
  }
  list.innerHTML = names.map(categoryRowMarkup).join('');
  list.querySelectorAll('.category-item').forEach((row, index) => {
    const name = names[index];
    row.querySelector('[data-action="rename"]').addEventListener('click', () => renameCategory(index, name));
    row.querySelector('[data-action="delete"]').addEventListener('click', () => deleteCategory(name));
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
