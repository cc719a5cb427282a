// Label renderer and page images. A template becomes the page bitmap of one
// label at the printer's resolution, and a surface showing exactly its dots:
// that bitmap is the design preview, the driver page, the source of the raw
// graphic and the exported PNG alike, so one threshold decides every dot.
//
// Page bitmap: 1 bit per dot, rows top to bottom, ceil(w / 8) bytes a row,
// the most significant bit the leftmost dot, a set bit black, padding bits 0.
//
// The pure half (Base64, CRC, PNG chunk, rows of labels, the 180° turn, text,
// variables and dates) touches no DOM and runs in Node as well.

import { zakoduj } from './kody.js';
import { priemerBodov } from './zmensenie.js';

// ---------------------------------------------------------------------------
// Limits and constants

const MM_NA_PALEC = 25.4;
const DPI_PREDVOLENE = 203;
const MAX_STLPCOV = 10;
const MAX_PAMAT_BW = 60; // a conversion cache above this is emptied before the next entry

/** Font families the designer offers; the renderer accepts any family. */
export const PISMA = Object.freeze([
  'Arial', 'Arial Narrow', 'Segoe UI', 'Calibri', 'Verdana', 'Tahoma',
  'Trebuchet MS', 'Georgia', 'Times New Roman', 'Courier New', 'Consolas', 'Impact',
]);

/** Date formats the designer offers. */
export const FORMATY_DATUMU = Object.freeze([
  'DD.MM.YYYY', 'D.M.YYYY', 'DD.MM.YY', 'DD.MM.', 'YYYY-MM-DD', 'DD/MM/YYYY', 'MM/DD/YYYY',
]);

// ---------------------------------------------------------------------------
// Tables

// CRC-32 of ISO 3309 as PNG uses it (reflected polynomial 0xEDB88320).
const CRC_TABULKA = new Uint32Array(256);
for (let n = 0; n < 256; n++) {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  CRC_TABULKA[n] = c >>> 0;
}

// RFC 4648 alphabet as ASCII codes.
const B64 = new Uint8Array(64);
for (let i = 0; i < 64; i++) {
  B64[i] = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'.charCodeAt(i);
}

// Every 12-bit value as its two symbols, laid out as they sit in memory.
const B64_PARY = new Uint16Array(4096);
{
  const dvojica = new Uint8Array(B64_PARY.buffer);
  for (let v = 0; v < 4096; v++) {
    dvojica[2 * v] = B64[v >> 6];
    dvojica[2 * v + 1] = B64[v & 63];
  }
}

// Every byte with its bits in reverse order (for the 180° turn).
const OBRAT_BITOV = new Uint8Array(256);
for (let n = 0; n < 256; n++) {
  let r = 0;
  for (let k = 0; k < 8; k++) if (n & (1 << k)) r |= 0x80 >> k;
  OBRAT_BITOV[n] = r;
}

// ---------------------------------------------------------------------------
// Units

/**
 * The resolution to draw at: a positive finite dpi as given, anything else
 * (missing, 0, a broken value) 203. Every place that turns millimetres into
 * dots goes through this, so a profile without a resolution never gives
 * zero-wide pages or infinite millimetres.
 */
export function platneDpi(dpi) {
  const n = Number(dpi);
  return Number.isFinite(n) && n > 0 ? n : DPI_PREDVOLENE;
}

/** Dots per millimetre at a resolution. */
export function bodyNaMm(dpi) {
  return platneDpi(dpi) / MM_NA_PALEC;
}

/** A length in millimetres as whole dots at k dots per mm, halves up; anything not finite as 0. */
export function naBody(mm, k) {
  const x = Math.round(Number(mm) * k);
  return Number.isFinite(x) ? x : 0;
}

/** The bits of a row's last byte that hold dots, for a row of w dots (padding bits clear). */
export function maskaKonca(w) {
  return (0xff << ((8 - (w & 7)) & 7)) & 0xff;
}

/** A number of the record, or its default when missing, zero, empty or not a number. */
function cislo(v, predvolene) {
  const n = Number(v);
  return Number.isFinite(n) && n !== 0 ? n : predvolene;
}

/** Labels side by side: a whole number from 1 to 10 whatever the record holds. */
export function pocetStlpcov(sablona) {
  const n = Math.floor(Number(sablona?.stlpce));
  if (!Number.isFinite(n) || n < 1) return 1;
  return Math.min(n, MAX_STLPCOV);
}

// ---------------------------------------------------------------------------
// Variables, dates and element text

/**
 * A placeholder "{name}", the name captured. Global, so used only with
 * replace, match and matchAll, which never leave its lastIndex behind.
 */
export const ZASTUPCA = /\{([^{}]+)\}/g;

/** A text with every placeholder "{name}" replaced by its variable's value. */
export function nahradPremenne(text, premenne) {
  const t = text == null ? '' : String(text);
  if (premenne == null) return t;
  // Own keys only, in the record's order: a name such as "constructor" never
  // reaches Object.prototype.
  const kluce = Object.keys(premenne);
  const male = kluce.map((k) => k.toLowerCase());
  return t.replace(ZASTUPCA, (cele, meno) => {
    const i = male.indexOf(meno.trim().toLowerCase());
    return i < 0 ? cele : String(premenne[kluce[i]]);
  });
}

/** A calendar date: a Date as it is, a "YYYY-MM-DD" text at local midnight, else null. */
function datumZ(d) {
  if (d instanceof Date) return Number.isNaN(d.getTime()) ? null : d;
  if (typeof d === 'string') {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(d);
    if (m) return naDatum(+m[1], +m[2] - 1, +m[3]);
  }
  return null;
}

