// Product editor in the real page: price entry, validation, saving, pictures, deletion and store failures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useHostAndBrowser, readStoredProducts, withFreshApp } from './harness.mjs';
import { pictureInfo, lumaTable } from './jpeg.mjs';

const env = useHostAndBrowser();

const AVAILABLE = 'موجود';
const UNAVAILABLE = 'ناموجود';
const ASK_NAME = 'نام کالا را وارد کنید.';
const ASK_CATEGORY = 'ابتدا یک دستهبندی ایجاد کنید.';
const NOT_A_PICTURE = 'فایل انتخاب شده عکس نیست.';
const PRICE_IDS = ['ePrice', 'eDiscountPrice', 'ePurchasePrice', 'eWholesalePrice', 'eConsumerPrice'];
const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

const withApp = (fn, options) => withFreshApp(env.browser, fn, {
  init: options?.emptyStore ? () => localStorage.setItem('zezizuda_intentionally_empty', '1') : undefined,
});

const storedProducts = (page) => readStoredProducts(page);

const memoryProducts = (page) => page.evaluate(() => structuredClone(products).sort((a, b) => a.id - b.id));
const storedRecord = async (page, id) => (await storedProducts(page)).find((p) => p.id === id);
const dialogShown = (page) => page.evaluate(() => document.getElementById('modal').classList.contains('show'));
const messages = (page) => page.dialogs.map((d) => d.message);

async function clickSave(page) {
  await page.locator('#modal button').filter({ hasText: /^ذخیره$/ }).click();
}

// Saves and waits until the dialog has closed (the store write is then done).
async function saveAndWait(page) {
  await clickSave(page);
  await page.waitForFunction(() => !document.getElementById('modal').classList.contains('show'));
}

async function newProduct(page, name, fill = {}) {
  await page.evaluate(() => openProductModal());
  await page.fill('#eName', name);
  for (const [id, value] of Object.entries(fill)) await page.fill('#' + id, value);
  await saveAndWait(page);
  return page.evaluate(() => products.at(-1).id);
}

// A picture drawn in the page: w×h, half of it transparent so that the JPEG's white fill shows.
async function pictureFile(page, width, height, name = 'pic.png') {
  const base64 = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#1d6b8a';
    ctx.fillRect(0, 0, w, Math.ceil(h / 2));
    return canvas.toDataURL('image/png').split(',')[1];
  }, [width, height]);
  return { name, mimeType: 'image/png', buffer: Buffer.from(base64, 'base64') };
}


test('price fields: what typing and pasting leave in the field and what a save stores', async () => {
  const cases = [
    // [how, text, field shows, stored]
    ['type', '۱۲۵۰۰۰۰۰۰', '125,000,000', 125000000],
    ['type', '٣٤٥٠', '3,450', 3450],
    ['type', '12۳4', '1,234', 1234],
    ['type', '٩۸7', '987', 987],
    ['type', '۱۲٬۵۰۰', '12,500', 12500],
    ['type', '۱۲a۳ب', '123', 123],
    ['paste', '۱٬۲۵۰٬۰۰۰ ریال', '1,250,000', 1250000],
    ['type', '12a3', '123', 123],
    ['paste', '1,250,000 ریال', '1,250,000', 1250000],
    ['type', '0070000', '0,070,000', 70000],
    ['type', '1234567', '1,234,567', 1234567],
    ['paste', '-12.5', '125', 125],
    ['type', '', '', 0],
  ];
  await withApp(async (page) => {
    for (const [how, text, shows, stored] of cases) {
      await page.evaluate(() => openProductModal());
      await page.fill('#eName', 'price ' + text);
      if (how === 'type') await page.locator('#ePrice').pressSequentially(text);
      else await page.fill('#ePrice', text);
      assert.equal(await page.inputValue('#ePrice'), shows, `${how} ${text}`);
      await saveAndWait(page);
      const rec = await storedRecord(page, await page.evaluate(() => products.at(-1).id));
      assert.equal(rec.price, stored, `${how} ${text}`);
      for (const key of ['discountPrice', 'purchasePrice', 'wholesalePrice', 'consumerPrice']) assert.equal(rec[key], 0);
    }

    // Persian digits typed after a number go on with it.
    await page.evaluate(() => openProductModal());
    await page.locator('#ePrice').pressSequentially('1234');
    await page.locator('#ePrice').pressSequentially('۵۶');
    assert.equal(await page.inputValue('#ePrice'), '123,456');

    // Every price field asks for the numeric keypad and formats as it is typed.
    for (const id of PRICE_IDS) {
      assert.equal(await page.getAttribute('#' + id, 'inputmode'), 'numeric', id);
      await page.fill('#' + id, '');
      await page.locator('#' + id).pressSequentially('98765');
      assert.equal(await page.inputValue('#' + id), '98,765', id);
    }
  });
});

