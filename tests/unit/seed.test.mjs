// Checks the starter catalogue that fills an empty store on first use: its shape, counts and rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { makeSeed, seedText } from '../../scripts/make-seed.mjs';

const seedPath = fileURLToPath(new URL('../../app/page/seed.json', import.meta.url));
const seedFileText = readFileSync(seedPath, 'utf8');
const seed = JSON.parse(seedFileText);

const AVAILABLE = '\u0645\u0648\u062c\u0648\u062f';
const UNAVAILABLE = '\u0646\u0627\u0645\u0648\u062c\u0648\u062f';
const KEYS = ['id', 'sku', 'name', 'category', 'price', 'status', 'stock', 'url', 'imageName', 'imageData'];
const SHOP_HOST = 'zelo-shop.example';

function countBy(records, keyOf) {
  const counts = new Map();
  for (const r of records) counts.set(keyOf(r), (counts.get(keyOf(r)) ?? 0) + 1);
  return counts;
}

test('seed file is an array of 448 records with exactly the ten keys in order', () => {
  assert.ok(Array.isArray(seed));
  assert.equal(seed.length, 448);
  seed.forEach((r, i) => assert.deepEqual(Object.keys(r), KEYS, `record #${i + 1}`));
});

test('ids run 1..448 in order and each sku is P plus the id in four digits', () => {
  seed.forEach((r, i) => {
    assert.equal(r.id, i + 1);
    assert.equal(typeof r.sku, 'string');
    assert.match(r.sku, /^P\d{4}$/);
    assert.equal(Number(r.sku.slice(1)), r.id);
  });
  assert.equal(seed[0].sku, 'P0001');
  assert.equal(seed[447].sku, 'P0448');
});

test('names and categories are trimmed, non-empty, and names are distinct', () => {
  for (const r of seed) {
    for (const field of ['name', 'category']) {
      assert.equal(typeof r[field], 'string', `${field} of ${r.id}`);
      assert.notEqual(r[field], '', `${field} of ${r.id}`);
      assert.equal(r[field], r[field].trim(), `${field} of ${r.id} has outer blanks`);
    }
  }
  assert.equal(new Set(seed.map((r) => r.name)).size, 448);
});

test('31 categories, each holding 1 to 60 products', () => {
  const sizes = countBy(seed, (r) => r.category);
  assert.equal(sizes.size, 31);
  for (const [name, size] of sizes) assert.ok(size >= 1 && size <= 60, `${name}: ${size}`);
});

test('texts use Persian letters only: no Arabic yeh or kaf, no zero-width non-joiner', () => {
  // Mixed letter forms would make search and sorting treat equal-looking words as different.
  for (const r of seed) {
    for (const field of ['name', 'category']) {
      assert.doesNotMatch(r[field], /[\u064a\u0643\u200c]/, `${field} of ${r.id}`);
    }
  }
});

test('prices are whole rials within 627,000..697,000,000 and both ends occur', () => {
  for (const r of seed) {
    assert.ok(Number.isInteger(r.price), `price of ${r.id}`);
    assert.ok(r.price >= 627000 && r.price <= 697000000, `price of ${r.id}: ${r.price}`);
  }
  const prices = seed.map((r) => r.price);
  assert.ok(prices.includes(627000));
  assert.ok(prices.includes(697000000));
});

test('261 available with stock 1 and 187 unavailable with stock 0', () => {
  const byStatus = countBy(seed, (r) => r.status);
  assert.deepEqual([...byStatus.keys()].sort(), [AVAILABLE, UNAVAILABLE].sort());
  assert.equal(byStatus.get(AVAILABLE), 261);
  assert.equal(byStatus.get(UNAVAILABLE), 187);
  for (const r of seed) assert.equal(r.stock, r.status === AVAILABLE ? 1 : 0, `stock of ${r.id}`);
  // Byte-exact: the page compares the status text as it is stored.
  assert.equal(Buffer.from(AVAILABLE).toString('hex'), 'd985d988d8acd988d8af');
  assert.equal(Buffer.from(UNAVAILABLE).toString('hex'), 'd986d8a7d985d988d8acd988d8af');
});

test('379 records carry a page address on 191 distinct pages, 375 on the shop site and 4 elsewhere', () => {
  const withUrl = seed.filter((r) => r.url !== '');
  assert.ok(seed.every((r) => typeof r.url === 'string'));
  assert.equal(withUrl.length, 379);
  assert.equal(seed.length - withUrl.length, 69);
  assert.equal(new Set(withUrl.map((r) => r.url)).size, 191);

  const hosts = withUrl.map((r) => new URL(r.url));
  for (const u of hosts) {
    assert.equal(u.protocol, 'https:', u.href);
    assert.match(u.hostname, /\.example$/, `made-up domains only: ${u.href}`);
  }
  assert.equal(hosts.filter((u) => u.hostname === SHOP_HOST).length, 375);
  const elsewhere = hosts.filter((u) => u.hostname !== SHOP_HOST);
  assert.equal(elsewhere.length, 4);
});

test('no record carries a picture', () => {
  for (const r of seed) {
    assert.equal(r.imageName, '', `imageName of ${r.id}`);
    assert.equal(r.imageData, '', `imageData of ${r.id}`);
  }
});

test('the committed file is exactly what the generator makes', () => {
  assert.equal(seedFileText, seedText(makeSeed()));
});
