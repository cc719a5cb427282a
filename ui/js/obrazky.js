// Images of image elements: loading (data URLs only), conversion to black and
// white by threshold or dithering, kept per image, size and settings; and the
// threshold that turns drawn grey into the dots of a page bitmap.

import { novaPlocha, kontext2d } from './zobrazenie.js';

const MAX_PAMAT_BW = 60; // a conversion cache above this is emptied before the next entry

// ---------------------------------------------------------------------------
// Images

const pamatObrazkov = new Map(); // src → pending or finished load
const pamatBw = new Map(); // conversion key → black-and-white bitmap of the image
const idObrazkov = new WeakMap(); // decoded image → its number
let dalsieIdObrazka = 1;

/** Decodes an image source once per page life; a failed source stays failed. */
export function nacitajObrazok(src) {
  // Only data URLs: a template never makes the page fetch anything or taint a surface.
  if (!jeDataUrl(src)) return Promise.resolve(null);
  let nacitanie = pamatObrazkov.get(src);
  if (!nacitanie) {
    nacitanie = dekoduj(src);
    pamatObrazkov.set(src, nacitanie);
  }
  return nacitanie;
}

/** An image source the page takes: a data URL; anything else counts as a missing image. */
export const jeDataUrl = (src) => typeof src === 'string' && /^data:/i.test(src);

function dekoduj(src) {
  return new Promise((hotovo) => {
    const img = new Image();
    img.onload = () => hotovo(img);
    img.onerror = () => hotovo(null);
    img.src = src;
  });
}

/** The image map (src → decoded image or null) of every image element of the templates. */
export async function pripravObrazky(sablony) {
  const mapa = new Map();
  for (const s of sablony ?? []) {
    for (const p of Array.isArray(s?.prvky) ? s.prvky : []) {
      if (p?.typ !== 'obrazok' || typeof p.src !== 'string' || p.src === '' || mapa.has(p.src)) continue;
      mapa.set(p.src, await nacitajObrazok(p.src));
    }
  }
  return mapa;
}

// A decoded image stands for its whole source: every source is decoded once
// and kept, so two sources never share a number, however alike their texts.
function cisloObrazka(img) {
  let id = idObrazkov.get(img);
  if (id === undefined) {
    id = dalsieIdObrazka++;
    idObrazkov.set(img, id);
  }
  return id;
}

const textKluca = (v) => (v === undefined || v === null ? '' : String(v));

/** The image of an element converted to a black-and-white page bitmap of wPx × hPx dots. */
export function obrazokBw(img, wPx, hPx, p) {
  const kluc = [cisloObrazka(img), wPx, hPx, p.rezim, p.prah, p.inverz, p.zachovatPomer]
    .map(textKluca).join('|');
  const hotova = pamatBw.get(kluc);
  if (hotova) return hotova;

  const plocha = novaPlocha(wPx, hPx);
  const ctx = kontext2d(plocha);
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, wPx, hPx);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  const nw = img.naturalWidth ?? img.width;
  const nh = img.naturalHeight ?? img.height;
  if (p.zachovatPomer !== false && nw > 0 && nh > 0) {
    const f = Math.min(wPx / nw, hPx / nh);
    const dw = nw * f;
    const dh = nh * f;
    ctx.drawImage(img, (wPx - dw) / 2, (hPx - dh) / 2, dw, dh);
  } else {
    ctx.drawImage(img, 0, 0, wPx, hPx);
  }

  const cierne = naCiernuBielu(ctx.getImageData(0, 0, wPx, hPx).data, wPx, hPx, p);
  plocha.width = 0; // only the bits are kept
  const s = (wPx + 7) >> 3;
  const bity = new Uint8Array(s * hPx);
  for (let y = 0, i = 0; y < hPx; y++) {
    for (let x = 0; x < wPx; x++, i++) if (cierne[i]) bity[y * s + (x >> 3)] |= 0x80 >> (x & 7);
  }

  if (pamatBw.size > MAX_PAMAT_BW) pamatBw.clear();
  pamatBw.set(kluc, bity);
  return bity;
}

/**
 * Which pixels of an RGBA picture are black: a plain threshold (rezim "prah")
 * or Floyd–Steinberg dithering, grey kept in 32-bit floats. Pure, so the
 * arithmetic can be checked outside the page.
 */
export function naCiernuBielu(rgba, w, h, p = {}) {
  const n = w * h;
  const g = new Float32Array(n);
  for (let i = 0, j = 0; i < n; i++, j += 4) g[i] = 0.299 * rgba[j] + 0.587 * rgba[j + 1] + 0.114 * rgba[j + 2];
  const prah = typeof p.prah === 'number' && Number.isFinite(p.prah) ? p.prah : 128;
  const cierne = new Uint8Array(n);

  if (p.rezim === 'prah') {
    for (let i = 0; i < n; i++) cierne[i] = g[i] < prah ? 1 : 0;
  } else {
    const posun = prah - 128;
    for (let i = 0; i < n; i++) g[i] = Math.min(255, Math.max(0, g[i] - posun));
    for (let y = 0; y < h; y++) {
      const dalsi = y + 1 < h;
      for (let x = 0; x < w; x++) {
        const i = y * w + x;
        const stara = g[i];
        const nova = stara < 128 ? 0 : 255;
        cierne[i] = nova === 0 ? 1 : 0;
        const e = stara - nova;
        if (x + 1 < w) g[i + 1] += (e * 7) / 16;
        if (dalsi) {
          if (x > 0) g[i + w - 1] += (e * 3) / 16;
          g[i + w] += (e * 5) / 16;
          if (x + 1 < w) g[i + w + 1] += (e * 1) / 16;
        }
      }
    }
  }
  if (p.inverz === true) for (let i = 0; i < n; i++) cierne[i] ^= 1;
  return cierne;
}

// ---------------------------------------------------------------------------
// Threshold

/**
 * Adds the black dots of a drawn RGBA picture of w × h to a page bitmap
 * sirkaPx wide, at (ox, oy); the picture lies inside the page. A dot is black
 * when 0.299 R + 0.587 G + 0.114 B, in 64-bit floats from left to right, is
 * below 128 (so grey 128 is black and 129 white).
 */
export function prahujDo(rgba, w, h, bity, sirkaPx, ox = 0, oy = 0) {
  return prahujCast(rgba, w, 0, 0, w, h, bity, sirkaPx, ox, oy);
}

/** The same for the w × h part at (sx, sy) of a picture `riadok` pixels wide. */
export function prahujCast(rgba, riadok, sx, sy, w, h, bity, sirkaPx, ox, oy) {
  const s = (sirkaPx + 7) >> 3;
  const px = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  for (let y = 0; y < h; y++) {
    const z = (oy + y) * s;
    let i = (sy + y) * riadok + sx;
    for (let x = 0; x < w; x++, i++) {
      if (px[i] === 0xffffffff) continue;
      const j = i << 2;
      // Transparent: a surface that could not be made reads back empty, never as ink.
      if (rgba[j + 3] === 0) continue;
      if (0.299 * rgba[j] + 0.587 * rgba[j + 1] + 0.114 * rgba[j + 2] < 128) {
        const xx = ox + x;
        bity[z + (xx >> 3)] |= 0x80 >> (xx & 7);
      }
    }
  }
  return bity;
}
