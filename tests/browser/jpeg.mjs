// Inspecting the JPEG data URLs that the page stores for pictures.

// Size, type and the first pixel's colour of a stored picture, and its JPEG luminance quantisation table.
export function pictureInfo(page, dataUrl) {
  return page.evaluate(async (url) => {
    const img = new Image();
    img.src = url;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const ctx = canvas.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const bottom = Array.from(ctx.getImageData(0, img.naturalHeight - 1, 1, 1).data);
    const bytes = Uint8Array.from(atob(url.split(',')[1]), (c) => c.charCodeAt(0));
    let table = null;
    for (let i = 2; i + 4 < bytes.length && !table;) {
      const len = bytes[i + 2] * 256 + bytes[i + 3];
      if (bytes[i + 1] === 0xdb) table = Array.from(bytes.slice(i + 5, i + 5 + 64));
      i += 2 + len;
    }
    return { prefix: url.slice(0, 23), soi: bytes[0] === 0xff && bytes[1] === 0xd8, width: img.naturalWidth, height: img.naturalHeight, bottom, table };
  }, dataUrl);
}

// libjpeg's luminance table for a quality, in the zigzag order in which the file stores it.
export function lumaTable(quality) {
  const base = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99];
  const zigzag = [];
  for (let s = 0; s < 15; s += 1) {
    const cells = [];
    for (let r = 0; r < 8; r += 1) { const c = s - r; if (c >= 0 && c < 8) cells.push(r * 8 + c); }
    zigzag.push(...(s % 2 ? cells : cells.reverse()));
  }
  const scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return zigzag.map((i) => Math.min(255, Math.max(1, Math.floor((base[i] * scale + 50) / 100))));
}
