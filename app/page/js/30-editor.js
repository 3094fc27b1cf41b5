// Product editor: placeholder.
function closeModal() { document.getElementById('modal').classList.remove('show'); }
