// Page set-up: wire what the markup cannot, read the settings, load the store, then ask to keep the storage.
function wireDialogBackdrops() {
  const dialogs = { modal: closeModal, categoryModal: closeCategoryModal, settingsModal: closeSettingsModal };
  for (const [id, hide] of Object.entries(dialogs)) {
    const el = document.getElementById(id);
    el.addEventListener('click', (ev) => { if (ev.target === el) hide(); });
  }
}

wireDialogBackdrops();
initSettings();
load().catch((err) => alert('خطا در اجرای برنامه: ' + err.name + ': ' + err.message));
requestPersistentStorage();
