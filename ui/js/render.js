// Label renderer. A template becomes the page bitmap of one label at the
// printer's resolution, and a surface showing exactly its dots: that bitmap is
// the design preview, the driver page, the source of the raw graphic and the
// exported PNG alike, so one threshold decides every dot.
//
// Page bitmap: 1 bit per dot, rows top to bottom, ceil(w / 8) bytes a row,
// the most significant bit the leftmost dot, a set bit black, padding bits 0.

import { zakoduj } from './kody.js';
import { platneDpi, bodyNaMm, naBody, maskaKonca, ZASTUPCA, nahradPremenne, textPrvku } from './jednotky.js';
import { pridajBity } from './strana.js';
import { jeDataUrl, obrazokBw, prahujDo, prahujCast } from './obrazky.js';
import { novaPlocha, kontext2d, plochaZBitov } from './zobrazenie.js';

/** Font families the designer offers; the renderer accepts any family. */
export const PISMA = Object.freeze([
  'Arial', 'Arial Narrow', 'Segoe UI', 'Calibri', 'Verdana', 'Tahoma',
  'Trebuchet MS', 'Georgia', 'Times New Roman', 'Courier New', 'Consolas', 'Impact',
]);

/** A number of the record, or its default when missing, zero, empty or not a number. */
function cislo(v, predvolene) {
  const n = Number(v);
  return Number.isFinite(n) && n !== 0 ? n : predvolene;
}

// ---------------------------------------------------------------------------
// Fonts and whole-dot ink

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
