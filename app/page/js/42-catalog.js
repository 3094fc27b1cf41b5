// Customer-facing catalogue: one self-contained document, interactive (downloaded) or for print.
const CATALOG_HEADERS = ['ردیف', 'نام کالا', 'توضیحات', 'تصویر', 'قیمتها', 'وضعیت'];
const CATALOG_CAT_TOOLTIP = 'برای باز یا بسته کردن کلیک کنید؛ برای انتخاب این دسته دوبار کلیک کنید';

// The shown list, or its available records when the output box is ticked (records are not copied).
function outProducts() {
  const box = byId('onlyAvailableOutput');
  if (!box || !box.checked) return filtered;
  return filtered.filter((p) => p.status === AVAILABLE_STATUS);
}

function nonZeroOr(value, fallback) {
  return Number(value) ? value : fallback;
}

// [label, value] pairs for the chosen price mode, zero values still included.
function priceColumns(p) {
  switch (appSettings.priceMode) {
    case 'sale': return [['قیمت فروش', p.price]];
    case 'wholesale': return [['قیمت همکاری', nonZeroOr(p.wholesalePrice, p.price)]];
    case 'consumer': return [['قیمت مصرفکننده', nonZeroOr(p.consumerPrice, p.price)]];
    case 'all': return [
      ['خرید', p.purchasePrice],
      ['فروش', p.price],
      ['همکاری', p.wholesalePrice],
      ['مصرفکننده', p.consumerPrice],
      ['ویژه', p.discountPrice],
    ];
    default: return [['قیمت', p.price], ['قیمت ویژه', p.discountPrice]];
  }
}

function contactText() {
  const s = appSettings;
  return [['تلفن: ', s.phone], ['وبسایت: ', s.website], ['کانال: ', s.channel], ['اینستاگرام: ', s.instagram]]
    .filter(([, value]) => value)
    .map(([label, value]) => label + value)
    .join(' | ');
}

function catalogAccent() {
  return appSettings.color || DEFAULT_MAIN_COLOR;
}

// The bar is the document's search landmark; its selects are named for screen readers (their visible
// texts stay the options').
function catalogBar(groups) {
  const cats = [...groups.keys()].map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  return '<div class="bar" role="search">'
    + '<input id="search" placeholder="جستوجوی نام یا مدل...">'
    + `<select id="fcat" aria-label="فیلتر دستهبندی"><option value="">همه دستهها</option>${cats}</select>`
    + `<select id="fst" aria-label="فیلتر وضعیت"><option value="">همه وضعیتها</option><option>${AVAILABLE_STATUS}</option><option>${UNAVAILABLE_STATUS}</option></select>`
    + '<button type="button" onclick="window.print()">چاپ / PDF</button>'
    + '</div>';
}

function catalogHead(count) {
  const s = appSettings;
  const logo = s.logoData ? `<img class="logo" src="${esc(s.logoData)}">` : '';
  const today = new Date().toLocaleDateString('fa-IR');
  return `<div class="head">${logo}<h1>${esc(s.storeName)}</h1><div class="meta">`
    + `لیست قیمت شماره ${fmt(s.listNumber)} | تاریخ ${today} | ${fmt(count)} کالا`
    + `<br>${esc(contactText())}</div></div>`;
}

// Unlike the list's linkWrap, the catalogue's links carry no class attribute at all.
function catalogLinked(p, inner) {
  const href = normalizedUrl(p.url);
  return href ? `<a href="${esc(href)}" target="_blank">${inner}</a>` : inner;
}

function catalogPriceLines(p) {
  return priceColumns(p)
    .filter(([, value]) => Number(value))
    .map(([label, value]) => `<div><b>${label}:</b> ${fmt(value)}</div>`)
    .join('');
}

function catalogItemRow(p, number, cat) {
  const picture = p.imageData
    ? `<img src="${esc(p.imageData)}" alt="${esc(p.name)}">`
    : '<span class="noimg">بدون عکس</span>';
  const badge = p.status === AVAILABLE_STATUS ? 'badge ok' : 'badge no';
  return `<tr class="item" data-search="${esc(productSearchText(p))}" data-cat="${esc(cat)}" data-status="${esc(p.status)}">`
    + `<td>${number}</td>`
    + `<td class="name">${catalogLinked(p, esc(p.name))}<small>${esc(p.sku)}</small></td>`
    + `<td class="desc">${esc(p.description)}</td>`
    + `<td>${catalogLinked(p, picture)}</td>`
    + `<td class="prices">${catalogPriceLines(p)}</td>`
    + `<td><span class="${badge}">${esc(p.status)}</span></td>`
    + '</tr>';
}

// Rows come in blocks (table bodies) of at most this many items, each category starting a new one: on
// screens the browser skips laying out and painting the blocks out of view.
const CATALOG_BLOCK_ITEMS = 16;

// The table rows in document order: each category row, then its items; a row that opens a new block
// carries the closing and opening tags of the bodies in front of it.
function* catalogRows(groups) {
  const nextBlock = '</tbody><tbody>';
  let number = 0;
  let first = true;
  for (const [cat, items] of groups) {
    const catRow = `<tr class="cat" data-cat="${esc(cat)}"><td colspan="6"><span class="cat-arrow">▼</span> ${esc(cat)}</td></tr>`;
    yield (first ? '' : nextBlock) + catRow;
    first = false;
    for (let i = 0; i < items.length; i++) {
      const row = catalogItemRow(items[i], ++number, cat);
      yield (i > 0 && i % CATALOG_BLOCK_ITEMS === 0 ? nextBlock : '') + row;
    }
  }
}

function catalogNote() {
  const text = closingNoteText().trim();
  return text ? `<div class="ad">${esc(text)}</div>` : '';
}