test('the caret stays after the digit just typed or deleted, also in the middle of a grouped price', async () => {
  const cases = [
    // [field shows, caret at, keys, field shows after, caret after]
    ['1,234', 1, ['۵'], '15,234', 2],
    ['1,234', 1, ['۵', '٦'], '156,234', 3],
    ['123', 1, ['4'], '1,423', 3],
    ['123,456', 4, ['۷'], '1,237,456', 5],
    ['1,234', 0, ['۹'], '91,234', 1],
    ['1,234', 5, ['۵'], '12,345', 6],
    ['12,345', 4, ['Backspace'], '1,245', 3],
    ['1,234', 2, ['Backspace'], '234', 0],
    ['1,234', 2, ['Delete'], '134', 1],
    ['1,234', 1, ['Delete'], '134', 1],
    ['1,234,567', 6, ['Backspace'], '123,567', 3],
  ];
  await withApp(async (page) => {
    await page.evaluate(() => openProductModal());
    for (const [shows, caret, keys, after, caretAfter] of cases) {
      const what = `${shows} at ${caret}, ${keys.join(' ')}`;
      await page.fill('#ePrice', shows);
      await page.evaluate((at) => document.getElementById('ePrice').setSelectionRange(at, at), caret);
      for (const key of keys) {
        if (key.length === 1) await page.keyboard.type(key);
        else await page.keyboard.press(key);
      }
      assert.equal(await page.inputValue('#ePrice'), after, what);
      assert.deepEqual(await page.evaluate(() => {
        const field = document.getElementById('ePrice');
        return [field.selectionStart, field.selectionEnd];
      }), [caretAfter, caretAfter], what);
    }
  });
});

test('a price field showing exactly "0" is emptied on focus; other values stay', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => edit(1));
    assert.equal(await page.inputValue('#eDiscountPrice'), '0'); // seed records have no discount price
    await page.focus('#eDiscountPrice');
    assert.equal(await page.inputValue('#eDiscountPrice'), '');
    const price = await page.inputValue('#ePrice');
    assert.match(price, /^\d{1,3}(,\d{3})+$/);
    await page.focus('#ePrice');
    assert.equal(await page.inputValue('#ePrice'), price);
  });
});

test('refused saves: the alert, nothing stored, the dialog open with its input', async () => {
  const cases = [
    // [what, open the dialog and fill it, expected alert]
    ['blank name', async (page) => {
      await page.evaluate(() => openProductModal());
      await page.fill('#eName', '   ');
    }, ASK_NAME],
    ['record with an empty category', async (page) => {
      await page.evaluate(async () => { products[0].category = ''; await saveOne(products[0]); fillCats(); });
      await page.evaluate(() => edit(1));
      assert.equal(await page.evaluate(() => document.getElementById('eCat').selectedIndex), -1);
    }, ASK_CATEGORY],
  ];
  for (const [what, prepare, alertText] of cases) {
    await withApp(async (page) => {
      await prepare(page);
      await page.fill('#ePrice', '');
      await page.locator('#ePrice').pressSequentially('1234567');
      const memoryBefore = await memoryProducts(page);
      const storeBefore = await storedProducts(page);
      await clickSave(page);
      await page.waitForTimeout(150);
      assert.deepEqual(messages(page), [alertText], what);
      assert.equal(await dialogShown(page), true, what);
      assert.equal(await page.inputValue('#ePrice'), '1234567', what); // plain digits until typed in again
      assert.deepEqual(await memoryProducts(page), memoryBefore, what);
      assert.deepEqual(await storedProducts(page), storeBefore, what);
    });
  }

  // No category at all: an empty store.
  await withApp(async (page) => {
    await page.evaluate(() => openProductModal());
    assert.equal(await page.evaluate(() => document.getElementById('eCat').options.length), 0);
    await page.fill('#eName', 'first product');
    await clickSave(page);
    await page.waitForTimeout(150);
    assert.deepEqual(messages(page), [ASK_CATEGORY]);
    assert.equal(await dialogShown(page), true);
    assert.deepEqual(await storedProducts(page), []);
    assert.deepEqual(await memoryProducts(page), []);
  }, { emptyStore: true });
});

