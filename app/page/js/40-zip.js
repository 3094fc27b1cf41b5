// Stored ZIP writer: no compression, so the workbook and the page backup need no zip library.
const ZIP_MIME = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

// CRC-32 of ZIP, bit by bit without a lookup table. Each of the eight steps per byte shifts right by one and,
// when the bit shifted out was 1, folds in the polynomial (the mask is all ones exactly then); the steps are
// written out because the loop around them cost a fifth of the time on large workbooks.
function crc32(bytes) {
  let c = -1;
  const n = bytes.length;
  for (let i = 0; i < n; i++) {
    c ^= bytes[i];
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
    c = (c >>> 1) ^ (0xEDB88320 & -(c & 1));
  }
  return (c ^ -1) >>> 0;
}

// An entry is a [name, text] pair; a { name, text } record is taken as well.
function zipEntryParts(entry) {
  return Array.isArray(entry) ? entry : [entry.name, entry.text];
}

function zipLocalHeader(nameBytes, crc, size) {
  const h = new DataView(new ArrayBuffer(30));
  h.setUint32(0, 0x04034b50, true);
  h.setUint16(4, 20, true);
  h.setUint16(8, 0, true);
  h.setUint32(14, crc, true);
  h.setUint32(18, size, true);
  h.setUint32(22, size, true);
  h.setUint16(26, nameBytes.length, true);
  return new Uint8Array(h.buffer);
}

function zipCentralHeader(nameBytes, crc, size, offset) {
  const h = new DataView(new ArrayBuffer(46 + nameBytes.length));
  h.setUint32(0, 0x02014b50, true);
  h.setUint16(4, 20, true);
  h.setUint16(6, 20, true);
  h.setUint32(16, crc, true);
  h.setUint32(20, size, true);
  h.setUint32(24, size, true);
  h.setUint16(28, nameBytes.length, true);
  h.setUint32(42, offset, true);
  const bytes = new Uint8Array(h.buffer);
  bytes.set(nameBytes, 46);
  return bytes;
}

function zipEndRecord(count, centralSize, centralOffset) {
  const h = new DataView(new ArrayBuffer(22));
  h.setUint32(0, 0x06054b50, true);
  h.setUint16(8, count, true);
  h.setUint16(10, count, true);
  h.setUint32(12, centralSize, true);
  h.setUint32(16, centralOffset, true);
  return new Uint8Array(h.buffer);
}

// files: ordered entries; returns the archive as a Blob (always the workbook MIME type).
function makeZip(files) {
  const encoder = new TextEncoder();
  const body = [];
  const central = [];
  let offset = 0;
  let centralSize = 0;
  for (const entry of files) {
    const [name, text] = zipEntryParts(entry);
    const nameBytes = encoder.encode(String(name));
    const data = encoder.encode(String(text ?? ''));
    const crc = crc32(data);
    const header = zipLocalHeader(nameBytes, crc, data.length);
    body.push(header, nameBytes, data);
    const dir = zipCentralHeader(nameBytes, crc, data.length, offset);
    central.push(dir);
    centralSize += dir.length;
    offset += header.length + nameBytes.length + data.length;
  }
  return new Blob([...body, ...central, zipEndRecord(files.length, centralSize, offset)], { type: ZIP_MIME });
}
