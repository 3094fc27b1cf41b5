// Stored ZIP writer: no compression, so the workbook and the page backup need no zip library. Also the
// record signatures and flags that every ZIP writer and reader of the page shares, and the reader of an
// archive's central directory that the spreadsheet import checks declared sizes with.

// The workbook's type: the stored writer gives it to every archive it makes, the page backup's too.
const WORKBOOK_MIME_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const ZIP_LOCAL_SIGNATURE = 0x04034b50;
const ZIP_CENTRAL_SIGNATURE = 0x02014b50;
const ZIP_END_SIGNATURE = 0x06054b50;
const ZIP64_END_SIGNATURE = 0x06064b50;
const ZIP64_END_LOCATOR_SIGNATURE = 0x07064b50;
// Fixed parts of the records; names, extra fields and comments follow them.
const ZIP_LOCAL_HEADER_BYTES = 30;
const ZIP_CENTRAL_HEADER_BYTES = 46;
const ZIP_END_BYTES = 22;
// General-purpose flag bit 11: the entry's name is UTF-8.
const ZIP_UTF8_FLAG = 0x0800;
// Extra field holding the sizes that a saturated classic field cannot.
const ZIP64_EXTRA_TAG = 0x0001;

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

// An entry is a [name, data] pair: the data a text, or a list of UTF-8 byte chunks for a text too long to be
// one string (the page backup of a large catalogue). Anything else is refused rather than written empty.
function zipEntryParts(entry) {
  const data = Array.isArray(entry) ? entry[1] : undefined;
  const isChunks = Array.isArray(data) && data.every((chunk) => ArrayBuffer.isView(chunk));
  if (!Array.isArray(entry) || typeof entry[0] !== 'string' || (typeof data !== 'string' && !isChunks)) {
    throw new TypeError('ZIP entry must be a [name, text] pair');
  }
  return entry;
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

// The fields a local and a central header share, from "version needed to extract" on (26 bytes).
function writeZipEntryFields(view, at, fields) {
  view.setUint16(at, fields.needed, true);
  view.setUint16(at + 2, fields.flags, true);
  view.setUint16(at + 4, fields.method, true);
  view.setUint16(at + 6, fields.time, true);
  view.setUint16(at + 8, fields.date, true);
  view.setUint32(at + 10, fields.crc, true);
  view.setUint32(at + 14, fields.compressedSize, true);
  view.setUint32(at + 18, fields.size, true);
  view.setUint16(at + 22, fields.nameLength, true);
  view.setUint16(at + 24, fields.extraLength, true);
}

// 30 bytes; the name and the extra field follow.
function writeZipLocalHeader(view, at, fields) {
  view.setUint32(at, ZIP_LOCAL_SIGNATURE, true);
  writeZipEntryFields(view, at + 4, fields);
}

// 46 bytes; no comment, disk 0, no attributes; the name and the extra field follow.
function writeZipCentralHeader(view, at, fields, madeBy, localOffset) {
  view.setUint32(at, ZIP_CENTRAL_SIGNATURE, true);
  view.setUint16(at + 4, madeBy, true);
  writeZipEntryFields(view, at + 6, fields);
  for (let k = 32; k < 42; k += 2) view.setUint16(at + k, 0, true);
  view.setUint32(at + 42, localOffset, true);
}

function writeZipEndRecord(view, at, count, centralSize, centralOffset) {
  view.setUint32(at, ZIP_END_SIGNATURE, true);
  view.setUint32(at + 4, 0, true);
  view.setUint16(at + 8, count, true);
  view.setUint16(at + 10, count, true);
  view.setUint32(at + 12, centralSize, true);
  view.setUint32(at + 16, centralOffset, true);
  view.setUint16(at + 20, 0, true);
}

// Header fields of a stored entry: version 2.0, no flags, no date, no extra field.
function storedZipFields(nameLength, crc, size) {
  return { needed: 20, flags: 0, method: 0, time: 0, date: 0, crc, compressedSize: size, size, nameLength, extraLength: 0 };
}

// Room for the whole archive: a UTF-16 unit never takes more than three UTF-8 bytes; names appear twice.
function zipSizeBound(entries) {
  let bound = ZIP_END_BYTES;
  for (const [name, text] of entries) {
    bound += ZIP_LOCAL_HEADER_BYTES + ZIP_CENTRAL_HEADER_BYTES + 6 * name.length + (typeof text === 'string' ? 3 * text.length : zipChunksLength(text));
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
    const nameLength = encoder.encodeInto(name, out.subarray(pos + ZIP_LOCAL_HEADER_BYTES)).written;
    const dataStart = pos + ZIP_LOCAL_HEADER_BYTES + nameLength;
    const size = typeof text === 'string'
      ? encoder.encodeInto(text, out.subarray(dataStart)).written
      : writeZipChunks(out, dataStart, text);
    const crc = crc32(out.subarray(dataStart, dataStart + size));
    const fields = storedZipFields(nameLength, crc, size);
    writeZipLocalHeader(view, pos, fields);
    written.push({ offset: pos, fields });
    pos = dataStart + size;
  }
  const centralOffset = pos;
  for (const { offset, fields } of written) {
    writeZipCentralHeader(view, pos, fields, 20, offset);
    out.copyWithin(pos + ZIP_CENTRAL_HEADER_BYTES, offset + ZIP_LOCAL_HEADER_BYTES, offset + ZIP_LOCAL_HEADER_BYTES + fields.nameLength);
    pos += ZIP_CENTRAL_HEADER_BYTES + fields.nameLength;
  }
  writeZipEndRecord(view, pos, written.length, pos - centralOffset, centralOffset);
  return new Blob([out.subarray(0, pos + ZIP_END_BYTES)], { type: WORKBOOK_MIME_TYPE });
}

// ---- reading a central directory ----

function zipEndOfDirectory(view) {
  const last = view.byteLength - ZIP_END_BYTES;
  const first = Math.max(0, last - 0xffff);
  for (let at = last; at >= first; at--) {
    if (view.getUint32(at, true) === ZIP_END_SIGNATURE) return at;
  }
  return -1;
}

// Where the central directory starts and how many entries it has, following the ZIP64
// locator when the classic record is saturated.
function zipDirectoryPlace(view, eocd) {
  let count = view.getUint16(eocd + 10, true);
  let offset = view.getUint32(eocd + 16, true);
  const locator = eocd - 20;
  if ((count === 0xffff || offset === 0xffffffff) && locator >= 0 && view.getUint32(locator, true) === ZIP64_END_LOCATOR_SIGNATURE) {
    const record = Number(view.getBigUint64(locator + 8, true));
    if (record + 56 <= view.byteLength && view.getUint32(record, true) === ZIP64_END_SIGNATURE) {
      count = Number(view.getBigUint64(record + 32, true));
      offset = Number(view.getBigUint64(record + 48, true));
    }
  }
  return { count, offset };
}

function zipEntryName(bytes, flags) {
  if (flags & ZIP_UTF8_FLAG) return new TextDecoder('utf-8').decode(bytes);
  let name = '';
  for (const b of bytes) name += String.fromCharCode(b);
  return name;
}

// The ZIP64 extra field holds the real size when the classic field is saturated.
function zipExtraSize(view, start, length) {
  for (let at = start; at + 4 <= start + length;) {
    const id = view.getUint16(at, true);
    const size = view.getUint16(at + 2, true);
    if (id === ZIP64_EXTRA_TAG && size >= 8) return Number(view.getBigUint64(at + 4, true));
    at += 4 + size;
  }
  return Infinity;
}

// Entry name -> uncompressed size as the central directory declares it (a later duplicate
// wins, as it does when the archive is opened). An unreadable directory gives an empty map;
// opening the archive then reports the fault in its own words.
function zipDeclaredSizes(buffer) {
  const sizes = new Map();
  const view = new DataView(buffer);
  const eocd = zipEndOfDirectory(view);
  if (eocd < 0) return sizes;
  const { count, offset } = zipDirectoryPlace(view, eocd);
  let at = offset;
  for (let i = 0; i < count && at + ZIP_CENTRAL_HEADER_BYTES <= view.byteLength; i++) {
    if (view.getUint32(at, true) !== ZIP_CENTRAL_SIGNATURE) break;
    const flags = view.getUint16(at + 8, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    if (at + ZIP_CENTRAL_HEADER_BYTES + nameLength + extraLength > view.byteLength) break;
    let size = view.getUint32(at + 24, true);
    if (size === 0xffffffff) size = zipExtraSize(view, at + ZIP_CENTRAL_HEADER_BYTES + nameLength, extraLength);
    sizes.set(zipEntryName(new Uint8Array(buffer, at + ZIP_CENTRAL_HEADER_BYTES, nameLength), flags), size);
    at += ZIP_CENTRAL_HEADER_BYTES + nameLength + extraLength + commentLength;
  }
  return sizes;
}
