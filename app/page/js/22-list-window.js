// The product table drawn as a window: the table body holds only the rows that
// can be seen in the table box, plus a margin, between two spacer bodies that
// give the scroll bar the height of the whole list. Rows are measured when they
// are drawn and estimated until then. Whenever a measurement differs from the
// estimate, the row at the top of the box keeps its place on screen, so the
// content does not jump while scrolling.
//
// A row that holds the focus is never rebuilt: it stays in the body, even when
// it is scrolled far out of the window, so a description being typed keeps its
// caret and its text, and Tab walks from row to row.

// Drawn beyond each edge of the box, and how close the drawn rows may come to
// an edge before the window is drawn again.
const WINDOW_MARGIN_PX = 480;
const WINDOW_SLACK_PX = 160;
// Heights assumed for rows never drawn, until some have been measured.
const FIRST_ESTIMATES = { row: 84, group: 41, other: 41 };

const tableWindow = {
  // { count, markupOf(i), kindOf(i), keyOf(i), afterDraw() }: keyOf gives the
  // record (or a text) a row stands for; its measured height is kept under it.
  list: { count: 0, markupOf: () => '', kindOf: () => 'other', keyOf: () => '', afterDraw() {} },
  offsets: new Float64Array(1), // offsets[i]: top of entry i in the body; offsets[count]: the whole height
  start: 0, // drawn range [start, end)
  end: 0,
  kept: -1, // an entry drawn outside the range because the focus is in it
  drawnKeys: new WeakMap(), // drawn row → its key
  drawnIndexes: new WeakMap(), // drawn row → its entry
  drawnOrder: [], // the drawn entries in body order, 'gap' for the gap row
  width: -1, // the table width the measured heights belong to
  objectHeights: new WeakMap(),
  textHeights: new Map(),
  measured: {}, // kind → [sum, count] of the heights measured at this width
  estimates: { ...FIRST_ESTIMATES },
  columns: 0,
};

function windowParts() {
  const body = byId('tbody');
  const table = body.closest('table');
  return {
    body,
    table,
    box: table.parentElement,
    head: table.tHead,
    above: byId('listAbove').rows[0].cells[0],
    below: byId('listBelow').rows[0].cells[0],
  };
}

function measuredHeightOf(key) {
  return typeof key === 'object' && key !== null ? tableWindow.objectHeights.get(key) : tableWindow.textHeights.get(key);
}

function rememberHeight(key, kind, height) {
  if (typeof key === 'object' && key !== null) tableWindow.objectHeights.set(key, height);
  else tableWindow.textHeights.set(key, height);
  const sums = tableWindow.measured[kind] || (tableWindow.measured[kind] = [0, 0]);
  sums[0] += height;
  sums[1] += 1;
}

function forgetHeights() {
  tableWindow.objectHeights = new WeakMap();
  tableWindow.textHeights = new Map();
  tableWindow.measured = {};
}

function entryHeight(i) {
  const { list } = tableWindow;
  const height = measuredHeightOf(list.keyOf(i));
  return height === undefined ? tableWindow.estimates[list.kindOf(i)] : height;
}

// The estimate for a row not yet drawn: the mean of those measured so far.
// Changed only when a new list is shown, so that the scroll bar stays put
// while the user scrolls one list.
function refreshEstimates() {
  for (const kind of Object.keys(FIRST_ESTIMATES)) {
    const sums = tableWindow.measured[kind];
    tableWindow.estimates[kind] = sums && sums[1] ? sums[0] / sums[1] : FIRST_ESTIMATES[kind];
  }
}

function layoutOffsets(from = 0) {
  const count = tableWindow.list.count;
  if (tableWindow.offsets.length !== count + 1) {
    tableWindow.offsets = new Float64Array(count + 1);
    from = 0;
  }
  const offsets = tableWindow.offsets;
  for (let i = from; i < count; i++) offsets[i + 1] = offsets[i] + entryHeight(i);
}

