// Builds the built-in starter catalogue (app/page/seed.json) that fills an empty store on first use.
// Deterministic: a fixed pseudo-random seed drives every choice, so running it again gives the same file.
// Usage: node scripts/make-seed.mjs [out.json]   (default: app/page/seed.json)
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

// Availability words, written as code points so no editor can slip in a look-alike letter.
export const AVAILABLE = '\u0645\u0648\u062c\u0648\u062f';
export const UNAVAILABLE = '\u0646\u0627\u0645\u0648\u062c\u0648\u062f';

export const SHOP_SITE = 'https://zelo-shop.example/';
export const OTHER_SITE = 'https://other-store.example/';

const TOTAL = 448;
const AVAILABLE_COUNT = 261;
const PAGELESS_TOTAL = 69; // products not yet given a page on the web site
const PAGE_FAMILIES = 191; // distinct product pages; colour/size variants share one page
const MIN_PRICE = 627000;
const MAX_PRICE = 697000000;

const M = 1000000;
const COLOURS_BIG = [['سفید', 1], ['نقره ای', 1.02], ['استیل', 1.06], ['مشکی', 1.04], ['طوسی', 1.03]];
const COLOURS_SMALL = [['مشکی', 1], ['سفید', 1], ['قرمز', 1], ['آبی', 1], ['طوسی', 1.01]];

