// Pictures chosen in the product editor and the settings dialog: shrinking one to a JPEG data URL, and
// showing it in a dialog's preview.

// The product picture's shrinking; the shop's logo passes its own.
const PICTURE_MAX_SIDE = 900;
const PICTURE_QUALITY = 0.82;

// Decoding, shrinking and encoding go through image bitmaps and canvas.toBlob, which the browser runs off the
// main thread: a 12-megapixel photo decoded through an image element froze the page for seconds.

function readFileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error || new Error('file could not be read'));
    reader.readAsDataURL(file);
  });
}

// Pictures that bitmaps cannot take (SVG, for one) are decoded through an image element instead.
async function decodePicture(file) {
  let picture;
  try {
    picture = await createImageBitmap(file);
  } catch {
    picture = new Image();
    picture.src = await readFileAsDataUrl(file);
    await picture.decode();
  }
  if (!pictureWidth(picture) || !pictureHeight(picture)) throw new Error('picture has no size');
  return picture;
}

function pictureWidth(picture) {
  return picture.naturalWidth ?? picture.width;
}

function pictureHeight(picture) {
  return picture.naturalHeight ?? picture.height;
}

// Longest side at most maxSide; halves round upwards.
function scaledPictureSize(width, height, maxSide) {
  const larger = Math.max(width, height);
  if (larger <= maxSide) return { width, height };
  const k = maxSide / larger;
  return { width: Math.round(width * k), height: Math.round(height * k) };
}

async function shrunkPicture(picture, size) {
  const unchanged = size.width === pictureWidth(picture) && size.height === pictureHeight(picture);
  if (unchanged || !(picture instanceof ImageBitmap)) return picture;
  return createImageBitmap(picture, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
}

async function encodeJpeg(picture, size, quality) {
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext('2d');
  // JPEG has no transparency: transparent parts become white rather than black.
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(picture, 0, 0, size.width, size.height);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
  if (!blob) throw new Error('picture could not be encoded');
  return readFileAsDataUrl(blob);
}

function releasePicture(picture) {
  if (picture instanceof ImageBitmap) picture.close();
}

async function compressImage(file, maxSide = PICTURE_MAX_SIDE, quality = PICTURE_QUALITY) {
  const picture = await decodePicture(file);
  const size = scaledPictureSize(pictureWidth(picture), pictureHeight(picture), maxSide);
  let shrunk = picture;
  try {
    shrunk = await shrunkPicture(picture, size);
    return await encodeJpeg(shrunk, size, quality);
  } finally {
    releasePicture(picture);
    if (shrunk !== picture) releasePicture(shrunk);
  }
}

// An empty data URL clears the preview.
function showPicturePreview(id, data) {
  const preview = byId(id);
  if (data) preview.src = data;
  else preview.removeAttribute('src');
}
