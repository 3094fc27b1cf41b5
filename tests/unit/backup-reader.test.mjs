// The backup reader that never makes the whole file one string, compared with what the restore did
// before, JSON.parse(await file.text()), on the same bytes: read in chunks of every small size, so that
// chunk edges fall inside strings, escapes, brackets and the bytes of Persian letters and emoji.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = (name) => readFileSync(new URL(`../../app/page/js/${name}`, import.meta.url), 'utf8');

const page = vm.createContext({ Blob, TextDecoder });
vm.runInContext(source('58-backup-reader.js'), page);

// Runs `code` in the page with `values` set; resolves to { value } or to { error: name } when it throws.
async function outcome(code, values) {
  Object.assign(page, values);
  try {
    return { value: await vm.runInContext(code, page) };
  } catch (err) {
    assert.ok(err.message, `${err.name} without a message`);
    return { error: err.name };
  }
}

const bytesOf = (input) => (typeof input === 'string' ? Buffer.from(input, 'utf8') : input);
const BOM = Buffer.from([0xef, 0xbb, 0xbf]);

function assertSame(got, want, label) {
  assert.deepStrictEqual(got, want, label);
  // deepStrictEqual ignores the order of members; JSON.parse's order is part of what it gives
  if ('value' in want) assert.equal(JSON.stringify(got.value), JSON.stringify(want.value), label);
}

const RECORD = { id: 7, name: 'کالای ۷ 💡', description: 'توضیح "۷"\nخط دوم, [نه] {این}', category: 'گروه €', price: 7000, tags: [[1, [2]], { deep: [[], {}] }], imageData: 'data:image/jpeg;base64,/9j/4AAQ+/=' };

const ACCEPTED = [
  ['an empty list', '[]'],
  ['an empty list with blanks around and inside', ' \n\t[ \r\n ]\n '],
  ['numbers, -0, a huge exponent and literals', '[1,-0,2.5e-3,1e400,true,false,null]'],
  ['nested lists and objects in elements', '[[1,[2,[3]]],{"a":[{"b":[]}],"c":{}},[],{}]'],
  ['strings holding brackets, commas, quotes and backslashes', String.raw`["a,b]","c\"]d","\\","\\\"",",","\u005d\u002c","{[","\\\\\""]`],
  ['escaped surrogate pairs and Persian text', String.raw`["\ud83d\udca1","۱۲۳ کالا","\u06F1"]`],
  ['a record as the backup writes it', JSON.stringify([RECORD, { ...RECORD, id: 8 }], null, 2)],
  ['a backup object', JSON.stringify({ app: 'zezizuda-inventory', version: '0.2.1', createdAt: '2026-01-01T00:00:00.000Z', products: [RECORD, RECORD] }, null, 2)],
  ['a products member that is empty', '{"app":"x","products":[]}'],
  ['a repeated products member: the last list wins, in the first place', '{"products":[1,2],"app":"x","products":[3]}'],
  ['a repeated products member: a last non-list wins', '{"products":[1,2],"products":"none"}'],
  ['a repeated products member: a last list after a non-list', '{"products":{"a":1},"n":0,"products":[[4]]}'],
  ['a member name written with escapes', String.raw`{"\u0070roducts":[1],"pro\u0064ucts":[2,3]}`],
  ['a __proto__ member holding a list', '{"__proto__":[1,2],"products":[3]}'],
  ['lists deeper in the object stay whole', '{"meta":{"products":[1,[2]]},"products":[{"products":[5]}],"more":[[]]}'],
  ['members that are lists of lists', '{"a":[[[]]],"b":[[1],[2,[3]]]}'],
  ['a top-level object without lists', '{"app":"x","n":{"a":"]"}}'],
  ['a top-level string', '"[1,2]"'],
  ['a top-level number', ' 42 '],
  ['null', 'null'],
  ['a byte order mark before the list', Buffer.concat([BOM, Buffer.from('[1,"۱"]')])],
  ['a byte order mark before an object', Buffer.concat([BOM, Buffer.from('{"products":[]}')])],
  ['invalid UTF-8 bytes inside a string', Buffer.concat([Buffer.from('["a'), Buffer.from([0xff, 0xc3, 0xe2, 0x82]), Buffer.from('b",1]')])],
  ['a 4-byte character cut short inside a string', Buffer.concat([Buffer.from('["'), Buffer.from([0xf0, 0x9f, 0x92]), Buffer.from('"]')])],
];

