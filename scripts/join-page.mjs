// Joins the page sources into the one self-contained index.html.
// Order: main styles, zip library, small styles, markup, seed catalogue, page scripts.
// Usage: node scripts/join-page.mjs <page-source-dir> <jszip.min.js> <out.html>
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';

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

function pageScripts() {
  const dir = join(srcDir, 'js');
  return readdirSync(dir)
    .filter((f) => f.endsWith('.js'))
    .sort()
    .map((f) => scriptSafe(read(join(dir, f)), f).trimEnd())
    .join('\n\n');
}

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
  `<script>\n${seedScript()}\n</script>`,
  `<script>\n${pageScripts()}\n</script>`,
  '</body>',
  '</html>',
  '',
].join('\n');

mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, html);
