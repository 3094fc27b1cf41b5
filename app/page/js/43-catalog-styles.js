// The look of the customer catalogue document: its one style element.
//
// On screens the table is laid out as a stack of grid rows that look like the table's rows: the browser
// then lays out and paints only the rows in view (content-visibility), which a real table cannot skip.
// A catalogue of many thousand products opens and filters quickly that way. Printing keeps the real
// table (its header repeats on every page).
//
// A price line may wrap between its label and its number; a number in fa-IR digits has no break
// opportunity inside, so it is never split. Measured with ten-digit prices: at the desktop widths
// (23% of the table) every line fits from about 1,040 px; between 701 and 960 px, and in the 198 mm of
// print, the price column takes 32% (the name and description give way) so that the longest line of the
// five-price mode stays on one line, and the badge column 12%.

const CATALOG_BORDER = '#aab5ba';

// Rules of every medium: colours, type and the cells' contents.
function catalogBaseRules(a) {
  return `@page{size:A4 portrait;margin:8mm}
*{box-sizing:border-box}
body{font-family:Tahoma,Arial,sans-serif;margin:0;background:#f4f7f8;color:#17242b}
.bar{position:sticky;top:0;z-index:5;background:${a};padding:10px;display:flex;flex-wrap:wrap;gap:8px;align-items:center}
.bar input,.bar select,.bar button{font:inherit;padding:9px;border:0;border-radius:8px}
.bar input{min-width:260px;flex:1}
.bar select{max-width:100%}
.bar button{cursor:pointer}
.page{width:calc(100% - 28px);max-width:1400px;margin:14px auto;background:#fff;padding:16px;border-radius:12px}
.head{text-align:center;border-bottom:3px solid ${a};padding-bottom:10px;margin-bottom:10px}
.logo{max-height:65px;max-width:180px;object-fit:contain}
.head h1{margin:5px;font-size:22px}
.meta{font-size:12px;line-height:1.9}
.table{width:100%!important;max-width:none!important;border-collapse:collapse;table-layout:fixed}
.table th,.table td{border:1px solid ${CATALOG_BORDER};padding:5px;text-align:center;vertical-align:middle}
.table th{background:#e7f0f3}
.name{text-align:right!important;font-weight:bold;overflow-wrap:break-word}
.name small{display:block;color:#667;font-weight:normal;margin-top:4px}
.desc{text-align:right!important;white-space:pre-wrap;line-height:1.8;color:#3f4d54;font-size:12px;overflow-wrap:break-word}
.table img{width:65px;height:65px;object-fit:contain}
tr.cat{cursor:pointer;user-select:none;-webkit-user-select:none}
tr.cat td{text-align:center!important;background:${a}22;color:${a};font-size:17px;font-weight:bold;padding:9px;border-top:3px solid ${a}}
.cat-arrow{display:inline-block;font-size:12px;margin-left:6px;transition:transform .15s ease}
tr.cat.collapsed .cat-arrow{transform:rotate(-90deg)}
.badge{display:inline-block;padding:6px 10px;border-radius:999px;font-weight:bold;white-space:nowrap}
.badge.ok{background:#d1fadf;color:#05603a}
.badge.no{background:#fee4e2;color:#b42318}
.prices{text-align:right!important;font-size:17px;line-height:2;font-weight:700}
.prices b{font-size:15px}
.ad{border:2px solid ${a};border-radius:9px;margin-top:14px;padding:14px;white-space:pre-wrap;line-height:1.9}
.footer{text-align:center;font-size:10px;color:#667;margin-top:10px}
a{color:${a};text-decoration:none}
a:hover{text-decoration:underline}`;
}

