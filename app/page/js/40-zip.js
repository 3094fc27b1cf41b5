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

// An entry is a [name, text] pair; a { name, text } record is taken as well. The data may also be a list of
// UTF-8 byte chunks, for a text too long to be one string (the page backup of a large catalogue).
function zipEntryParts(entry) {
  const [name, text] = Array.isArray(entry) ? entry : [entry.name, entry.text];
  return [String(name), Array.isArray(text) ? text : String(text ?? '')];
}

function zipChunksLength(chunks) {
  return chunks.reduce((sum, chunk) => sum + chunk.length, 0);
}

// Copies byte chunks into the archive at `at`; returns how many bytes they take.
function writeZipChunks(out, at, chunks) {
  let pos = at;
  for (const chunk of chunks) {
    out.set(chunk, pos);
    pos += chunk.length;
  }
  return pos - at;
}

function writeZipLocalHeader(view, at, nameLength, crc, size) {
  view.setUint32(at, 0x04034b50, true);
  view.setUint16(at + 4, 20, true);
  view.setUint16(at + 6, 0, true);
  view.setUint16(at + 8, 0, true);
  view.setUint32(at + 10, 0, true);
  view.setUint32(at + 14, crc, true);
  view.setUint32(at + 18, size, true);
  view.setUint32(at + 22, size, true);
  view.setUint16(at + 26, nameLength, true);
  view.setUint16(at + 28, 0, true);
}

function writeZipCentralHeader(view, at, entry) {
  view.setUint32(at, 0x02014b50, true);
  view.setUint16(at + 4, 20, true);
  view.setUint16(at + 6, 20, true);
  view.setUint16(at + 8, 0, true);
  view.setUint16(at + 10, 0, true);
  view.setUint32(at + 12, 0, true);
  view.setUint32(at + 16, entry.crc, true);
  view.setUint32(at + 20, entry.size, true);
  view.setUint32(at + 24, entry.size, true);
  view.setUint16(at + 28, entry.nameLength, true);
  for (let k = 30; k < 42; k += 2) view.setUint16(at + k, 0, true);
  view.setUint32(at + 42, entry.offset, true);
}

function writeZipEndRecord(view, at, count, centralSize, centralOffset) {
  view.setUint32(at, 0x06054b50, true);
  view.setUint32(at + 4, 0, true);
  view.setUint16(at + 8, count, true);
  view.setUint16(at + 10, count, true);
  view.setUint32(at + 12, centralSize, true);
  view.setUint32(at + 16, centralOffset, true);
  view.setUint16(at + 20, 0, true);
}

// Room for the whole archive: a UTF-16 unit never takes more than three UTF-8 bytes; names appear twice.
function zipSizeBound(entries) {
  let bound = 22;
  for (const [name, text] of entries) {
    bound += 30 + 46 + 6 * name.length + (typeof text === 'string' ? 3 * text.length : zipChunksLength(text));
  }
  return bound;
}

// files: ordered entries; returns the archive as a Blob (always the workbook MIME type).
// Texts are encoded straight into one buffer (encodeInto is several times faster than encode on
// workbook-sized texts), the CRC is taken over the bytes in place, and the headers are filled in around them.
function makeZip(files) {
  const entries = files.map(zipEntryParts);
  const out = new Uint8Array(zipSizeBound(entries));
  const view = new DataView(out.buffer);
  const encoder = new TextEncoder();
  const written = [];
  let pos = 0;
  for (const [name, text] of entries) {
    const nameLength = encoder.encodeInto(name, out.subarray(pos + 30)).written;
    const dataStart = pos + 30 + nameLength;
    const size = typeof text === 'string'
      ? encoder.encodeInto(text, out.subarray(dataStart)).written
      : writeZipChunks(out, dataStart, text);
    const crc = crc32(out.subarray(dataStart, dataStart + size));
    writeZipLocalHeader(view, pos, nameLength, crc, size);
    written.push({ offset: pos, nameLength, crc, size });
    pos = dataStart + size;
  }
  const centralOffset = pos;
  for (const entry of written) {
    writeZipCentralHeader(view, pos, entry);
    out.copyWithin(pos + 46, entry.offset + 30, entry.offset + 30 + entry.nameLength);
    pos += 46 + entry.nameLength;
  }
  writeZipEndRecord(view, pos, written.length, pos - centralOffset, centralOffset);
  return new Blob([out.subarray(0, pos + 22)], { type: ZIP_MIME });
}
