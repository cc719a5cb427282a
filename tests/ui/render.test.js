// Pure parts of the page-image, units and image modules: Base64, CRC, the pHYs
// chunk, rows of labels, the 180° turn, variables, dates and the image conversion arithmetic.
process.env.TZ = 'Europe/Bratislava';

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bajtyNaB64, crc32, vlozPhys, zlozRad, otoc180 } from '../../ui/js/strana.js';
import {
  nahradPremenne, formatujDatum, pridajDni, textPrvku, bodyNaMm, platneDpi, pocetStlpcov, FORMATY_DATUMU,
} from '../../ui/js/jednotky.js';
import { naCiernuBielu, prahujDo } from '../../ui/js/obrazky.js';
import { PISMA } from '../../ui/js/render.js';
import { nahodnaStrana } from './strana.js';

// ---- helpers: a slow, obviously right model of the page bitmap ----

const stride = (w) => (w + 7) >> 3;
const dot = (b, w, x, y) => (b[y * stride(w) + (x >> 3)] >> (7 - (x & 7))) & 1;
function setDot(b, w, x, y) {
  b[y * stride(w) + (x >> 3)] |= 0x80 >> (x & 7);
}
const hex = (b) => Buffer.from(b).toString('hex');

// ---- Base64 and CRC ----

test('bajtyNaB64 equals RFC 4648 Base64 for every remainder and for large data', () => {
  for (let n = 0; n <= 12; n++) {
    const b = Uint8Array.from({ length: n }, (_, i) => (i * 37 + 250) & 0xff);
    assert.equal(bajtyNaB64(b), Buffer.from(b).toString('base64'), `length ${n}`);
  }
  const velke = nahodnaStrana(8 * 1000, 300, 7); // 300 kB, beyond one string slice
  assert.equal(bajtyNaB64(velke), Buffer.from(velke).toString('base64'));
  assert.equal(bajtyNaB64(new Uint8Array(300_001)).length, 4 * Math.ceil(300_001 / 3));
});

test('crc32 matches the published check values', () => {
  const tabulka = [
    { text: '', crc: 0x00000000 },
    { text: '123456789', crc: 0xcbf43926 },
    { text: 'IEND', crc: 0xae426082 },
  ];
  for (const { text, crc } of tabulka) assert.equal(crc32(Buffer.from(text, 'latin1')), crc, text);
});

// ---- pHYs ----

test('vlozPhys inserts the 21-byte chunk after IHDR with pixels per metre of the resolution', () => {
  const png = Uint8Array.from({ length: 60 }, (_, i) => i);
  const tabulka = [
    { dpi: 152, ppm: 5984 },
    { dpi: 203, ppm: 7992 },
    { dpi: 300, ppm: 11811 },
    { dpi: 600, ppm: 23622 },
    { dpi: 0, ppm: 7992 },
    { dpi: undefined, ppm: 7992 },
  ];
  for (const { dpi, ppm } of tabulka) {
    const out = vlozPhys(png, dpi);
    assert.equal(out.length, 81);
    assert.deepEqual(out.subarray(0, 33), png.subarray(0, 33));
    assert.deepEqual(out.subarray(54), png.subarray(33));
    const v = new DataView(out.buffer, 33, 21);
    assert.equal(v.getUint32(0), 9);
    assert.equal(Buffer.from(out.subarray(37, 41)).toString('latin1'), 'pHYs');
    assert.equal(v.getUint32(8), ppm, `dpi ${dpi}`);
    assert.equal(v.getUint32(12), ppm);
    assert.equal(out[49], 1);
    assert.equal(v.getUint32(17), crc32(out.subarray(37, 50)));
  }
  assert.equal(hex(vlozPhys(png, 203).subarray(33, 54)), '000000097048597300001f3800001f3801933f27f5');
});

// ---- units ----

test('one dpi rule: missing, zero or broken counts as 203', () => {
  for (const [dpi, platne] of [[203, 203], [300, 300], [0, 203], [undefined, 203], [null, 203],
    [-300, 203], [NaN, 203], ['600', 600], ['abc', 203]]) {
    assert.equal(platneDpi(dpi), platne, String(dpi));
  }
  assert.equal(bodyNaMm(203).toFixed(5), '7.99213');
  assert.equal(bodyNaMm(0), bodyNaMm(203));
});

