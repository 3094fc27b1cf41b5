// Reading a data backup without making its whole text one string.
// A backup of a catalogue with pictures can hold more characters than the engine's longest string, so
// `file.text()` cannot even be built. The file is read in byte chunks and decoded as it comes; a scan that
// only follows strings and brackets cuts out each element of the top-level list (a bare array, or a list
// member of the top-level object), and JSON.parse reads each element on its own. The rest of the file, the
// lists standing as placeholders, is read by JSON.parse too, so what JSON.parse would refuse is refused and
// what it would accept comes out the same (duplicate members, escaped names, values and their order).

// Up to this size the whole text is read at once, exactly as before: such a text is far below the longest
// string and memory is no concern, and JSON.parse's messages then point into the whole file.
const BACKUP_WHOLE_READ_BYTES = 32 * 1024 * 1024;
const BACKUP_READ_CHUNK_BYTES = 4 * 1024 * 1024;

async function readBackupFile(file) {
  if (file.size <= BACKUP_WHOLE_READ_BYTES) return JSON.parse(await file.text());
  return readBackupInPieces(file, BACKUP_READ_CHUNK_BYTES);
}

// The decoder drops a leading byte order mark and mends invalid bytes just as `file.text()` does, and
// with `stream` it keeps a character whose bytes fall into two chunks whole.
async function readBackupInPieces(file, chunkBytes) {
  const decoder = new TextDecoder();
  const scan = backupJsonScan();
  for (let at = 0; at < file.size; at += chunkBytes) {
    const bytes = new Uint8Array(await file.slice(at, at + chunkBytes).arrayBuffer());
    scan.feed(decoder.decode(bytes, { stream: true }));
  }
  scan.feed(decoder.decode());
  return scan.finish();
}

const JSON_STRING_STOP = /["\\]/g;
const JSON_STRUCTURE = /["[\]{},]/g;
const JSON_BLANK = /^[ \t\n\r]*$/;
const JSON_CLOSER_OF = { '[': ']', '{': '}' };

function jsonTokenError(char, position) {
  return new SyntaxError(`Unexpected token '${char}' in JSON at position ${position}`);
}

// Pops the bracket `char` closes, or throws when it does not close the innermost open one.
function closeBracket(stack, char, position) {
  if (!stack.length || JSON_CLOSER_OF[stack[stack.length - 1]] !== char) throw jsonTokenError(char, position);
  stack.pop();
}

// Text is fed in any pieces; `finish` gives what JSON.parse gives for the whole text.
// A list is split where it opens outside everything or directly inside the top-level object; in the rest
// (the skeleton) it stands as "[n]", n being its place in `lists`.
function backupJsonScan() {
  const skeleton = [];
  const stack = []; // brackets open in the skeleton
  const lists = [];
  let list = null; // the split list being read: its elements, the brackets open inside, the current element's text
  let inString = false;
  let escaped = false;
  let passed = 0; // characters fed before the current piece

  function finishElement(closing) {
    const text = list.parts.join('');
    list.parts = [];
    if (closing && list.elements.length === 0 && JSON_BLANK.test(text)) return; // an empty list
    list.elements.push(JSON.parse(text));
  }

  // Whether the character opens a list to split, or ends an element of the split list.
  function isCut(char) {
    if (list) return !list.stack.length && (char === ',' || char === ']');
    return char === '[' && (stack.length === 0 || (stack.length === 1 && stack[0] === '{'));
  }

  function cut(char) {
    if (!list) {
      skeleton.push('[' + lists.length + ']');
      list = { elements: [], stack: [], parts: [] };
      lists.push(list.elements);
      return;
    }
    finishElement(char === ']');
    if (char === ']') list = null;
  }

  function follow(char, position) {
    const open = list ? list.stack : stack;
    if (char === '[' || char === '{') open.push(char);
    else if (char !== ',') closeBracket(open, char, position);
  }

  function keep(text) {
    if (text) (list ? list.parts : skeleton).push(text);
  }

  function feed(text) {
    let from = 0; // start of the text not yet kept
    let i = 0;
    while (i < text.length) {
      if (inString) {
        if (escaped) {
          escaped = false;
          i += 1;
          continue;
        }
        JSON_STRING_STOP.lastIndex = i;
        const stop = JSON_STRING_STOP.exec(text);
        if (!stop) break;
        i = stop.index + 1;
        if (stop[0] === '\\') escaped = true;
        else inString = false;
        continue;
      }
      JSON_STRUCTURE.lastIndex = i;
      const found = JSON_STRUCTURE.exec(text);
      if (!found) break;
      const char = found[0];
      i = found.index + 1;
      if (char === '"') inString = true;
      else if (isCut(char)) {
        keep(text.slice(from, found.index));
        from = i;
        cut(char);
      } else follow(char, passed + found.index);
    }
    keep(text.slice(from));
    passed += text.length;
  }

  function finish() {
    if (list) throw new SyntaxError('Unexpected end of JSON input');
    const parsed = JSON.parse(skeleton.join(''));
    if (Array.isArray(parsed)) return lists[parsed[0]];
    if (parsed !== null && typeof parsed === 'object') {
      // Every list member of the top-level object is a placeholder; of a repeated member JSON.parse has
      // kept the last, which names its own list.
      for (const key of Object.keys(parsed)) {
        const value = parsed[key];
        if (Array.isArray(value)) parsed[key] = lists[value[0]]; // an own __proto__ member is set, not the prototype
      }
    }
    return parsed;
  }

  return { feed, finish };
}
