// Store settings and the closing note in the real page: start-up merge, the dialog's rules, the logo, storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, waitUntilLoaded, withFreshApp, newContext, openApp } from './harness.mjs';
import { pictureInfo, lumaTable } from './jpeg.mjs';

const env = useHostAndBrowser();

const KEY = 'zezizuda_settings_v1';
const NOTE_KEY = 'zezizuda_ad_text';
const DEFAULTS = {
  storeName: 'زلوشاپ', listNumber: 1, phone: '', website: 'https://zelo-shop.example', whatsapp: '', instagram: '',
  channel: '', color: '#155e75', logoData: '', priceMode: 'sale-discount', theme: 'classic',
};

const withApp = (fn) => withFreshApp(env.browser, fn);

const stored = (page, key = KEY) => page.evaluate((k) => localStorage.getItem(k), key);
const mainColor = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue('--p'));
const shown = (page) => page.evaluate(() => document.getElementById('settingsModal').classList.contains('show'));

async function reload(page) {
  await page.reload();
  await waitUntilLoaded(page);
}

async function clickSave(page) {
  await page.locator('#settingsModal button').filter({ hasText: /^ذخیره تنظیمات$/ }).click();
}

async function logoFile(page, width, height) {
  const base64 = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#c0392b';
    ctx.fillRect(0, 0, w / 2, h);
    return canvas.toDataURL('image/png').split(',')[1];
  }, [width, height]);
  return { name: `logo${width}.png`, mimeType: 'image/png', buffer: Buffer.from(base64, 'base64') };
}

test('first start stores the defaults and applies the main colour', async () => {
  await withApp(async (page) => {
    assert.equal(await stored(page), JSON.stringify(DEFAULTS));
    assert.deepEqual(await page.evaluate(() => appSettings), DEFAULTS);
    assert.equal(await mainColor(page), '#155e75');
    assert.match(DEFAULTS.website, /^https:\/\/[a-z0-9.-]+\.example$/);
    assert.equal(await page.inputValue('#adText'), '');
    assert.equal(await stored(page, NOTE_KEY), null);
  });
});

test('stored settings are merged key by key; extra keys stay until the first save of the dialog', async () => {
  await withApp(async (page) => {
    await page.evaluate((k) => localStorage.setItem(k, JSON.stringify({
      extraOld: 'kept', color: '#aa3300', storeName: '', listNumber: 7, phone: '021 555',
    })), KEY);
    await reload(page);
    const merged = { ...DEFAULTS, storeName: '', listNumber: 7, phone: '021 555', color: '#aa3300', extraOld: 'kept' };
    assert.equal(await stored(page), JSON.stringify(merged));
    assert.equal(await mainColor(page), '#aa3300');

    await page.evaluate(() => openSettingsModal());
    assert.deepEqual(
      await Promise.all(['sStoreName', 'sListNumber', 'sPhone', 'sColor', 'sPriceMode', 'sTheme'].map((id) => page.inputValue('#' + id))),
      ['', '7', '021 555', '#aa3300', 'sale-discount', 'classic'],
    );
    await clickSave(page);
    const saved = JSON.parse(await stored(page));
    assert.deepEqual(Object.keys(saved), Object.keys(DEFAULTS));
    assert.equal(saved.storeName, 'فروشگاه');
    assert.equal(saved.listNumber, 7);
  });
});

test('settings text that is not a settings record: the page starts with the defaults and overwrites it', async () => {
  for (const text of ['{not json', 'null', '[1,2]', '"text"']) {
    await withApp(async (page) => {
      await page.evaluate(([k, t]) => localStorage.setItem(k, t), [KEY, text]);
      await reload(page);
      assert.equal(await page.evaluate(() => products.length), 448, text);
      assert.equal(await stored(page), JSON.stringify(DEFAULTS), text);
      assert.equal(await mainColor(page), '#155e75', text);
    });
  }
});

test('saving the dialog: field rules, confirmation, dialog hidden, --p follows the colour', async () => {
  const cases = [
    // [name typed, list number typed, stored name, stored number, number shown at the next opening]
    ['', '', 'فروشگاه', 1, '1'],
    ['   ', '0', 'فروشگاه', 0, '1'],
    ['  Lumo  ', '-2', 'Lumo', -2, '-2'],
    ['A', '2.5', 'A', 2.5, '2.5'],
  ];
  await withApp(async (page) => {
    for (const [name, number, storedName, storedNumber, reopened] of cases) {
      const seen = page.dialogs.length;
      await page.evaluate(() => openSettingsModal());
      await page.fill('#sStoreName', name);
      await page.fill('#sListNumber', number);
      await page.fill('#sPhone', '  0912 000 0000 ');
      await page.fill('#sWebsite', ' https://lumo.example ');
      await page.fill('#sWhatsapp', ' 0912 ');
      await page.fill('#sInstagram', ' @lumo ');
      await page.fill('#sChannel', ' t.me/lumo ');
      await page.fill('#sColor', '#3a7d44');
      await page.selectOption('#sPriceMode', 'all');
      await page.selectOption('#sTheme', 'compact');
      await clickSave(page);
      assert.deepEqual(page.dialogs.slice(seen), [{ type: 'alert', message: 'تنظیمات ذخیره شد.' }]);
      assert.equal(await shown(page), false);
      assert.equal(await stored(page), JSON.stringify({
        storeName: storedName, listNumber: storedNumber, phone: '0912 000 0000', website: 'https://lumo.example',
        whatsapp: '0912', instagram: '@lumo', channel: 't.me/lumo', color: '#3a7d44', logoData: '',
        priceMode: 'all', theme: 'compact',
      }));
      assert.equal(await mainColor(page), '#3a7d44');
      await page.evaluate(() => openSettingsModal());
      assert.equal(await page.inputValue('#sListNumber'), reopened);
      await page.evaluate(() => closeSettingsModal());
    }
    // The page's own header and title do not follow the store name.
    assert.equal(await page.title(), 'مدیریت لیست قیمت زلوشاپ - نسخه 1.0.5');
  });
});