const REJECTED = [
  ['an empty file', ''],
  ['only blanks', ' \n '],
  ['only a byte order mark', BOM],
  ['two byte order marks', Buffer.concat([BOM, BOM, Buffer.from('[1]')])],
  ['a byte order mark inside the list', Buffer.concat([Buffer.from('['), BOM, Buffer.from('1]')])],
  ['an unclosed list', '[1,2'],
  ['an unclosed list inside an object', '{"products":[1,2'],
  ['a list cut inside a string', '["abc'],
  ['a list cut after an escape', '["a\\'],
  ['an unclosed object', '{"products":[1]'],
  ['an unclosed element', '[{"a":1'],
  ['a trailing comma', '[1,2,]'],
  ['a leading comma', '[,1]'],
  ['a lone comma', '[,]'],
  ['an empty element', '[1,,2]'],
  ['two values in one element', '[1 2]'],
  ['a colon in the list', '[1:2]'],
  ['a list closed by a brace', '[1}'],
  ['an element closed by the wrong bracket', '[{"a":1]}'],
  ['an element list closed by a brace', '[[1}]'],
  ['a stray closing bracket after the list', '[1]]'],
  ['a stray closing brace at the start', '}[1]'],
  ['garbage after the list', '[1,2] x'],
  ['garbage after the object', '{"products":[]}x'],
  ['a second list after the first', '[1][2]'],
  ['a list as a member name', '{[1]:2}'],
  ['a missing colon', '{"products"[1]}'],
  ['a missing comma between members', '{"a":1 "products":[]}'],
  ['a trailing comma in the object', '{"products":[1],}'],
  ['a list in the object closed by a brace', '{"products":[1}}'],
  ['a leading zero in an element', '[01]'],
  ['a bad escape in an element', String.raw`["\x"]`],
  ['a raw tab in a string', '["a\tb"]'],
  ['a non-JSON space after the list', '[1]\u00a0'],
  ['a file ending in a cut character', Buffer.concat([Buffer.from('[1] '), Buffer.from([0xe2, 0x82])])],
  ['a non-JSON space in the list', '[\u00a0]'],
  ['single quotes', "['a']"],
  ['a bare word', 'products'],
];

const CHUNK_SIZES = [1, 2, 3, 4, 5, 6, 7, 64 * 1024];

test('read in chunks of any size, a file gives what JSON.parse of its text gives, or is refused as JSON.parse refuses it', async () => {
  for (const [label, input, refused] of [...ACCEPTED.map((c) => [...c, false]), ...REJECTED.map((c) => [...c, true])]) {
    const file = new Blob([bytesOf(input)]);
    const want = await outcome('(async () => JSON.parse(await file.text()))()', { file });
    assert.equal('error' in want, refused, `${label}: JSON.parse ${refused ? 'accepts' : 'refuses'} it`);
    if (refused) assert.equal(want.error, 'SyntaxError', label);
    for (const size of CHUNK_SIZES) {
      assertSame(await outcome('readBackupInPieces(file, size)', { file, size }), want, `${label}, chunks of ${size} bytes`);
    }
  }
});

// Many records whose text has Persian letters and emoji, so that chunk edges land inside characters.
function recordsText(count, pictureChars) {
  const picture = 'data:image/jpeg;base64,' + '/9j+'.repeat(pictureChars / 4);
  const products = Array.from({ length: count }, (_, i) => ({ ...RECORD, id: i + 1, name: `کالای ${i + 1} 💡`, imageData: picture.slice(0, picture.length - (i % 5)) }));
  return JSON.stringify({ app: 'zezizuda-inventory', version: '0.2.1', createdAt: '2026-01-01T00:00:00.000Z', products }, null, 2);
}

test('records read in chunks of odd sizes that cut characters, escapes and elements everywhere', async () => {
  const file = new Blob([recordsText(12, 40)]);
  const want = await outcome('(async () => JSON.parse(await file.text()))()', { file });
  for (const size of [1, 2, 3, 5, 7, 97, 1000]) {
    assertSame(await outcome('readBackupInPieces(file, size)', { file, size }), want, `chunks of ${size} bytes`);
  }
});

// A file above the size read whole stands for one past the longest string: its text cannot be made.
test('a large file is read without its whole text and gives what JSON.parse gives', async () => {
  const whole = vm.runInContext('BACKUP_WHOLE_READ_BYTES', page);
  const text = recordsText(Math.ceil(whole / 200000) + 2, 200000);
  const blob = new Blob([text]);
  assert.ok(blob.size > whole, 'the file is above the size read whole');
  const file = { size: blob.size, slice: (...args) => blob.slice(...args), text: () => Promise.reject(new RangeError('Invalid string length')) };
  const want = await outcome('JSON.parse(text)', { text });
  assertSame(await outcome('readBackupFile(file)', { file }), want);

  const cut = { ...file, slice: (start, end) => blob.slice(0, blob.size - 2).slice(start, end) };
  assert.deepEqual(await outcome('readBackupFile(file)', { file: cut }), { error: 'SyntaxError' }, 'a file cut short is refused');
});

test('a small file is read whole, with JSON.parse\'s own messages', async () => {
  for (const input of ['{"products":[1,2]}', '[1,}', '{"products": [']) {
    const file = new Blob([input]);
    let want;
    try {
      want = { value: JSON.parse(input) };
    } catch (err) {
      want = { message: err.message };
    }
    let got;
    try {
      got = { value: await vm.runInContext('readBackupFile(file)', Object.assign(page, { file })) };
    } catch (err) {
      got = { message: err.message };
    }
    assert.equal(JSON.stringify(got), JSON.stringify(want), input);
  }
});