// Screens: each row a grid of the six columns (--cols), cells centred like table cells, the borders
// drawn once each (top and inline end, the first cell's inline start) as a collapsed table draws them.
// The blocks of rows (table bodies) out of view are skipped; their estimated height is a row's
// estimate (--row, from the number of price lines) times their rows until they have been drawn once.
function catalogScreenRows(lines) {
  return `@media screen{
.table{--cols:6% 28% 21% 12% 23% 10%;--row:max(78px,${lines * 34 + 12}px);border-bottom:1px solid ${CATALOG_BORDER}}
.table tbody{content-visibility:auto;contain-intrinsic-block-size:auto calc(${CATALOG_BLOCK_ITEMS + 1} * var(--row))}
.table thead,.table tbody{display:block}
.table tr{display:grid;grid-template-columns:var(--cols)}
.table th,.table td{display:flex;flex-direction:column;justify-content:center;align-items:center;min-width:0;border-width:1px 0 0;border-inline-end-width:1px}
.table tr>:first-child{border-inline-start-width:1px}
.table td.name,.table td.desc,.table td.prices{align-items:stretch}
tr.cat td{grid-column:1/-1;display:block}
}
@media screen and (min-width:701px) and (max-width:960px){
.table{--cols:6% 24% 14% 12% 32% 12%}
.table th{padding:5px 2px}
.badge{font-size:14px;padding:5px 8px}
}`;
}

// Phones: each product a card, picture beside name and code, prices and badge under them; an empty
// description and a missing picture take no room.
function catalogPhoneCards(lines) {
  return `@media screen and (max-width:700px){
.table{--row:${72 + lines * 26}px}
.page{margin:0;padding:6px;width:auto}
.table{border-bottom:0}
.table thead{display:none}
tr.item{grid-template-columns:auto minmax(0,1fr) auto;grid-template-areas:"pic name num" "pic desc desc" "prices prices badge";border:1px solid ${CATALOG_BORDER};border-radius:10px;margin:6px 0;padding:4px;background:#fff}
tr.item>td{border:0!important;padding:3px 5px}
tr.item>td:nth-child(1){grid-area:num;justify-content:flex-start;font-size:11px;color:#667}
tr.item>td.name{grid-area:name;font-size:14px}
.name small{font-size:12px}
tr.item>td.desc{grid-area:desc;font-size:13px;line-height:1.6}
tr.item>td.desc:empty,tr.item>td:has(.noimg){display:none}
tr.item>td:nth-child(4){grid-area:pic}
.table img{width:64px;height:64px}
tr.item>td.prices{grid-area:prices;font-size:15px;line-height:1.7}
.prices b{font-size:13px}
tr.item>td:nth-child(6){grid-area:badge}
.badge{font-size:12px;padding:3px 8px}
tr.cat td{border-width:3px 1px 1px;border-radius:8px 8px 0 0;margin-top:8px}
}`;
}

// Print on A4: the page frame of every style, with the style's own lines in the middle.
function catalogPrintRules(layout) {
  return `@media print{
@page{size:A4 portrait;margin:6mm}
html,body,.page,.table{width:198mm!important;min-width:198mm!important;max-width:198mm!important;margin:0!important;padding:0!important}
body{background:#fff}
.bar{display:none!important}
.page{border-radius:0}
${layout}
tr.item{break-inside:avoid;page-break-inside:avoid}
tr.cat{break-after:avoid;page-break-after:avoid}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}`;
}

// Classic print: the real table, its columns as wide as the five-price lines need.
const CATALOG_CLASSIC_PRINT_COLUMNS = `.table th:nth-child(1){width:6%}.table th:nth-child(2){width:24%}.table th:nth-child(3){width:14%}
.table th:nth-child(4){width:12%}.table th:nth-child(5){width:32%}.table th:nth-child(6){width:12%}
.table th{padding:5px 2px}`;

// Compact and modern lay out the rows themselves in every medium: the header row goes and the table is
// a plain box.
function catalogOwnRows() {
  return `.table thead{display:none}
.table,.table tbody{display:block}
.table td{border:0}
tr.cat td{display:block}
tr.item>td:nth-child(1){grid-area:num}
tr.item>td.name{grid-area:name}
tr.item>td.desc{grid-area:desc}
tr.item>td:nth-child(4){grid-area:pic}
tr.item>td.prices{grid-area:prices}
tr.item>td:nth-child(6){grid-area:badge}
tr.item>td.desc:empty,tr.item>td:has(.noimg){display:none}
@media screen and (max-width:700px){
.page{margin:0;padding:6px;width:auto}
}`;
}

