// The catalogue document and the print view, each style, checked with axe-core: no critical or serious
// violation (names for the controls, landmarks).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useHostAndBrowser, newContext, openApp, watchPage, captureDownload, ROOT } from './harness.mjs';
import { THEMES } from './catalog-layout.mjs';

const env = useHostAndBrowser();
const AXE = readFileSync(join(ROOT, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

// Critical and serious violations as "rule impact count".
async function severeViolations(doc) {
  await doc.addScriptTag({ content: AXE });
  const found = await doc.evaluate(async () => (await axe.run(document)).violations.map((v) => [v.id, v.impact, v.nodes.length]));
  return found.filter(([, impact]) => impact === 'critical' || impact === 'serious').map((v) => v.join(' '));
}

test('axe-core: no critical or serious violation in the catalogue and the print view of any style', async () => {
  const context = await newContext(env.browser, { viewport: { width: 1366, height: 768 } });
  try {
    const app = await openApp(context);
    for (const theme of THEMES) {
      await app.evaluate((t) => { appSettings.theme = t; }, theme);
      const file = await captureDownload(app, () => app.click('#catalogButton'));
      const doc = watchPage(await context.newPage());
      await doc.setContent(file.bytes.toString('utf8'));
      assert.deepEqual(await severeViolations(doc), [], `${theme}, the catalogue`);
      await doc.close();
      const [popup] = await Promise.all([app.waitForEvent('popup'), app.click('#printButton')]);
      await popup.waitForFunction(() => document.querySelectorAll('tr.item').length > 0);
      await app.waitForFunction(() => !longWorkRunning());
      assert.deepEqual(await severeViolations(popup), [], `${theme}, the print view`);
      await popup.close();
    }
  } finally {
    await context.close();
  }
});
