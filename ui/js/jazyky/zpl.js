// ZPL II: every page goes to the printer as uncompressed graphic fields
// (format A, hexadecimal), so the printer gets exactly the dots of the preview.
// Pure module: no DOM, usable in the page and in Node.

import { bodyNaMm, naBody, maskaKonca } from '../jednotky.js';

// Limits of the printer language.
const MAX_BAJTOV_GF = 99999; // bytes one ^GF can carry
export const MAX_KOPII = 99_999_999; // largest ^PQ quantity

/** Error key of a page whose copies do not fit into ^PQ. */
export const CHYBA_KOPIE = 'chyba.prilisVelaKopii';

// Byte b → its two upper-case hex digits as ASCII at HEX[2b], HEX[2b + 1].
const HEX = new Uint8Array(512);
for (let b = 0; b < 256; b++) {
  HEX[2 * b] = '0123456789ABCDEF'.charCodeAt(b >> 4);
  HEX[2 * b + 1] = '0123456789ABCDEF'.charCodeAt(b & 15);
}

/** "~SDnn" when the darkness reads as a finite number, else null. */
export function riadokTmavosti(tmavost) {
  if (tmavost !== null && typeof tmavost !== 'number' && typeof tmavost !== 'string') return null;
  const x = Number(tmavost); // null and "" read as 0
  if (!Number.isFinite(x)) return null;
  const n = Math.min(30, Math.max(0, Math.round(x)));
  return '~SD' + (n < 10 ? '0' : '') + n;
}

/** The print quantity of a page: at least 1, refused above what ^PQ carries. */
function kopie(pocet) {
  const n = Math.floor(Number(pocet));
  if (n > MAX_KOPII) {
    const e = new Error(CHYBA_KOPIE);
    e.kluc = CHYBA_KOPIE;
    throw e;
  }
  return n >= 1 ? n : 1;
}

/**
 * The page without its first sx columns and sy rows. ^LH takes no negative
 * home, so a print moved left or up is the page itself moved: the dots that
 * would fall before the label's edge are dropped.
 */
function orez(bity, w, h, sx, sy) {
  const s = (w + 7) >> 3;
  const w2 = w - sx;
  const h2 = h - sy;
  const s2 = (w2 + 7) >> 3;
  const out = new Uint8Array(s2 * h2);
  const q = sx >> 3;
  const r = sx & 7;
  const maska = maskaKonca(w2);
  for (let y = 0; y < h2; y++) {
    const z = (y + sy) * s + q;
    const o = y * s2;
    // Bits pulled in from past the row's end land beyond w2 and are masked off.
    for (let j = 0; j < s2; j++) {
      out[o + j] = (((bity[z + j] | 0) << r) | ((bity[z + j + 1] | 0) >> (8 - r))) & 0xff;
    }
    out[o + s2 - 1] &= maska;
  }
  return out;
}

/**
 * One page as its parts: text before the graphic, the graphic bands
 * (each a header, a byte range of `data` and "^FS\n"), text after it.
 */
function rozlozStranu(strana, ox, oy) {
  const w = strana.sirkaPx | 0;
  const h = strana.vyskaPx | 0;
  const sx = ox < 0 ? Math.min(-ox, w) : 0;
  const sy = oy < 0 ? Math.min(-oy, h) : 0;
  const w2 = w - sx;
  const h2 = h - sy;
  const stride = (w2 + 7) >> 3;
  const spolu = stride * h2;

  // Bytes missing from a short bitmap read as 0 here and in pisHex: they print white.
  let data = strana.bity ?? new Uint8Array(0);
  if (spolu > 0 && (sx || sy)) data = orez(data, w, h, sx, sy);

  const pred =
    '^XA\n^CI28\n^PW' + w + '\n^LL' + h + '\n^LH' + Math.max(ox, 0) + ',' + Math.max(oy, 0) + '\n';
  const pasy = [];
  if (spolu > 0) {
    // Whole rows per band, as many as one ^GF carries.
    const riadkov = spolu <= MAX_BAJTOV_GF ? h2 : Math.max(1, Math.floor(MAX_BAJTOV_GF / stride));
    for (let y = 0; y < h2; y += riadkov) {
      const n = Math.min(riadkov, h2 - y) * stride;
      pasy.push({
        hlava: '^FO0,' + y + '^GFA,' + n + ',' + n + ',' + stride + ',',
        od: y * stride,
        po: y * stride + n,
      });
    }
  }
  const po = '^PQ' + kopie(strana.pocet) + ',0,1,Y\n^XZ\n';
  return { pred, pasy, data, po };
}

function pisText(out, pos, text) {
  for (let i = 0; i < text.length; i++) out[pos++] = text.charCodeAt(i);
  return pos;
}

function pisHex(out, pos, data, od, po) {
  for (let i = od; i < po; i++) {
    const b = data[i] << 1;
    out[pos++] = HEX[b];
    out[pos++] = HEX[b + 1];
  }
  return pos;
}

/** The bytes of one job: its pages (`strany`) for the profile (`profil`). */
function vytvorZpl({ strany, profil }) {
  const p = profil ?? {};
  const d = bodyNaMm(p.dpi); // a missing or 0 dpi counts as 203
  const ox = naBody(p.posunX, d);
  const oy = naBody(p.posunY, d);

  const tmavost = riadokTmavosti(p.tmavost);
  const casti = (strany ?? []).map((s) => rozlozStranu(s, ox, oy));

  let dlzka = tmavost === null ? 0 : tmavost.length + 1;
  for (const c of casti) {
    dlzka += c.pred.length + c.po.length;
    for (const pas of c.pasy) dlzka += pas.hlava.length + 2 * (pas.po - pas.od) + 4;
  }

  const out = new Uint8Array(dlzka);
  let pos = tmavost === null ? 0 : pisText(out, 0, tmavost + '\n');
  for (const c of casti) {
    pos = pisText(out, pos, c.pred);
    for (const pas of c.pasy) {
      pos = pisText(out, pos, pas.hlava);
      pos = pisHex(out, pos, c.data, pas.od, pas.po);
      pos = pisText(out, pos, '^FS\n');
    }
    pos = pisText(out, pos, c.po);
  }
  return out;
}

export const ZPL = Object.freeze({
  id: 'zpl',
  nazov: 'ZPL II',
  pre: 'Zebra · Datamax (PL-Z) · Godex · TSC',
  hotovy: true,
  vytvor: vytvorZpl,
});