test('stlpce is a whole number from 1 to 10 whatever the record holds', () => {
  for (const [stlpce, n] of [[undefined, 1], [0, 1], [1, 1], [3, 3], [2.7, 2], [10, 10], [11, 10],
    [-4, 1], ['3', 3], ['abc', 1], [Infinity, 1], [NaN, 1], [0.5, 1]]) {
    assert.equal(pocetStlpcov({ stlpce }), n, String(stlpce));
  }
});

// ---- rows of labels ----

// The row as the definition says, one dot at a time.
function zlozRadModel(vstupy, w1, h1, n, g) {
  const W = n * w1 + (n - 1) * g;
  const out = new Uint8Array(stride(W) * h1);
  vstupy.forEach((r, s) => {
    if (!r) return;
    for (let y = 0; y < Math.min(h1, r.vyskaPx); y++) {
      for (let x = 0; x < Math.min(w1, r.sirkaPx); x++) {
        if (dot(r.bity, r.sirkaPx, x, y)) setDot(out, W, s * (w1 + g) + x, y);
      }
    }
  });
  return { W, out };
}

test('zlozRad sizes: the worked examples and odd records', () => {
  const tabulka = [
    { s: { sirka: 50, vyska: 30, stlpce: 2, medzeraX: 2 }, dpi: 203, W: 816, H: 240, mm: '102.10' },
    { s: { sirka: 30, vyska: 20, stlpce: 3, medzeraX: 3 }, dpi: 300, W: 1132, H: 236, mm: '95.84' },
    { s: { sirka: 50, vyska: 30 }, dpi: 203, W: 400, H: 240, mm: '50.05' },
    { s: { sirka: 50, vyska: 30, stlpce: 2, medzeraX: 2 }, dpi: 0, W: 816, H: 240, mm: '102.10' },
    { s: { sirka: 50, vyska: 30, stlpce: 2, medzeraX: 2 }, dpi: undefined, W: 816, H: 240, mm: '102.10' },
    // negative gap → 0, fractional columns → whole, too many → 10, negative size → 1 dot
    { s: { sirka: 10, vyska: 10, stlpce: 2.9, medzeraX: -5 }, dpi: 203, W: 160, H: 80, mm: '20.02' },
    { s: { sirka: 10, vyska: 10, stlpce: 40, medzeraX: 0 }, dpi: 203, W: 800, H: 80, mm: '100.10' },
    { s: { sirka: -10, vyska: 0.01, stlpce: -1 }, dpi: 203, W: 1, H: 1, mm: '0.13' },
    { s: { sirka: 'abc', vyska: null, stlpce: 'x', medzeraX: NaN }, dpi: 203, W: 1, H: 1, mm: '0.13' },
  ];
  for (const { s, dpi, W, H, mm } of tabulka) {
    const r = zlozRad([], s, dpi);
    assert.equal(r.sirkaPx, W, JSON.stringify(s));
    assert.equal(r.vyskaPx, H);
    assert.equal(r.bity.length, stride(W) * H);
    assert.equal(r.sirkaMm.toFixed(2), mm);
    assert.equal(r.vyskaMm, H / bodyNaMm(dpi));
    assert.ok(r.bity.every((b) => b === 0));
  }
});

test('zlozRad places every dot as the dot-by-dot model does (unaligned slots, clipping, empty slots)', () => {
  const k = bodyNaMm(203);
  const pripady = [
    { sirka: 50, vyska: 30, stlpce: 2, medzeraX: 2, vstupy: [1, 1] },
    { sirka: 13.3, vyska: 4, stlpce: 3, medzeraX: 1.1, vstupy: [1, 1, 1] }, // odd widths and gaps
    { sirka: 13.3, vyska: 4, stlpce: 3, medzeraX: 1.1, vstupy: [1, null, 1] },
    { sirka: 13.3, vyska: 4, stlpce: 3, medzeraX: 1.1, vstupy: [1] }, // a remainder row
    { sirka: 7, vyska: 3, stlpce: 2, medzeraX: 0.3, vstupy: ['siroka', 'nizka'] }, // inputs of another size
  ];
  pripady.forEach((pr, i) => {
    const w1 = Math.round(pr.sirka * k);
    const h1 = Math.round(pr.vyska * k);
    const g = Math.round(pr.medzeraX * k);
    const vstupy = pr.vstupy.map((v, s) => {
      if (!v) return null;
      const w = v === 'siroka' ? w1 + 13 : w1;
      const h = v === 'nizka' ? h1 - 5 : h1 + (v === 'siroka' ? 4 : 0);
      return { bity: nahodnaStrana(w, h, 100 + 10 * i + s, true), sirkaPx: w, vyskaPx: h };
    });
    const r = zlozRad(vstupy, pr, 203);
    const { W, out } = zlozRadModel(vstupy, w1, h1, pr.stlpce, g);
    assert.equal(r.sirkaPx, W);
    assert.equal(hex(r.bity), hex(out), `case ${i}`);
  });
});

