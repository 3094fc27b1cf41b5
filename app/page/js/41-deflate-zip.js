// DEFLATE ZIP writer for the export package. The browser's own compressor does the heavy work: its gzip
// output is one raw DEFLATE stream between a 10-byte header and a trailer holding the CRC-32 of the
// input, so each entry's compressed data and CRC come from native code and are sliced out of the gzip
// Blob without copying. The headers around them are laid out as the package has always had them:
// version 1.0 to extract, the moment of the export as DOS time and date (UTC fields), and a name that is
// not plain ASCII flagged as UTF-8 and repeated in an Info-ZIP Unicode path field.
const DEFLATE_ZIP_MIME = 'application/zip';
const ZIP_UNICODE_PATH_TAG = 0x7075;
const ZIP_LIMIT = 0x100000000;

// Date and time in the two 16-bit DOS words, from the UTC fields; seconds in steps of two.
function dosDateTime(moment) {
  const time = (moment.getUTCHours() << 11) | (moment.getUTCMinutes() << 5) | (moment.getUTCSeconds() >> 1);
  const date = ((moment.getUTCFullYear() - 1980) << 9) | ((moment.getUTCMonth() + 1) << 5) | moment.getUTCDate();
  return { time, date };
}

// The extra field of a name that is not plain ASCII: tag, length, version 1, CRC-32 of the name, the name.
function unicodePathField(nameBytes) {
  const field = new Uint8Array(9 + nameBytes.length);
  const view = new DataView(field.buffer);
  view.setUint16(0, ZIP_UNICODE_PATH_TAG, true);
  view.setUint16(2, 5 + nameBytes.length, true);
  view.setUint8(4, 1);
  view.setUint32(5, crc32(nameBytes), true);
  field.set(nameBytes, 9);
  return field;
}

// The gzip output of a Blob's bytes, made by the browser's compressor on the calling thread. onRead
// hears how many input bytes have gone in, about every megabyte, so that long work can show its share.
// Its source is also the worker's below: it must not reach for anything outside itself.
function gzipWithProgress(blob, onRead) {
  let read = 0;
  let told = 0;
  const counter = new TransformStream({
    transform(chunk, controller) {
      read += chunk.byteLength;
      if (read - told >= 1048576) {
        told = read;
        onRead(read);
      }
      controller.enqueue(chunk);
    },
  });
  return new Response(blob.stream().pipeThrough(counter).pipeThrough(new CompressionStream('gzip'))).blob();
}

// The same work in a worker of its own, so that the entries of a package are compressed side by side on
// as many cores as there are entries, and the page stays responsive meanwhile. Blobs pass by reference.
const GZIP_WORKER_SOURCE = `${gzipWithProgress}
onmessage = async ({ data }) => {
  try {
    postMessage({ gzip: await gzipWithProgress(data, (read) => postMessage({ read })) });
  } catch (err) {
    postMessage({ error: String(err && err.message || err) });
  }
};`;
let gzipWorkerUrl = null;

// Where no worker can be started (none in this context, or refused for a page opened from disk), the
// compression runs on the page's own thread instead.
function gzipBlobInWorker(blob, onRead) {
  if (typeof Worker !== 'function') return gzipWithProgress(blob, onRead);
  return new Promise((resolve, reject) => {
    let worker;
    try {
      gzipWorkerUrl ??= URL.createObjectURL(new Blob([GZIP_WORKER_SOURCE], { type: 'text/javascript' }));
      worker = new Worker(gzipWorkerUrl);
    } catch (err) {
      resolve(gzipWithProgress(blob, onRead));
      return;
    }
    worker.onmessage = ({ data }) => {
      if (data.read !== undefined) {
        onRead(data.read);
        return;
      }
      worker.terminate();
      if (data.error !== undefined) reject(new Error(data.error));
      else resolve(data.gzip);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      resolve(gzipWithProgress(blob, onRead));
    };
    worker.postMessage(blob);
  });
}

