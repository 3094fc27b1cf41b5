// The join refuses page scripts that define one top-level name twice: the build stops and says
// which name and which files. Run as the build runs it, on a copy of the page sources.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, readFileSync, writeFileSync, appendFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const JOIN = join(ROOT, 'scripts', 'join-page.mjs');
const ZIP_LIB = join(ROOT, 'node_modules', 'jszip', 'dist', 'jszip.min.js');

function runJoin(sourceDir, outFile) {
  return spawnSync(process.execPath, [JOIN, sourceDir, ZIP_LIB, outFile], { encoding: 'utf8' });
}

describe('join-page.mjs and twin definitions', () => {
  let work;
  before(() => { work = mkdtempSync(join(tmpdir(), 'lumo-join-')); });
  after(() => rmSync(work, { recursive: true, force: true }));

  // A fresh copy of the page sources with `planted` appended to the named scripts.
  function sourcesWith(planted) {
    const dir = mkdtempSync(join(work, 'page-'));
    cpSync(join(ROOT, 'app', 'page'), dir, { recursive: true });
    for (const [file, text] of planted) appendFileSync(join(dir, 'js', file), '\n' + text + '\n');
    return dir;
  }

  test('the sources as they are join without complaint', () => {
    const out = join(work, 'today.html');
    const run = runJoin(join(ROOT, 'app', 'page'), out);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stderr, '');
    assert.ok(readFileSync(out, 'utf8').includes('function esc('));
  });

  // Each case plants definitions in copies of real scripts; the name of the page's own definition
  // is reused where the twin is of an existing name.
  const twins = [
    ['a second function of an existing name', [['50-import.js', 'function esc(s) { return s; }']],
      'esc', ['00-helpers.js', '50-import.js']],
    ['a class and a function in two new places', [['20-list.js', 'class Twin {}'], ['60-backup.js', 'function Twin() {}']],
      'Twin', ['20-list.js', '60-backup.js']],
    ['let and var', [['10-store.js', 'let twinCount = 0;'], ['99-start.js', 'var twinCount = 1;']],
      'twinCount', ['10-store.js', '99-start.js']],
    ['a const in a destructuring pattern', [['30-editor.js', 'const { a: [, twinItem] } = { a: [1, 2] };'], ['44-xlsx.js', 'const twinItem = 3;']],
      'twinItem', ['30-editor.js', '44-xlsx.js']],
    ['one script defining a name twice', [['40-zip.js', 'function twice() {}\nfunction twice() {}']],
      'twice', ['40-zip.js', '40-zip.js']],
    ['the seed catalogue\'s name', [['12-records.js', 'const INITIAL = [];']],
      'INITIAL', ['seed.json', '12-records.js']],
  ];
  for (const [what, planted, name, files] of twins) {
    test(`${what}: the join fails naming "${name}" and its files, and writes nothing`, () => {
      const out = join(work, 'twin.html');
      const run = runJoin(sourcesWith(planted), out);
      assert.equal(run.status, 1);
      assert.equal(run.stderr, `join-page: "${name}" is defined at the top level of more than one page script: ${files.join(', ')}\n`);
      assert.equal(existsSync(out), false, 'no page written');
    });
  }

  test('code inside a template string and names inside functions are no twins', () => {
    // The catalogue document's own script starts a line with `function run(){`; these plants do the
    // same in another script, and shadow a page global inside a function.
    const dir = sourcesWith([
      ['20-list.js', 'function run() { return 1; }'],
      ['60-backup.js', 'const OTHER_DOCUMENT = `\nfunction run(){ }\nconst esc = 1;\n`;\nfunction localOnly() { const esc = 2; function run() {} return esc + run; }'],
    ]);
    const catalog = readFileSync(join(dir, 'js', '42-catalog.js'), 'utf8');
    assert.match(catalog, /^function run\(\)\{/m, 'the catalogue script still holds the code this case is about');
    const run = runJoin(dir, join(work, 'templates.html'));
    assert.equal(run.status, 0, run.stderr);
  });

  test('a script the parser cannot read fails the join with its file name', () => {
    const dir = sourcesWith([]);
    writeFileSync(join(dir, 'js', '70-broken.js'), 'function (');
    const run = runJoin(dir, join(work, 'broken.html'));
    assert.equal(run.status, 1);
    assert.equal(run.stderr, 'join-page: 70-broken.js: Unexpected token (1:9)\n');
  });
});