test('zlozRad of one column without gap gives the label unchanged', () => {
  const w = 799;
  const h = 480;
  const bity = nahodnaStrana(w, h, 5);
  const r = zlozRad([{ bity, sirkaPx: w, vyskaPx: h }], { sirka: 100, vyska: 60 }, 203);
  assert.equal(r.sirkaPx, w);
  assert.equal(r.vyskaPx, h);
  assert.deepEqual(r.bity, bity);
});

// ---- 180° turn ----

test('otoc180: the worked example, the dot-by-dot model, twice restores', () => {
  assert.equal(hex(otoc180(Uint8Array.from([0x80, 0, 0, 0]), 10, 2)), '00000040');
  for (const [w, h] of [[1, 1], [8, 3], [10, 2], [13, 7], [799, 5], [816, 4]]) {
    const vstup = nahodnaStrana(w, h, w * 31 + h, true); // padding bits dirty on purpose
    const pred = vstup.slice();
    const out = otoc180(vstup, w, h);
    assert.deepEqual(vstup, pred, 'input untouched');
    const model = new Uint8Array(vstup.length);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) if (dot(vstup, w, x, y)) setDot(model, w, w - 1 - x, h - 1 - y);
    }
    assert.equal(hex(out), hex(model), `${w}×${h}`);
    const cista = otoc180(otoc180(out, w, h), w, h);
    assert.deepEqual(cista, out);
  }
  // bytes after the last row stay zero and the length is kept
  const dlhsi = new Uint8Array(10).fill(0xff);
  const out = otoc180(dlhsi, 10, 2);
  assert.equal(out.length, 10);
  assert.equal(hex(out), 'ffc0ffc0000000000000');
});

// ---- variables ----

test('nahradPremenne table', () => {
  const tabulka = [
    { text: 'Hmotnosť: {hmotnost}', p: { HMOTNOST: '0,250 kg' }, von: 'Hmotnosť: 0,250 kg' },
    { text: 'Hmotnosť: {hmotnost}', p: {}, von: 'Hmotnosť: {hmotnost}' },
    { text: 'Hmotnosť: {hmotnost}', p: null, von: 'Hmotnosť: {hmotnost}' },
    { text: '{ hmotnost }', p: { hmotnost: 'x' }, von: 'x' },
    { text: '{}', p: { '': 'x' }, von: '{}' },
    { text: '{{x}}', p: { x: 5 }, von: '{5}' },
    { text: '{a}{b}', p: { a: '{b}', b: 'B' }, von: '{b}B' }, // one pass
    { text: '{X}', p: { x: 'prvy', X: 'druhy' }, von: 'prvy' }, // first key in record order
    { text: undefined, p: { a: 1 }, von: '' },
    { text: 42, p: {}, von: '42' },
    { text: '{Ä}', p: { 'ä': 'áno' }, von: 'áno' },
    // own properties only: nothing from Object.prototype
    { text: '{constructor} {toString} {__proto__} {hasOwnProperty}', p: {},
      von: '{constructor} {toString} {__proto__} {hasOwnProperty}' },
    { text: '{__proto__}', p: JSON.parse('{"__proto__": "z JSON"}'), von: 'z JSON' },
    { text: '{a}', p: Object.create({ a: 'zdedene' }), von: '{a}' },
  ];
  for (const { text, p, von } of tabulka) assert.equal(nahradPremenne(text, p), von, String(text));
});

// ---- dates ----