// Compact: a dense list for print and long catalogues. One line per product where it fits: the number,
// name and code, a small picture only where there is one, the prices side by side, the badge; the
// description under the name in small type when there is one; thin category rows.
function catalogCompactRules(a) {
  return `${catalogOwnRows()}
@media screen{
.table{--row:28px}
.table tbody{content-visibility:auto;contain-intrinsic-block-size:auto calc(${CATALOG_BLOCK_ITEMS + 1} * var(--row))}
}
.page{padding:10px}
.head{padding-bottom:6px;margin-bottom:6px}
.table{border-top:1px solid ${CATALOG_BORDER}}
.table tr{display:grid}
tr.item{grid-template-columns:2.6em minmax(0,1fr) auto minmax(0,42%) auto;grid-template-areas:"num name pic prices badge" "num desc pic prices badge";align-items:center;border-bottom:1px solid #dde3e6;line-height:1.45}
tr.item>td{padding:2px 4px}
tr.item>td:nth-child(1){font-size:10px;color:#667}
tr.item>td.name{font-size:12px}
.name small{display:inline-block;margin:0 8px 0 0;font-size:11px}
tr.item>td.desc{font-size:10px;line-height:1.5;padding-top:0}
.table img{width:40px;height:40px;display:block}
tr.item>td.prices{display:flex;flex-wrap:wrap;column-gap:12px;font-size:13px;line-height:1.35}
tr.item>td:nth-child(6){font-size:10px;line-height:1}
.prices b{font-size:11px}
.badge{font-size:10px;padding:1px 6px}
tr.cat td{font-size:13px;padding:3px;border-top:2px solid ${a};grid-column:1/-1}
@media screen and (max-width:560px){
tr.item{grid-template-columns:2em auto minmax(0,1fr) auto;grid-template-areas:"num pic name badge" "num pic desc desc" "num pic prices prices"}
tr.item>td.name,tr.item>td.prices{font-size:13px}
}
${catalogPrintRules('.table{border-top:1px solid ' + CATALOG_BORDER + '}')}`;
}

// Modern: each product a card (picture on top, name and code, description, prices, badge) in one grid
// over the whole table, so that the cards a search leaves close up: up to four side by side on a wide
// screen, one per row on a phone, three to a row in print; the category headings span the grid. On
// screens each card out of view is skipped.
function catalogModernRules() {
  return `${catalogOwnRows()}
.table{display:grid;grid-template-columns:repeat(auto-fill,minmax(max(250px,calc(25% - 12px)),1fr));gap:12px;align-items:stretch}
.table tbody{display:contents}
tr.cat{grid-column:1/-1;display:block}
tr.cat td{border-radius:12px;margin-top:6px}
tr.item{display:grid;grid-template-columns:minmax(0,1fr) auto;grid-template-rows:auto auto auto 1fr auto;grid-template-areas:"pic pic" "name num" "desc desc" "prices prices" "badge badge";border:1px solid #dde3e6;border-radius:14px;padding:10px 12px;background:#fff;box-shadow:0 1px 4px rgba(23,36,43,.08)}
tr.item>td{padding:3px 0}
tr.item>td:nth-child(1){font-size:11px;color:#667;align-self:start}
tr.item>td:nth-child(4){background:#f4f7f8;border-radius:10px;padding:6px}
.table img{width:100%;height:150px;display:block}
tr.item>td.name{font-size:15px;line-height:1.6}
tr.item>td.desc{font-size:13px;line-height:1.7}
tr.item>td.prices{font-size:16px;line-height:1.8}
.prices b{font-size:13px}
tr.item>td:nth-child(6){text-align:right}
@media screen{
tr.item{content-visibility:auto;contain-intrinsic-size:auto 220px}
}
@media print{
.table{grid-template-columns:repeat(3,minmax(0,1fr));gap:8px}
.table img{height:110px}
}
${catalogPrintRules('')}`;
}

// The output style in the settings; a missing or unknown one is classic.
const CATALOG_THEMES = ['classic', 'compact', 'modern'];

function catalogTheme() {
  return CATALOG_THEMES.includes(appSettings.theme) ? appSettings.theme : 'classic';
}

function catalogStyle(theme) {
  const a = esc(catalogAccent());
  const lines = priceColumns({}).length;
  if (theme === 'compact') return [catalogBaseRules(a), catalogCompactRules(a)].join('\n');
  if (theme === 'modern') return [catalogBaseRules(a), catalogModernRules()].join('\n');
  return [catalogBaseRules(a), catalogScreenRows(lines), catalogPhoneCards(lines), catalogPrintRules(CATALOG_CLASSIC_PRINT_COLUMNS)].join('\n');
}