// Compresses one entry's input and returns the raw DEFLATE data with the size and CRC-32 of the input.
async function deflateBlob(input, onRead) {
  const gzip = await gzipBlobInWorker(input, onRead);
  const head = new Uint8Array(await gzip.slice(0, 10).arrayBuffer());
  if (head[0] !== 0x1f || head[1] !== 0x8b || head[2] !== 8 || head[3] !== 0) {
    throw new Error('unexpected gzip header from the browser');
  }
  const trailer = new DataView(await gzip.slice(gzip.size - 8).arrayBuffer());
  return { data: gzip.slice(10, gzip.size - 8), crc: trailer.getUint32(0, true), size: input.size };
}

// All entries compressed side by side, each as soon as its parts are there; report hears the share
// of input bytes compressed, once every entry's size is known.
function deflateEntries(partLists, report) {
  const sizes = partLists.map(() => null);
  const read = partLists.map(() => 0);
  const tell = () => {
    if (sizes.includes(null)) return;
    const total = sizes.reduce((n, size) => n + size, 0);
    report(read.reduce((a, b) => a + b, 0) / Math.max(total, 1));
  };
  return Promise.all(partLists.map(async (parts, i) => {
    const input = new Blob(await parts);
    sizes[i] = input.size;
    const done = await deflateBlob(input, (bytes) => {
      read[i] = bytes;
      tell();
    });
    read[i] = input.size;
    tell();
    return done;
  }));
}

// The name followed by its extra field, as both headers carry them.
function nameAndExtraField(name) {
  const nameBytes = new TextEncoder().encode(name);
  if (nameBytes.length === name.length) return { bytes: nameBytes, nameLength: nameBytes.length, flags: 0 };
  const extra = unicodePathField(nameBytes);
  const bytes = new Uint8Array(nameBytes.length + extra.length);
  bytes.set(nameBytes);
  bytes.set(extra, nameBytes.length);
  return { bytes, nameLength: nameBytes.length, flags: ZIP_UTF8_FLAG };
}

// A header of `fixed` bytes written by `write`, followed by the name and extra field.
function zipHeaderWith(fixed, tail, write) {
  const header = new Uint8Array(fixed + tail.length);
  write(new DataView(header.buffer));
  header.set(tail, fixed);
  return header;
}

// entries: ordered [name, parts] pairs, parts being Blob parts (texts are written as UTF-8) or a promise
// of them, so that an entry made early is compressed while later ones are still being written; moment:
// the date the entries carry; report, if given, hears the share of the compression done. Returns the
// archive as a Blob; no part of it is ever held as one string.
async function makeDeflatedZip(entries, moment, report = () => {}) {
  for (const entry of entries) {
    if (!Array.isArray(entry) || typeof entry[0] !== 'string' || !(Array.isArray(entry[1]) || entry[1] instanceof Promise)) {
      throw new TypeError('ZIP entry must be a [name, parts] pair');
    }
  }
  const stamp = dosDateTime(moment);
  const compressed = await deflateEntries(entries.map(([, parts]) => parts), report);
  const body = [];
  const central = [];
  let offset = 0;
  entries.forEach(([name], i) => {
    const { data, crc, size } = compressed[i];
    const named = nameAndExtraField(name);
    const fields = {
      needed: 10, flags: named.flags, method: 8, time: stamp.time, date: stamp.date, crc,
      compressedSize: data.size, size, nameLength: named.nameLength, extraLength: named.bytes.length - named.nameLength,
    };
    const local = zipHeaderWith(ZIP_LOCAL_HEADER_BYTES, named.bytes, (view) => writeZipLocalHeader(view, 0, fields));
    central.push(zipHeaderWith(ZIP_CENTRAL_HEADER_BYTES, named.bytes, (view) => writeZipCentralHeader(view, 0, fields, 20, offset)));
    body.push(local, data);
    offset += local.length + data.size;
    if (size >= ZIP_LIMIT || offset >= ZIP_LIMIT) throw new Error('حجم بسته بیش از 4 گیگابایت است');
  });
  const centralSize = central.reduce((n, h) => n + h.length, 0);
  const end = new Uint8Array(ZIP_END_BYTES);
  writeZipEndRecord(new DataView(end.buffer), 0, entries.length, centralSize, offset);
  return new Blob([...body, ...central, end], { type: DEFLATE_ZIP_MIME });
}