test('formatujDatum: every offered format for 5 December 2026', () => {
  const d = new Date(2026, 11, 5);
  const ocakavane = ['05.12.2026', '5.12.2026', '05.12.26', '05.12.', '2026-12-05', '05/12/2026', '12/05/2026'];
  assert.deepEqual(FORMATY_DATUMU.map((f) => formatujDatum(d, f)), ocakavane);
  assert.equal(formatujDatum(d, 'dd.mm.yyyy D'), 'dd.mm.yyyy 5');
  assert.equal(formatujDatum(new Date(2007, 0, 9), 'YY|M|D|YYYY'), '07|1|9|2007');
});

test('pridajDni: calendar days in local time', () => {
  const tabulka = [
    { z: new Date(2026, 11, 28), dni: 7, von: '2027-01-04' },
    { z: new Date(2026, 11, 28), dni: 'abc', von: '2026-12-28' },
    { z: new Date(2026, 11, 28), dni: undefined, von: '2026-12-28' },
    { z: new Date(2026, 11, 28), dni: '3', von: '2026-12-31' },
    { z: new Date(2026, 11, 28), dni: -28, von: '2026-11-30' },
    { z: new Date(2026, 11, 28), dni: 1.9, von: '2026-12-29' },
    { z: new Date(2026, 11, 28), dni: -28.5, von: '2026-11-30' }, // 28 − 28.5 = −0.5 → 0
    { z: new Date(2026, 2, 28, 23, 30), dni: 1, von: '2026-03-29' }, // across the DST change
    { z: new Date(2026, 9, 24), dni: 1, von: '2026-10-25' },
    { z: '2026-02-27', dni: 2, von: '2026-03-01' },
    { z: new Date(2026, 0, 1), dni: Infinity, von: '2026-01-01' },
    { z: new Date(2026, 0, 1), dni: 1e12, von: '2026-01-01' }, // beyond the calendar: day kept
  ];
  for (const { z, dni, von } of tabulka) {
    const d = pridajDni(z, dni);
    assert.equal(formatujDatum(d, 'YYYY-MM-DD'), von, `${z} + ${dni}`);
    assert.equal(d.getHours() + d.getMinutes(), 0);
  }
});

test('textPrvku of text and date elements', () => {
  const k = { premenne: { sarza: 'L12' }, datum: new Date(2026, 11, 28) };
  const tabulka = [
    { p: { typ: 'datum', dni: 7, format: 'DD.MM.YY' }, von: '04.01.27' },
    { p: { typ: 'datum', predpona: 'Šarža {sarza}, do: ', dni: 0, pripona: ' {x}' }, von: 'Šarža L12, do: 28.12.2026 {x}' },
    { p: { typ: 'datum', dni: 'abc', format: '' }, von: '28.12.2026' },
    { p: { typ: 'datum', format: '{sarza} DD' }, von: '{sarza} 28' }, // the format is not searched
    { p: { typ: 'text', text: 'A\n{sarza}' }, von: 'A\nL12' },
    { p: { typ: 'text' }, von: '' },
  ];
  for (const { p, von } of tabulka) assert.equal(textPrvku(p, k), von);
  assert.equal(textPrvku({ typ: 'datum', format: 'YYYY-MM-DD' }, { datum: '2026-12-05' }), '2026-12-05');
});

test('PISMA lists the twelve families in order', () => {
  assert.equal(PISMA.length, 12);
  assert.equal(PISMA[0], 'Arial');
  assert.equal(PISMA[11], 'Impact');
});

// ---- thresholds ----

const prahuj = (rgba, w, h) => prahujDo(rgba, w, h, new Uint8Array(((w + 7) >> 3) * h), w);
const sede = (...urovne) => Uint8Array.from(urovne.flatMap((g) => [g, g, g, 255]));

test('grey 128 is black in the renderer threshold and white in the image threshold', () => {
  const tabulka = [
    { g: 0, render: 1, obrazok: 1 },
    { g: 127, render: 1, obrazok: 1 },
    { g: 128, render: 1, obrazok: 0 },
    { g: 129, render: 0, obrazok: 0 },
    { g: 255, render: 0, obrazok: 0 },
  ];
  for (const { g, render, obrazok } of tabulka) {
    const rgba = sede(g);
    assert.equal(naCiernuBielu(rgba, 1, 1, { rezim: 'prah', prah: 128 })[0], obrazok, `image ${g}`);
    assert.equal(prahuj(rgba, 1, 1)[0] >> 7, render, `renderer ${g}`);
  }
  // a coloured pixel: 0.299·200 + 0.587·100 + 0.114·50 = 124.8 → black
  assert.equal(prahuj(Uint8Array.from([200, 100, 50, 255]), 1, 1)[0], 0x80);
});