/** Local midnight of a calendar date; years below 100 stay what they say (not 19xx). */
function naDatum(rok, mesiac, den) {
  const d = new Date(2000, 0, 1);
  d.setFullYear(rok, mesiac, den);
  d.setHours(0, 0, 0, 0);
  return d;
}

/** The date a number of calendar days after another, at local midnight. */
export function pridajDni(zaklad, dni) {
  const d = datumZ(zaklad) ?? new Date();
  let n = Number(dni);
  if (!Number.isFinite(n)) n = 0;
  const vysledok = naDatum(d.getFullYear(), d.getMonth(), Math.trunc(d.getDate() + n));
  return Number.isNaN(vysledok.getTime())
    ? naDatum(d.getFullYear(), d.getMonth(), d.getDate())
    : vysledok;
}

const dve = (n) => String(n).padStart(2, '0');
const TOKENY_DATUMU = [
  ['YYYY', (d) => String(d.getFullYear())],
  ['YY', (d) => dve(((d.getFullYear() % 100) + 100) % 100)],
  ['MM', (d) => dve(d.getMonth() + 1)],
  ['M', (d) => String(d.getMonth() + 1)],
  ['DD', (d) => dve(d.getDate())],
  ['D', (d) => String(d.getDate())],
];

/** A date written in a format of the tokens YYYY, YY, MM, M, DD, D. */
export function formatujDatum(d, format) {
  const datum = datumZ(d) ?? new Date();
  const f = String(format ?? '');
  let out = '';
  for (let i = 0; i < f.length;) {
    const token = TOKENY_DATUMU.find(([t]) => f.startsWith(t, i));
    if (token) {
      out += token[1](datum);
      i += token[0].length;
    } else {
      out += f[i++];
    }
  }
  return out;
}

/** The final text of a text or date element. */
export function textPrvku(p, kontext = {}) {
  const premenne = kontext?.premenne;
  if (p?.typ === 'datum') {
    const den = pridajDni(kontext?.datum ?? new Date(), p.dni);
    return nahradPremenne(p.predpona, premenne)
      + formatujDatum(den, p.format || 'DD.MM.YYYY')
      + nahradPremenne(p.pripona, premenne);
  }
  return nahradPremenne(p?.text, premenne);
}

// ---------------------------------------------------------------------------
// Base64 and PNG

/** RFC 4648 Base64 of a byte array, with "=" padding and no line breaks. */
export function bajtyNaB64(b) {
  const n = b.length;
  const out = new Uint8Array(4 * Math.ceil(n / 3));
  // Two symbols (12 bits) at a time through a table of symbol pairs.
  const pary = new Uint16Array(out.buffer, 0, out.length >> 1);
  let j = 0;
  let i = 0;
  for (const koniec = n - (n % 3); i < koniec; i += 3) {
    const x = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
    pary[j++] = B64_PARY[x >>> 12];
    pary[j++] = B64_PARY[x & 4095];
  }
  j <<= 1;
  if (n - i === 1) {
    const x = b[i] << 16;
    out[j++] = B64[x >>> 18];
    out[j++] = B64[(x >>> 12) & 63];
    out[j++] = 61;
    out[j++] = 61;
  } else if (n - i === 2) {
    const x = (b[i] << 16) | (b[i + 1] << 8);
    out[j++] = B64[x >>> 18];
    out[j++] = B64[(x >>> 12) & 63];
    out[j++] = B64[(x >>> 6) & 63];
    out[j++] = 61;
  }
  return ASCII.decode(out);
}

// ASCII bytes as a string. The decoder copies natively; building the text
// from character codes costs ten times more on a page of a megabyte.
const ASCII = new TextDecoder();