// One row per category: products in it, how many have no page yet, product nouns, brands
// [Persian name, Latin name for the page address, model prefix], sale-price range of the cheapest
// variant in rials, and the variants a family may come in. `labelled`: even a lone product names its
// variant (a television without its size says nothing). `external`: products whose page is on the
// supplier's site. The cable category takes whatever is left of the totals.
const CATEGORIES = [
  { name: 'تلویزیون', count: 26, pageless: 2, en: 'tv', nouns: ['تلویزیون ال ای دی هوشمند'],
    brands: [['سامسونگ', 'samsung', 'QA'], ['ال جی', 'lg', 'UR'], ['ایکس ویژن', 'xvision', 'XTU'], ['تی سی ال', 'tcl', 'P'], ['جی پلاس', 'gplus', 'GTV'], ['اسنوا', 'snowa', 'SSD']],
    price: [120 * M, 215 * M], labelled: true,
    variants: [['سایز 43 اینچ', 1], ['سایز 50 اینچ', 1.3], ['سایز 55 اینچ', 1.6], ['سایز 65 اینچ', 2.3], ['سایز 75 اینچ', 3.1]] },
  { name: 'یخچال و فریزر', count: 28, pageless: 3, en: 'refrigerator', nouns: ['یخچال فریزر', 'یخچال فریزر ساید بای ساید', 'فریزر تک'],
    brands: [['سامسونگ', 'samsung', 'RT'], ['ال جی', 'lg', 'GC'], ['اسنوا', 'snowa', 'SN8'], ['دوو', 'daewoo', 'D4'], ['امرسان', 'emersun', 'TFH'], ['هیمالیا', 'himalia', 'HR']],
    price: [180 * M, 520 * M], variants: COLOURS_BIG },
  { name: 'ماشین لباسشویی', count: 22, pageless: 2, en: 'washing-machine', nouns: ['ماشین لباسشویی'],
    brands: [['سامسونگ', 'samsung', 'WW'], ['ال جی', 'lg', 'F4'], ['بوش', 'bosch', 'WAT'], ['اسنوا', 'snowa', 'SWM'], ['پاکشوما', 'pakshoma', 'TFU'], ['دوو', 'daewoo', 'DWK']],
    price: [150 * M, 420 * M], variants: [['سفید', 1], ['نقره ای', 1.03], ['تیتانیوم', 1.05], ['مشکی', 1.04]] },
  { name: 'ماشین ظرفشویی', count: 14, pageless: 1, en: 'dishwasher', nouns: ['ماشین ظرفشویی'],
    brands: [['بوش', 'bosch', 'SMS'], ['سامسونگ', 'samsung', 'DW'], ['ال جی', 'lg', 'DFB'], ['اسنوا', 'snowa', 'SDW'], ['جی پلاس', 'gplus', 'GDW']],
    price: [170 * M, 420 * M], variants: [['سفید', 1], ['نقره ای', 1.04], ['استیل', 1.07]] },
  { name: 'اجاق گاز', count: 16, pageless: 2, en: 'gas-stove', nouns: ['اجاق گاز فردار', 'اجاق گاز رومیزی'],
    brands: [['اخوان', 'akhavan', 'F'], ['داتیس', 'datis', 'DS'], ['استیل البرز', 'steel-alborz', 'G'], ['اسنوا', 'snowa', 'SGC']],
    price: [55 * M, 220 * M], variants: [['سفید', 1], ['مشکی', 1.02], ['استیل', 1.05], ['طوسی', 1.02]] },
  { name: 'هود آشپزخانه', count: 10, pageless: 1, en: 'kitchen-hood', nouns: ['هود شومینه ای', 'هود مخفی'],
    brands: [['اخوان', 'akhavan', 'H'], ['داتیس', 'datis', 'DH'], ['استیل البرز', 'steel-alborz', 'SA']],
    price: [35 * M, 130 * M], variants: [['مشکی', 1], ['سفید', 1], ['استیل', 1.06]] },
  { name: 'مایکروویو', count: 12, pageless: 1, en: 'microwave', nouns: ['مایکروویو', 'مایکروویو سولاردام'],
    brands: [['سامسونگ', 'samsung', 'ME'], ['ال جی', 'lg', 'MS'], ['پاناسونیک', 'panasonic', 'NN'], ['جی پلاس', 'gplus', 'GMW']],
    price: [40 * M, 180 * M], variants: [['مشکی', 1], ['سفید', 1], ['نقره ای', 1.03]] },
  { name: 'کولر گازی', count: 9, pageless: 1, en: 'air-conditioner', nouns: ['کولر گازی اینورتر', 'کولر گازی'],
    brands: [['گری', 'gree', 'GWH'], ['ال جی', 'lg', 'S4'], ['تی سی ال', 'tcl', 'TAC'], ['میدیا', 'midea', 'MSAG']],
    price: [200 * M, 300 * M], labelled: true,
    variants: [['ظرفیت 12000', 1], ['ظرفیت 18000', 1.35], ['ظرفیت 24000', 1.75], ['ظرفیت 30000', 2.2]] },
  { name: 'جاروبرقی', count: 18, pageless: 2, en: 'vacuum-cleaner', nouns: ['جاروبرقی', 'جارو شارژی', 'جارو رباتیک'],
    brands: [['بوش', 'bosch', 'BGS'], ['سامسونگ', 'samsung', 'VC'], ['پارس خزر', 'pars-khazar', 'PK'], ['فیلیپس', 'philips', 'XD'], ['شیائومی', 'xiaomi', 'MJ'], ['هیتاچی', 'hitachi', 'CV']],
    price: [25 * M, 220 * M], variants: [['قرمز', 1], ['مشکی', 1], ['آبی', 1], ['سفید', 1], ['طوسی', 1]] },
  { name: 'اتو', count: 14, pageless: 2, en: 'iron', nouns: ['اتو بخار', 'اتو بخار دستی', 'اتو مخزن دار'],
    brands: [['فیلیپس', 'philips', 'GC'], ['تفال', 'tefal', 'FV'], ['براون', 'braun', 'TS'], ['بوش', 'bosch', 'TDA'], ['پارس خزر', 'pars-khazar', 'SI']],
    price: [6 * M, 55 * M], variants: [['آبی', 1], ['بنفش', 1], ['سبز', 1], ['سفید', 1], ['قرمز', 1]] },
  { name: 'سینمای خانگی و ساندبار', count: 13, pageless: 1, en: 'soundbar', nouns: ['ساندبار', 'سینمای خانگی'],
    brands: [['سامسونگ', 'samsung', 'HW'], ['ال جی', 'lg', 'S'], ['سونی', 'sony', 'HT'], ['شیائومی', 'xiaomi', 'MDZ']],
    price: [60 * M, 420 * M], variants: [['مشکی', 1], ['سفید', 1.02], ['طوسی', 1.01]] },
  { name: 'اسپیکر بلوتوثی', count: 15, pageless: 3, en: 'speaker', nouns: ['اسپیکر بلوتوثی قابل حمل', 'اسپیکر بلوتوثی'],
    brands: [['جی بی ال', 'jbl', 'JB'], ['انکر', 'anker', 'A3'], ['سونی', 'sony', 'SRS'], ['تسکو', 'tsco', 'TS'], ['شیائومی', 'xiaomi', 'MDZ']],
    price: [3 * M, 90 * M], variants: [['مشکی', 1], ['آبی', 1], ['قرمز', 1], ['سبز', 1], ['طوسی', 1], ['صورتی', 1]] },
  { name: 'هدفون و هندزفری', count: 60, pageless: 10, en: 'headphone', nouns: ['هدفون بی سیم', 'هندزفری بلوتوثی', 'ایرباد بی سیم', 'هدفون گیمینگ', 'هندزفری سیمی'],
    brands: [['سونی', 'sony', 'WH'], ['سامسونگ', 'samsung', 'SMR'], ['انکر', 'anker', 'A39'], ['شیائومی', 'xiaomi', 'M2'], ['جی بی ال', 'jbl', 'T'], ['کیو سی وای', 'qcy', 'QT'], ['هایلو', 'haylou', 'GT'], ['تسکو', 'tsco', 'TH'], ['لنوو', 'lenovo', 'LP']],
    price: [1.5 * M, 120 * M], variants: [['مشکی', 1], ['سفید', 1], ['آبی', 1], ['بنفش', 1], ['کرم', 1]] },
  { name: 'قهوه ساز و اسپرسوساز', count: 14, pageless: 2, en: 'coffee', nouns: ['اسپرسوساز', 'قهوه ساز', 'آسیاب قهوه'],
    brands: [['دلونگی', 'delonghi', 'EC'], ['فیلیپس', 'philips', 'EP'], ['مباشی', 'mebashi', 'ECM'], ['بوش', 'bosch', 'TAS'], ['نوا', 'nova', 'NCM']],
    price: [12 * M, 180 * M], variants: [['مشکی', 1], ['نقره ای', 1.03], ['سفید', 1], ['قرمز', 1.02]] },
  { name: 'چای ساز', count: 12, pageless: 2, en: 'tea-maker', nouns: ['چای ساز', 'چای ساز روهمی'],
    brands: [['پارس خزر', 'pars-khazar', 'TM'], ['فلر', 'feller', 'TS'], ['بیم', 'beem', 'TMK'], ['مباشی', 'mebashi', 'MTM'], ['دسینی', 'dessini', 'DS']],
    price: [9 * M, 45 * M], variants: [['استیل', 1], ['مشکی', 1], ['سفید', 1], ['کرم', 1]] },
  { name: 'کتری برقی', count: 13, pageless: 2, en: 'kettle', nouns: ['کتری برقی'],
    brands: [['فیلیپس', 'philips', 'HD'], ['بوش', 'bosch', 'TWK'], ['تفال', 'tefal', 'KO'], ['شیائومی', 'xiaomi', 'MJDSH'], ['پارس خزر', 'pars-khazar', 'EK']],
    price: [3 * M, 25 * M], variants: [['سفید', 1], ['مشکی', 1], ['استیل', 1.05], ['کرم', 1]] },
  { name: 'سرخ کن', count: 12, pageless: 2, en: 'air-fryer', nouns: ['سرخ کن بدون روغن', 'سرخ کن رژیمی'],
    brands: [['فیلیپس', 'philips', 'HD9'], ['تفال', 'tefal', 'EY'], ['شیائومی', 'xiaomi', 'MAF'], ['دسینی', 'dessini', 'DF'], ['گوسونیک', 'gosonic', 'GAF']],
    price: [25 * M, 110 * M], variants: [['مشکی', 1], ['سفید', 1], ['طوسی', 1]] },
  { name: 'غذاساز و مخلوط کن', count: 13, pageless: 2, en: 'food-processor', nouns: ['غذاساز', 'مخلوط کن', 'خردکن'],
    brands: [['بوش', 'bosch', 'MC'], ['فیلیپس', 'philips', 'HR'], ['کنوود', 'kenwood', 'FDM'], ['مولینکس', 'moulinex', 'FP'], ['گوسونیک', 'gosonic', 'GSB']],
    price: [6 * M, 90 * M], variants: [['سفید', 1], ['مشکی', 1], ['نقره ای', 1.03]] },
  { name: 'آبمیوه گیری', count: 9, pageless: 1, en: 'juicer', nouns: ['آبمیوه گیری', 'آب مرکبات گیری', 'عصاره گیر'],
    brands: [['فیلیپس', 'philips', 'HR1'], ['براون', 'braun', 'J'], ['مولینکس', 'moulinex', 'JU'], ['پارس خزر', 'pars-khazar', 'JC'], ['هیوروم', 'hurom', 'H']],
    price: [8 * M, 70 * M], variants: [['سفید', 1], ['مشکی', 1], ['نقره ای', 1.03], ['قرمز', 1]] },
  { name: 'توستر و ساندویچ ساز', count: 8, pageless: 1, en: 'toaster', nouns: ['توستر', 'ساندویچ ساز'],
    brands: [['فیلیپس', 'philips', 'HD2'], ['تفال', 'tefal', 'TT'], ['پارس خزر', 'pars-khazar', 'SM'], ['دلونگی', 'delonghi', 'CTL']],
    price: [5 * M, 40 * M], variants: [['سفید', 1], ['مشکی', 1], ['قرمز', 1], ['کرم', 1]] },
  { name: 'همزن', count: 9, pageless: 1, en: 'mixer', nouns: ['همزن دستی', 'همزن کاسه دار'],
    brands: [['بوش', 'bosch', 'MFQ'], ['کنوود', 'kenwood', 'HM'], ['فیلیپس', 'philips', 'HR3'], ['گوسونیک', 'gosonic', 'GHM']],
    price: [4 * M, 60 * M], variants: [['سفید', 1], ['مشکی', 1], ['قرمز', 1], ['نقره ای', 1.03]] },
  { name: 'چرخ گوشت', count: 7, pageless: 1, en: 'meat-grinder', nouns: ['چرخ گوشت'],
    brands: [['بوش', 'bosch', 'MFW'], ['پارس خزر', 'pars-khazar', 'MG'], ['مولینکس', 'moulinex', 'ME'], ['فلر', 'feller', 'FMG']],
    price: [15 * M, 60 * M], variants: [['مشکی', 1], ['سفید', 1], ['استیل', 1.05]] },
  { name: 'پلوپز و زودپز', count: 11, pageless: 1, en: 'rice-cooker', nouns: ['پلوپز', 'زودپز برقی', 'مولتی کوکر'],
    brands: [['پارس خزر', 'pars-khazar', 'RC'], ['تفال', 'tefal', 'RK'], ['فلر', 'feller', 'FRC'], ['مباشی', 'mebashi', 'MRC'], ['شیائومی', 'xiaomi', 'MFB']],
    price: [10 * M, 80 * M], variants: [['سفید', 1], ['مشکی', 1], ['استیل', 1.05]] },
  { name: 'پنکه و فن هیتر', count: 14, pageless: 2, en: 'fan-heater', nouns: ['پنکه ایستاده', 'پنکه رومیزی', 'فن هیتر', 'بخاری برقی'],
    brands: [['پارس خزر', 'pars-khazar', 'FS'], ['شیائومی', 'xiaomi', 'BPL'], ['فلر', 'feller', 'SF'], ['گوسونیک', 'gosonic', 'GSF'], ['دلونگی', 'delonghi', 'HFX']],
    price: [5 * M, 45 * M], variants: [['سفید', 1], ['مشکی', 1], ['طوسی', 1]] },
  { name: 'تصفیه آب', count: 5, pageless: 0, external: 4, en: 'water-purifier', nouns: ['دستگاه تصفیه آب خانگی'],
    brands: [['پیور واتر', 'pure-water', 'RO'], ['آکوا فرش', 'aqua-fresh', 'AF'], ['سافت واتر', 'soft-water', 'SW']],
    price: [25 * M, 110 * M], labelled: true,
    variants: [['شش مرحله ای', 1], ['هفت مرحله ای', 1.12], ['هشت مرحله ای', 1.25]] },
  { name: 'ریش تراش و ماشین اصلاح', count: 13, pageless: 2, en: 'shaver', nouns: ['ماشین اصلاح سر و صورت', 'ریش تراش', 'موزن گوش و بینی'],
    brands: [['فیلیپس', 'philips', 'S'], ['براون', 'braun', 'MGK'], ['رمینگتون', 'remington', 'HC'], ['پاناسونیک', 'panasonic', 'ER'], ['شیائومی', 'xiaomi', 'MJGH'], ['کیمی', 'kemei', 'KM']],
    price: [3 * M, 60 * M], variants: [['مشکی', 1], ['نقره ای', 1.02], ['آبی', 1], ['طوسی', 1]] },
  { name: 'سشوار و اتو مو', count: 12, pageless: 2, en: 'hair-care', nouns: ['سشوار', 'اتو مو', 'حالت دهنده مو'],
    brands: [['فیلیپس', 'philips', 'BHD'], ['براون', 'braun', 'HD'], ['رمینگتون', 'remington', 'D'], ['پروموزر', 'pro-mozer', 'MZ'], ['بابیلیس', 'babyliss', 'BAB']],
    price: [3.5 * M, 45 * M], variants: [['مشکی', 1], ['صورتی', 1], ['سفید', 1], ['بنفش', 1]] },
  { name: 'ترازو', count: 6, pageless: 1, en: 'scale', nouns: ['ترازو آشپزخانه دیجیتال', 'ترازو حمام دیجیتال'],
    brands: [['بیورر', 'beurer', 'KS'], ['کمری', 'camry', 'EB'], ['شیائومی', 'xiaomi', 'XMTZC'], ['گوسونیک', 'gosonic', 'GBS']],
    price: [1.5 * M, 18 * M], variants: [['سفید', 1], ['مشکی', 1], ['نقره ای', 1]] },
  { name: 'شارژر و پاوربانک', count: 16, pageless: 5, en: 'charger', nouns: ['پاوربانک', 'شارژر دیواری', 'شارژر فندکی'],
    brands: [['انکر', 'anker', 'A12'], ['باسئوس', 'baseus', 'PPJ'], ['شیائومی', 'xiaomi', 'PB'], ['سامسونگ', 'samsung', 'EPT'], ['ارلدام', 'earldom', 'ES'], ['تسکو', 'tsco', 'TP']],
    price: [1.2 * M, 25 * M], variants: COLOURS_SMALL },
  { name: 'کابل و مبدل', count: null, pageless: null, en: 'cable', nouns: ['کابل شارژ USB-C', 'کابل شارژ لایتنینگ', 'کابل HDMI', 'مبدل USB-C به HDMI', 'هاب USB'],
    brands: [['انکر', 'anker', 'A8'], ['باسئوس', 'baseus', 'CA'], ['ارلدام', 'earldom', 'EC'], ['تسکو', 'tsco', 'TC'], ['یوگرین', 'ugreen', 'US'], ['شیائومی', 'xiaomi', 'SJX']],
    price: [0.7 * M, 6 * M], variants: COLOURS_SMALL },
  { name: 'بستنی ساز', count: 1, pageless: 0, en: 'ice-cream-maker', nouns: ['بستنی ساز'],
    brands: [['دلونگی', 'delonghi', 'ICK'], ['کنوود', 'kenwood', 'IM']],
    price: [40 * M, 50 * M], variants: [['سفید', 1], ['نقره ای', 1.03]] },
];

