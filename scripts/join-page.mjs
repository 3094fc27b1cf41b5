// Joins the page sources into the one self-contained index.html.
// Order: main styles, zip library, small styles, markup, seed catalogue, page scripts.
// Usage: node scripts/join-page.mjs <page-source-dir> <jszip.min.js> <out.html>
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { twinDefinitions, twinMessage } from './page-twins.mjs';

const [srcDir, zipLib, outFile] = process.argv.slice(2);
if (!srcDir || !zipLib || !outFile) {
  console.error('usage: join-page.mjs <page-source-dir> <jszip.min.js> <out.html>');
  process.exit(2);
}

const read = (p) => readFileSync(p, 'utf8');

// Text placed inside <script> must not close the element early.
function scriptSafe(text, what) {
  if (/<\/script/i.test(text)) throw new Error(`${what} contains a closing script tag`);
  return text;
}

function seedScript() {
  const records = JSON.parse(read(join(srcDir, 'seed.json')));
  const json = JSON.stringify(records).replace(/<\//g, '<\\/');
  return `const INITIAL = ${json};`;
}

// [file name, text] of each page script, in the order of their names.
function pageScripts() {
  const dir = join(srcDir, 'js');
  return readdirSync(dir)
    .filter((f) => f.endsWith('.js'))
    .sort()
    .map((f) => [f, scriptSafe(read(join(dir, f)), f).trimEnd()]);
}

// Two definitions of one name would leave the page with only one of them (or none, for let and
// const): the join refuses them. The seed's INITIAL shares the scope.
function refuseTwins(seed, scripts) {
  let twins;
  try {
    twins = twinDefinitions([['seed.json', seed], ...scripts]);
  } catch (err) {
    console.error('join-page: ' + err.message);
    process.exit(1);
  }
  if (!twins.length) return;
  for (const twin of twins) console.error('join-page: ' + twinMessage(twin));
  process.exit(1);
}

const seed = seedScript();
const scripts = pageScripts();
refuseTwins(seed, scripts);

const html = [
  '<!doctype html>',
  '<html lang="fa" dir="rtl">',
  '<head>',
  '<meta charset="utf-8">',
  '<meta name="viewport" content="width=device-width,initial-scale=1">',
  '<title>مدیریت لیست قیمت زلوشاپ - نسخه 1.0.5</title>',
  `<style>\n${read(join(srcDir, 'style-main.css')).trimEnd()}\n</style>`,
  `<script>${scriptSafe(read(zipLib), 'zip library').trimEnd()}</script>`,
  `<style>\n${read(join(srcDir, 'style-small.css')).trimEnd()}\n</style>`,
  '</head>',
  '<body>',
  read(join(srcDir, 'markup.html')).trimEnd(),
  `<script>\n${seed}\n</script>`,
  `<script>\n${scripts.map(([, text]) => text).join('\n\n')}\n</script>`,
  '</body>',
  '</html>',
  '',
].join('\n');

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, html);
