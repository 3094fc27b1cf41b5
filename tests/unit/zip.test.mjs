// The stored ZIP writer and its CRC-32, loaded from the page source into a bare context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const ctx = vm.createContext({ TextEncoder, Blob });
vm.runInContext(readFileSync(new URL('../../app/page/js/40-zip.js', import.meta.url), 'utf8'), ctx);
const { crc32, makeZip } = ctx;
const utf8 = (s) => new TextEncoder().encode(s);
const zipBytes = async (entries) => new Uint8Array(await makeZip(entries).arrayBuffer());

// Reads the archive back field by field, following the offsets the writer recorded.
function readArchive(bytes) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  assert.equal(v.getUint32(end, true), 0x06054b50, 'end record signature');
  const count = v.getUint16(end + 10, true);
  const dirSize = v.getUint32(end + 12, true);
  const dirOffset = v.getUint32(end + 16, true);
  assert.equal(dirOffset + dirSize, end, 'central directory ends where the end record starts');
  const entries = [];
  let p = dirOffset;
  for (let i = 0; i < count; i++) {
    assert.equal(v.getUint32(p, true), 0x02014b50, 'central header signature');
    const central = {
      made: v.getUint16(p + 4, true), needed: v.getUint16(p + 6, true), flags: v.getUint16(p + 8, true),
      method: v.getUint16(p + 10, true), time: v.getUint16(p + 12, true), date: v.getUint16(p + 14, true),
      crc: v.getUint32(p + 16, true), csize: v.getUint32(p + 20, true), usize: v.getUint32(p + 24, true),
      nameLen: v.getUint16(p + 28, true), extra: v.getUint16(p + 30, true), comment: v.getUint16(p + 32, true),
      attrs: v.getUint32(p + 38, true), local: v.getUint32(p + 42, true),
    };
    const nameBytes = bytes.slice(p + 46, p + 46 + central.nameLen);
    p += 46 + central.nameLen;
    const l = central.local;
    assert.equal(v.getUint32(l, true), 0x04034b50, 'local header signature');
    const local = {
      needed: v.getUint16(l + 4, true), flags: v.getUint16(l + 6, true), method: v.getUint16(l + 8, true),
      time: v.getUint16(l + 10, true), date: v.getUint16(l + 12, true), crc: v.getUint32(l + 14, true),
      csize: v.getUint32(l + 18, true), usize: v.getUint32(l + 22, true),
      nameLen: v.getUint16(l + 26, true), extra: v.getUint16(l + 28, true),
    };
    const dataStart = l + 30 + local.nameLen;
    entries.push({ central, local, nameBytes, localName: bytes.slice(l + 30, dataStart), data: bytes.slice(dataStart, dataStart + local.csize), end: dataStart + local.csize });
  }
  return { count, dirOffset, entries };
}

test('crc32 matches the known check values', () => {
  const cases = [
    ['', 0],
    ['a', 0xe8b7be43],
    ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
  ];
  for (const [text, expected] of cases) assert.equal(crc32(utf8(text)), expected, JSON.stringify(text));
  // High bit set in the result: must come back unsigned.
  assert.equal(crc32(new Uint8Array([0xff, 0xff, 0xff, 0xff])), 0xffffffff);
  assert.equal(crc32(new Uint8Array(32)), 0x190a55ad);
});

test('an archive without entries is only the 22-byte end record with zero fields', async () => {
  const bytes = await zipBytes([]);
  assert.deepEqual([...bytes], [0x50, 0x4b, 0x05, 0x06, ...new Array(18).fill(0)]);
  assert.equal(makeZip([]).type, 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
});

test('entries are stored in order with consistent local and central headers', async () => {
  // Four-byte characters and a lone surrogate (written as U+FFFD) check the room kept for the UTF-8 bytes.
  const files = [['a.txt', 'hello'], ['راهنما.txt', 'سلام دنیا'], ['empty.xml', ''], ['dir/b.xml', '<x/>'],
    ['\u{1F600}\uD800.txt', '\u{1F600}'.repeat(50) + '\uDC00']];
  const bytes = await zipBytes(files);
  const { count, dirOffset, entries } = readArchive(bytes);
  assert.equal(count, files.length);
  let expectedOffset = 0;
  files.forEach(([name, text], i) => {
    const { central, local, nameBytes, localName, data, end } = entries[i];
    const body = utf8(text);
    assert.equal(central.local, expectedOffset, `offset of ${name}`);
    assert.deepEqual(nameBytes, utf8(name));
    assert.deepEqual(localName, utf8(name));
    assert.deepEqual(data, body);
    for (const h of [local, central]) {
      assert.equal(h.needed, 20);
      assert.equal(h.flags, 0, 'no UTF-8 name flag, even for non-ASCII names');
      assert.equal(h.method, 0);
      assert.equal(h.time, 0);
      assert.equal(h.date, 0);
      assert.equal(h.crc, crc32(body));
      assert.equal(h.csize, body.length);
      assert.equal(h.usize, body.length);
      assert.equal(h.nameLen, utf8(name).length);
      assert.equal(h.extra, 0);
    }
    assert.equal(central.made, 20);
    assert.equal(central.comment, 0);
    assert.equal(central.attrs, 0);
    expectedOffset = end;
  });
  assert.equal(dirOffset, expectedOffset, 'central directory follows the last local part');
  const empty = entries[2].central;
  assert.deepEqual([empty.crc, empty.csize, empty.usize], [0, 0, 0]);
  assert.equal(bytes.length, expectedOffset + files.reduce((n, [name]) => n + 46 + utf8(name).length, 0) + 22);
});

test('unzip accepts the archive and gives back the texts', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'zip-'));
  const file = join(dir, 'out.zip');
  writeFileSync(file, await zipBytes([['one.txt', 'first\nline'], ['two.txt', 'x'.repeat(70000)], ['three.txt', '']]));
  const tested = execFileSync('unzip', ['-t', file], { encoding: 'utf8' });
  assert.match(tested, /No errors detected/);
  assert.equal(execFileSync('unzip', ['-p', file, 'one.txt'], { encoding: 'utf8' }), 'first\nline');
  assert.equal(execFileSync('unzip', ['-p', file, 'two.txt'], { encoding: 'utf8' }).length, 70000);
});

test('entries given as name/text records are written like pairs', async () => {
  const asPairs = await zipBytes([['a.txt', 'A'], ['b.txt', 'B']]);
  const asRecords = await zipBytes([{ name: 'a.txt', text: 'A' }, { name: 'b.txt', text: 'B' }]);
  assert.deepEqual(asRecords, asPairs);
});