// The entry that covers body position y (the last one for positions past the end).
function entryAt(y) {
  const { offsets } = tableWindow;
  const count = tableWindow.list.count;
  let low = 0;
  let high = count - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (offsets[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return Math.max(0, low);
}

// Shows a new list: its rows replace the drawn ones at the current scroll position.
function showTableRows(list) {
  const parts = windowParts();
  const liveRow = focusedRow(parts);
  const focusedKey = liveRow ? tableWindow.drawnKeys.get(liveRow) : undefined;
  tableWindow.list = list;
  refreshEstimates();
  layoutOffsets(0);
  drawTableWindow(parts, { force: true, kept: liveRow ? indexOfKey(focusedKey) : -1 });
}

function indexOfKey(key) {
  const { list } = tableWindow;
  for (let i = 0; i < list.count; i++) if (list.keyOf(i) === key) return i;
  return -1;
}

// The drawn row that holds the focus, if any.
function focusedRow(parts) {
  const active = document.activeElement;
  if (!active || active === parts.body || !parts.body.contains(active)) return null;
  const row = active.closest('tr');
  return row && row.parentElement === parts.body && tableWindow.drawnKeys.has(row) ? row : null;
}

// The part of the body that the box shows, in body coordinates. A box holding
// a short list is only as high as its rows: count on the height it may grow to.
function shownSpan(parts) {
  const { box } = parts;
  const headHeight = parts.head ? parts.head.offsetHeight : 0;
  const top = Math.max(0, box.scrollTop - headHeight);
  const limit = parseFloat(getComputedStyle(box).maxHeight);
  const height = Math.max(box.clientHeight, Number.isFinite(limit) ? limit : window.innerHeight);
  return { headHeight, top, bottom: top + height };
}

function rangeCovers(span, slack) {
  const { offsets, start, end } = tableWindow;
  const total = offsets[tableWindow.list.count];
  const wantedTop = Math.max(0, span.top - slack);
  const wantedBottom = Math.min(total, span.bottom + slack);
  return offsets[start] <= wantedTop + 0.5 && offsets[end] >= wantedBottom - 0.5;
}

// Draws the rows around the current scroll position when the drawn ones no
// longer cover the box with some slack. `force` draws in any case; `kept` is
// the entry of the focused row when a new list has just been set.
function drawTableWindow(parts = windowParts(), { force = false, kept } = {}) {
  const { box } = parts;
  if (tableWindow.columns === 0 && parts.head) tableWindow.columns = parts.head.rows[0].cells.length;
  let span = shownSpan(parts);
  const anchor = entryAt(span.top);
  const anchorShift = span.top - tableWindow.offsets[anchor];
  const width = parts.table.offsetWidth;
  const newWidth = width !== tableWindow.width;
  if (newWidth) {
    // Other widths wrap names differently: measure again.
    tableWindow.width = width;
    forgetHeights();
    layoutOffsets(0);
  }
  if (!force && !newWidth && rangeCovers(span, WINDOW_SLACK_PX)) return;

  const atTop = box.scrollTop <= 0;
  const atBottom = !atTop && box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
  const liveRow = focusedRow(parts);
  if (kept !== undefined) tableWindow.kept = kept;
  else tableWindow.kept = liveRow ? tableWindow.drawnIndexes.get(liveRow) : -1;

  // Heights found different from the estimate move the rows below them; a
  // second pass draws what the first one turned out to miss.
  for (let pass = 0; pass < 3; pass++) {
    const count = tableWindow.list.count;
    tableWindow.start = count ? entryAt(span.top - WINDOW_MARGIN_PX) : 0;
    tableWindow.end = count ? Math.min(count, entryAt(span.bottom + WINDOW_MARGIN_PX) + 1) : 0;
    writeWindow(parts, liveRow && liveRow.isConnected ? liveRow : null);
    // Spacers and gap at their estimated heights before anything is measured: the gap row is
    // written without a height, and a body that shrinks by it for one layout pulls the scroll
    // position back (far down the list with a focused row kept near its top).
    placeSpacers(parts);
    const firstChanged = measureDrawnRows(parts);
    if (firstChanged >= 0) layoutOffsets(firstChanged);
    placeSpacers(parts);
    if (atBottom) box.scrollTop = box.scrollHeight;
    else if (!atTop && (newWidth || (firstChanged >= 0 && firstChanged <= anchor))) {
      box.scrollTop = span.headHeight + tableWindow.offsets[anchor] + anchorShift;
    }
    span = shownSpan(parts);
    if (rangeCovers(span, 0)) break;
  }
  box.style.scrollPaddingTop = span.headHeight + 'px';
}

// The drawn entries in body order: the range, and the kept entry before or
// after it with a gap row between.
function drawnEntries() {
  let { start, end } = tableWindow;
  const { kept } = tableWindow;
  if (kept >= 0 && kept === start - 1) start = kept;
  if (kept >= 0 && kept === end) end = kept + 1;
  tableWindow.start = start;
  tableWindow.end = end;
  const range = [];
  for (let i = start; i < end; i++) range.push(i);
  if (kept < 0 || (kept >= start && kept < end)) return range;
  return kept < start ? [kept, 'gap', ...range] : [...range, 'gap', kept];
}

function gapRow() {
  return `<tr class="list-gap" aria-hidden="true"><td colspan="${tableWindow.columns}"></td></tr>`;
}

// One markup write of the drawn entries. A row holding the focus stays in the
// body: the new rows go in around it and it takes over the new row's cells,
// all but the one with the focus, which only takes over its attributes and text.
function writeWindow(parts, liveRow) {
  const { list } = tableWindow;
  const entries = drawnEntries();
  tableWindow.drawnOrder = entries;
  const markup = entries.map((i) => (i === 'gap' ? gapRow() : list.markupOf(i))).join('');
  const keptAt = liveRow ? entries.indexOf(tableWindow.kept) : -1;
  if (keptAt < 0 || !takeOverRow(parts.body, liveRow, markup, keptAt)) parts.body.innerHTML = markup;
  const keys = new WeakMap();
  const indexes = new WeakMap();
  const rows = parts.body.rows;
  for (let r = 0; r < entries.length; r++) {
    if (entries[r] === 'gap') continue;
    keys.set(rows[r], list.keyOf(entries[r]));
    indexes.set(rows[r], entries[r]);
  }
  tableWindow.drawnKeys = keys;
  tableWindow.drawnIndexes = indexes;
  if (keptAt < 0) tableWindow.kept = -1;
  list.afterDraw();
}

function takeOverRow(body, liveRow, markup, keptAt) {
  const fresh = document.createElement('tbody');
  fresh.innerHTML = markup;
  const freshRows = [...fresh.rows];
  if (!adoptCells(liveRow, freshRows[keptAt])) return false;
  const range = document.createRange();
  range.setStart(body, 0);
  range.setEndBefore(liveRow);
  range.deleteContents();
  range.setStartAfter(liveRow);
  range.setEnd(body, body.childNodes.length);
  range.deleteContents();
  liveRow.before(...freshRows.slice(0, keptAt));
  liveRow.after(...freshRows.slice(keptAt + 1));
  return true;
}

function adoptCells(liveRow, freshRow) {
  const focused = document.activeElement;
  const liveCells = [...liveRow.cells];
  const freshCells = [...freshRow.cells];
  if (liveCells.length !== freshCells.length || liveRow.className !== freshRow.className) return false;
  const held = liveCells.findIndex((cell) => cell.contains(focused));
  if (held < 0 || !adoptFocusedCell(liveCells[held], freshCells[held], focused)) return false;
  liveCells.forEach((cell, i) => { if (i !== held) cell.replaceWith(freshCells[i]); });
  return true;
}

// The focused element is a direct child of its cell in every row.
function adoptFocusedCell(liveCell, freshCell, focused) {
  const liveNodes = [...liveCell.childNodes];
  const freshNodes = [...freshCell.childNodes];
  const at = liveNodes.indexOf(focused);
  const twin = freshNodes[at];
  if (at < 0 || liveNodes.length !== freshNodes.length || !twin || twin.nodeName !== focused.nodeName) return false;
  copyAttributes(freshCell, liveCell);
  copyAttributes(twin, focused);
  if (focused.nodeName === 'TEXTAREA') {
    // The text typed stays the value; the markup text follows the record.
    if (focused.defaultValue !== twin.defaultValue) focused.defaultValue = twin.defaultValue;
  } else if (focused.innerHTML !== twin.innerHTML) {
    focused.innerHTML = twin.innerHTML;
  }
  liveNodes.forEach((node, i) => { if (node !== focused) node.replaceWith(freshNodes[i]); });
  return true;
}

function copyAttributes(from, to) {
  for (const name of to.getAttributeNames()) if (!from.hasAttribute(name)) to.removeAttribute(name);
  for (const name of from.getAttributeNames()) {
    const value = from.getAttribute(name);
    if (to.getAttribute(name) !== value) to.setAttribute(name, value);
  }
}

// Measures the drawn rows; returns the first entry whose height changed, or -1.
function measureDrawnRows(parts) {
  const { list } = tableWindow;
  const entries = tableWindow.drawnOrder;
  const rows = parts.body.rows;
  let firstChanged = -1;
  for (let r = 0; r < entries.length; r++) {
    const i = entries[r];
    if (i === 'gap') continue;
    const height = rows[r].getBoundingClientRect().height;
    if (Math.abs(height - (tableWindow.offsets[i + 1] - tableWindow.offsets[i])) > 0.01 || measuredHeightOf(list.keyOf(i)) === undefined) {
      rememberHeight(list.keyOf(i), list.kindOf(i), height);
      if (firstChanged < 0 || i < firstChanged) firstChanged = i;
    }
  }
  return firstChanged;
}

function placeSpacers(parts) {
  const { offsets, start, end, kept } = tableWindow;
  const count = tableWindow.list.count;
  const first = kept >= 0 && kept < start ? kept : start;
  const last = kept >= end ? kept + 1 : end;
  parts.above.style.height = offsets[first] + 'px';
  parts.below.style.height = offsets[count] - offsets[last] + 'px';
  const gap = parts.body.querySelector(':scope > tr.list-gap > td');
  if (gap) gap.style.height = (kept < start ? offsets[start] - offsets[kept + 1] : offsets[kept] - offsets[end]) + 'px';
}

// True when the focused row is the first or last drawn row of the range while
// more rows lie beyond it.
function nearWindowEdge(parts) {
  const row = focusedRow(parts);
  if (!row) return false;
  const i = tableWindow.drawnIndexes.get(row);
  return (i <= tableWindow.start && i > 0) || (i >= tableWindow.end - 1 && i < tableWindow.list.count - 1);
}

function wireTableWindow() {
  const parts = windowParts();
  parts.box.addEventListener('scroll', () => drawTableWindow(parts), { passive: true });
  // Focus moving by Tab into a row near the edge of the window: draw further
  // rows at once, so the next Tab finds them.
  parts.body.addEventListener('focusin', () => drawTableWindow(parts, { force: nearWindowEdge(parts) }));
  window.addEventListener('resize', () => drawTableWindow(parts));
}
