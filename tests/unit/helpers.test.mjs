// The shared page helpers and the store's merge rules, run in a bare script
// context (no DOM) the way the page's joined script defines them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = (name) => readFileSync(new URL(`../../app/page/js/${name}`, import.meta.url), 'utf8');

function pageContext() {
  const context = vm.createContext({ structuredClone });
  vm.runInContext(source('00-helpers.js'), context);
  vm.runInContext(source('10-store.js'), context);
  return context;
}

const run = (context, code, values = {}) => {
  Object.assign(context, values);
  return vm.runInContext(code, context);
};

const page = pageContext();
const NO_CATEGORY = run(page, 'NO_CATEGORY');

test('esc replaces the five markup characters in one pass and nothing else', () => {
  const cases = [
    [undefined, ''],
    [null, ''],
    ['', ''],
    [0, '0'],
    [false, 'false'],
    ['plain متن', 'plain متن'],
    ['<img src=x onerror="alert(1)">', '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;'],
    ["it's", 'it&#39;s'],
    ['&lt;', '&amp;lt;'],
    ['a & b < c > d " e \' f', 'a &amp; b &lt; c &gt; d &quot; e &#39; f'],
    ['</textarea><script>', '&lt;/textarea&gt;&lt;script&gt;'],
  ];
  for (const [input, expected] of cases) assert.equal(run(page, 'esc(v)', { v: input }), expected, String(input));
});

test('fmt writes Persian digits with grouping; absent, empty and 0 give zero', () => {
  const cases = [
    [undefined, '۰'],
    [null, '۰'],
    ['', '۰'],
    [0, '۰'],
    ['0', '۰'],
    [7, '۷'],
    [1234567, '۱٬۲۳۴٬۵۶۷'],
    ['697000000', '۶۹۷٬۰۰۰٬۰۰۰'],
    [448, '۴۴۸'],
  ];
  for (const [input, expected] of cases) assert.equal(run(page, 'fmt(v)', { v: input }), expected, String(input));
});

test('normalizedUrl trims, keeps http(s) in any case and prefixes everything else', () => {
  const cases = [
    [undefined, ''],
    [null, ''],
    ['', ''],
    ['   ', ''],
    ['shop.example/p/1', 'https://shop.example/p/1'],
    ['  https://shop.example/a  ', 'https://shop.example/a'],
    ['HTTP://Shop.example', 'HTTP://Shop.example'],
    ['hTtPs://x.example', 'hTtPs://x.example'],
    ['//cdn.example/i.jpg', 'https://cdn.example/i.jpg'],
    ['////x.example', 'https:////x.example'],
    ['javascript:alert(1)', 'https://javascript:alert(1)'],
    ['ftp://files.example', 'https://ftp://files.example'],
    ['http:/x.example', 'https://http:/x.example'],
    ['httpsx.example', 'https://httpsx.example'],
  ];
  for (const [input, expected] of cases) {
    assert.equal(run(page, 'normalizedUrl(v)', { v: input }), expected, String(input));
  }
});

test('categories: distinct trimmed names in fa order, the no-category label for empty ones', () => {
  const cases = [
    { name: 'no products', categories: [], expected: [] },
    {
      name: 'trimming merges names; blanks only contribute nothing',
      categories: [' صوتی ', 'صوتی', '   ', 'صوتی\t'],
      expected: ['صوتی'],
    },
    {
      name: 'empty, absent and null all give the label once',
      categories: ['', undefined, null, 'لوازم'],
      expected: [NO_CATEGORY, 'لوازم'],
    },
    {
      name: 'fa order: Persian letters by the Persian alphabet, then Latin',
      categories: ['Zeta', 'پخش', 'آشپزخانه', 'باتری', 'alpha'],
      expected: ['آشپزخانه', 'باتری', 'پخش', 'alpha', 'Zeta'],
    },
    {
      name: 'Arabic and Persian letter forms stay distinct names',
      categories: ['چای ساز', 'چاي ساز'],
      expected: ['چای ساز', 'چاي ساز'].sort(new Intl.Collator('fa').compare),
    },
  ];
  for (const { name, categories, expected } of cases) {
    const products = categories.map((category, i) => (category === undefined ? { id: i + 1 } : { id: i + 1, category }));
    const got = run(page, 'products = list; categories()', { list: products });
    assert.deepEqual([...got], expected, name);
  }
});

test('groupByCategory: groups in order of first appearance, records in list order, empty under the label', () => {
  const list = [
    { id: 1, category: 'صوتی' },
    { id: 2, category: '' },
    { id: 3, category: 'لوازم' },
    { id: 4, category: 'صوتی' },
    { id: 5 },
    { id: 6, category: null },
  ];
  const groups = run(page, 'groupByCategory(list)', { list });
  assert.deepEqual([...groups.keys()], ['صوتی', NO_CATEGORY, 'لوازم']);
  assert.deepEqual(Array.from(groups.values(), (records) => Array.from(records, (r) => r.id)), [[1, 4], [2, 5, 6], [3]]);
  assert.equal(groups.get('صوتی')[0], list[0], 'the records themselves, not copies');
});