test('prahuj packs rows with zero padding; prahujDo adds a region at an offset', () => {
  const w = 10;
  const urovne = [];
  for (let y = 0; y < 2; y++) for (let x = 0; x < w; x++) urovne.push((x === 0 && y === 0) || (x === 9) ? 0 : 255);
  assert.equal(hex(prahuj(sede(...urovne), w, 2)), '80400040');
  // a 2 × 2 region of black, grey 128, grey 129 and white, added at (7, 1) of a 10 × 3 page holding one dot
  const strana = Uint8Array.from([0x00, 0x00, 0x00, 0x00, 0x00, 0x00]);
  strana[0] = 0x80;
  prahujDo(sede(0, 128, 129, 255), 2, 2, strana, 10, 7, 1);
  assert.equal(hex(strana), '800001800000');
});

test('image conversion: threshold, brightness shift, Floyd–Steinberg and inversion', () => {
  // uniform 128 dithers into a checkerboard that begins white
  assert.deepEqual([...naCiernuBielu(sede(128, 128, 128, 128), 2, 2, {})], [0, 1, 1, 0]);
  assert.deepEqual([...naCiernuBielu(sede(128, 128, 128, 128), 2, 2, { inverz: true })], [1, 0, 0, 1]);
  // prah 200 in dithering shifts 72 levels darker: 199 → 127 black, 200 → 128 white
  assert.deepEqual([...naCiernuBielu(sede(199), 1, 1, { prah: 200 })], [1]);
  assert.deepEqual([...naCiernuBielu(sede(200), 1, 1, { prah: 200 })], [0]);
  // threshold with a custom level; not a finite number counts 128
  assert.deepEqual([...naCiernuBielu(sede(150, 151), 2, 1, { rezim: 'prah', prah: 151 })], [1, 0]);
  assert.deepEqual([...naCiernuBielu(sede(127, 128), 2, 1, { rezim: 'prah', prah: 'x' })], [1, 0]);
  // the diffusion as the definition gives it, on a 3×2 picture
  const g = [100, 200, 50, 30, 180, 250];
  assert.deepEqual([...naCiernuBielu(sede(...g), 3, 2, {})], floydSteinberg(g, 3, 2));
  const velky = Array.from({ length: 17 * 11 }, (_, i) => (i * 73) % 256);
  assert.deepEqual([...naCiernuBielu(sede(...velky), 17, 11, { prah: 90 })], floydSteinberg(velky, 17, 11, 90));
});

// Floyd–Steinberg in raster order with float32 storage, written straight from the definition.
function floydSteinberg(urovne, w, h, prah = 128) {
  const g = Float32Array.from(urovne, (v) => Math.min(255, Math.max(0, Math.fround(0.299 * v + 0.587 * v + 0.114 * v) - (prah - 128))));
  const von = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const old = g[y * w + x];
      const nw = old < 128 ? 0 : 255;
      von.push(nw === 0 ? 1 : 0);
      const e = old - nw;
      if (x + 1 < w) g[y * w + x + 1] += e * 7 / 16;
      if (y + 1 < h) {
        if (x > 0) g[(y + 1) * w + x - 1] += e * 3 / 16;
        g[(y + 1) * w + x] += e * 5 / 16;
        if (x + 1 < w) g[(y + 1) * w + x + 1] += e * 1 / 16;
      }
    }
  }
  return von;
}

test('dates of years below 100 stay in that year, never 19xx', () => {
  for (const [datum, dni, format, ocakavany] of [
    ['0026-12-05', 0, 'DD.MM.YYYY', '05.12.26'],
    ['0026-12-28', 7, 'YYYY-MM-DD', '27-01-04'],
    ['0099-12-31', 1, 'DD.MM.YY', '01.01.00'],
    ['2026-12-28', 7, 'DD.MM.YY', '04.01.27'],
  ]) {
    assert.equal(formatujDatum(pridajDni(datum, dni), format), ocakavany, `${datum} + ${dni}`);
  }
  assert.equal(pridajDni('0026-12-05', 0).getFullYear(), 26);
  assert.equal(textPrvku({ typ: 'datum', predpona: '', dni: 0 }, { datum: '0026-12-05' }), '05.12.26');
});
