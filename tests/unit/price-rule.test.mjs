// The rule of a bulk price change, run in a bare script context the way the joined page defines it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const context = vm.createContext({});
for (const name of ['00-helpers.js', '37-price-rule.js']) {
  vm.runInContext(readFileSync(new URL(`../../app/page/js/${name}`, import.meta.url), 'utf8'), context);
}
const run = (code, values) => vm.runInContext(code, Object.assign(context, values));

const newPrice = (price, kind, text, step) => run(`(() => {
  const read = readPriceChangeValue(text, kind);
  return read.refused ? 'refused: ' + read.refused : changedPrice(price, kind, read.value, step);
})()`, { price, kind, text, step });

test('new prices: percent and amount, up and down, each rounding step, halves up, nothing below 0', () => {
  const cases = [
    // [price, kind, typed value, rounding step, new price]
    [1610010, 'percentUp', '5', 1, 1690511], // 1,690,510.5: a half goes up
    [1610010, 'percentUp', '۵', 1, 1690511], // Persian digits
    [1610010, 'percentUp', '٥٪', 1, 1690511], // Arabic-Indic digits and percent sign
    [2000000, 'percentUp', '۸٫۵', 1, 2170000], // Persian decimal separator
    [1000001, 'percentUp', '0.1', 1, 1001001], // 1,001,001.001
    [1234567, 'percentUp', '10', 1000, 1358000], // 1,358,023.7
    [1234567, 'percentUp', '10', 10000, 1360000],
    [1234567, 'percentUp', '10', 100000, 1400000],
    [1234567, 'percentUp', '10', 1000000, 1000000],
    [100010, 'percentUp', '15', 1, 115012], // 115,011.5, which floating point makes 115,011.4999...
    [1000000, 'percentDown', '12.5', 1, 875000],
    [1000001, 'percentDown', '50', 1, 500001], // 500,000.5: a half goes up when lowering too
    [1234567, 'percentDown', '10', 10000, 1110000], // 1,111,110.3
    [999, 'percentDown', '99.99', 1, 0], // 0.0999
    [1000000, 'amountUp', '250,000', 100000, 1300000], // 1,250,000: exactly half of a step
    [1000000, 'amountUp', '۲۵۰٬۰۰۰', 1, 1250000],
    [1000000, 'amountUp', '١٢٥،٠٠٠', 1, 1125000],
    [2000, 'amountDown', '500', 1000, 2000], // 1,500 rounds up
    [2000, 'amountDown', '1,499', 1000, 1000], // 501
    [3000, 'amountDown', '5000', 1, 0], // below 0
    [3000, 'amountDown', '3000', 1, 0],
    [400, 'amountDown', '100', 1000, 0], // 300: nearer to 0 than to 1,000
    [1000.5, 'percentUp', '0', 1, 1001], // a stored fraction of a rial is rounded too
    [0, 'percentUp', '10', 1000, 0], // no price stays no price
    [0, 'amountUp', '1000', 1, 0],
    [undefined, 'amountUp', '1000', 1, undefined],
    [-500, 'amountUp', '1000', 1, -500],
    [9007199254740000, 'amountUp', '10000', 1, Infinity], // beyond the safe whole numbers
  ];
  for (const [price, kind, text, step, expected] of cases) {
    assert.equal(newPrice(price, kind, text, step), expected, `${price} ${kind} ${text} step ${step}`);
  }
});

test('typed values that are refused, and why', () => {
  const cases = [
    // [kind, typed value, refusal reason, or null when taken]
    ['percentUp', '', 'empty'],
    ['amountUp', '   ', 'empty'],
    ['percentUp', 'abc', 'notNumber'],
    ['percentUp', '-5', 'notNumber'],
    ['amountDown', '+5', 'notNumber'],
    ['percentUp', '.', 'notNumber'],
    ['percentUp', '5,5', 'notNumber'], // a comma is no decimal point
    ['percentUp', '1.2.3', 'notNumber'],
    ['amountUp', '1.5', 'notNumber'], // amounts are whole rials
    ['amountUp', '1,25', 'notNumber'], // grouping by threes only
    ['amountUp', '12 000', 'notNumber'],
    ['amountUp', '1,250', null],
    ['percentUp', ' ۱۲٫۵ ', null],
    ['percentUp', '.5', null],
    ['percentUp', '100', null],
    ['percentDown', '100', 'allOff'],
    ['percentDown', '۱۰۰٫۰', 'allOff'],
    ['percentDown', '250', 'allOff'],
    ['percentDown', '99.999', null],
  ];
  for (const [kind, text, reason] of cases) {
    const read = run('readPriceChangeValue(text, kind)', { kind, text });
    assert.equal(read.refused ?? null, reason, `${kind} ${JSON.stringify(text)}`);
  }
});

test('the products a change alters: only the ticked fields whose value changes, in list order', () => {
  const records = [
    { id: 1, price: 1000, discountPrice: 900, purchasePrice: 700 },
    { id: 2, price: 0, discountPrice: 0 },
    { id: 3, discountPrice: 1994 },
    { id: 4, price: 2000, discountPrice: 2000 },
  ];
  const changes = run(`priceChangesOf(records, ['price', 'discountPrice'], 'percentUp',
    readPriceChangeValue('10', 'percentUp').value, 1000).map(({ record, prices }) => [record.id, prices])`, { records });
  // Rounded to 1,000: 1,100 and 2,200 fall back to where they were, 990 and 2,193.4 do not; the
  // zero prices and the unticked purchase price stay.
  assert.deepEqual(JSON.parse(JSON.stringify(changes)), [[1, { discountPrice: 1000 }], [3, { discountPrice: 2000 }]]);
});
