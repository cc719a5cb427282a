// Drawing surfaces and the display of page bitmaps: a surface showing exactly
// a bitmap's dots, and the design and print previews' copies shown dot for dot
// or shrunk, each screen pixel the mean of the dots it covers.

import { priemerBodov } from './zmensenie.js';

// ---------------------------------------------------------------------------
// Drawing surfaces (the page only)

/** A new surface of w × h pixels: a canvas in the page, an OffscreenCanvas where there is no document. */
export function novaPlocha(w, h) {
  if (typeof document !== 'undefined') {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }
  return new OffscreenCanvas(w, h);
}

/** The 2-D context of a surface, made for reading back. */
export function kontext2d(plocha) {
  return plocha.getContext('2d', { willReadFrequently: true });
}

// ---------------------------------------------------------------------------
// Page bitmaps on surfaces

let OSEM_PX = null;

/** A surface showing a page bitmap: opaque black and white pixels. */
export function plochaZBitov(bity, w, h) {
  return kresliBity(novaPlocha(w, h), bity, w, h);
}

// The pixel buffer of each surface drawn into again and again (the design preview), kept while
// its size stays: a new one every frame would be the costliest part of a redraw.
const ulozenePixely = new WeakMap();

/** The surface sized to w × h pixels: its context and its kept pixel buffer of that size. */
function pixelyPlochy(plocha, w, h) {
  if (plocha.width !== w) plocha.width = w;
  if (plocha.height !== h) plocha.height = h;
  const ctx = kontext2d(plocha);
  let data = ulozenePixely.get(plocha);
  if (!data || data.width !== w || data.height !== h) {
    data = ctx.createImageData(w, h);
    ulozenePixely.set(plocha, data);
  }
  return { ctx, data };
}

/**
 * Draws a page bitmap of w × h dots into a surface, sized to it, as opaque black and white
 * pixels. Answers the surface.
 */
export function kresliBity(plocha, bity, w, h) {
  if (OSEM_PX === null) {
    OSEM_PX = new Uint32Array(256 * 8);
    // Opaque black as one 32-bit RGBA word in the machine's byte order.
    const CIERNA = new Uint32Array(new Uint8Array([0, 0, 0, 255]).buffer)[0];
    for (let b = 0; b < 256; b++) {
      for (let k = 0; k < 8; k++) OSEM_PX[b * 8 + k] = b & (0x80 >> k) ? CIERNA : 0xffffffff;
    }
  }
  const { ctx, data } = pixelyPlochy(plocha, w, h);
  const px = new Uint32Array(data.data.buffer);
  const s = (w + 7) >> 3;
  const plne = w >> 3;
  for (let y = 0, i = 0; y < h; y++) {
    const z = y * s;
    for (let j = 0; j < plne; j++, i += 8) {
      const b = bity[z + j];
      if (b === 0) {
        px.fill(0xffffffff, i, i + 8);
        continue;
      }
      const t = b * 8;
      px[i] = OSEM_PX[t];
      px[i + 1] = OSEM_PX[t + 1];
      px[i + 2] = OSEM_PX[t + 2];
      px[i + 3] = OSEM_PX[t + 3];
      px[i + 4] = OSEM_PX[t + 4];
      px[i + 5] = OSEM_PX[t + 5];
      px[i + 6] = OSEM_PX[t + 6];
      px[i + 7] = OSEM_PX[t + 7];
    }
    for (let x = plne * 8; x < w; x++, i++) px[i] = OSEM_PX[bity[z + (x >> 3)] * 8 + (x & 7)];
  }
  ctx.putImageData(data, 0, 0);
  return plocha;
}

// Opaque grey levels as 32-bit RGBA words (made on first use), and each shrinking surface's
// work buffers, kept while its sizes stay.
let SEDE_PX = null;
const pamatZmensenia = new WeakMap();

/** Device pixels per CSS pixel (1 where the engine does not say). */
export const pomerPixelov = () => (globalThis.devicePixelRatio > 0 ? globalThis.devicePixelRatio : 1);

/**
 * Shows a page bitmap of w × h dots in a surface displayed at sirkaCss × vyskaCss CSS pixels.
 * Sharp (`ostry`), or where the screen has a pixel for every dot: the dots themselves
 * (`kresliBity`), stretched by the engine. Otherwise the surface gets the displayed size in
 * device pixels, each the mean of the dots it covers (`priemerBodov`): engines shrinking an
 * image themselves skip dots. Answers { zmensene, sirkaCss, vyskaCss }: whether the copy is
 * shrunk, and then the CSS size at which its pixels meet the device's one for one.
 */
export function zobrazBity(plocha, bity, w, h, sirkaCss, vyskaCss, ostry = false) {
  const pomer = pomerPixelov();
  const dw = Math.min(w, Math.max(1, Math.round(sirkaCss * pomer)));
  const dh = Math.min(h, Math.max(1, Math.round(vyskaCss * pomer)));
  if (ostry || !(dw < w || dh < h)) {
    kresliBity(plocha, bity, w, h);
    return { zmensene: false };
  }
  if (SEDE_PX === null) {
    SEDE_PX = new Uint32Array(256);
    const u8 = new Uint8Array(SEDE_PX.buffer);
    for (let g = 0; g < 256; g++) u8.set([g, g, g, 255], 4 * g);
  }
  let pamat = pamatZmensenia.get(plocha);
  if (!pamat) pamatZmensenia.set(plocha, (pamat = {}));
  const sede = priemerBodov(bity, w, h, dw, dh, pamat);
  const { ctx, data } = pixelyPlochy(plocha, dw, dh);
  const px = new Uint32Array(data.data.buffer);
  for (let i = 0; i < sede.length; i++) px[i] = SEDE_PX[sede[i]];
  ctx.putImageData(data, 0, 0);
  return { zmensene: true, sirkaCss: dw / pomer, vyskaCss: dh / pomer };
}