// mulberry32: small, fast and the same on every platform.
function makeRandom(seed) {
  let a = seed >>> 0;
  return function next() {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function pick(random, list) {
  return list[Math.floor(random() * list.length)];
}

function intBetween(random, lo, hi) {
  return lo + Math.floor(random() * (hi - lo + 1));
}

function fillRemainders(categories) {
  const known = (key) => categories.reduce((sum, c) => sum + (c[key] ?? 0), 0);
  return categories.map((c) => (c.count !== null ? c : {
    ...c, count: TOTAL - known('count'), pageless: PAGELESS_TOTAL - known('pageless'),
  }));
}

function maxFamily(category) {
  return Math.min(4, category.variants.length);
}

// Splits n products into family sizes of 1..cap, mostly pairs and threes.
function partition(random, n, cap) {
  const sizes = [];
  let left = n;
  while (left > 0) {
    const r = random();
    const wanted = r < 0.3 ? 1 : r < 0.7 ? 2 : r < 0.9 ? 3 : 4;
    const size = Math.min(wanted, cap, left);
    sizes.push(size);
    left -= size;
  }
  return sizes;
}

// Lays out each category's families: page-less loners, supplier-page families, shop-page families.
function planFamilies(random, categories) {
  const plan = categories.map((c) => ({
    category: c,
    pageless: Array(c.pageless).fill(1),
    external: partition(random, c.external ?? 0, maxFamily(c)),
    shop: partition(random, c.count - c.pageless - (c.external ?? 0), maxFamily(c)),
  }));
  balancePageCount(plan);
  return plan;
}

function pageCount(plan) {
  return plan.reduce((sum, p) => sum + p.external.length + p.shop.length, 0);
}

// Nudges shop-page families until the number of distinct pages is right: split a family in two, or
// merge two small families of one category, walking the categories in a fixed order.
function balancePageCount(plan) {
  let guard = 10000;
  while (pageCount(plan) !== PAGE_FAMILIES && guard-- > 0) {
    const tooMany = pageCount(plan) > PAGE_FAMILIES;
    const changed = plan.some((p) => (tooMany ? mergeTwo(p) : splitOne(p)));
    if (!changed) break;
  }
  if (pageCount(plan) !== PAGE_FAMILIES) throw new Error(`page count stuck at ${pageCount(plan)}`);
}

function splitOne(p) {
  const i = p.shop.findIndex((s) => s >= 2);
  if (i < 0) return false;
  p.shop.splice(i, 1, 1, p.shop[i] - 1);
  return true;
}

function mergeTwo(p) {
  const cap = maxFamily(p.category);
  for (let i = 0; i < p.shop.length; i++) {
    for (let j = i + 1; j < p.shop.length; j++) {
      if (p.shop[i] + p.shop[j] <= cap) {
        p.shop[i] += p.shop[j];
        p.shop.splice(j, 1);
        return true;
      }
    }
  }
  return false;
}

function uniqueModelCode(random, prefix, used) {
  for (;;) {
    const digits = String(intBetween(random, 100, 9899));
    const code = /\d$/.test(prefix) ? `${prefix}-${digits}` : `${prefix}${digits}`;
    if (!used.has(code)) {
      used.add(code);
      return code;
    }
  }
}

// Shop prices: millions rounded to 100,000 rials, a family's prices sometimes all ending in ...90,000;
// small ones rounded to 10,000.
function shopPrice(rials, endsInNinety) {
  if (rials < 10 * M) return Math.max(10000, Math.round(rials / 10000) * 10000);
  const rounded = Math.round(rials / 100000) * 100000;
  return endsInNinety ? rounded - 10000 : rounded;
}

function logUniform(random, [lo, hi]) {
  return Math.exp(Math.log(lo) + random() * (Math.log(hi) - Math.log(lo)));
}

function pageAddress(category, brand, code, site) {
  const slug = `${brand[1]}-${code.toLowerCase().replace(/[^a-z0-9]+/g, '-')}-${category.en}`;
  return site === 'external' ? `${OTHER_SITE}item/${slug}` : `${SHOP_SITE}product/${slug}/`;
}

function familyProducts(random, category, size, site, usedCodes) {
  const brand = pick(random, category.brands);
  const noun = pick(random, category.nouns);
  const code = uniqueModelCode(random, brand[2], usedCodes);
  const base = logUniform(random, category.price);
  const endsInNinety = random() < 0.35;
  const start = intBetween(random, 0, category.variants.length - size);
  const url = site === 'none' ? '' : pageAddress(category, brand, code, site);
  const products = [];
  for (let k = 0; k < size; k++) {
    const [label, factor] = category.variants[start + k];
    const named = size > 1 || category.labelled;
    products.push({
      name: `${noun} ${brand[0]} مدل ${code}${named ? ` ${label}` : ''}`,
      category: category.name,
      price: shopPrice(base * factor, endsInNinety),
      url,
    });
  }
  return products;
}

function buildProducts(random, plan) {
  const usedCodes = new Set();
  const rows = [];
  for (const p of plan) {
    for (const [site, sizes] of [['shop', p.shop], ['external', p.external], ['none', p.pageless]]) {
      for (const size of sizes) rows.push(...familyProducts(random, p.category, size, site, usedCodes));
    }
  }
  return rows;
}

// The catalogue spans a cheap cable to a large television: pin its ends to the shop's real extremes.
function pinPriceEnds(rows) {
  const clamp = (v) => Math.min(MAX_PRICE, Math.max(MIN_PRICE, v));
  rows.forEach((r) => { r.price = clamp(r.price); });
  const byPrice = [...rows].sort((a, b) => a.price - b.price);
  byPrice[0].price = MIN_PRICE;
  byPrice[byPrice.length - 1].price = MAX_PRICE;
}

function shuffledIndexes(random, n) {
  const order = Array.from({ length: n }, (_, i) => i);
  for (let i = n - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  return order;
}

function availabilityFlags(random, n) {
  const flags = Array(n).fill(false);
  shuffledIndexes(random, n).slice(0, AVAILABLE_COUNT).forEach((i) => { flags[i] = true; });
  return flags;
}

function toRecord(row, index, available) {
  const id = index + 1;
  return {
    id,
    sku: `P${String(id).padStart(4, '0')}`,
    name: row.name,
    category: row.category,
    price: row.price,
    status: available ? AVAILABLE : UNAVAILABLE,
    stock: available ? 1 : 0,
    url: row.url,
    imageName: '',
    imageData: '',
  };
}

export function makeSeed() {
  const random = makeRandom(20260448);
  const categories = fillRemainders(CATEGORIES);
  const plan = planFamilies(random, categories);
  const rows = buildProducts(random, plan);
  if (rows.length !== TOTAL) throw new Error(`built ${rows.length} products, expected ${TOTAL}`);
  pinPriceEnds(rows);
  const available = availabilityFlags(random, rows.length);
  return rows.map((row, i) => toRecord(row, i, available[i]));
}

// One record a line: small diffs when the data changes, still plain JSON.
export function seedText(records) {
  return `[\n${records.map((r) => JSON.stringify(r)).join(',\n')}\n]\n`;
}

const isMain = process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1];
if (isMain) {
  const root = join(dirname(fileURLToPath(import.meta.url)), '..');
  const out = process.argv[2] ?? join(root, 'app', 'page', 'seed.json');
  writeFileSync(out, seedText(makeSeed()));
  console.log(`wrote ${out}`);
}
