// A shown dialog holds the keyboard as its backdrop holds the mouse: everything else on the page is
// inert (neither focusable nor clickable), Tab and Shift+Tab go round its card, and hiding it gives
// the focus back to the control that opened it. It remembers its fields' values at opening, so a
// stray click on its backdrop can ask before typed work is dropped.

const DIALOG_DISCARD_QUESTION = 'تغییرات این پنجره ذخیره نشده است. بدون ذخیره بسته شود؟';
const TABBABLE_SELECTOR = 'a[href], button, input, select, textarea, [tabindex]';

// The one dialog shown: { dialog, opener, inerted, values } (at most one is shown at a time).
let heldDialog = null;

function dialogCard(dialog) {
  return dialog.querySelector('.card') || dialog;
}

// Announced as a modal dialog named by its title.
function markAsDialog(dialog) {
  const card = dialogCard(dialog);
  card.setAttribute('role', 'dialog');
  card.setAttribute('aria-modal', 'true');
  if (card.hasAttribute('aria-label') || card.hasAttribute('aria-labelledby')) return;
  const title = card.querySelector('h1, h2, h3');
  if (!title) return;
  if (!title.id) title.id = dialog.id + 'Title';
  card.setAttribute('aria-labelledby', title.id);
}

function tabStopsIn(card) {
  return [...card.querySelectorAll(TABBABLE_SELECTOR)]
    .filter((el) => el.tabIndex >= 0 && !el.disabled && el.checkVisibility());
}

// A field as the user means it: a numeric field by its number, so that "0", "" and "1,200" against
// "1200" (the opening's own formatting) are no change.
function fieldMeaning(field) {
  if (field.type === 'checkbox' || field.type === 'radio') return String(field.checked);
  if (field.inputMode === 'numeric') return field.value.replace(/[^0-9]/g, '').replace(/^0+/, '');
  return field.value;
}

function fieldMeanings(dialog) {
  return [...dialogCard(dialog).querySelectorAll('input, select, textarea')].map(fieldMeaning);
}

// True when a field of the shown dialog differs from its value at opening.
function dialogChanged(id) {
  if (!heldDialog || heldDialog.dialog !== byId(id)) return false;
  const { values } = heldDialog;
  const now = fieldMeanings(heldDialog.dialog);
  return now.length !== values.length || now.some((value, i) => value !== values[i]);
}

// A backdrop click: hides at once when nothing was changed, else only when the user agrees.
function hideDialogAfterAsking(id, hide) {
  if (!dialogChanged(id) || confirm(DIALOG_DISCARD_QUESTION)) hide();
}

function keepTabInDialog(event) {
  if (event.key !== 'Tab' || !heldDialog) return;
  const card = dialogCard(heldDialog.dialog);
  const stops = tabStopsIn(card);
  const first = stops[0];
  const last = stops[stops.length - 1];
  const active = document.activeElement;
  let next = null;
  if (!first) {
    event.preventDefault();
    return;
  }
  if (!card.contains(active)) next = event.shiftKey ? last : first;
  else if (event.shiftKey && active === first) next = last;
  else if (!event.shiftKey && active === last) next = first;
  if (!next) return;
  event.preventDefault();
  next.focus();
}

// Called by showDialog, after the opening has filled the fields: `focusId` names the field to start
// in; by default the card's first one.
function holdFocusIn(dialog, focusId) {
  if (heldDialog && heldDialog.dialog === dialog) return;
  markAsDialog(dialog);
  const active = document.activeElement;
  const opener = active && active !== document.body ? active : null;
  const inerted = [...document.body.children].filter((el) => el !== dialog && !el.inert);
  for (const el of inerted) el.inert = true;
  heldDialog = { dialog, opener, fallback: focusableAncestor(opener), inerted, values: fieldMeanings(dialog) };
  document.addEventListener('keydown', keepTabInDialog, true);
  const card = dialogCard(dialog);
  card.scrollTop = 0;
  const start = focusId ? byId(focusId) : tabStopsIn(card)[0];
  if (start) start.focus();
}

function releaseFocusFrom(dialog) {
  if (!heldDialog || heldDialog.dialog !== dialog) return;
  const { opener, fallback, inerted } = heldDialog;
  heldDialog = null;
  document.removeEventListener('keydown', keepTabInDialog, true);
  for (const el of inerted) el.inert = false;
  const target = [opener, drawnTwinOf(opener), fallback].find((el) => el && el.isConnected && el.checkVisibility());
  if (target) target.focus();
}

// The nearest enclosing element that can take the focus (the product table's box for a row button).
function focusableAncestor(el) {
  return (el && el.parentElement && el.parentElement.closest('[tabindex]')) || null;
}

// A row drawn again after a change carries the same action and id on its buttons.
function drawnTwinOf(el) {
  if (!el || el.isConnected || !el.dataset || !el.dataset.action || el.dataset.id === undefined) return null;
  const selector = `${el.localName}[data-action="${CSS.escape(el.dataset.action)}"][data-id="${CSS.escape(el.dataset.id)}"]`;
  return document.querySelector(selector);
}
