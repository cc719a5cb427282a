// Shrinking a page bitmap for the screen by area averaging: exact grey levels on small bitmaps,
// thin strokes that never vanish, and a slow model of the mean over random bitmaps.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { priemerBodov } from '../../ui/js/zmensenie.js';

const stride = (w) => (w + 7) >> 3;
const dot = (b, w, x, y) => (b[y * stride(w) + (x >> 3)] >> (7 - (x & 7))) & 1;

/** A w × h bitmap with the dots for which ink(x, y) is true. */
function bitmapa(w, h, ink) {
  const b = new Uint8Array(stride(w) * h);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (ink(x, y)) b[y * stride(w) + (x >> 3)] |= 0x80 >> (x & 7);
  return b;
}

// The obviously right model: the inked area of each pixel, dot by dot, in units where a dot is
// dw × dh and a pixel w × h; the level rounded down, so any ink shows.
function model(b, w, h, dw, dh) {
  const von = [];
  const prekryv = (a0, a1, b0, b1) => Math.max(0, Math.min(a1, b1) - Math.max(a0, b0));
  for (let Y = 0; Y < dh; Y++) {
    for (let X = 0; X < dw; X++) {
      let ink = 0;
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          if (dot(b, w, x, y)) ink += prekryv(x * dw, (x + 1) * dw, X * w, (X + 1) * w) * prekryv(y * dh, (y + 1) * dh, Y * h, (Y + 1) * h);
        }
      }
      von.push(Math.floor(((w * h - ink) * 255) / (w * h)));
    }
  }
  return von;
}

test('a one-dot line has the exact grey of its share of each pixel', () => {
  const riadky = [
    // scale 1/2: two of the four dots of the left pixels
    { co: 'vertical x=1, 4×4 → 2×2', w: 4, h: 4, dw: 2, dh: 2, ink: (x) => x === 1, sede: [127, 255, 127, 255] },
    // scale 1/3: one dot column of three
    { co: 'vertical x=4, 6×6 → 2×2', w: 6, h: 6, dw: 2, dh: 2, ink: (x) => x === 4, sede: [255, 170, 255, 170] },
    { co: 'horizontal y=0, 6×6 → 2×2', w: 6, h: 6, dw: 2, dh: 2, ink: (x, y) => y === 0, sede: [170, 170, 255, 255] },
    // scale 2/5: a dot on a pixel border gives a fifth to each side; one inside gives two fifths
    { co: 'vertical x=2, 5×5 → 2×2', w: 5, h: 5, dw: 2, dh: 2, ink: (x) => x === 2, sede: [204, 204, 204, 204] },
    { co: 'vertical x=0, 5×5 → 2×2', w: 5, h: 5, dw: 2, dh: 2, ink: (x) => x === 0, sede: [153, 255, 153, 255] },
    { co: 'horizontal y=2, 5×5 → 2×2', w: 5, h: 5, dw: 2, dh: 2, ink: (x, y) => y === 2, sede: [204, 204, 204, 204] },
    // single dots: 1 of 25 units in each of four pixels; 1 of 9 dots
    { co: 'dot (2,2), 5×5 → 2×2', w: 5, h: 5, dw: 2, dh: 2, ink: (x, y) => x === 2 && y === 2, sede: [244, 244, 244, 244] },
    { co: 'dot (1,1), 3×3 → 1×1', w: 3, h: 3, dw: 1, dh: 1, ink: (x, y) => x === 1 && y === 1, sede: [226] },
    // 600 dpi seen at about 3 px/mm: one dot column of eight
    { co: 'vertical x=7, 8×8 → 1×1', w: 8, h: 8, dw: 1, dh: 1, ink: (x) => x === 7, sede: [223] },
    // only one axis shrunk
    { co: 'vertical x=1, 4×2 → 2×2', w: 4, h: 2, dw: 2, dh: 2, ink: (x) => x === 1, sede: [127, 255, 127, 255] },
  ];
  for (const r of riadky) {
    assert.deepEqual([...priemerBodov(bitmapa(r.w, r.h, r.ink), r.w, r.h, r.dw, r.dh)], r.sede, r.co);
  }
});