test('the list number takes Persian and Arabic-Indic digits, typed or pasted', async () => {
  const cases = [
    // [how, text, field shows, stored]
    ['type', '۱۲', '12', 12],
    ['type', '٣٠', '30', 30],
    ['type', '1۲٣', '123', 123],
    ['paste', '۴۵', '45', 45],
    ['paste', '7', '7', 7],
  ];
  const context = await newContext(env.browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  try {
    const page = await openApp(context);
    for (const [how, text, shows, number] of cases) {
      await page.evaluate(() => openSettingsModal());
      await page.fill('#sListNumber', '');
      await page.focus('#sListNumber');
      if (how === 'type') {
        await page.keyboard.type(text);
      } else {
        await page.evaluate((t) => navigator.clipboard.writeText(t), text);
        await page.keyboard.press('Control+V');
      }
      assert.equal(await page.inputValue('#sListNumber'), shows, `${how} ${text}`);
      await clickSave(page);
      assert.equal(JSON.parse(await stored(page)).listNumber, number, `${how} ${text}`);
    }
    assert.deepEqual(page.errors.map(String), []);
  } finally {
    await context.close();
  }
});

test('the logo: shrunk to 500 px at quality 0.85 on save; cancel, backdrop and an early save keep the old one', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => openSettingsModal());
    await page.setInputFiles('#sLogo', await logoFile(page, 1000, 1000));
    await page.waitForFunction(() => (document.getElementById('sLogoPreview').getAttribute('src') || '').startsWith('data:'));
    assert.equal(JSON.parse(await stored(page)).logoData, '', 'nothing is stored before the save');
    await clickSave(page);
    const logo = JSON.parse(await stored(page)).logoData;
    const info = await pictureInfo(page, logo);
    assert.deepEqual([info.prefix, info.width, info.height], ['data:image/jpeg;base64,', 500, 500]);
    assert.deepEqual(info.table, lumaTable(85));

    for (const close of [
      () => page.locator('#settingsModal button').filter({ hasText: /^انصراف$/ }).click(),
      () => page.locator('#settingsModal').click({ position: { x: 5, y: 5 } }),
    ]) {
      await page.evaluate(() => openSettingsModal());
      assert.equal(await page.getAttribute('#sLogoPreview', 'src'), logo);
      await page.setInputFiles('#sLogo', await logoFile(page, 300, 200));
      await page.waitForFunction((old) => document.getElementById('sLogoPreview').getAttribute('src') !== old, logo);
      await close();
      assert.equal(await shown(page), false);
      assert.equal(JSON.parse(await stored(page)).logoData, logo);
      await page.evaluate(() => openSettingsModal());
      assert.equal(await page.getAttribute('#sLogoPreview', 'src'), logo, 'reopening shows the stored logo');
      await page.evaluate(() => closeSettingsModal());
    }

    // Saved in the same turn as a new logo is chosen: the stored logo stays.
    await page.evaluate(() => {
      openSettingsModal();
      document.getElementById('sLogo').addEventListener('change', () => saveSettings(), { once: true });
    });
    await page.setInputFiles('#sLogo', await logoFile(page, 2000, 1500));
    await page.waitForTimeout(1500);
    assert.equal(JSON.parse(await stored(page)).logoData, logo);

    // A file that is not a picture leaves the preview as it was, without a message.
    const boxes = page.dialogs.length;
    await page.evaluate(() => openSettingsModal());
    await page.setInputFiles('#sLogo', { name: 'x.png', mimeType: 'image/png', buffer: Buffer.from('no picture here') });
    await page.waitForTimeout(500);
    assert.equal(await page.getAttribute('#sLogoPreview', 'src'), logo);
    assert.equal(page.dialogs.length, boxes);
  });
});

test('the closing note is stored whole on every input and comes back at the next start', async () => {
  await withApp(async (page) => {
    const text = '  Sale!\n  ';
    let typed = '';
    for (const ch of text) {
      await page.locator('#adText').press(ch === '\n' ? 'Enter' : ch);
      typed += ch;
      assert.equal(await stored(page, NOTE_KEY), typed);
    }
    await reload(page);
    assert.equal(await page.inputValue('#adText'), text);
    assert.equal(await page.evaluate(() => appSettings.storeName), DEFAULTS.storeName);
  });
});