// Static script of the interactive form: search, filters and folding of categories. Each row's search
// text is folded once at load, the search box's text at every keystroke (the workspace's folding, its
// source carried in), and only the rows whose visibility changes are touched. A block (table body) whose
// count of shown rows changed gets that count as its size estimate for while it is out of view: the size
// it had when last drawn no longer holds.
const CATALOG_SCRIPT = `(function(){
var fold=${foldForSearch.toString()};
var collapsed=new Set();
var search=document.getElementById('search'),fcat=document.getElementById('fcat'),fst=document.getElementById('fst');
var blocks=new Map();
function blockOf(r){
var b=blocks.get(r.parentNode);
if(!b)blocks.set(r.parentNode,b={el:r.parentNode,n:0,changed:false});
b.n++;
return b;
}
var cats=[].slice.call(document.querySelectorAll('tr.cat'));
cats.forEach(blockOf);
var items=[].map.call(document.querySelectorAll('tr.item'),function(r){
var d=r.dataset;
return {row:r,block:blockOf(r),text:fold(d.search),cat:d.cat,status:d.status,shown:true};
});
function run(){
var q=fold(search.value),c=fcat.value,s=fst.value;
for(var i=0;i<items.length;i++){
var it=items[i];
var show=(!q||it.text.indexOf(q)>=0)&&(!c||it.cat===c)&&(!s||it.status===s)&&!collapsed.has(it.cat);
if(show===it.shown)continue;
it.shown=show;
it.row.style.display=show?'':'none';
it.block.n+=show?1:-1;
it.block.changed=true;
}
blocks.forEach(function(b){
if(!b.changed)return;
b.changed=false;
b.el.style.containIntrinsicBlockSize='calc('+b.n+' * var(--row))';
});
cats.forEach(function(r){
r.classList.toggle('collapsed',collapsed.has(r.dataset.cat)||(c!==''&&r.dataset.cat!==c));
});
}
search.addEventListener('input',run);
fst.addEventListener('change',run);
fcat.addEventListener('change',function(){collapsed.clear();run();});
cats.forEach(function(r){
r.title='${CATALOG_CAT_TOOLTIP}';
r.addEventListener('click',function(){var k=r.dataset.cat;if(collapsed.has(k))collapsed.delete(k);else collapsed.add(k);run();});
r.addEventListener('dblclick',function(e){e.preventDefault();collapsed.clear();fcat.value=r.dataset.cat;run();});
});
window.addEventListener('load',run);
})();`;

// The document around its table rows, with settings, note and date read at this one moment;
// options.interactive defaults to true.
function catalogFrame(options) {
  const interactive = options?.interactive ?? true;
  const s = appSettings;
  const theme = catalogTheme();
  const items = options?.items ?? outProducts();
  const groups = groupByCategory(items);
  const before = '<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8">'
    + '<meta name="viewport" content="width=device-width,initial-scale=1">'
    + `<title>${esc(s.storeName)} - لیست قیمت ${esc(s.listNumber)}</title>`
    + `<style>${catalogStyle(theme)}</style></head><body>`
    + (interactive ? catalogBar(groups) : '')
    + '<div class="page" role="main">'
    + catalogHead(items.length)
    + `<table class="table"><thead><tr>${CATALOG_HEADERS.map((h) => `<th>${h}</th>`).join('')}</tr></thead>`
    + '<tbody>';
  const after = '</tbody></table>'
    + catalogNote()
    + '<div class="footer">تولیدشده با نرمافزار مدیریت لیست قیمت زلوشاپ</div>'
    + '</div>'
    + (interactive ? `<script>${CATALOG_SCRIPT}<\/script>` : '')
    + '</body></html>';
  return { groups, rowCount: groups.size + items.length, before, after };
}

// The whole document as one text.
function catalogHtml(options) {
  const frame = catalogFrame(options);
  return frame.before + [...catalogRows(frame.groups)].join('') + frame.after;
}

// The same document as a list of parts, its rows made in slices so that the page stays
// responsive; report gets the share of rows done.
async function catalogHtmlInSteps(options, report) {
  const frame = catalogFrame(options);
  const rows = await collectInSteps(catalogRows(frame.groups), frame.rowCount, report);
  return [frame.before, ...rows, frame.after];
}

// The catalogue's file name, for the download and inside the export package alike.
function catalogFileName(listNumber) {
  return 'catalog-' + listNumber + '.html';
}

// The items as they are at the click, each record copied: the document is made in slices while the user
// may go on editing, and a record changed or deleted meanwhile must not reach it.
function outProductsAtClick() {
  return recordCopies(outProducts());
}

function exportInteractiveHtml() {
  const name = catalogFileName(appSettings.listNumber);
  return runLongWork('در حال ساخت کاتالوگ HTML...', async (report) => {
    const parts = await catalogHtmlInSteps({ interactive: true, items: outProductsAtClick() }, report);
    downloadBlob(parts, name, 'text/html;charset=utf-8');
  });
}

// Written into the window itself (not an object URL) so a PDF saved from it keeps the product links.
// The window is opened at the click, before the document is made: later the browser would block it.
// The document is written part by part between one opening and one closing, never joined into one text.
function preparePrint() {
  if (longWorkRunning()) return undefined;
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return undefined;
  }
  return runLongWork('در حال آماده کردن نسخه چاپی...', async (report) => {
    const parts = await catalogHtmlInSteps({ interactive: false, items: outProductsAtClick() }, report);
    // The user may have closed the window while the document was being made.
    if (win.closed) return;
    const doc = win.document;
    doc.open();
    for (const part of parts) doc.write(part);
    doc.close();
    win.focus();
  });
}
