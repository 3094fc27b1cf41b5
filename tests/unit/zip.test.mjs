// The stored ZIP writer and its CRC-32, loaded from the page source into a bare context.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { readFileSync, writeFileSync, mkdtempSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { crc32 as zlibCrc32, inflateRawSync } from 'node:zlib';
import JSZip from 'jszip';

// The page's two writers; workers are left out of the context, so the compression runs on this thread.
const ctx = vm.createContext({ TextEncoder, Blob, Response, CompressionStream, TransformStream, URL });
for (const file of ['40-zip.js', '41-deflate-zip.js']) {
  vm.runInContext(readFileSync(new URL(`../../app/page/js/${file}`, import.meta.url), 'utf8'), ctx);
}
const { crc32, makeZip, makeDeflatedZip } = ctx;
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
    const centralExtra = bytes.slice(p + 46 + central.nameLen, p + 46 + central.nameLen + central.extra);
    p += 46 + central.nameLen + central.extra + central.comment;
    const l = central.local;
    assert.equal(v.getUint32(l, true), 0x04034b50, 'local header signature');
    const local = {
      needed: v.getUint16(l + 4, true), flags: v.getUint16(l + 6, true), method: v.getUint16(l + 8, true),
      time: v.getUint16(l + 10, true), date: v.getUint16(l + 12, true), crc: v.getUint32(l + 14, true),
      csize: v.getUint32(l + 18, true), usize: v.getUint32(l + 22, true),
      nameLen: v.getUint16(l + 26, true), extra: v.getUint16(l + 28, true),
    };
    const dataStart = l + 30 + local.nameLen + local.extra;
    entries.push({
      central, local, nameBytes, centralExtra, localName: bytes.slice(l + 30, l + 30 + local.nameLen),
      localExtra: bytes.slice(l + 30 + local.nameLen, dataStart), data: bytes.slice(dataStart, dataStart + local.csize),
      end: dataStart + local.csize,
    });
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
      assert.equal(h.crc, zlibCrc32(body), 'CRC of an independent implementation');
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

test('an entry that is not a [name, text] pair of texts is refused, not written empty', () => {
  for (const entry of [{ name: 'a.txt', text: 'A' }, { name: 'a.txt', data: 'A' }, ['a.txt'], ['a.txt', new Uint8Array([65])], ['a.txt', null], [7, 'A']]) {
    assert.throws(() => makeZip([['ok.txt', 'fine'], entry]), { name: 'TypeError' }, JSON.stringify(entry));
  }
});

describe('DEFLATE writer of the export package', () => {
  // 20:30:07 UTC on 1 March 2026 in DOS words: (20 << 11 | 30 << 5 | 7 >> 1) and ((2026 - 1980) << 9 | 3 << 5 | 1).
  const MOMENT = new Date('2026-03-01T20:30:07.500Z');
  const DOS_TIME = 41923;
  const DOS_DATE = 23649;
  const entries = () => [
    ['catalog-2.html', ['<p>', 'ab'.repeat(70000), new Blob(['</p>'])]],
    ['backup.json', ['{"name": "\u{1F600} لامپ"', new Blob(['\u{1F600}'.repeat(20)]), '}']],
    ['راهنما.txt', ['فایل catalog را باز کنید.']],
  ];
  const textOf = (parts) => Promise.resolve(new Blob(parts).arrayBuffer()).then((b) => new Uint8Array(b));

  test('entries keep order, names and date, DEFLATE data with the CRC and sizes of their text', async () => {
    const blob = await makeDeflatedZip(entries(), MOMENT);
    assert.equal(blob.type, 'application/zip');
    const bytes = new Uint8Array(await blob.arrayBuffer());
    const archive = readArchive(bytes);
    assert.equal(archive.count, 3);
    let expectedOffset = 0;
    for (const [i, [name, parts]] of entries().entries()) {
      const { central, local, nameBytes, localName, centralExtra, localExtra, data, end } = archive.entries[i];
      const text = await textOf(parts);
      const plainName = /^[\x00-\x7f]*$/.test(name);
      assert.deepEqual(nameBytes, utf8(name));
      assert.deepEqual(localName, utf8(name));
      assert.equal(central.local, expectedOffset, `offset of ${name}`);
      assert.deepEqual(inflateRawSync(data), Buffer.from(text), `${name} inflates to its text`);
      for (const h of [local, central]) {
        assert.equal(h.needed, 10);
        assert.equal(h.flags, plainName ? 0 : 0x800, 'UTF-8 flag only for a name that is not plain ASCII');
        assert.equal(h.method, 8);
        assert.deepEqual([h.time, h.date], [DOS_TIME, DOS_DATE]);
        assert.equal(h.crc, zlibCrc32(text));
        assert.equal(h.usize, text.length);
        assert.equal(h.csize, data.length);
        assert.ok(h.csize < h.usize || text.length < 100, `${name} is compressed`);
      }
      assert.equal(central.made, 20);
      assert.deepEqual(centralExtra, localExtra);
      if (plainName) {
        assert.equal(localExtra.length, 0);
      } else {
        // Info-ZIP Unicode path field: tag "up", length, version 1, CRC-32 of the name, the name.
        const field = Buffer.from(localExtra);
        assert.equal(field.readUInt16LE(0), 0x7075);
        assert.equal(field.readUInt16LE(2), field.length - 4);
        assert.equal(field[4], 1);
        assert.equal(field.readUInt32LE(5), zlibCrc32(utf8(name)));
        assert.deepEqual(field.subarray(9), Buffer.from(utf8(name)));
      }
      expectedOffset = end;
    }
    assert.equal(archive.dirOffset, expectedOffset, 'central directory follows the last local part');
  });

  test('unzip and JSZip read the archive back', async () => {
    const bytes = new Uint8Array(await (await makeDeflatedZip(entries(), MOMENT)).arrayBuffer());
    const file = join(mkdtempSync(join(tmpdir(), 'zip-')), 'package.zip');
    writeFileSync(file, bytes);
    const unzipEnv = { ...process.env, LC_ALL: 'C.UTF-8' };
    assert.match(execFileSync('unzip', ['-t', file], { encoding: 'utf8', env: unzipEnv }), /No errors detected/);
    const zip = await JSZip.loadAsync(bytes);
    assert.deepEqual(Object.keys(zip.files), entries().map(([name]) => name));
    for (const [name, parts] of entries()) {
      assert.deepEqual(await zip.file(name).async('uint8array'), await textOf(parts), name);
      assert.deepEqual(execFileSync('unzip', ['-p', file, name], { env: unzipEnv }), Buffer.from(await textOf(parts)), name);
    }
  });

  test('an entry that is not a [name, parts] pair is refused', async () => {
    for (const entry of [['a.txt', 'text, not parts'], { name: 'a.txt', parts: ['A'] }, ['a.txt'], [null, ['A']]]) {
      await assert.rejects(makeDeflatedZip([['ok.txt', ['fine']], entry], MOMENT), { name: 'TypeError' }, JSON.stringify(entry));
    }
  });
});