test('a one-dot line never disappears at 1/2, 1/3, 2/5 and other scales, wherever it lies', () => {
  const n = 30;
  for (const [citatel, menovatel] of [[1, 2], [1, 3], [2, 5], [3, 7], [1, 8], [7, 9]]) {
    const d = Math.round((n * citatel) / menovatel);
    for (let p = 0; p < n; p++) {
      for (const [smer, ink] of [['vertical', (x) => x === p], ['horizontal', (x, y) => y === p]]) {
        const sede = priemerBodov(bitmapa(n, n, ink), n, n, d, d);
        // every pixel row (column) across the line holds a grey, and nothing beyond it is inked
        for (let i = 0; i < d; i++) {
          let najtmavsi = 255;
          for (let j = 0; j < d; j++) najtmavsi = Math.min(najtmavsi, smer === 'vertical' ? sede[i * d + j] : sede[j * d + i]);
          assert.ok(najtmavsi < 255, `${smer} line at ${p}, ${n} → ${d}: line ${i} lost`);
        }
        const sedych = sede.filter((g) => g < 255).length;
        assert.ok(sedych <= 2 * d, `${smer} line at ${p}, ${n} → ${d}: ${sedych} pixels inked`);
      }
    }
  }
});

test('full black stays black and white stays white, whatever the padding bits', () => {
  for (const [w, h, dw, dh] of [[8, 8, 3, 3], [13, 7, 5, 2], [799, 480, 330, 198], [17, 17, 17, 4]]) {
    const cierna = new Uint8Array(stride(w) * h).fill(0xff);
    assert.ok(priemerBodov(cierna, w, h, dw, dh).every((g) => g === 0), `black ${w}×${h} → ${dw}×${dh}`);
    const biela = bitmapa(w, h, () => false);
    // bits past the row's end are no dots
    if (w & 7) for (let y = 0; y < h; y++) biela[y * stride(w) + stride(w) - 1] = 0xff >> (w & 7);
    assert.ok(priemerBodov(biela, w, h, dw, dh).every((g) => g === 255), `white ${w}×${h} → ${dw}×${dh}`);
  }
});

test('random bitmaps equal the slow model of the mean; unshrunk is the dots themselves', () => {
  let semeno = 12345;
  const nahoda = () => ((semeno = (Math.imul(semeno, 1103515245) + 12345) >>> 0) / 2 ** 32);
  const pamat = {};
  for (let k = 0; k < 150; k++) {
    const w = 1 + Math.floor(nahoda() * 23);
    const h = 1 + Math.floor(nahoda() * 19);
    const dw = 1 + Math.floor(nahoda() * w);
    const dh = 1 + Math.floor(nahoda() * h);
    const hustota = nahoda();
    const b = bitmapa(w, h, () => nahoda() < hustota);
    const ocakavane = model(b, w, h, dw, dh);
    assert.deepEqual([...priemerBodov(b, w, h, dw, dh)], ocakavane, `${w}×${h} → ${dw}×${dh}`);
    // the kept work buffers of earlier sizes change nothing
    assert.deepEqual([...priemerBodov(b, w, h, dw, dh, pamat)], ocakavane, `${w}×${h} → ${dw}×${dh}, buffers kept`);
    const bodky = [];
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) bodky.push(dot(b, w, x, y) ? 0 : 255);
    assert.deepEqual([...priemerBodov(b, w, h, w, h)], bodky, `${w}×${h} unshrunk`);
  }
});

test('sizes that are no shrinking are refused', () => {
  const b = new Uint8Array(8);
  for (const [dw, dh] of [[0, 2], [2, 0], [9, 2], [2, 9], [1.5, 2], [NaN, 2]]) {
    assert.throws(() => priemerBodov(b, 8, 8, dw, dh), RangeError, `${dw} × ${dh}`);
  }
});
