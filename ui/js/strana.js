// Page images: Base64, CRC, the PNG with its pHYs chunk, rows of labels laid
// side by side and the 180° turn.
//
// Page bitmap: 1 bit per dot, rows top to bottom, ceil(w / 8) bytes a row,
// the most significant bit the leftmost dot, a set bit black, padding bits 0.
//
// All but the PNG itself (`bityNaPng`, which needs a surface) is pure and runs
// in Node as well.

import { platneDpi, bodyNaMm, naBody, maskaKonca, pocetStlpcov } from './jednotky.js';
import { plochaZBitov } from './zobrazenie.js';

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
// Bitmaps laid into pages

/**
 * Adds the black dots of the first w columns and h rows of a bitmap with rows
 * of ss bytes to a page bitmap W × H at (ox, oy), clipped to the page. Bytes
 * missing from a short source read as white.
 */
export function pridajBity(ciel, W, H, zdroj, ss, w, h, ox, oy) {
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