test('a new product: id by the rule, every field written, stamp set, first under the sort "updated"', async () => {
  await withApp(async (page) => {
    await page.selectOption('#sortBy', 'updated');
    await page.evaluate(() => { document.getElementById('updated').textContent = 'stamp'; });
    await page.evaluate(() => openProductModal());
    assert.equal(await page.evaluate(() => document.activeElement.id), 'eName');
    const firstCategory = await page.evaluate(() => categories()[0]);
    assert.equal(await page.inputValue('#eCat'), firstCategory);
    await page.fill('#eSku', '  X-1 ');
    await page.fill('#eName', '  Kettle  ');
    await page.fill('#eDescription', ' two litres ');
    await page.fill('#eUrl', ' shop.example/k ');
    await page.locator('#ePrice').pressSequentially('1250000');
    await page.locator('#eWholesalePrice').pressSequentially('990000');
    await page.selectOption('#eStatus', UNAVAILABLE);
    const before = Date.now();
    await saveAndWait(page);
    const rec = await storedRecord(page, 449);
    assert.ok(rec, 'the new product has the id 449 after the 448 seed records');
    assert.match(rec.updatedAt, ISO_UTC);
    assert.ok(Math.abs(Date.parse(rec.updatedAt) - before) < 10000);
    const { updatedAt, ...rest } = rec;
    assert.deepEqual(rest, {
      id: 449, sku: 'X-1', name: 'Kettle', description: 'two litres', category: firstCategory, url: 'shop.example/k',
      price: 1250000, discountPrice: 0, purchasePrice: 0, wholesalePrice: 990000, consumerPrice: 0,
      status: UNAVAILABLE, stock: 0, imageName: '', imageData: '', previousPrice: 0, isNew: true,
    });
    assert.deepEqual((await memoryProducts(page)).at(-1), rec);
    assert.equal(await page.evaluate(() => filtered[0].id), 449);
    assert.notEqual(await page.textContent('#updated'), 'stamp');
  });
});

test('the id rule at the moment of saving: a deleted highest id is given again, a lower one is not', async () => {
  await withApp(async (page) => {
    assert.equal(await newProduct(page, 'a'), 449);
    await page.evaluate(() => removeProduct(449));
    await page.waitForFunction(() => !products.some((p) => p.id === 449));
    assert.equal(await newProduct(page, 'b'), 449);
    await page.evaluate(() => removeProduct(5));
    await page.waitForFunction(() => !products.some((p) => p.id === 5));
    assert.equal(await newProduct(page, 'c'), 450);
    // The id is fixed when saving: a record that joined while the dialog was open is counted.
    await page.evaluate(() => openProductModal());
    await page.fill('#eName', 'd');
    await page.evaluate(async () => {
      const rec = { id: nextProductId(), sku: '', name: 'joined meanwhile', category: 'x', price: 0, status: 'ناموجود', stock: 0 };
      products.push(rec);
      await saveOne(rec);
    });
    await saveAndWait(page);
    const ids = (await storedProducts(page)).map((p) => p.id);
    assert.deepEqual(ids.slice(-5), [448, 449, 450, 451, 452]);
    assert.equal(ids.includes(5), false);
    assert.equal((await storedRecord(page, 452)).name, 'd');
  });
});

test('editing: fields filled from the record, other keys kept, previousPrice, isNew false', async () => {
  await withApp(async (page) => {
    const original = await page.evaluate(async () => {
      const rec = products.find((p) => p.id === 3);
      rec.extraKey = 'from an import';
      rec.description = 'old text';
      await saveOne(rec);
      return structuredClone(rec);
    });
    await page.evaluate(() => edit(3));
    assert.equal(await dialogShown(page), true);
    assert.equal(await page.inputValue('#eName'), original.name);
    assert.equal(await page.inputValue('#eSku'), original.sku);
    assert.equal(await page.inputValue('#eDescription'), 'old text');
    assert.equal(await page.inputValue('#eCat'), original.category);
    assert.equal(await page.inputValue('#eStatus'), original.status);
    assert.equal(await page.inputValue('#ePrice'), original.price.toLocaleString('en-US'));
    assert.equal(await page.inputValue('#eConsumerPrice'), '0');

    // Unchanged price: previousPrice is that price.
    await saveAndWait(page);
    let rec = await storedRecord(page, 3);
    assert.equal(rec.previousPrice, original.price);
    assert.equal(rec.price, original.price);
    assert.equal(rec.isNew, false);
    assert.equal(rec.extraKey, 'from an import');
    assert.match(rec.updatedAt, ISO_UTC);

    // Changed price and status.
    await page.evaluate(() => edit(3));
    await page.fill('#ePrice', '');
    await page.locator('#ePrice').pressSequentially('5000');
    await page.selectOption('#eStatus', original.status === AVAILABLE ? UNAVAILABLE : AVAILABLE);
    await saveAndWait(page);
    rec = await storedRecord(page, 3);
    assert.equal(rec.previousPrice, original.price);
    assert.equal(rec.price, 5000);
    assert.equal(rec.stock, rec.status === AVAILABLE ? 1 : 0);
    assert.notEqual(rec.status, original.status);
  });
});

