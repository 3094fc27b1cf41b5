// Times compressImage on a 4000×3000 photo and measures how long the page's main thread is blocked meanwhile.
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

  const results = [];
  const inputBytes = [];
  for (let i = 0; i < runs; i += 1) {
    inputBytes.push(await makePhoto(i + 7));
    await page.waitForTimeout(500); // let the page settle after drawing the photo
    results.push(await page.evaluate(async () => {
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
      const url = await compressImage(window.benchPhoto);
      const ms = performance.now() - start;
      beating = false;
      const img = new Image();
      img.src = url;
      await img.decode();
      return { ms, longestGap, width: img.naturalWidth, height: img.naturalHeight, type: url.slice(0, 15), outBytes: url.length };
    }));
  }

  const times = results.map((r) => r.ms).sort((a, b) => a - b);
  const gaps = results.map((r) => r.longestGap).sort((a, b) => a - b);
  const median = (xs) => xs[Math.floor(xs.length / 2)];
  const out = results[0];
  console.log(`input: 4000x3000 JPEG, about ${(inputBytes[0] / 1e6).toFixed(2)} MB`);
  console.log(`output: ${out.width}x${out.height} ${out.type}..., data URL ${(out.outBytes / 1024).toFixed(0)} KiB`);
  console.log(`compressImage over ${runs} runs: median ${median(times).toFixed(0)} ms, min ${times[0].toFixed(0)} ms, max ${times.at(-1).toFixed(0)} ms`);
  console.log(`longest main-thread block meanwhile: median ${median(gaps).toFixed(0)} ms, max ${gaps.at(-1).toFixed(0)} ms`);
} finally {
  await browser.close();
}