test('productSearchText: name, sku, category and description in lower case, absent fields as empty text', () => {
  const cases = [
    [{ name: 'Lamp ABC', sku: 'X-1', category: 'نور', description: 'Warm' }, 'lamp abc x-1 نور warm'],
    [{ name: 'لامپ', sku: null, description: 0 }, 'لامپ   0'],
    [{}, '   '],
  ];
  for (const [record, expected] of cases) assert.equal(run(page, 'productSearchText(r)', { r: record }), expected, JSON.stringify(record));
});

test('decimalFromText: any digit script, the three thousands separators, "." or "٫"; only decimal text', () => {
  const cases = [
    ['۱۲٬۵۰۰٬۰۰۰', 12500000],
    ['١٢٬٥٠٠', 12500],
    ['1۲3', 123],
    [' 1,250 ', 1250],
    ['1\u060C500', 1500],
    ['۱۲٫۵', 12.5],
    ['12.5', 12.5],
    ['.5', 0.5],
    ['-3', -3],
    ['+۷', 7],
    ['1.5e3', 1500],
    ['', null],
    [' ٬, ', null],
    ['0x10', NaN],
    ['0b11', NaN],
    ['Infinity', NaN],
    ['12a', NaN],
    ['1.2.3', NaN],
    ['۱۲٪', NaN],
    ['1e400', Infinity],
  ];
  for (const [text, expected] of cases) assert.equal(run(page, 'decimalFromText(t)', { t: text }), expected, text);
});

test('nextProductId: largest id in memory plus one, non-numeric ids count as 0', () => {
  const cases = [
    [[], 1],
    [[{ id: 1 }, { id: 448 }, { id: 17 }], 449],
    [[{ id: 'abc' }, { id: 3 }], 4],
    [[{ id: '12' }], 13],
    [[{}], 1],
  ];
  for (const [list, expected] of cases) assert.equal(run(page, 'products = list; nextProductId()', { list }), expected);
});

// The merge a whole-list write falls back to when another copy wrote meanwhile.
// `known` is what this copy last knew of the store, `current` what it holds now.
function mergeOf({ known, current, list }) {
  const context = pageContext();
  return JSON.parse(run(context, `
    storedState = new Map(known.map((r) => [r.id, { ...r }]));
    products = list;
    const plan = mergePlan(list, current);
    JSON.stringify({ puts: plan.puts, deletes: plan.deletes, final: plan.final.sort((a, b) => a.id - b.id) })`,
  { known, current, list }));
}

test('merge keeps what another copy stored and applies what this copy changed', () => {
  const a = { id: 1, name: 'a', price: 10 };
  const b = { id: 2, name: 'b', price: 20 };
  const c = { id: 3, name: 'c', price: 30 };
  const cases = [
    {
      name: 'a record added by the other copy survives',
      known: [a, b], current: [a, b, { id: 3, name: 'theirs' }],
      list: [{ ...a, price: 11 }, b],
      final: [{ ...a, price: 11 }, b, { id: 3, name: 'theirs' }],
    },
    {
      name: 'both changed one record: each keeps its own fields',
      known: [a], current: [{ ...a, name: 'renamed there' }],
      list: [{ ...a, price: 99 }],
      final: [{ id: 1, name: 'renamed there', price: 99 }],
    },
    {
      name: 'an unchanged record deleted there stays deleted; one changed here comes back',
      known: [a, b], current: [],
      list: [a, { ...b, price: 21 }],
      final: [{ ...b, price: 21 }],
    },
    {
      name: 'removed here: deleted unless the other copy changed it meanwhile',
      known: [a, b, c], current: [a, { ...b, price: 5 }, c],
      list: [c],
      final: [{ ...b, price: 5 }, c],
    },
    {
      name: 'both created id 3: ours moves to the next free id',
      known: [a], current: [a, { id: 3, name: 'theirs' }],
      list: [a, { id: 3, name: 'ours' }],
      final: [a, { id: 3, name: 'theirs' }, { id: 4, name: 'ours' }],
    },
    {
      name: 'clearing here keeps only what the other copy added',
      known: [a, b], current: [a, b, c],
      list: [],
      final: [c],
    },
  ];
  for (const { name, final, ...input } of cases) {
    const plan = mergeOf(input);
    assert.deepEqual(plan.final, final, name);
  }
});

test('merge with nothing changed elsewhere writes exactly the given list', () => {
  const known = [{ id: 1, name: 'a' }, { id: 2, name: 'b' }, { id: 3, name: 'c' }];
  const list = [{ id: 3, name: 'c2' }, { id: 1, name: 'a' }, { id: 5, name: 'new' }];
  const plan = mergeOf({ known, current: known, list });
  assert.deepEqual(plan.final, [{ id: 1, name: 'a' }, { id: 3, name: 'c2' }, { id: 5, name: 'new' }]);
  assert.deepEqual(plan.deletes, [2]);
});
