// Page start: the one place where the controls of the markup are bound to what they do. Every
// operation is named here directly, so a renamed one stops the start instead of a later click.
// Then the settings are read, the store is loaded and the browser is asked to keep the storage.

// [element id, operation] for each button; the operation is called without arguments.
function buttonBindings() {
  return [
    ['newProductButton', openProductModal],
    ['categoriesButton', openCategoryModal],
    ['settingsButton', openSettingsModal],
    ['xlsxButton', exportXlsx],
    ['catalogButton', exportInteractiveHtml],
    ['printButton', preparePrint],
    ['backupButton', exportBackup],
    ['pageBackupButton', exportSourceBackup],
    ['clearAllButton', clearAllData],
    ['templateButton', downloadExcelTemplate],
    ['packageButton', exportAllPackage],
    ['saveProductButton', saveEdit],
    ['cancelProductButton', closeModal],
    ['saveSettingsButton', saveSettings],
    ['cancelSettingsButton', closeSettingsModal],
    ['addCategoryButton', addCategory],
    ['closeCategoriesButton', closeCategoryModal],
  ];
}

// [file input id, operation]: the operation takes the change event, which holds the chosen file.
function fileChoiceBindings() {
  return [
    ['backupInput', importBackup],
    ['excelInput', importExcel],
  ];
}

// The search box and the three list choices redraw the shown list.
const LIST_CHOICES = [['q', 'input'], ['cat', 'change'], ['st', 'change'], ['sortBy', 'change']];

function controlById(id) {
  const element = byId(id);
  if (!element) throw new Error('The page has no control #' + id);
  return element;
}

function wireControls() {
  for (const [id, operation] of buttonBindings()) controlById(id).addEventListener('click', () => operation());
  for (const [id, operation] of fileChoiceBindings()) controlById(id).addEventListener('change', (event) => operation(event));
  for (const [id, type] of LIST_CHOICES) controlById(id).addEventListener(type, () => apply());
}

// A click on a dialog's dark area (not its card) closes it; where typed work would be lost, it asks first.
function wireDialogBackdrops() {
  const dialogs = { modal: closeModal, categoryModal: closeCategoryModal, settingsModal: closeSettingsModal };
  const asking = new Set(['modal', 'settingsModal']);
  for (const [id, hide] of Object.entries(dialogs)) {
    const el = controlById(id);
    el.addEventListener('click', (ev) => {
      if (ev.target !== el) return;
      if (asking.has(id)) hideDialogAfterAsking(id, hide);
      else hide();
    });
  }
}

// Enter in the new category's name does what the «افزودن» button does.
function wireCategoryNameEnter() {
  controlById('newCategoryName').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) controlById('addCategoryButton').click();
  });
}

function wireToolbarFit() {
  fitToolbar();
  window.addEventListener('resize', fitToolbar);
}

function startPage() {
  storeListeners.loaded = () => {
    setLastChange();
    redrawList();
  };
  storeListeners.changedElsewhere = redrawKeepingTyping;
  wireControls();
  wireDialogBackdrops();
  wireCategoryNameEnter();
  wireTableEvents();
  wireTableWindow();
  wireEditorControls();
  wireLogoPicker();
  wireClosingNote();
  wireCategoryList();
  wireToolbarFit();
  initSettings();
  load().catch((err) => alert('خطا در اجرای برنامه: ' + err.name + ': ' + err.message));
  requestPersistentStorage();
}

startPage();
