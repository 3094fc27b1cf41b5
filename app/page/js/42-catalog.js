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

// On a phone the price column is only about 70 px wide: there each price label goes
// above its number and the badges shrink, so that no price or status is cut off.
function catalogStyle() {
  const a = esc(catalogAccent());
  return `@page{size:A4 portrait;margin:8mm}
*{box-sizing:border-box}
body{font-family:Tahoma,Arial,sans-serif;margin:0;background:#f4f7f8;color:#17242b}
.bar{position:sticky;top:0;z-index:5;background:${a};padding:10px;display:flex;flex-wrap:wrap;gap:8px;align-items:center}
.bar input,.bar select,.bar button{font:inherit;padding:9px;border:0;border-radius:8px}
.bar input{min-width:260px;flex:1}
.bar button{cursor:pointer}
.page{width:calc(100% - 28px);max-width:1400px;margin:14px auto;background:#fff;padding:16px;border-radius:12px}
.head{text-align:center;border-bottom:3px solid ${a};padding-bottom:10px;margin-bottom:10px}
.logo{max-height:65px;max-width:180px;object-fit:contain}
.head h1{margin:5px;font-size:22px}
.meta{font-size:12px;line-height:1.9}
.table{width:100%!important;max-width:none!important;border-collapse:collapse;table-layout:fixed}
.table th,.table td{border:1px solid #aab5ba;padding:5px;text-align:center;vertical-align:middle}
.table th{background:#e7f0f3}
.table th:nth-child(1){width:6%}.table th:nth-child(2){width:28%}.table th:nth-child(3){width:21%}
.table th:nth-child(4){width:12%}.table th:nth-child(5){width:23%}.table th:nth-child(6){width:10%}
.name{text-align:right!important;font-weight:bold}
.name small{display:block;color:#667;font-weight:normal;margin-top:4px}
.desc{text-align:right!important;white-space:pre-wrap;line-height:1.8;color:#3f4d54;font-size:12px}
.table img{width:65px;height:65px;object-fit:contain}
tr.cat{cursor:pointer;user-select:none;-webkit-user-select:none}
tr.cat td{text-align:center!important;background:${a}22;color:${a};font-size:17px;font-weight:bold;padding:9px;border-top:3px solid ${a}}
.cat-arrow{display:inline-block;font-size:12px;margin-left:6px;transition:transform .15s ease}
tr.cat.collapsed .cat-arrow{transform:rotate(-90deg)}
.badge{display:inline-block;padding:6px 10px;border-radius:999px;font-weight:bold}
.badge.ok{background:#d1fadf;color:#05603a}
.badge.no{background:#fee4e2;color:#b42318}
.prices{text-align:right!important;font-size:17px;line-height:2;font-weight:700}
.prices div{white-space:nowrap}
.prices b{font-size:15px}
.ad{border:2px solid ${a};border-radius:9px;margin-top:14px;padding:14px;white-space:pre-wrap;line-height:1.9}
.footer{text-align:center;font-size:10px;color:#667;margin-top:10px}
a{color:${a};text-decoration:none}
a:hover{text-decoration:underline}
@media print{
@page{size:A4 portrait;margin:6mm}
html,body,.page,.table{width:198mm!important;min-width:198mm!important;max-width:198mm!important;margin:0!important;padding:0!important}
body{background:#fff}
.bar{display:none!important}
.page{border-radius:0}
tr.item{break-inside:avoid;page-break-inside:avoid}
tr.cat{break-after:avoid;page-break-after:avoid}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
@media (max-width:700px){
.page{margin:0;padding:6px;width:auto}
.table{font-size:10px}
.table img{width:48px;height:48px}
.table th,.table td{padding:3px 2px}
.prices{font-size:11px;line-height:1.5}
.prices div{margin:2px 0}
.prices b{display:block;font-size:10px;font-weight:normal}
.badge{padding:2px 3px;font-size:8px}
}`;
}

function catalogBar(groups) {
  const cats = [...groups.keys()].map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  return '<div class="bar">'
    + '<input id="search" placeholder="جستوجوی نام یا مدل...">'
    + `<select id="fcat"><option value="">همه دستهها</option>${cats}</select>`
    + `<select id="fst"><option value="">همه وضعیتها</option><option>${AVAILABLE_STATUS}</option><option>${UNAVAILABLE_STATUS}</option></select>`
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

// The table rows in document order: each category row, then its items.
function* catalogRows(groups) {
  let number = 0;
  for (const [cat, items] of groups) {
    yield `<tr class="cat" data-cat="${esc(cat)}"><td colspan="6"><span class="cat-arrow">▼</span> ${esc(cat)}</td></tr>`;
    for (const p of items) yield catalogItemRow(p, ++number, cat);
  }
}

function catalogNote() {
  const text = closingNoteText().trim();
  return text ? `<div class="ad">${esc(text)}</div>` : '';
}

// Static script of the interactive form: search, filters and folding of categories.
const CATALOG_SCRIPT = `(function(){
var collapsed=new Set();
var search=document.getElementById('search'),fcat=document.getElementById('fcat'),fst=document.getElementById('fst');
function run(){
var q=search.value.toLowerCase(),c=fcat.value,s=fst.value;
document.querySelectorAll('tr.item').forEach(function(r){
var d=r.dataset;
var show=(!q||d.search.indexOf(q)>=0)&&(!c||d.cat===c)&&(!s||d.status===s)&&!collapsed.has(d.cat);
r.style.display=show?'':'none';
});
document.querySelectorAll('tr.cat').forEach(function(r){
r.classList.toggle('collapsed',collapsed.has(r.dataset.cat)||(c!==''&&r.dataset.cat!==c));
});
}
search.addEventListener('input',run);
fst.addEventListener('change',run);
fcat.addEventListener('change',function(){collapsed.clear();run();});
document.querySelectorAll('tr.cat').forEach(function(r){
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
  const items = options?.items ?? outProducts();
  const groups = groupByCategory(items);
  const before = '<!doctype html><html lang="fa" dir="rtl"><head><meta charset="utf-8">'
    + '<meta name="viewport" content="width=device-width,initial-scale=1">'
    + `<title>${esc(s.storeName)} - لیست قیمت ${esc(s.listNumber)}</title>`
    + `<style>${catalogStyle()}</style></head><body>`
    + (interactive ? catalogBar(groups) : '')
    + '<div class="page">'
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

function exportInteractiveHtml() {
  const name = catalogFileName(appSettings.listNumber);
  return runLongWork('در حال ساخت کاتالوگ HTML...', async (report) => {
    downloadBlob(await catalogHtmlInSteps({ interactive: true }, report), name, 'text/html;charset=utf-8');
  });
}

// Written into the window itself (not an object URL) so a PDF saved from it keeps the product links.
// The window is opened at the click, before the document is made: later the browser would block it.
function preparePrint() {
  if (longWorkRunning()) return undefined;
  const win = window.open('about:blank', '_blank');
  if (!win) {
    alert('Pop-up مرورگر را فعال کنید.');
    return undefined;
  }
  return runLongWork('در حال آماده کردن نسخه چاپی...', async (report) => {
    const parts = await catalogHtmlInSteps({ interactive: false }, report);
    if (win.closed) return;
    win.document.write(parts.join(''));
    win.document.close();
    win.focus();
  });
}
