// Spreadsheet export: one right-to-left sheet grouped by category, packed by the stored ZIP writer.
const XLSX_FILE_NAME = 'لیست-قیمت-دسته-بندی-شده-زلوشاپ.xlsx';
const XLSX_HEADERS = ['ردیف', 'لینک محصول', 'کد یا مدل', 'نام کالا', 'توضیحات', 'دستهبندی', 'قیمت (ریال)', 'وضعیت'];
const XLSX_LINK_TEXT = 'مشاهده محصول';
const XLSX_SHEET_NAME = 'لیست قیمت';
const XLSX_COL_WIDTHS = [9, 22, 20, 48, 42, 28, 22, 18];
const XML_DECL = '<?xml version="1.0" encoding="UTF-8"?>';
const NS_MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
const NS_REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const NS_PKG_REL = 'http://schemas.openxmlformats.org/package/2006/relationships';
const NS_TYPES = 'http://schemas.openxmlformats.org/package/2006/content-types';

// Characters XML 1.0 cannot carry at all (control codes other than tab, line feed, carriage return,
// and U+FFFE/U+FFFF) are dropped: one of them in a pasted description would make the workbook unreadable.
const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;
const XML_NEEDS_WORK = /[&<>"'\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;
const XML_ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

function xmlEsc(s) {
  const text = textOf(s);
  // Most texts need nothing: one scan instead of two replacements.
  if (!XML_NEEDS_WORK.test(text)) return text;
  return text.replace(XML_FORBIDDEN, '').replace(/[&<>"']/g, (ch) => XML_ENTITIES[ch]);
}

function xlsxNumber(value) {
  const n = Number(value ?? 0);
  return Number.isFinite(n) ? n : 0;
}

function cell(value, ref, isNumber = false, style = 0) {
  if (isNumber) return `<c r="${ref}" s="${style}"><v>${xlsxNumber(value)}</v></c>`;
  return `<c r="${ref}" s="${style}" t="inlineStr"><is><t>${xmlEsc(value)}</t></is></c>`;
}

// Ranks of the distinct category texts in Persian collation; texts the collation holds equal share a rank.
function xlsxCategoryRanks(list, collator) {
  const distinct = [...new Set(list.map((p) => textOf(p.category)))].sort(collator.compare);
  const ranks = new Map();
  let rank = 0;
  distinct.forEach((text, i) => {
    if (i > 0 && collator.compare(distinct[i - 1], text) !== 0) rank++;
    ranks.set(text, rank);
  });
  return ranks;
}

// A copy of the list sorted by stored category, then name, in Persian collation. The categories are
// ranked once, so the collation runs per comparison only for names (a large list has few categories).
function xlsxSortedRows(list) {
  const collator = faTextCollator;
  const ranks = xlsxCategoryRanks(list, collator);
  const keyed = list.map((p) => ({ p, rank: ranks.get(textOf(p.category)), name: textOf(p.name) }));
  keyed.sort((a, b) => (a.rank - b.rank) || collator.compare(a.name, b.name));
  return keyed.map((k) => k.p);
}

function xlsxHeaderRow() {
  const cells = XLSX_HEADERS.map((h, i) => cell(h, 'ABCDEFGH'[i] + 1, false, 1)).join('');
  return `<row r="1" ht="28" customHeight="1">${cells}</row>`;
}

function xlsxProductRow(p, r, number, link) {
  return `<row r="${r}">`
    + cell(number, 'A' + r, true)
    + cell(link ? XLSX_LINK_TEXT : '', 'B' + r)
    + cell(p.sku, 'C' + r)
    + cell(p.name, 'D' + r)
    + cell(p.description, 'E' + r)
    + cell(categoryLabel(p), 'F' + r)
    + cell(p.price, 'G' + r, true, 3)
    + cell(p.status, 'H' + r)
    + '</row>';
}

// Walks the sorted records into parts: rows, merged category rows and hyperlinks with their
// relationships. Yields after each product, so that the walk can be spread over several turns.
function* xlsxSheetSteps(list, parts) {
  const { rows, merges, links, rels } = parts;
  let r = 1;
  let number = 0;
  let previous = null;
  for (const p of xlsxSortedRows(list)) {
    const cat = categoryLabel(p);
    if (previous === null || cat !== previous) {
      r++;
      rows.push(`<row r="${r}" ht="24" customHeight="1">${cell(cat, 'A' + r, false, 2)}</row>`);
      merges.push(`<mergeCell ref="A${r}:H${r}"/>`);
      previous = cat;
    }
    r++;
    // The link the list view and the catalogue open, never the stored text: a supplier's sheet could
    // otherwise put file:, \\server or ms-…: links into a workbook the shop hands to customers.
    const link = normalizedUrl(p.url);
    rows.push(xlsxProductRow(p, r, ++number, link));
    if (link) {
      const id = 'rId' + (links.length + 1);
      links.push(`<hyperlink ref="B${r}" r:id="${id}"/>`);
      rels.push(`<Relationship Id="${id}" Type="${NS_REL}/hyperlink" Target="${xmlEsc(link)}" TargetMode="External"/>`);
    }

    yield number;
  }
}

function xlsxEmptySheetParts() {
  return { rows: [xlsxHeaderRow()], merges: [], links: [], rels: [] };
}

function xlsxSheetParts(list) {
  const parts = xlsxEmptySheetParts();
  const steps = xlsxSheetSteps(list, parts);
  while (!steps.next().done) { /* all in one turn */ }
  return parts;
}

function xlsxWorksheet({ rows, merges, links }) {
  const cols = XLSX_COL_WIDTHS.map((w, i) => `<col min="${i + 1}" max="${i + 1}" width="${w}" customWidth="1"/>`).join('');
  return `${XML_DECL}<worksheet xmlns="${NS_MAIN}" xmlns:r="${NS_REL}">`
    + '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>'
    + '<sheetViews><sheetView rightToLeft="1" workbookViewId="0" zoomScale="90">'
    + '<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>'
    + `<cols>${cols}</cols>`
    + `<sheetData>${rows.join('')}</sheetData>`
    + (merges.length ? `<mergeCells count="${merges.length}">${merges.join('')}</mergeCells>` : '')
    + (links.length ? `<hyperlinks>${links.join('')}</hyperlinks>` : '')
    + '<pageMargins left="0.2" right="0.2" top="0.35" bottom="0.35" header="0.1" footer="0.1"/>'
    + '<pageSetup paperSize="9" orientation="portrait" fitToWidth="1" fitToHeight="0" horizontalDpi="300" verticalDpi="300"/>'
    + '</worksheet>';
}

function xlsxFont(bold, argb, size) {
  return `<font>${bold ? '<b/>' : ''}${argb ? `<color rgb="${argb}"/>` : ''}<sz val="${size}"/><name val="Tahoma"/></font>`;
}

// Excel keeps the first two fills for itself (none and gray125) and ignores whatever is written there,
// so the two solid fills come after them; otherwise Excel shows the header on a grey dotted pattern.
function xlsxStyles() {
  const centre = '<alignment horizontal="center" vertical="center"/>';
  return `${XML_DECL}<styleSheet xmlns="${NS_MAIN}">`
    + '<fonts count="4">' + xlsxFont(false, '', 11) + xlsxFont(true, 'FFFFFFFF', 11)
    + xlsxFont(true, 'FF0C4A6E', 12) + xlsxFont(true, 'FF17242B', 16) + '</fonts>'
    + '<fills count="4"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
    + '<fill><patternFill patternType="solid"><fgColor rgb="FF0C4A6E"/></patternFill></fill>'
    + '<fill><patternFill patternType="solid"><fgColor rgb="FFDCEEF3"/></patternFill></fill></fills>'
    + '<borders count="1"><border/></borders>'
    + '<cellStyleXfs count="1"><xf/></cellStyleXfs>'
    + '<cellXfs count="4"><xf xfId="0" fontId="0" fillId="0"/>'
    + `<xf xfId="0" fontId="1" fillId="2" applyFont="1" applyFill="1" applyAlignment="1">${centre}</xf>`
    + '<xf xfId="0" fontId="2" fillId="3" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center"/></xf>'
    + `<xf xfId="0" fontId="3" fillId="0" applyFont="1" applyAlignment="1">${centre}</xf></cellXfs>`
    + '</styleSheet>';
}

function xlsxContentTypes() {
  const main = 'application/vnd.openxmlformats-officedocument.spreadsheetml';
  return `${XML_DECL}<Types xmlns="${NS_TYPES}">`
    + '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    + '<Default Extension="xml" ContentType="application/xml"/>'
    + `<Override PartName="/xl/workbook.xml" ContentType="${main}.sheet.main+xml"/>`
    + `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="${main}.worksheet+xml"/>`
    + `<Override PartName="/xl/styles.xml" ContentType="${main}.styles+xml"/>`
    + '</Types>';
}

function xlsxRelationships(items) {
  return `${XML_DECL}<Relationships xmlns="${NS_PKG_REL}">${items.join('')}</Relationships>`;
}

// The package entries, in order, for the given records.
function xlsxEntries(list) {
  return xlsxEntriesOf(xlsxSheetParts(list));
}

function xlsxEntriesOf(parts) {
  const entries = [
    ['[Content_Types].xml', xlsxContentTypes()],
    ['_rels/.rels', xlsxRelationships([`<Relationship Id="rId1" Type="${NS_REL}/officeDocument" Target="xl/workbook.xml"/>`])],
    ['xl/workbook.xml', `${XML_DECL}<workbook xmlns="${NS_MAIN}" xmlns:r="${NS_REL}"><sheets><sheet name="${XLSX_SHEET_NAME}" sheetId="1" r:id="rId1"/></sheets></workbook>`],
    ['xl/_rels/workbook.xml.rels', xlsxRelationships([
      `<Relationship Id="rId1" Type="${NS_REL}/worksheet" Target="worksheets/sheet1.xml"/>`,
      `<Relationship Id="rId2" Type="${NS_REL}/styles" Target="styles.xml"/>`,
    ])],
    ['xl/styles.xml', xlsxStyles()],
    ['xl/worksheets/sheet1.xml', xlsxWorksheet(parts)],
  ];
  if (parts.rels.length) entries.push(['xl/worksheets/_rels/sheet1.xml.rels', xlsxRelationships(parts.rels)]);
  return entries;
}

// The rows are made in slices so that the page stays responsive; they are most of the work,
// packing the rest.
const XLSX_ROWS_SHARE = 0.9;

function exportXlsx() {
  if (longWorkRunning()) return undefined;
  const list = recordCopies(filtered);
  return runLongWork('در حال ساخت فایل Excel...', async (report) => {
    const parts = xlsxEmptySheetParts();
    await collectInSteps(xlsxSheetSteps(list, parts), list.length, (done) => report(done * XLSX_ROWS_SHARE));
    await yieldToBrowser();
    startDownload(makeZip(xlsxEntriesOf(parts)), XLSX_FILE_NAME, 1000);
  });
}