/** CRC-32 of a byte array, as PNG chunks carry it. */
export function crc32(b) {
  let c = 0xffffffff;
  for (let i = 0; i < b.length; i++) c = CRC_TABULKA[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** The PNG with a pHYs chunk carrying the resolution, right after IHDR. */
export function vlozPhys(png, dpi) {
  const ppm = Math.round(platneDpi(dpi) / 0.0254);
  const chunk = new Uint8Array(21);
  const v = new DataView(chunk.buffer);
  v.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  v.setUint32(8, ppm);
  v.setUint32(12, ppm);
  chunk[16] = 1; // unit: the metre
  v.setUint32(17, crc32(chunk.subarray(4, 17)));
  const out = new Uint8Array(png.length + 21);
  out.set(png.subarray(0, 33), 0); // signature and IHDR
  out.set(chunk, 33);
  out.set(png.subarray(33), 54);
  return out;
}

// ---------------------------------------------------------------------------
// Rows of labels and the 180° turn

/**
 * Lays render results side by side into one page: one slot per column of the
 * template, an empty slot (null) staying white, like the gaps.
 */
export function zlozRad(vstupy, sablona, dpi) {
  const k = bodyNaMm(dpi);
  const { n, g, w1, h1, sirkaPx: W } = rozmerRadu(sablona, dpi);
  const s = (W + 7) >> 3;
  const bity = new Uint8Array(s * h1);

  for (let slot = 0; slot < n; slot++) {
    const r = vstupy?.[slot];
    if (!r || !r.bity) continue;
    const sw = r.sirkaPx >>> 0;
    // At most one label's dots from each row, however wide or tall the result.
    pridajBity(bity, W, h1, r.bity, (sw + 7) >> 3, Math.min(w1, sw), Math.min(h1, r.vyskaPx >>> 0),
      slot * (w1 + g), 0);
  }
  return { bity, sirkaPx: W, vyskaPx: h1, sirkaMm: W / k, vyskaMm: h1 / k };
}

/**
 * The geometry of a full row of labels at a resolution: columns n, the gap g,
 * one label's w1 × h1 and the page's sirkaPx × vyskaPx, all in dots.
 */
export function rozmerRadu(sablona, dpi) {
  const k = bodyNaMm(dpi);
  const n = pocetStlpcov(sablona);
  const g = Math.max(0, naBody(sablona?.medzeraX ?? 0, k));
  const w1 = Math.max(1, naBody(sablona?.sirka, k));
  const h1 = Math.max(1, naBody(sablona?.vyska, k));
  return { n, g, w1, h1, sirkaPx: n * w1 + (n - 1) * g, vyskaPx: h1 };
}

/** A new page bitmap of the same length, turned by 180°. */
export function otoc180(bity, w, h) {
  const out = new Uint8Array(bity.length);
  const s = (w + 7) >> 3;
  const pad = (8 - (w & 7)) & 7; // padding bits at the end of each row
  const maska = maskaKonca(w);
  const rad = new Uint8Array(s + 1);
  for (let y = 0; y < h; y++) {
    const z = y * s;
    if (z + s > bity.length) break;
    const c = (h - 1 - y) * s;
    // The row backwards, byte by byte: its real dots then start after `pad`
    // former padding bits, so the row is shifted left by that much.
    for (let j = 0; j < s; j++) {
      let b = bity[z + s - 1 - j];
      if (j === 0) b &= maska;
      rad[j] = OBRAT_BITOV[b];
    }
    if (pad === 0) {
      out.set(rad.subarray(0, s), c);
    } else {
      for (let j = 0; j < s; j++) out[c + j] = ((rad[j] << pad) | (rad[j + 1] >> (8 - pad))) & 0xff;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Drawing surfaces (the page only)

function novaPlocha(w, h) {
  if (typeof document !== 'undefined') {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    return c;
  }
  return new OffscreenCanvas(w, h);
}

function kontext2d(plocha) {
  return plocha.getContext('2d', { willReadFrequently: true });
}

/**
 * The faces that print an offered family where the family itself is not installed (Debian: the
 * Liberation, Carlito and DejaVu fonts). Metric-compatible where one exists, so lines keep their
 * widths: Arial, Arial Narrow, Times New Roman, Courier New and Calibri; the closest in design
 * and width for the rest. The stored family name never changes.
 */
export const NAHRADNE_PISMA = Object.freeze({
  'Arial': ['Liberation Sans'],
  'Arial Narrow': ['Liberation Sans Narrow'],
  'Segoe UI': ['Liberation Sans'],
  'Calibri': ['Carlito'],
  'Verdana': ['DejaVu Sans'],
  'Tahoma': ['DejaVu Sans Condensed', 'DejaVu Sans'],
  'Trebuchet MS': ['Liberation Sans'],
  'Georgia': ['DejaVu Serif', 'Liberation Serif'],
  'Times New Roman': ['Liberation Serif'],
  'Courier New': ['Liberation Mono'],
  'Consolas': ['DejaVu Sans Mono', 'Liberation Mono'],
  'Impact': ['Liberation Sans Narrow'],
});

const rodinaCss = (meno) => `"${String(meno).replace(/[\\"]/g, '\\$&').replace(/[\u0000-\u001f\u007f]/g, ' ')}"`;

/** A CSS font text; each family quoted so that any name stays one valid family. */
function pismo(velkost, rodina, tucne, kurziva) {
  const meno = String(rodina ?? '');
  const nahradne = Object.hasOwn(NAHRADNE_PISMA, meno) ? NAHRADNE_PISMA[meno] : [];
  const rodiny = [meno, ...nahradne, 'Arial', 'Liberation Sans'].map(rodinaCss).join(', ');
  return `${kurziva ? 'italic ' : ''}${tucne ? 'bold ' : ''}${velkost}px ${rodiny}, sans-serif`;
}

const naStotiny = (x) => Math.round(x * 100) / 100;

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
function obrazokBw(img, wPx, hPx, p) {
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
// Threshold and bitmap operations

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
function prahujCast(rgba, riadok, sx, sy, w, h, bity, sirkaPx, ox, oy) {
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

/** Inks (or clears) the dots of a whole-dot rectangle, clipped to the page. */
function obdlznik(pl, x, y, w, h, atrament = true) {
  const x0 = Math.max(0, x);
  const y0 = Math.max(0, y);
  const x1 = Math.min(pl.W, x + w);
  const y1 = Math.min(pl.H, y + h);
  if (!(x0 < x1 && y0 < y1)) return;
  const s = (pl.W + 7) >> 3;
  const b0 = x0 >> 3;
  const b1 = (x1 - 1) >> 3;
  const m0 = 0xff >> (x0 & 7);
  const m1 = maskaKonca(x1);
  const { bity } = pl;
  for (let yy = y0; yy < y1; yy++) {
    const z = yy * s;
    for (let j = b0; j <= b1; j++) {
      const m = (j === b0 ? m0 : 0xff) & (j === b1 ? m1 : 0xff);
      if (atrament) bity[z + j] |= m;
      else bity[z + j] &= ~m;
    }
  }
}

/**
 * Adds the black dots of the first w columns and h rows of a bitmap with rows
 * of ss bytes to a page bitmap W × H at (ox, oy), clipped to the page. Bytes
 * missing from a short source read as white.
 */
function pridajBity(ciel, W, H, zdroj, ss, w, h, ox, oy) {
  const x0 = Math.max(0, -ox);
  const x1 = Math.min(w, W - ox);
  const y0 = Math.max(0, -oy);
  const y1 = Math.min(h, H - oy);
  if (!(x0 < x1 && y0 < y1)) return;
  const s = (W + 7) >> 3;
  const j0 = x0 >> 3;
  const j1 = (x1 - 1) >> 3;
  const m0 = 0xff >> (x0 & 7);
  const m1 = maskaKonca(x1);
  // Source byte j lands across page bytes (ox >> 3) + j and the one after it,
  // shifted right by sh. Only dots inside the page survive the two masks, so
  // nothing is written before a row's first byte or past its last dot.
  const sh = ox & 7;
  for (let y = y0; y < y1; y++) {
    const z = y * ss;
    const c = (oy + y) * s + (ox >> 3);
    for (let j = j0; j <= j1; j++) {
      let b = zdroj[z + j] | 0;
      if (j === j0) b &= m0;
      if (j === j1) b &= m1;
      if (!b) continue;
      if (sh === 0) {
        ciel[c + j] |= b;
      } else {
        const hore = b >> sh;
        if (hore) ciel[c + j] |= hore;
        const dalsi = (b << (8 - sh)) & 0xff;
        if (dalsi) ciel[c + j + 1] |= dalsi;
      }
    }
  }
}

// The eight pixels of every bitmap byte, as 32-bit RGBA words (made on first use).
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

// ---------------------------------------------------------------------------
// Anti-aliased ink
//
// Text and slanted strokes are drawn by the 2-D surface, anti-aliased, and
// their dots are decided by the threshold. Everything else (bars, shapes,
// dashed frames, converted images) lies on whole dots and goes into the
// bitmap directly: black over anything stays black, so those dots simply add.
// Grey edges do not add: two greys that each stay white may darken into black
// where they meet, and an opaque image whitens the greys drawn before it. So
// the anti-aliased drawings of a label wait until its end; those whose
// rectangles touch (through each other or an image's rectangle) are drawn
// together in element order, as on one surface, with the images' rectangles
// painted white between them. Reading pixels back is the costly step, so only
// these rectangles are drawn, stacked in one work surface and read back at
// once: a label costs what its text costs, not its area.

const MAX_VYSKA_PRACOVNEJ = 2048; // blocks stacked in one read-back, up to this height together
// A drawing larger than this is drawn in tiles: a surface as wide as a Code 128 of 70,000 dots
// cannot be made, and one that fails reads back as transparent black.
const MAX_STRANA_PRACOVNEJ = 8192;
const MAX_PLOCHA_PRACOVNEJ = 1 << 24;
const DLAZDICA = 4096;
let pracovna = null;
let meracia = null;

/** A small surface whose context only measures text. */
function meraciaPlocha() {
  meracia ??= kontext2d(novaPlocha(8, 8));
  return meracia;
}

// A work surface of at least w × h, not much larger: a large surface makes every read slower.
function pracovnaPlocha(w, h) {
  const p = pracovna;
  if (!p || p.w < w || p.h < h || p.w * p.h > 4 * Math.max(w * h, 256 * 256)) {
    if (p) p.plocha.width = 0;
    const plocha = novaPlocha(Math.max(w, 64), Math.max(h, 64));
    pracovna = { plocha, ctx: kontext2d(plocha), w: plocha.width, h: plocha.height };
  }
  return pracovna.ctx;
}

/**
 * Queues drawing in page coordinates whose ink stays inside the rectangle
 * (x0, y0)–(x1, y1); `kresli` BIELA marks an opaque image's rectangle instead.
 * `body` (glyph dots) lets a drawing that touches nothing else skip the surface.
 */
function rastruj(pl, kresli, x0, y0, x1, y1, body = null) {
  const rx = Math.max(0, Math.floor(x0));
  const ry = Math.max(0, Math.floor(y0));
  const rw = Math.min(pl.W, Math.ceil(x1)) - rx;
  const rh = Math.min(pl.H, Math.ceil(y1)) - ry;
  if (!(rw > 0 && rh > 0)) return;
  pl.cakajuce.push({ kresli, rx, ry, rw, rh, body });
}

const prekryvaju = (a, b) => a.rx < b.rx + b.rw && b.rx < a.rx + a.rw && a.ry < b.ry + b.rh && b.ry < a.ry + a.rh;

/**
 * The queued drawings in groups that touch, each group in element order. An
 * image's rectangle joins only the drawings before it, which it whitens; ink
 * drawn after it lands on pure black or white, where its dots simply add.
 */
function skupiny(rad) {
  const koren = rad.map((_, i) => i);
  const najdi = (i) => {
    while (koren[i] !== i) i = koren[i] = koren[koren[i]];
    return i;
  };
  for (let i = 0; i < rad.length; i++) {
    if (rad[i].kresli === BIELA) continue;
    for (let j = i + 1; j < rad.length; j++) if (prekryvaju(rad[i], rad[j])) koren[najdi(j)] = najdi(i);
  }
  const podla = new Map();
  rad.forEach((p, i) => {
    const r = najdi(i);
    if (!podla.has(r)) podla.set(r, []);
    podla.get(r).push(p);
  });
  return [...podla.values()];
}

/** Draws the queued ink as on one surface, reads it back in stacked blocks and thresholds it. */
function vyrastruj(pl) {
  const kusy = [];
  for (const skupina of skupiny(pl.cakajuce)) {
    const kresby = skupina.filter((p) => p.kresli !== BIELA);
    if (!kresby.length) continue;
    // alone, with no image whitening it afterwards: its kept dots are its dots
    if (kresby.length === 1 && kresby[0].body && skupina.at(-1) === kresby[0]) {
      pridajBody(pl, kresby[0].body);
      continue;
    }
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const p of kresby) {
      x0 = Math.min(x0, p.rx);
      y0 = Math.min(y0, p.ry);
      x1 = Math.max(x1, p.rx + p.rw);
      y1 = Math.max(y1, p.ry + p.rh);
    }
    // Never cut into bands: a path clipped across a band's edge may be
    // rasterised differently from the same path drawn whole. A group taller
    // than the stacking height simply takes the work surface alone.
    const rw = x1 - x0;
    const rh = y1 - y0;
    if (rw <= MAX_STRANA_PRACOVNEJ && rh <= MAX_STRANA_PRACOVNEJ && rw * rh <= MAX_PLOCHA_PRACOVNEJ) {
      kusy.push({ skupina, rx: x0, ry: y0, rw, rh });
      continue;
    }
    // Too large for one surface: tiles on whole dots, each drawing the whole group clipped.
    for (let ty = y0; ty < y1; ty += DLAZDICA) {
      for (let tx = x0; tx < x1; tx += DLAZDICA) {
        kusy.push({ skupina, rx: tx, ry: ty, rw: Math.min(DLAZDICA, x1 - tx), rh: Math.min(DLAZDICA, y1 - ty) });
      }
    }
  }
  pl.cakajuce = [];

  while (kusy.length) {
    let sirka = 0;
    let vyska = 0;
    let n = 0;
    for (; n < kusy.length && (n === 0 || vyska + kusy[n].rh <= MAX_VYSKA_PRACOVNEJ); n++) {
      kusy[n].oy = vyska;
      vyska += kusy[n].rh;
      sirka = Math.max(sirka, kusy[n].rw);
    }
    const ctx = pracovnaPlocha(sirka, vyska);
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, sirka, vyska);
    for (let i = 0; i < n; i++) {
      const kus = kusy[i];
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, kus.oy, kus.rw, kus.rh);
      ctx.clip();
      ctx.setTransform(1, 0, 0, 1, -kus.rx, kus.oy - kus.ry);
      for (const p of kus.skupina) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(p.rx, p.ry, p.rw, p.rh);
        ctx.clip();
        ctx.fillStyle = p.kresli === BIELA ? '#fff' : '#000';
        ctx.strokeStyle = '#000';
        if (p.kresli === BIELA) ctx.fillRect(p.rx, p.ry, p.rw, p.rh);
        else p.kresli(ctx);
        ctx.restore();
      }
      ctx.restore();
    }
    const data = ctx.getImageData(0, 0, sirka, vyska).data;
    for (let i = 0; i < n; i++) {
      const kus = kusy[i];
      prahujCast(data, sirka, 0, kus.oy, kus.rw, kus.rh, pl.bity, pl.W, kus.rx, kus.ry);
    }
    kusy.splice(0, n);
  }
}

// Marks an opaque image's rectangle in the queue.
const BIELA = () => {};

function nastavPismo(ctx, font) {
  ctx.font = '10px sans-serif'; // a font text the surface refuses leaves this, never the last element's
  ctx.font = font;
}

/**
 * Draws texts in one font: items { text, x, y, zarovnanie } with x the anchor
 * of the alignment and y the alphabetic baseline. The rectangle read back is
 * the glyphs' measured ink with a margin for anti-aliasing and synthetic
 * bold or italic.
 */
function kresliRiadky(pl, font, velkost, kurziva, polozky) {
  const ctx = meraciaPlocha();
  nastavPismo(ctx, font);
  ctx.textBaseline = 'alphabetic';
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  const kreslene = [];
  for (const pol of polozky) {
    if (pol.text.trim() === '') continue;
    ctx.textAlign = pol.zarovnanie;
    const m = ctx.measureText(pol.text);
    x0 = Math.min(x0, pol.x - m.actualBoundingBoxLeft);
    x1 = Math.max(x1, pol.x + m.actualBoundingBoxRight);
    y0 = Math.min(y0, pol.y - m.actualBoundingBoxAscent);
    y1 = Math.max(y1, pol.y + m.actualBoundingBoxDescent);
    kreslene.push(pol);
  }
  if (!kreslene.length || !Number.isFinite(x0 + x1 + y0 + y1)) return;
  const v = Math.abs(velkost);
  const okrajX = 2 + Math.ceil((kurziva ? 0.25 : 0.06) * v);
  const okrajY = 2 + Math.ceil(0.06 * v);
  rastruj(pl, (c) => {
    nastavPismo(c, font);
    c.textBaseline = 'alphabetic';
    for (const pol of kreslene) {
      c.textAlign = pol.zarovnanie;
      c.fillText(pol.text, pol.x, pol.y);
    }
  }, x0 - okrajX, y0 - okrajY, x1 + okrajX, y1 + okrajY);
}

/**
 * The digits under a bar code, one glyph at a time as they are drawn. A glyph
 * drawn alone depends only on its font, text and the fraction of a dot at
 * which it stands, so its dots and the rectangle of its grey are kept and
 * reused: rows of a batch differ in their digits, not in the glyphs they are
 * made of. A glyph whose grey touches other ink is drawn with it instead.
 */
const pamatZnakov = new Map();
const MAX_PAMAT_ZNAKOV = 2000;

function kresliZnaky(pl, font, velkost, polozky) {
  for (const { text, x, y, zarovnanie } of polozky) {
    if (text.trim() === '' || !Number.isFinite(x + y)) continue;
    const ix = Math.floor(x);
    const iy = Math.floor(y);
    const fx = x - ix;
    const fy = y - iy;
    const kluc = `${fx}|${fy}|${zarovnanie}|${font}|${text}`;
    let znak = pamatZnakov.get(kluc);
    if (!znak) {
      znak = bodyZnaku(font, velkost, text, fx, fy, zarovnanie);
      if (pamatZnakov.size >= MAX_PAMAT_ZNAKOV) pamatZnakov.clear();
      pamatZnakov.set(kluc, znak);
    }
    if (!znak.sedy) continue;
    const [sx0, sy0, sx1, sy1] = znak.sedy;
    const kresli = (c) => {
      nastavPismo(c, font);
      c.textAlign = zarovnanie;
      c.textBaseline = 'alphabetic';
      c.fillText(text, x, y);
    };
    rastruj(pl, kresli, ix + sx0, iy + sy0, ix + sx1, iy + sy1, znak.body ? { body: znak.body, ix, iy } : null);
  }
}

/** The dots kept for a glyph, placed at its whole-dot origin and clipped to the page. */
function pridajBody(pl, { body, ix, iy }) {
  const s = (pl.W + 7) >> 3;
  for (let i = 0; i < body.length; i += 2) {
    const bx = ix + body[i];
    const by = iy + body[i + 1];
    if (bx >= 0 && bx < pl.W && by >= 0 && by < pl.H) pl.bity[by * s + (bx >> 3)] |= 0x80 >> (bx & 7);
  }
}

/**
 * One text drawn alone at a fraction of a dot: its black dots (x, y pairs
 * from the whole-dot origin) and the rectangle of every pixel it greyed
 * ([x0, y0, x1, y1], null when it drew nothing).
 */
function bodyZnaku(font, velkost, text, fx, fy, zarovnanie) {
  const m = meraciaPlocha();
  nastavPismo(m, font);
  m.textAlign = zarovnanie;
  m.textBaseline = 'alphabetic';
  const miera = m.measureText(text);
  const okraj = 2 + Math.ceil(0.06 * Math.abs(velkost));
  const x0 = Math.floor(fx - miera.actualBoundingBoxLeft) - okraj;
  const y0 = Math.floor(fy - miera.actualBoundingBoxAscent) - okraj;
  const w = Math.ceil(fx + miera.actualBoundingBoxRight) + okraj - x0;
  const h = Math.ceil(fy + miera.actualBoundingBoxDescent) + okraj - y0;
  if (!(w > 0 && h > 0)) return { body: new Int32Array(0), sedy: null };
  // Too large to keep: drawn with the rest, in tiles.
  if (w > MAX_STRANA_PRACOVNEJ || h > MAX_STRANA_PRACOVNEJ || w * h > MAX_PLOCHA_PRACOVNEJ) {
    return { body: null, sedy: [x0, y0, x0 + w, y0 + h] };
  }
  const ctx = pracovnaPlocha(w, h);
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, w, h);
  ctx.fillStyle = '#000';
  nastavPismo(ctx, font);
  ctx.textAlign = zarovnanie;
  ctx.textBaseline = 'alphabetic';
  ctx.fillText(text, fx - x0, fy - y0);
  ctx.restore();
  const data = ctx.getImageData(0, 0, w, h).data;
  const px = new Uint32Array(data.buffer, data.byteOffset, w * h);
  const s = (w + 7) >> 3;
  const bity = prahujDo(data, w, h, new Uint8Array(s * h), w);
  const body = [];
  let sx0 = Infinity;
  let sy0 = Infinity;
  let sx1 = -Infinity;
  let sy1 = -Infinity;
  for (let y = 0, i = 0; y < h; y++) {
    for (let x = 0; x < w; x++, i++) {
      if (px[i] === 0xffffffff) continue;
      sx0 = Math.min(sx0, x);
      sy0 = Math.min(sy0, y);
      sx1 = Math.max(sx1, x + 1);
      sy1 = Math.max(sy1, y + 1);
      if (bity[y * s + (x >> 3)] & (0x80 >> (x & 7))) body.push(x + x0, y + y0);
    }
  }
  const sedy = sx0 < sx1 ? [sx0 + x0, sy0 + y0, sx1 + x0, sy1 + y0] : null;
  return { body: Int32Array.from(body), sedy };
}

// ---------------------------------------------------------------------------
// Renderer

// A label of more dots than these is refused before anything is allocated (a typed width of
// 1e6 mm would otherwise ask for gigabytes): 300 × 1000 mm at 600 dpi still passes.
const MAX_STRANA_BODOV = 1 << 16;
const MAX_BODOV = 1 << 28;
/** Dots a preview surface may hold: the engines' surfaces fail or exhaust memory above this. */
export const MAX_BODOV_NAHLADU = 1 << 26;
const MAX_STRANA_NAHLADU = 32767;

/** The error of a label too large at a resolution, thrown with its key and parameters. */
export function velkaEtiketa(w, h, dpi) {
  return Object.assign(new Error('chyba.velkaEtiketa'), { kluc: 'chyba.velkaEtiketa', w, h, dpi });
}

/** The label of w × h dots fits a preview surface. */
export const zmestiSaNahlad = (w, h) => w <= MAX_STRANA_NAHLADU && h <= MAX_STRANA_NAHLADU && w * h <= MAX_BODOV_NAHLADU;

/**
 * Renders a template at a resolution: { canvas, sirkaPx, vyskaPx, bity, boxy,
 * chyby, dpi }. kontext: dpi, premenne, datum, obrazky (src → image). The
 * canvas shows the bitmap's dots; it is made when first asked for, so callers
 * that need only the bitmap (print preparation) never pay for a surface.
 */
export function vykresli(sablona, kontext = {}) {
  const { dpi, k, W, H } = rozmerEtikety(sablona, kontext?.dpi);
  const bity = new Uint8Array(((W + 7) >> 3) * H);
  // Keyed by element ids from files: an id "__proto__" must stay a key like any other.
  const boxy = Object.create(null);
  const chyby = [];
  const pl = { bity, W, H, k, dpi, kontext: kontext ?? {}, boxy, chyby, cakajuce: [] };

  for (const p of kreslenePrvky(sablona)) KRESLENIE[p.typ](p, pl, naBody(p.x, k), naBody(p.y, k));
  vyrastruj(pl);

  const vysledok = { canvas: null, sirkaPx: W, vyskaPx: H, bity, boxy, chyby, dpi };
  let plocha = null;
  Object.defineProperty(vysledok, 'canvas', {
    enumerable: true,
    get: () => (plocha ??= plochaZBitov(bity, W, H)),
  });
  return vysledok;
}

/** A label's size in dots at a resolution; a label too large to draw is refused. */
function rozmerEtikety(sablona, dpiKontextu) {
  const dpi = platneDpi(dpiKontextu);
  const k = bodyNaMm(dpi);
  const W = Math.max(1, naBody(sablona?.sirka, k));
  const H = Math.max(1, naBody(sablona?.vyska, k));
  if (W > MAX_STRANA_BODOV || H > MAX_STRANA_BODOV || W * H > MAX_BODOV) throw velkaEtiketa(W, H, dpi);
  return { dpi, k, W, H };
}

/** The elements a render draws, in order: shown ones of a known type. */
function* kreslenePrvky(sablona) {
  for (const p of Array.isArray(sablona?.prvky) ? sablona.prvky : []) {
    if (p && p.skryty !== true && Object.hasOwn(KRESLENIE, p.typ)) yield p;
  }
}

// What an element reports, shared by drawing and by `chybyVykreslenia`.
function chybaTextu(p, text, kontext) {
  if (kontext.premenne == null) return null;
  const zvysny = text.match(ZASTUPCA);
  return zvysny ? { id: p.id, kluc: 'chyba.premenna', text: zvysny[0] } : null;
}
const kodPrvku = (p, kontext) => zakoduj(p.kod || 'ean13', nahradPremenne(p.hodnota, kontext.premenne));
const chybaKodu = (p, r) => (r.moduly ? null : { id: p.id, kluc: r.chyba, ...r });

/**
 * The error records `vykresli` gives for the same template and context, in the
 * same order, without drawing: a summary of a long batch needs these, not the dots.
 */
export function chybyVykreslenia(sablona, kontext = {}) {
  rozmerEtikety(sablona, kontext?.dpi);
  const k = kontext ?? {};
  const chyby = [];
  for (const p of kreslenePrvky(sablona)) {
    let c = null;
    if (p.typ === 'text' || p.typ === 'datum') c = chybaTextu(p, textPrvku(p, k), k);
    else if (p.typ === 'kod') c = chybaKodu(p, kodPrvku(p, k));
    if (c) chyby.push(c);
  }
  return chyby;
}

const KRESLENIE = {
  text: kresliText,
  datum: kresliText,
  kod: kresliKod,
  obrazok: kresliObrazok,
  tvar: kresliTvar,
};

function kresliText(p, pl, px, py) {
  const { k, dpi, kontext, boxy, chyby } = pl;
  const text = textPrvku(p, kontext);
  const riadky = text.split('\n').map((r) => r.replace(/[\t\r]/g, ' '));
  let velkost = (cislo(p.velkost, 10) * dpi) / 72;
  const b = Math.max(1, cislo(p.w, 30) * k);
  const rodina = p.pismo || 'Arial';
  const font = () => pismo(Math.max(1, naStotiny(velkost)), rodina, p.tucne === true, p.kurziva === true);
  const ctx = meraciaPlocha();
  nastavPismo(ctx, font());
  if (p.zmestit === true) {
    let najsirsi = 0;
    for (const r of riadky) najsirsi = Math.max(najsirsi, ctx.measureText(r).width);
    if (najsirsi > b) {
      velkost = (velkost * b) / najsirsi;
      nastavPismo(ctx, font());
    }
  }
  const vyskaRiadku = velkost * cislo(p.riadkovanie, 1.15);
  const a = ctx.measureText('ÁÉgjy').fontBoundingBoxAscent;
  const vystup = Number.isFinite(a) ? a : 0.8 * velkost;

  let x = px;
  let zarovnanie = 'left';
  if (p.zarovnanie === 'stred') {
    x = px + b / 2;
    zarovnanie = 'center';
  } else if (p.zarovnanie === 'vpravo') {
    x = px + b;
    zarovnanie = 'right';
  }
  kresliRiadky(pl, font(), velkost, p.kurziva === true,
    riadky.map((r, i) => ({ text: r, x, y: py + vystup + i * vyskaRiadku, zarovnanie })));

  boxy[p.id] = { x: p.x, y: p.y, w: b / k, h: (riadky.length * vyskaRiadku) / k };
  const c = chybaTextu(p, text, kontext);
  if (c) chyby.push(c);
}

function kresliKod(p, pl, px, py) {
  const { k, dpi, kontext, boxy, chyby } = pl;
  const typ = p.kod || 'ean13';
  const r = kodPrvku(p, kontext);
  const hPx = Math.max(4, naBody(cislo(p.h, 15), k));
  const wMm = cislo(p.w, 35);

  if (!r.moduly) {
    chyby.push(chybaKodu(p, r));
    const wPx = Math.max(1, naBody(wMm, k));
    const hrubka = Math.max(1, Math.round(0.3 * k));
    rastruj(pl, (ctx) => {
      ctx.lineWidth = hrubka;
      ctx.strokeRect(px + 0.5, py + 0.5, wPx, hPx);
      ctx.beginPath();
      ctx.moveTo(px, py);
      ctx.lineTo(px + wPx, py + hPx);
      ctx.moveTo(px + wPx, py);
      ctx.lineTo(px, py + hPx);
      ctx.stroke();
    }, px - hrubka - 2, py - hrubka - 2, px + wPx + hrubka + 3, py + hPx + hrubka + 3);
    boxy[p.id] = { x: p.x, y: p.y, w: wPx / k, h: hPx / k };
    return;
  }

  const moduly = r.moduly;
  const n = moduly.length;
  const ean = typ === 'ean13' || typ === 'ean8';
  const textPod = p.textPod !== false;
  const celkom = typ === 'ean13' && textPod ? n + 7 : n;
  const m = Math.max(1, Math.floor((wMm * k) / celkom));
  const L = typ === 'ean13' && textPod ? 7 * m : 0;
  const t = textPod ? (cislo(p.velkostTextu, 8) * dpi) / 72 : 0;
  const hb = Math.max(2, Math.round(hPx - 1.05 * t));
  const dlhe = Math.round(hb + 0.5 * t);
  const stred = (n - 5) / 2;
  const dlha = (i) => ean && textPod && (i < 3 || i >= n - 3 || (i >= stred && i < stred + 5));

  for (let i = 0; i < n;) {
    if (moduly[i] !== '1') {
      i++;
      continue;
    }
    // A run of bar modules of one height is one rectangle.
    const d = dlha(i);
    let j = i + 1;
    while (j < n && moduly[j] === '1' && dlha(j) === d) j++;
    obdlznik(pl, px + L + i * m, py, (j - i) * m, d ? dlhe : hb);
    i = j;
  }

  if (textPod) {
    const velkost = Math.max(0, naStotiny(ean ? Math.min(t, (7 * m) / 0.62) : t));
    const font = pismo(velkost, p.pismoKodu || 'Arial', false, false);
    const zaklad = py + hb + 0.92 * t;
    const text = String(r.text);
    const na = (znak, modul) => ({ text: znak, x: px + L + modul * m, y: zaklad, zarovnanie: 'center' });
    const cisla = [];
    if (typ === 'ean13') {
      cisla.push({ text: text[0], x: px + L - m, y: zaklad, zarovnanie: 'right' });
      for (let j = 0; j < 6; j++) cisla.push(na(text[1 + j], 6.5 + 7 * j), na(text[7 + j], 53.5 + 7 * j));
    } else if (typ === 'ean8') {
      for (let j = 0; j < 4; j++) cisla.push(na(text[j], 6.5 + 7 * j), na(text[4 + j], 39.5 + 7 * j));
    } else {
      cisla.push(na(text, n / 2));
    }
    kresliZnaky(pl, font, velkost, cisla);
  }

  const box = { x: p.x, y: p.y, w: (L + n * m) / k, h: hPx / k, modulMm: m / k, modulBody: m, hodnota: r.hodnota };
  if (ean) box.dopocitana = r.dopocitana;
  boxy[p.id] = box;
}

function kresliObrazok(p, pl, px, py) {
  const { k, kontext, boxy } = pl;
  const wPx = Math.max(1, naBody(cislo(p.w, 20), k));
  const hPx = Math.max(1, naBody(cislo(p.h, 20), k));
  const img = obrazokZMapy(kontext.obrazky, p.src);
  if (img) {
    // Opaque: its white dots cover what earlier elements drew there, the grey
    // of waiting text included.
    obdlznik(pl, px, py, wPx, hPx, false);
    rastruj(pl, BIELA, px, py, px + wPx, py + hPx);
    pridajBity(pl.bity, pl.W, pl.H, obrazokBw(img, wPx, hPx, p), (wPx + 7) >> 3, wPx, hPx, px, py);
  } else {
    kresliCiarkovanyRam(pl, px, py, wPx, hPx);
  }
  boxy[p.id] = { x: p.x, y: p.y, w: wPx / k, h: hPx / k };
}

// The frame of a missing image on the outermost dots of its rectangle, dot by
// dot clockwise from the top-left corner: 4 dots of ink, 4 dots of gap. Whole
// dots, because a stroke through dot centres would threshold into 5-dot dashes.
function kresliCiarkovanyRam(pl, px, py, w, h) {
  const body = [];
  for (let x = 0; x < w; x++) body.push([x, 0]);
  for (let y = 1; y < h; y++) body.push([w - 1, y]);
  if (h > 1) for (let x = w - 2; x >= 0; x--) body.push([x, h - 1]);
  if (w > 1) for (let y = h - 2; y >= 1; y--) body.push([0, y]);
  body.forEach(([x, y], i) => {
    if (i % 8 < 4) obdlznik(pl, px + x, py + y, 1, 1);
  });
}

// The map of pripravObrazky, or a plain record of the same pairs.
function obrazokZMapy(obrazky, src) {
  if (!jeDataUrl(src) || obrazky == null) return null;
  if (typeof obrazky.get === 'function') return obrazky.get(src) ?? null;
  return Object.hasOwn(obrazky, src) ? obrazky[src] ?? null : null;
}

function kresliTvar(p, pl, px, py) {
  const { k, boxy } = pl;
  const wPx = Math.max(1, naBody(cislo(p.w, 20), k));
  const hPx = Math.max(1, naBody(cislo(p.h, 0.4), k));
  const d = Math.max(1, naBody(cislo(p.hrubka, 0.4), k));
  if (p.tvar === 'ciara') {
    obdlznik(pl, px, py, wPx, d);
    boxy[p.id] = { x: p.x, y: p.y, w: wPx / k, h: d / k };
    return;
  }
  if (p.vypln === true) {
    obdlznik(pl, px, py, wPx, hPx);
  } else {
    obdlznik(pl, px, py, wPx, d);
    obdlznik(pl, px, py + hPx - d, wPx, d);
    obdlznik(pl, px, py, d, hPx);
    obdlznik(pl, px + wPx - d, py, d, hPx);
  }
  boxy[p.id] = { x: p.x, y: p.y, w: wPx / k, h: hPx / k };
}

// ---------------------------------------------------------------------------
// The page PNG

/** Base64 of an opaque black-and-white PNG of the page, carrying its resolution. */
export async function bityNaPng(bity, w, h, dpi) {
  const plocha = plochaZBitov(bity, w, h);
  const blob = typeof plocha.convertToBlob === 'function'
    ? await plocha.convertToBlob({ type: 'image/png' })
    : await new Promise((hotovo, chyba) => plocha.toBlob(
      (b) => (b ? hotovo(b) : chyba(new Error('PNG'))), 'image/png'));
  const png = new Uint8Array(await blob.arrayBuffer());
  return bajtyNaB64(vlozPhys(png, dpi));
}
