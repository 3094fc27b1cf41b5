// Long whole-data work (outputs, import, restore, reset): one at a time, the controls that start
// such work disabled meanwhile, and a small progress box in the workspace once it has run a while.
//
// Use: runLongWork(text, async (report) => { ...; report(0.5); ... }) for one piece of work, or
// beginLongWork / showProgressLater / reportProgress / hideProgress / endLongWork when the work
// has to ask or tell the user something in between (every alert or confirm comes after hideProgress).
//
// While such work runs nothing else changes the list: the controls that would (the row buttons, the
// description boxes, the editor's save, the category dialog's buttons) carry the same mark and are
// disabled with the rest, and a change already under way when the work began waits for its end
// (`whenListFree`).

// Work that ends sooner than this shows no box: a flash would only distract.
const PROGRESS_DELAY_MS = 300;
// The longest stretch a long loop keeps the page to itself before the browser gets a turn.
const PROGRESS_SLICE_MS = 12;
// Marks the controls that start whole-data work; they are found by this mark, not by their handlers.
const LONG_WORK_MARK = '[data-long-work]';

let currentLongWork = null;
// Called with no argument whenever long work begins or ends: for a control whose state follows a rule
// of its own besides the long work (the undo of a bulk price change).
const longWorkListeners = [];
// Resolved, in the order they came, once the running work has ended.
let longWorkWaiters = [];

function progressElement(name) {
  return byId('progress' + name);
}

// A description box is made read-only rather than disabled: its text can still be read and selected.
function setLongWorkControlsDisabled(disabled) {
  for (const control of document.querySelectorAll(LONG_WORK_MARK)) {
    if (control.localName === 'textarea') control.readOnly = disabled;
    else control.disabled = disabled;
  }
  for (const listener of longWorkListeners) listener();
}

// The mark and the present state for a control drawn while the page runs, so that one drawn during
// the work comes out like those drawn before it. `readOnly` for a description box.
function longWorkControlAttributes(readOnly = false) {
  if (!longWorkRunning()) return ' data-long-work';
  return readOnly ? ' data-long-work readonly' : ' data-long-work disabled';
}

function longWorkRunning() {
  return currentLongWork !== null;
}

// Claims the page for one long work and disables its start controls; null while another runs.
function beginLongWork() {
  if (currentLongWork) return null;
  currentLongWork = { text: '', fraction: null, shown: false, timer: 0, armedAt: null };
  setLongWorkControlsDisabled(true);
  return currentLongWork;
}

// Arms the box for the next stretch of the work: it appears if the work is still running
// PROGRESS_DELAY_MS from now. The amount of work is unknown until the first report.
function showProgressLater(job, text) {
  hideProgress(job);
  job.text = text;
  job.fraction = null;
  job.armedAt = performance.now();
  job.timer = setTimeout(() => showProgressNow(job), PROGRESS_DELAY_MS);
}

function showProgressNow(job) {
  clearTimeout(job.timer);
  job.shown = true;
  drawProgress(job);
}

// Before a step that keeps the page to itself for a long while (the browser's XML parser, say): the
// box is shown at once and painted before the step starts, so the user sees what the page is busy with.
async function showProgressBeforeLongStep(job) {
  showProgressNow(job);
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

// fraction: the share of the work done, 0 to 1. The shown share never goes back.
function reportProgress(job, fraction) {
  const share = Math.min(1, Math.max(0, Number(fraction) || 0));
  job.fraction = job.fraction === null ? share : Math.max(job.fraction, share);
  // A busy page may run the work's next slice before the delay's timer: the first report after the
  // delay shows the box as well.
  if (!job.shown && job.armedAt !== null && performance.now() - job.armedAt >= PROGRESS_DELAY_MS) showProgressNow(job);
  else if (job.shown) drawProgress(job);
}

function drawProgress(job) {
  const box = progressElement('Box');
  const bar = progressElement('Bar');
  const known = job.fraction !== null;
  progressElement('Text').textContent = job.text;
  progressElement('Percent').textContent = known ? faNumberFormat.format(Math.floor(job.fraction * 100)) + '٪' : '';
  const track = progressElement('Track');
  if (known) track.setAttribute('aria-valuenow', String(Math.floor(job.fraction * 100)));
  else track.removeAttribute('aria-valuenow');
  bar.classList.toggle('indeterminate', !known);
  // Through the attribute, not the style object: Chromium writes a style object back into the
  // markup later, and an emptied one would stay behind as style="" in the saved page.
  if (known) bar.setAttribute('style', 'width:' + (job.fraction * 100).toFixed(1) + '%');
  else bar.removeAttribute('style');
  box.setAttribute('aria-hidden', 'false');
  box.classList.add('show');
}

// Takes the box away and leaves its markup as it was at load (the page backup saves the live markup).
function hideProgress(job) {
  clearTimeout(job.timer);
  job.shown = false;
  job.armedAt = null;
  const box = progressElement('Box');
  box.classList.remove('show');
  box.setAttribute('aria-hidden', 'true');
  progressElement('Text').textContent = '';
  progressElement('Percent').textContent = '';
  progressElement('Track').removeAttribute('aria-valuenow');
  const bar = progressElement('Bar');
  bar.classList.remove('indeterminate');
  bar.removeAttribute('style');
}

function endLongWork(job) {
  hideProgress(job);
  if (currentLongWork === job) currentLongWork = null;
  setLongWorkControlsDisabled(false);
  const waiting = longWorkWaiters;
  longWorkWaiters = [];
  for (const resolve of waiting) resolve();
}

// Fulfils once no long work runs: at once when none does, else after it has ended (and after any
// work begun meanwhile). A description's delayed save, an editor save waiting for its picture and
// another copy's news wait here and are applied in the order they came.
async function whenListFree() {
  while (currentLongWork) await new Promise((resolve) => longWorkWaiters.push(resolve));
}

// Runs work(report) as the page's one long work; while another runs it starts nothing and
// resolves to undefined. The box is gone before the returned promise settles, so the caller's
// alerts come after it.
async function runLongWork(text, work) {
  const job = beginLongWork();
  if (!job) return undefined;
  showProgressLater(job, text);
  try {
    return await work((fraction) => reportProgress(job, fraction));
  } finally {
    endLongWork(job);
  }
}

// A turn for the browser (drawing, input, timers) without the clamping of nested timeouts.
function yieldToBrowser() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// Runs an iterator to its end in slices, giving the browser a turn between them, and reports
// the share of `total` steps done. Returns what the iterator yielded, in order.
async function collectInSteps(iterator, total, report) {
  const out = [];
  let sliceEnd = performance.now() + PROGRESS_SLICE_MS;
  for (const value of iterator) {
    out.push(value);
    if ((out.length & 31) === 0 && performance.now() >= sliceEnd) {
      if (report) report(out.length / Math.max(total, out.length));
      await yieldToBrowser();
      sliceEnd = performance.now() + PROGRESS_SLICE_MS;
    }
  }
  if (report) report(1);
  return out;
}