test('pictures are shrunk to at most 900 px and stored as JPEG at quality 0.82', async () => {
  const cases = [
    // [width, height, stored width, stored height]
    [1800, 1200, 900, 600],
    [1000, 333, 900, 300],
    [333, 1000, 300, 900],
    [600, 400, 600, 400],
  ];
  await withApp(async (page) => {
    for (const [w, h, sw, sh] of cases) {
      await page.evaluate(() => edit(2));
      await page.setInputFiles('#eImage', await pictureFile(page, w, h, `p${w}x${h}.png`));
      await page.waitForFunction(() => (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:'));
      await saveAndWait(page);
      const rec = await storedRecord(page, 2);
      assert.equal(rec.imageName, `p${w}x${h}.png`);
      const info = await pictureInfo(page, rec.imageData);
      assert.deepEqual([info.prefix, info.soi, info.width, info.height], ['data:image/jpeg;base64,', true, sw, sh], `${w}x${h}`);
      assert.deepEqual(info.table, lumaTable(82), `${w}x${h} quality`);
      // The transparent half became white, not black.
      assert.ok(info.bottom.slice(0, 3).every((v) => v > 240), `${w}x${h} white fill: ${info.bottom}`);
    }
  });
});

test('keeping and dropping a picture: edit without a file, cancel, backdrop, a file that is no picture', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => edit(7));
    await page.setInputFiles('#eImage', await pictureFile(page, 300, 200, 'kept.png'));
    await page.waitForFunction(() => (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:'));
    await saveAndWait(page);
    const saved = await storedRecord(page, 7);

    // Editing and saving without choosing a file keeps the picture.
    await page.evaluate(() => edit(7));
    assert.equal(await page.getAttribute('#ePreview', 'src'), saved.imageData);
    await page.fill('#eName', 'renamed');
    await saveAndWait(page);
    let rec = await storedRecord(page, 7);
    assert.deepEqual([rec.imageName, rec.imageData, rec.name], [saved.imageName, saved.imageData, 'renamed']);

    // Cancel and backdrop drop a chosen picture; the next opening shows the stored one.
    for (const close of [
      () => page.locator('#modal button').filter({ hasText: /^انصراف$/ }).click(),
      () => page.locator('#modal').click({ position: { x: 5, y: 5 } }),
    ]) {
      await page.evaluate(() => edit(7));
      await page.setInputFiles('#eImage', await pictureFile(page, 400, 400, 'dropped.png'));
      await page.waitForFunction((old) => document.getElementById('ePreview').getAttribute('src') !== old, saved.imageData);
      await close();
      assert.equal(await dialogShown(page), false, String(close));
      await page.evaluate(() => edit(7));
      assert.equal(await page.getAttribute('#ePreview', 'src'), saved.imageData);
      assert.equal(await page.inputValue('#eImage'), '');
      await saveAndWait(page);
      rec = await storedRecord(page, 7);
      assert.deepEqual([rec.imageName, rec.imageData], [saved.imageName, saved.imageData]);
    }

    // A file that is no picture: an alert, the preview keeps its picture, the save keeps the stored one.
    await page.evaluate(() => edit(7));
    await page.setInputFiles('#eImage', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await waitForMessage(page, NOT_A_PICTURE);
    assert.equal(await page.getAttribute('#ePreview', 'src'), saved.imageData);
    await saveAndWait(page);
    rec = await storedRecord(page, 7);
    assert.deepEqual([rec.imageName, rec.imageData], [saved.imageName, saved.imageData]);
  });
});

async function waitForMessage(page, text) {
  const end = Date.now() + 5000;
  while (!messages(page).includes(text)) {
    if (Date.now() > end) assert.fail(`no alert "${text}"; got ${JSON.stringify(messages(page))}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

test('a save while the chosen picture is still being shrunk waits for it, and a second click adds nothing', async () => {
  await withApp(async (page) => {
    await page.evaluate(() => openProductModal());
    await page.fill('#eName', 'big photo');
    const photo = await pictureFile(page, 4000, 3000, 'big.png');
    // Save twice in the same turn as the file is chosen, long before the picture can be ready.
    await page.evaluate(() => {
      document.getElementById('eImage').addEventListener('change', () => {
        window.previewAtSave = document.getElementById('ePreview').getAttribute('src');
        saveEdit();
        saveEdit();
      }, { once: true });
    });
    await page.setInputFiles('#eImage', photo);
    await page.waitForFunction(() => !document.getElementById('modal').classList.contains('show'), null, { timeout: 20000 });
    assert.equal(await page.evaluate(() => window.previewAtSave), null);
    const stored = await storedProducts(page);
    assert.equal(stored.length, 449);
    const rec = stored.at(-1);
    assert.equal(rec.imageName, 'big.png');
    const info = await pictureInfo(page, rec.imageData);
    assert.deepEqual([info.prefix, info.width, info.height], ['data:image/jpeg;base64,', 900, 675]);
  });
});

test('deleting asks with the name; a refusal keeps the product; the stamp is not changed', async () => {
  await withApp(async (page) => {
    const id = await page.evaluate(async (status) => {
      const rec = { id: nextProductId(), sku: '', name: 'only one', category: 'lonely category', price: 0, status, stock: 0 };
      products.push(rec);
      await saveOne(rec);
      fillCats();
      apply();
      return rec.id;
    }, UNAVAILABLE);
    await page.selectOption('#cat', 'lonely category');
    await page.evaluate(() => { document.getElementById('updated').textContent = 'stamp'; });

    page.answers.push(false);
    await page.evaluate((i) => removeProduct(i), id);
    assert.deepEqual(page.dialogs.at(-1), { type: 'confirm', message: 'کالای «only one» حذف شود؟' });
    assert.ok(await storedRecord(page, id));
    assert.ok((await memoryProducts(page)).some((p) => p.id === id));

    await page.evaluate((i) => removeProduct(i), id);
    assert.equal(await storedRecord(page, id), undefined);
    assert.equal((await memoryProducts(page)).some((p) => p.id === id), false);
    // The last product of its category: the category is gone from every list, the filter back on all.
    assert.equal(await page.evaluate(() => categories().includes('lonely category')), false);
    assert.equal(await page.inputValue('#cat'), '');
    assert.equal(await page.evaluate(() => [...document.getElementById('eCat').options].some((o) => o.value === 'lonely category')), false);
    assert.equal(await page.textContent('#updated'), 'stamp');

    // An id that does not exist: nothing, not even a question.
    const asked = page.dialogs.length;
    await page.evaluate(() => removeProduct(99999));
    assert.equal(page.dialogs.length, asked);
  });
});

test('store failures during save and delete: an alert, and memory stays as the store holds it', async () => {
  // Every write request of the database fails from now on, as with a full disk.
  const failing = (page) => page.evaluate(() => {
    for (const method of ['put', 'add', 'delete', 'clear']) {
      IDBObjectStore.prototype[method] = () => { throw new DOMException('disk is full', 'QuotaExceededError'); };
    }
  });
  const cases = [
    ['new product', async (page) => {
      await page.evaluate(() => openProductModal());
      await page.fill('#eName', 'never stored');
      await clickSave(page);
    }],
    ['edited product', async (page) => {
      await page.evaluate(() => edit(4));
      await page.fill('#eName', 'changed name');
      await page.setInputFiles('#eImage', await pictureFile(page, 100, 100));
      await page.waitForFunction(() => (document.getElementById('ePreview').getAttribute('src') || '').startsWith('data:'));
      await clickSave(page);
    }],
    ['deletion', (page) => page.evaluate(() => removeProduct(4))],
  ];
  for (const [what, act] of cases) {
    await withApp(async (page) => {
      const storeBefore = await storedProducts(page);
      await failing(page);
      await act(page);
      await waitForMessage(page, 'خطا در ' + (what === 'deletion' ? 'حذف کالا' : 'ذخیره کالا') + ': disk is full');
      assert.deepEqual(await memoryProducts(page), storeBefore, what);
      assert.deepEqual(await storedProducts(page), storeBefore, what);
      assert.equal(await page.evaluate(() => filtered.length), storeBefore.length, what);
      if (what !== 'deletion') assert.equal(await dialogShown(page), true, `${what}: the input is not lost`);
    });
  }
});