test('storage refusing a write: the settings dialog stays open with an alert; the note alerts once', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => {
      Storage.prototype.setItem = function refuse() { throw new DOMException('storage is full', 'QuotaExceededError'); };
    });
    await page.evaluate(() => openSettingsModal());
    await page.fill('#sColor', '#000080');
    await page.fill('#sStoreName', 'Never stored');
    await clickSave(page);
    assert.deepEqual(page.dialogs.map((d) => d.message), ['خطا در ذخیره تنظیمات: storage is full']);
    assert.equal(await shown(page), true);
    assert.equal(await mainColor(page), '#155e75');
    assert.equal(await stored(page), JSON.stringify(DEFAULTS));
    assert.deepEqual(await page.evaluate(() => appSettings), DEFAULTS, 'memory holds what is stored, not the refused values');

    // The workspace behind a shown dialog takes no input: the note is typed after cancelling.
    await page.click('#cancelSettingsButton');
    await page.locator('#adText').pressSequentially('abc');
    assert.deepEqual(page.dialogs.map((d) => d.message).slice(1), ['خطا در ذخیره متن انتهای لیست: storage is full']);
    assert.equal(await page.inputValue('#adText'), 'abc');
  });
});

test('start-up with storage refusing every write: one alert, the list drawn, the stored colour applied', async () => {
  const refuseWrites = ([key]) => {
    localStorage.setItem(key, JSON.stringify({ color: '#aa3300', storeName: 'Kept shop' }));
    const refuse = () => { throw new DOMException('storage is full', 'QuotaExceededError'); };
    Storage.prototype.setItem = refuse;
    Storage.prototype.removeItem = refuse;
  };
  await withFreshApp(env.browser, async (page) => {
    assert.deepEqual(page.dialogs, [{ type: 'alert', message: 'خطا در ذخیره تنظیمات: storage is full' }]);
    assert.equal(await page.evaluate(() => products.length), 448);
    // The table body holds only the rows around its scroll position: the whole shown list, some rows drawn.
    assert.equal(await page.evaluate(() => filtered.length), 448);
    assert.ok(await page.locator('#tbody tr:not(.category-row)').count() > 0);
    assert.equal(await mainColor(page), '#aa3300');
    assert.equal(await page.evaluate(() => appSettings.storeName), 'Kept shop');
  }, { init: `(${refuseWrites})(${JSON.stringify([KEY])})` });
});

// The browser's storage API as each case leaves it, installed before the page's scripts run.
function stubStorage(mode) {
  window.__persistCalls = 0;
  if (mode === 'missing') {
    Object.defineProperty(Navigator.prototype, 'storage', { get: () => undefined, configurable: true });
    return;
  }
  const storage = navigator.storage;
  storage.persist = async () => {
    window.__persistCalls += 1;
    if (mode === 'fails') throw new DOMException('not allowed', 'NotAllowedError');
    return mode === 'granted';
  };
  const mebibyte = 1024 * 1024;
  storage.estimate = async () => ({ usage: 5.5 * mebibyte, quota: 3 * 1024 * mebibyte + 5.5 * mebibyte });
}

test('persistent storage asked for once at start; a refusal or a missing API shows one quiet note, and the dialog shows the room', async () => {
  const note = 'مرورگر نگهداری دائمی اطلاعات را تضمین نکرد و ممکن است هنگام کمبود فضای دیسک آنها را پاک کند؛ لطفاً مرتب با دکمه «پشتیبان اطلاعات» پشتیبان بگیرید.';
  const room = 'فضای ذخیره: ۵٫۵ مگابایت استفاده شده، ۳ گیگابایت آزاد';
  const unknown = 'فضای ذخیره: نامعلوم';
  const cases = [
    // [mode, persist calls, note shown, storage line in the dialog]
    ['granted', 1, false, room],
    ['refused', 1, true, room],
    ['fails', 1, true, room],
    ['missing', 0, true, unknown],
  ];
  for (const [mode, calls, noted, line] of cases) {
    await withFreshApp(env.browser, async (page) => {
      const noteBox = page.locator('#storageNote');
      if (noted) await noteBox.waitFor({ state: 'visible' });
      else {
        await page.waitForFunction(() => window.__persistCalls > 0);
        await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      }
      assert.equal(await page.evaluate(() => window.__persistCalls), calls, mode);
      assert.equal(await noteBox.isVisible(), noted, mode);
      assert.equal(await page.locator('.storage-note:visible').count(), noted ? 1 : 0, mode);
      if (noted) assert.equal(await noteBox.textContent(), note, mode);
      assert.deepEqual(page.dialogs, [], `${mode}: nothing blocks the work`);
      assert.equal(await page.evaluate(() => products.length), 448, mode);

      await page.evaluate(() => openSettingsModal());
      await page.waitForFunction(() => document.getElementById('sStorage').textContent !== '');
      assert.equal(await page.locator('#sStorage').textContent(), line, mode);
      assert.ok(await page.locator('#sStorage').isVisible(), mode);
    }, { init: `(${stubStorage})(${JSON.stringify(mode)})` });
  }
});
