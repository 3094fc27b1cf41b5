// Category management: placeholder.
function closeCategoryModal() { document.getElementById('categoryModal').classList.remove('show'); }
