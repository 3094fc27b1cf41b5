// The rule of a bulk price change: reading the typed value and computing each new price.
// Exact: prices and values are taken as fractions of whole numbers (BigInt), so that a result
// that is exactly half-way (1,610,010 + 5% = 1,690,510.5) rounds up, as a shop expects, and no
// binary fraction ever tips it the other way. No page state: the unit tests run it beside the helpers.

// kind → whether the value is a percent, and the direction.
const PRICE_CHANGE_KINDS = {
  percentUp: { percent: true, sign: 1n },
  percentDown: { percent: true, sign: -1n },
  amountUp: { percent: false, sign: 1n },
  amountDown: { percent: false, sign: -1n },
};

// Why a typed value was refused (see `readPriceChangeValue`).
const PRICE_VALUE_EMPTY = 'empty';
const PRICE_VALUE_NOT_NUMBER = 'notNumber';
const PRICE_VALUE_ALL_OFF = 'allOff';

// A percent: digits with one optional decimal point, and a percent sign if typed.
const PERCENT_VALUE_PATTERN = /^(\d*)(?:\.(\d*))?%?$/;
// An amount of whole rials: plain digits, or digits grouped by threes.
const AMOUNT_VALUE_PATTERN = /^(?:\d+|\d{1,3}(?:,\d{3})+)$/;
// A finite number's text, as String() writes it.
const NUMBER_TEXT_PATTERN = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/;

// Persian and Arabic-Indic digits as 0-9, the Arabic decimal separator as a point, the Arabic
// thousands separator and comma as a comma, the Arabic percent sign as %.
function priceValueAscii(text) {
  return asciiDigits(text)
    .replace(/\u066B/g, '.')
    .replace(/[\u066C\u060C]/g, ',')
    .replace(/\u066A/g, '%');
}

// digits and decimals (texts of ASCII digits) as the fraction num / den.
function decimalFraction(digits, decimals = '') {
  return { num: BigInt((digits || '0') + decimals), den: 10n ** BigInt(decimals.length) };
}

// The value typed for a kind of change: { value: { num, den } }, or { refused } with one of the
// PRICE_VALUE_* reasons. A percent takes a decimal point, an amount grouping separators.
function readPriceChangeValue(text, kind) {
  const typed = priceValueAscii(text).trim();
  if (typed === '') return { refused: PRICE_VALUE_EMPTY };
  const percent = PRICE_CHANGE_KINDS[kind].percent;
  let value = null;
  if (percent) {
    const match = PERCENT_VALUE_PATTERN.exec(typed);
    if (match && (match[1] || match[2])) value = decimalFraction(match[1], match[2] || '');
  } else if (AMOUNT_VALUE_PATTERN.test(typed)) {
    value = decimalFraction(typed.replace(/,/g, ''));
  }
  if (!value) return { refused: PRICE_VALUE_NOT_NUMBER };
  // A cut of 100% or more would leave every price at nothing.
  if (kind === 'percentDown' && value.num >= 100n * value.den) return { refused: PRICE_VALUE_ALL_OFF };
  return { value };
}

// A price above 0 as an exact fraction; null for anything the rule leaves alone.
function priceFraction(price) {
  if (typeof price !== 'number' || !Number.isFinite(price) || price <= 0) return null;
  const match = NUMBER_TEXT_PATTERN.exec(String(price));
  if (!match) return null;
  const { num, den } = decimalFraction(match[1], match[2] || '');
  const exponent = Number(match[3] || 0);
  return exponent >= 0 ? { num: num * 10n ** BigInt(exponent), den } : { num, den: den * 10n ** BigInt(-exponent) };
}

// num / den to the nearest multiple of step, halves up; below 0 is 0.
function roundedToStep(num, den, step) {
  if (num <= 0n) return 0n;
  return ((2n * num + den * step) / (2n * den * step)) * step;
}

// The new price for `price` (a number above 0, else it is returned as it is) after a change of
// `kind` by `value` (from readPriceChangeValue), rounded to `step` rials (a whole number from 1).
// Returns a plain number; a result beyond the safe whole numbers is Infinity, which the page refuses.
function changedPrice(price, kind, value, step) {
  const old = priceFraction(price);
  if (!old) return price;
  const { percent, sign } = PRICE_CHANGE_KINDS[kind];
  let num;
  let den;
  if (percent) {
    // price × (100 ± p) / 100, with p = value.num / value.den
    num = old.num * (100n * value.den + sign * value.num);
    den = old.den * 100n * value.den;
  } else {
    // price ± amount, amounts being whole rials
    num = old.num + sign * value.num * old.den;
    den = old.den;
  }
  const result = roundedToStep(num, den, BigInt(step));
  return result > BigInt(Number.MAX_SAFE_INTEGER) ? Infinity : Number(result);
}

// The products of `records` that the change alters: [{ record, prices }] in list order, where
// prices holds, for each of `fields` whose value changes, its new value.
function priceChangesOf(records, fields, kind, value, step) {
  const changes = [];
  for (const record of records) {
    let prices = null;
    for (const field of fields) {
      const now = changedPrice(record[field], kind, value, step);
      if (now === record[field]) continue;
      if (!prices) prices = {};
      prices[field] = now;
    }
    if (prices) changes.push({ record, prices });
  }
  return changes;
}
