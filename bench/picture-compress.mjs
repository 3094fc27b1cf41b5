// Times compressImage on a 4000×3000 photo and measures how long the page's main thread is blocked meanwhile,
// beside the direct way of doing the same on the main thread.
// Usage: node bench/picture-compress.mjs [runs] [page.html]
// The page is the built one (build/native/app/index.html) unless another is given.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const runs = Number(process.argv[2] || 5);
const pageFile = process.argv[3] || fileURLToPath(new URL('../build/native/app/index.html', import.meta.url));
const html = readFileSync(pageFile, 'utf8');
const address = 'http://127.0.0.1:41739/';

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
try {
  const context = await browser.newContext();
  // The page is handed over directly: this measures the page, not the host.
  await context.route(address, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: html }));
  const page = await context.newPage();
  page.on('dialog', (d) => d.dismiss());
  await page.goto(address);
  await page.waitForFunction(() => typeof compressImage === 'function');

  // A photo-like picture: gradients plus noise, so the JPEG is as big and as hard to decode as a camera's.
  // A new one for every run, so that no run profits from a picture the browser has already decoded.
  const makePhoto = (seed) => page.evaluate(async (seed) => {
    const canvas = document.createElement('canvas');
    canvas.width = 4000;
    canvas.height = 3000;
    const ctx = canvas.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, 4000, 3000);
    g.addColorStop(0, '#1d4e89');
    g.addColorStop(0.5, '#f4a259');
    g.addColorStop(1, '#5b8e7d');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 4000, 3000);
    const noise = ctx.getImageData(0, 0, 4000, 3000);
    for (let i = 0; i < noise.data.length; i += 4) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const n = (seed % 61) - 30;
      noise.data[i] += n;
      noise.data[i + 1] += n;
      noise.data[i + 2] += n;
    }
    ctx.putImageData(noise, 0, 0);
    const blob = await new Promise((r) => canvas.toBlob(r, 'image/jpeg', 0.92));
    window.benchPhoto = new File([blob], 'photo-4000x3000.jpg', { type: 'image/jpeg' });
    return blob.size;
  }, seed);

  // The same work done the direct way (image element, drawImage, toDataURL), for comparison: it runs on the
  // main thread.
  await page.evaluate(() => {
    window.directCompress = async (file, maxSide, quality) => {
      const url = await new Promise((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result);
        reader.readAsDataURL(file);
      });
      const img = new Image();
      img.src = url;
      await img.decode();
      const k = Math.min(1, maxSide / Math.max(img.naturalWidth, img.naturalHeight));
      const canvas = document.createElement('canvas');
      canvas.width = Math.round(img.naturalWidth * k);
      canvas.height = Math.round(img.naturalHeight * k);
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      return canvas.toDataURL('image/jpeg', quality);
    };
  });

  const measure = (how) => page.evaluate(async (how) => {
    // A heartbeat every 4 ms: the largest gap between beats is the longest time the page could not react.
    let last = performance.now();
    let longestGap = 0;
    let beating = true;
    const beat = () => {
      const now = performance.now();
      longestGap = Math.max(longestGap, now - last);
      last = now;
      if (beating) setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
    const start = performance.now();
    const url = how === 'page' ? await compressImage(window.benchPhoto) : await window.directCompress(window.benchPhoto, 900, 0.82);
    const ms = performance.now() - start;
    beating = false;
    const img = new Image();
    img.src = url;
    await img.decode();
    return { ms, longestGap, width: img.naturalWidth, height: img.naturalHeight, type: url.slice(0, 15), outBytes: url.length };
  }, how);

  const results = [];
  const direct = [];
  const inputBytes = [];
  for (let i = 0; i < runs; i += 1) {
    for (const [how, list] of [['page', results], ['direct', direct]]) {
      inputBytes.push(await makePhoto(i * 2 + list.length + 7));
      await page.waitForTimeout(500); // let the page settle after drawing the photo
      list.push(await measure(how));
    }
  }

  const sorted = (list, key) => list.map((r) => r[key]).sort((a, b) => a - b);
  const median = (xs) => xs[Math.floor(xs.length / 2)];
  const figures = (xs) => `median ${median(xs).toFixed(0)} ms, min ${xs[0].toFixed(0)} ms, max ${xs.at(-1).toFixed(0)} ms`;
  const out = results[0];
  console.log(`input: 4000x3000 JPEG, about ${(inputBytes[0] / 1e6).toFixed(2)} MB, a new photo for each of ${runs} runs`);
  console.log(`output: ${out.width}x${out.height} ${out.type}..., data URL ${(out.outBytes / 1024).toFixed(0)} KiB`);
  console.log(`compressImage:        total ${figures(sorted(results, 'ms'))}`);
  console.log(`  longest main-thread block: ${figures(sorted(results, 'longestGap'))}`);
  console.log(`direct (main thread): total ${figures(sorted(direct, 'ms'))}`);
  console.log(`  longest main-thread block: ${figures(sorted(direct, 'longestGap'))}`);
} finally {
  await browser.close();
}
