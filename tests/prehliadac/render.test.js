// The renderer in real headless Chromium: sizes in dots, exact bars, shapes
// and images, the threshold, and the page PNG checked by independent tools
// (zbarimg decodes every bar code back, pngcheck checks the file and its pHYs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { otvor, spusti, docasnyPriecinok } from './prehliadac.js';
import { zakoduj } from '../../ui/js/kody.js';

let o;
let tmp;
before(async () => {
  o = await otvor({ moduly: { R: '/js/render.js', O: '/js/obrazky.js', ST: '/js/strana.js' } });
  tmp = await docasnyPriecinok();
  await o.page.evaluate(() => {
    // The whole surface thresholded once, compared dot by dot with a bitmap.
    window.porovnaj = (ctx, bity) => {
      const { width: w, height: h } = ctx.canvas;
      const cele = window.O.prahujDo(ctx.getImageData(0, 0, w, h).data, w, h, new Uint8Array(((w + 7) >> 3) * h), w);
      let rozdiel = 0;
      let ciernych = 0;
      for (let i = 0; i < cele.length; i++) {
        ciernych += cele[i] ? 1 : 0;
        if (cele[i] !== bity[i]) rozdiel++;
      }
      return { rozdiel, ciernych };
    };
    // A render with its bitmap as Base64 and its canvas checked against the bitmap.
    window.vykresliB64 = async (sablona, kontext) => {
      const r = window.R.vykresli(sablona, kontext);
      const { data } = r.canvas.getContext('2d').getImageData(0, 0, r.sirkaPx, r.vyskaPx);
      const s = (r.sirkaPx + 7) >> 3;
      let nesedi = 0;
      for (let y = 0; y < r.vyskaPx; y++) {
        for (let x = 0; x < r.sirkaPx; x++) {
          const i = 4 * (y * r.sirkaPx + x);
          const cierna = (r.bity[y * s + (x >> 3)] >> (7 - (x & 7))) & 1;
          const v = cierna ? 0 : 255;
          if (data[i] !== v || data[i + 1] !== v || data[i + 2] !== v || data[i + 3] !== 255) nesedi++;
        }
      }
      return {
        sirkaPx: r.sirkaPx, vyskaPx: r.vyskaPx, dpi: r.dpi, boxy: r.boxy, chyby: r.chyby,
        bity: window.ST.bajtyNaB64(r.bity), dlzka: r.bity.length, nesedi,
      };
    };
    // A white w × h surface to draw black on, as its context.
    window.biela = (w, h) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const ctx = c.getContext('2d', { willReadFrequently: true });
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, w, h);
      ctx.fillStyle = '#000';
      return ctx;
    };
    // A data URL of a picture drawn by a function on a w × h canvas.
    window.obrazok = (w, h, kresli) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      kresli(c.getContext('2d'));
      return c.toDataURL('image/png');
    };
  });
}, { timeout: 120_000 });

after(async () => {
  await o?.zatvor();
  await tmp?.zmaz();
});

const vykresli = (sablona, kontext) => o.page.evaluate(([s, k]) => window.vykresliB64(s, k), [sablona, kontext]);
const bity = (r) => Buffer.from(r.bity, 'base64');
const dot = (r, b, x, y) => (b[y * ((r.sirkaPx + 7) >> 3) + (x >> 3)] >> (7 - (x & 7))) & 1;
const cierne = (b) => b.reduce((a, v) => a + popcount(v), 0);
function popcount(v) {
  let n = 0;
  for (; v; v &= v - 1) n++;
  return n;
}

test('label sizes in dots, the one dpi rule and odd sizes', async () => {
  const tabulka = [
    { s: { sirka: 100, vyska: 60 }, dpi: 203, w: 799, h: 480, dlzka: 48000, rdpi: 203 },
    { s: { sirka: 100, vyska: 60 }, dpi: 300, w: 1181, h: 709, dlzka: 148 * 709, rdpi: 300 },
    { s: { sirka: 100, vyska: 60 }, dpi: 0, w: 799, h: 480, dlzka: 48000, rdpi: 203 },
    { s: { sirka: 100, vyska: 60 }, dpi: undefined, w: 799, h: 480, dlzka: 48000, rdpi: 203 },
    { s: { sirka: 50, vyska: 30 }, dpi: 600, w: 1181, h: 709, dlzka: 148 * 709, rdpi: 600 },
    { s: { sirka: -5, vyska: 0 }, dpi: 203, w: 1, h: 1, dlzka: 1, rdpi: 203 },
    { s: { sirka: 'abc' }, dpi: 203, w: 1, h: 1, dlzka: 1, rdpi: 203 },
  ];
  for (const { s, dpi, w, h, dlzka, rdpi } of tabulka) {
    const r = await vykresli({ ...s, prvky: [] }, { dpi, premenne: {} });
    assert.deepEqual([r.sirkaPx, r.vyskaPx, r.dlzka, r.dpi], [w, h, dlzka, rdpi], JSON.stringify({ s, dpi }));
    assert.equal(cierne(bity(r)), 0, 'an empty template is all white');
    assert.deepEqual([r.boxy, r.chyby], [{}, []]);
  }
});

test('the sample template: canvas equals the bitmap, the EAN-13 laid out as the worked example', async () => {
  const r = await o.page.evaluate(async () => {
    const { sablonaTlacenka } = await import('/js/predvolene.js');
    const s = sablonaTlacenka();
    const obrazky = await window.O.pripravObrazky([s]);
    const v = await window.vykresliB64(s, { dpi: 203, premenne: s.ukazka, datum: new Date(2026, 11, 5), obrazky });
    return { ...v, kod: s.prvky[8].id };
  });
  assert.equal(r.nesedi, 0, 'every pixel of the canvas is the bit of the bitmap');
  assert.deepEqual(r.chyby, []);
  const box = r.boxy[r.kod];
  assert.equal(box.modulBody, 3);
  assert.equal(box.hodnota, '8581234567894');
  assert.equal(box.dopocitana, true);
  assert.equal(box.w.toFixed(2), '38.29'); // 306 dots
  assert.equal((box.modulMm).toFixed(3), '0.375');
  const b = bity(r);
  // px 464, py 280, L 21, m 3: bars hb = 144 high, guard bars 155
  const beh = (x) => {
    let n = 0;
    while (dot(r, b, x, 280 + n)) n++;
    return n;
  };
  const moduly = zakoduj('ean13', '858123456789').moduly;
  for (let i = 0; i < 95; i++) {
    const x = 464 + 21 + 3 * i;
    const straz = i < 3 || i >= 92 || (i >= 45 && i < 50);
    const ocakavana = moduly[i] === '1' ? (straz ? 155 : 144) : 0;
    for (let j = 0; j < 3; j++) assert.equal(beh(x + j), ocakavana, `module ${i}`);
    assert.equal(dot(r, b, x, 279), 0);
  }
});

test('bars are whole dots of the module width at every resolution', async () => {
  const tabulka = [
    { kod: 'ean13', hodnota: '4006381333931', dpi: 203 },
    { kod: 'ean8', hodnota: '9638507', dpi: 300 },
    { kod: 'code128', hodnota: 'SKL-000123', dpi: 600 },
    { kod: 'code128', hodnota: '{kod}', dpi: 152 },
  ];
  for (const { kod, hodnota, dpi } of tabulka) {
    const p = { id: 'k', typ: 'kod', kod, hodnota, x: 5, y: 5, w: 50, h: 20, textPod: false };
    const r = await vykresli({ sirka: 60, vyska: 30, prvky: [p] }, { dpi, premenne: {} });
    const k = dpi / 25.4;
    const moduly = zakoduj(kod, hodnota).moduly;
    const n = moduly.length;
    const m = Math.max(1, Math.floor((50 * k) / n));
    const [px, py, hPx] = [Math.round(5 * k), Math.round(5 * k), Math.round(20 * k)];
    assert.equal(r.boxy.k.modulBody, m);
    assert.equal(r.boxy.k.w, (n * m) / k);
    assert.deepEqual(r.chyby, [], 'a literal placeholder in Code 128 is no error');
    const b = bity(r);
    // The row through the middle of the bars, and the whole label: ink only there.
    let riadok = '';
    for (let x = px; x < px + n * m; x += m) riadok += dot(r, b, x, py + (hPx >> 1));
    assert.equal(riadok, moduly, `${kod} ${hodnota} at ${dpi} dpi`);
    const jednotky = [...moduly].filter((c) => c === '1').length;
    assert.equal(cierne(b), jednotky * m * hPx, 'nothing outside the bars, every bar hPx high');
  }
});

test('bar-code boxes: module width rounded down, the digit space of EAN-13, never below one dot', async () => {
  const tabulka = [
    { kod: 'ean13', hodnota: '858123456789', w: 37, m: 2, bodov: 204, mm: '25.53' },
    { kod: 'ean13', hodnota: '858123456789', w: 37, textPod: false, m: 3, bodov: 285, mm: '35.66' },
    { kod: 'ean8', hodnota: '9638507', w: 20, m: 2, bodov: 134, mm: '16.77' },
    { kod: 'code128', hodnota: '12345', w: 5, m: 1, bodov: 79, mm: '9.88' }, // wider than its element
  ];
  const k = 203 / 25.4;
  for (const { kod, hodnota, w, textPod, m, bodov, mm } of tabulka) {
    const p = { id: 'k', typ: 'kod', kod, hodnota, x: 1, y: 1, w, h: 15, textPod };
    const r = await vykresli({ sirka: 50, vyska: 20, prvky: [p] }, { dpi: 203, premenne: {} });
    const box = r.boxy.k;
    assert.deepEqual([box.modulBody, Math.round(box.w * k), box.w.toFixed(2), box.modulMm], [m, bodov, mm, m / k], `${kod} ${w} mm`);
  }
});

test('bar codes with digits equal the layout drawn and thresholded on a whole surface', async () => {
  const tabulka = [
    { kod: 'ean13', hodnota: '858123456789', x: 3.37, y: 2.11, w: 39, h: 21, velkostTextu: 8, dpi: 203 },
    { kod: 'ean13', hodnota: '4006381333931', x: 1.05, y: 4.4, w: 25, h: 12, velkostTextu: 11, dpi: 300 },
    { kod: 'ean8', hodnota: '9638507', x: 2.2, y: 1.9, w: 30, h: 15, velkostTextu: 9, dpi: 203 },
    { kod: 'code128', hodnota: 'SKL-000123', x: 0.7, y: 3.3, w: 40, h: 14, velkostTextu: 7, dpi: 600 },
  ];
  // Each twice: the second render takes the digits' glyphs from the cache.
  const vysledky = await o.page.evaluate(async ({ tabulka, moduly }) => tabulka.map((t, c) => [0, 1].map(() => {
    const k = t.dpi / 25.4;
    const r = window.R.vykresli({ sirka: 50, vyska: 30, prvky: [{ id: 'k', typ: 'kod', textPod: true, ...t }] }, { dpi: t.dpi });
    const ctx = window.biela(r.sirkaPx, r.vyskaPx);
    const mod = moduly[c];
    const n = mod.length;
    const ean = t.kod !== 'code128';
    const e13 = t.kod === 'ean13';
    const m = Math.max(1, Math.floor((t.w * k) / (e13 ? n + 7 : n)));
    const L = e13 ? 7 * m : 0;
    const px = Math.round(t.x * k);
    const py = Math.round(t.y * k);
    const hPx = Math.round(t.h * k);
    const tt = (t.velkostTextu * t.dpi) / 72;
    const hb = Math.max(2, Math.round(hPx - 1.05 * tt));
    const straz = (i) => ean && (i < 3 || i >= n - 3 || (i >= (n - 5) / 2 && i < (n - 5) / 2 + 5));
    for (let i = 0; i < n; i++) if (mod[i] === '1') ctx.fillRect(px + L + i * m, py, m, straz(i) ? Math.round(hb + 0.5 * tt) : hb);
    const v = ean ? Math.min(tt, (7 * m) / 0.62) : tt;
    ctx.font = `${Math.round(v * 100) / 100}px "Arial", Arial, sans-serif`;
    const zaklad = py + hb + 0.92 * tt;
    const text = r.boxy.k.hodnota;
    const stred = (z, pos) => {
      ctx.textAlign = 'center';
      ctx.fillText(z, px + L + pos * m, zaklad);
    };
    if (e13) {
      ctx.textAlign = 'right';
      ctx.fillText(text[0], px + L - m, zaklad);
      for (let j = 0; j < 6; j++) stred(text[1 + j], 6.5 + 7 * j), stred(text[7 + j], 53.5 + 7 * j);
    } else if (ean) {
      for (let j = 0; j < 4; j++) stred(text[j], 6.5 + 7 * j), stred(text[4 + j], 39.5 + 7 * j);
    } else {
      stred(text, n / 2);
    }
    return window.porovnaj(ctx, r.bity).rozdiel;
  })), { tabulka, moduly: tabulka.map((t) => zakoduj(t.kod, t.hodnota).moduly) });
  vysledky.forEach((v, i) => assert.deepEqual(v, [0, 0], `${tabulka[i].kod} ${tabulka[i].hodnota}`));
});

test('invalid bar codes draw a crossed frame and give a record; hidden elements leave nothing', async () => {
  const kod = (hodnota, pridane = {}) => ({ id: 'k', typ: 'kod', kod: 'ean13', hodnota, x: 2, y: 2, w: 30, h: 15, ...pridane });
  const tabulka = [
    { p: kod('8581234567895'), chyby: [{ id: 'k', kluc: 'kod.chyba.kontrolna', chyba: 'kod.chyba.kontrolna', ocakavana: 4, navrh: '8581234567894' }] },
    { p: kod('8581234567895', { textPod: false }), chyby: [{ id: 'k', kluc: 'kod.chyba.kontrolna', chyba: 'kod.chyba.kontrolna', ocakavana: 4, navrh: '8581234567894' }] },
    { p: kod('85812345678'), chyby: [{ id: 'k', kluc: 'kod.chyba.dlzka13', chyba: 'kod.chyba.dlzka13' }] },
    { p: kod('{ean}'), chyby: [{ id: 'k', kluc: 'kod.chyba.lenCislice', chyba: 'kod.chyba.lenCislice' }] },
    { p: kod('Ž', { kod: 'code128' }), chyby: [{ id: 'k', kluc: 'kod.chyba.znak128', chyba: 'kod.chyba.znak128', znak: 'Ž' }] },
  ];
  for (const { p, chyby } of tabulka) {
    const r = await vykresli({ sirka: 40, vyska: 20, prvky: [p] }, { dpi: 203, premenne: {} });
    assert.deepEqual(r.chyby, chyby);
    const k = 203 / 25.4;
    assert.equal(r.boxy.k.w, Math.round(30 * k) / k);
    assert.equal(r.boxy.k.modulBody, undefined);
    const b = bity(r);
    // the two diagonals cross in the middle of the frame; the frame's corners are ink
    const [px, py, w, h] = [16, 16, Math.round(30 * k), Math.round(15 * k)];
    assert.equal(dot(r, b, px + (w >> 1), py + (h >> 1)), 1);
    assert.equal(dot(r, b, px + 1, py + 1), 1);
    assert.equal(dot(r, b, px + w - 1, py + h - 1), 1);
    const skryty = await vykresli({ sirka: 40, vyska: 20, prvky: [{ ...p, skryty: true }] }, { dpi: 203, premenne: {} });
    assert.deepEqual([cierne(bity(skryty)), skryty.boxy, skryty.chyby], [0, {}, []]);
  }
});

test('shapes cover exactly their dots', async () => {
  // 254 dpi: 10 dots per millimetre
  const tabulka = [
    { p: { tvar: 'ramcek', x: 1, y: 1, w: 3, h: 2, hrubka: 0.3 }, vnutri: (x, y) => x >= 10 && x < 40 && y >= 10 && y < 30 && (x < 13 || x >= 37 || y < 13 || y >= 27) },
    { p: { tvar: 'ramcek', x: 1, y: 1, w: 3, h: 2, hrubka: 0.3, vypln: true }, vnutri: (x, y) => x >= 10 && x < 40 && y >= 10 && y < 30 },
    { p: { tvar: 'ramcek', x: 1, y: 1, w: 3, h: 0.5, hrubka: 0.3 }, vnutri: (x, y) => x >= 10 && x < 40 && y >= 10 && y < 15 },
    { p: { tvar: 'ciara', x: 0.5, y: 2, w: 4, h: 9, hrubka: 0.2 }, vnutri: (x, y) => x >= 5 && x < 45 && y >= 20 && y < 22, h: 0.2 },
    { p: { tvar: 'ciara', x: 4, y: 4.5, w: 3, h: 0, hrubka: 0 }, vnutri: (x, y) => x >= 40 && y >= 45 && y < 49, h: 0.4 },
    { p: { tvar: 'ramcek', x: -1, y: 0, w: -3, h: 1, hrubka: -1 }, vnutri: () => false, h: 1 },
  ];
  for (const { p, vnutri, h } of tabulka) {
    const r = await vykresli({ sirka: 5, vyska: 5, prvky: [{ id: 't', typ: 'tvar', ...p }] }, { dpi: 254, premenne: {} });
    const b = bity(r);
    let zle = 0;
    for (let y = 0; y < 50; y++) for (let x = 0; x < 50; x++) if (dot(r, b, x, y) !== (vnutri(x, y) ? 1 : 0)) zle++;
    assert.equal(zle, 0, JSON.stringify(p));
    if (h !== undefined) assert.equal(r.boxy.t.h, h);
  }
});

test('images: threshold 128 is white, dithering, aspect bands, transparency, inversion', async () => {
  const vysledky = await o.page.evaluate(async () => {
    const sedy = (g, w = 4, h = 4) => window.obrazok(w, h, (c) => {
      c.fillStyle = `rgb(${g},${g},${g})`;
      c.fillRect(0, 0, w, h);
    });
    const pripady = {
      prah128: { src: sedy(128), rezim: 'prah', prah: 128 },
      prah127: { src: sedy(127), rezim: 'prah', prah: 128 },
      rozptyl128: { src: sedy(128, 2, 2), w: 0.2, h: 0.2 },
      rozptyl128inverz: { src: sedy(128, 2, 2), w: 0.2, h: 0.2, inverz: true },
      priehladny: { src: window.obrazok(4, 4, () => {}), rezim: 'prah', prah: 250 },
      pomer: { src: sedy(0, 4, 2), rezim: 'prah' },
      bezPomeru: { src: sedy(0, 4, 2), rezim: 'prah', zachovatPomer: false },
      chybny: { src: 'data:image/png;base64,AAAA' },
      bezZdroja: { src: '' },
    };
    const von = {};
    for (const [meno, p] of Object.entries(pripady)) {
      const prvok = { id: 'o', typ: 'obrazok', x: 0, y: 0, w: 0.4, h: 0.4, ...p };
      const obrazky = await window.O.pripravObrazky([{ prvky: [prvok] }]);
      von[meno] = await window.vykresliB64({ sirka: 0.4, vyska: 0.4, prvky: [prvok] }, { dpi: 254, premenne: {}, obrazky });
    }
    return von;
  });
  const mriezka = (r) => {
    const b = bity(r);
    const riadky = [];
    for (let y = 0; y < r.vyskaPx; y++) {
      let s = '';
      for (let x = 0; x < r.sirkaPx; x++) s += dot(r, b, x, y);
      riadky.push(s);
    }
    return riadky.join('/');
  };
  const tabulka = {
    prah128: '0000/0000/0000/0000',
    prah127: '1111/1111/1111/1111',
    rozptyl128: '0100/1000/0000/0000',
    rozptyl128inverz: '1000/0100/0000/0000',
    priehladny: '0000/0000/0000/0000',
    pomer: '0000/1111/1111/0000',
    bezPomeru: '1111/1111/1111/1111',
    // the dashed frame clockwise from the top-left: 4 dots on (top), 4 off, 4 on
    chybny: '1111/1000/1000/1100',
    bezZdroja: '1111/1000/1000/1100',
  };
  for (const [meno, ocakavane] of Object.entries(tabulka)) {
    assert.equal(mriezka(vysledky[meno]), ocakavane, meno);
    assert.deepEqual(vysledky[meno].chyby, [], meno);
    assert.equal(vysledky[meno].nesedi, 0);
  }
});

test('a missing image draws a dashed frame of 4-dot dashes and 4-dot gaps, clockwise', async () => {
  const r = await vykresli({ sirka: 3, vyska: 3, prvky: [{ id: 'o', typ: 'obrazok', x: 0.1, y: 0.2, w: 2.4, h: 1.6 }] }, { dpi: 254, premenne: {} });
  const b = bity(r);
  // the perimeter of the 24 × 16 dots at (1, 2), walked clockwise from the top-left corner
  const obvod = [];
  for (let x = 0; x < 24; x++) obvod.push([x, 0]);
  for (let y = 1; y < 16; y++) obvod.push([23, y]);
  for (let x = 22; x >= 0; x--) obvod.push([x, 15]);
  for (let y = 14; y >= 1; y--) obvod.push([0, y]);
  assert.equal(obvod.map(([x, y]) => dot(r, b, 1 + x, 2 + y)).join(''), '11110000'.repeat(9) + '1111');
  assert.equal(cierne(b), 40, 'nothing but the frame');
  assert.deepEqual(r.boxy.o, { x: 0.1, y: 0.2, w: 2.4, h: 1.6 });
  assert.deepEqual(r.chyby, []);
});

test('drawing order: an image covers earlier text, later text is drawn over the image', async () => {
  const r = await o.page.evaluate(async () => {
    const biely = window.obrazok(4, 4, (c) => {
      c.fillStyle = '#fff';
      c.fillRect(0, 0, 4, 4);
    });
    const text = { id: 't', typ: 'text', text: 'ŽŽŽ', x: 1, y: 1, w: 20, velkost: 30, tucne: true };
    const obr = { id: 'o', typ: 'obrazok', src: biely, x: 0, y: 0, w: 30, h: 20, rezim: 'prah' };
    const obrazky = await window.O.pripravObrazky([{ prvky: [obr] }]);
    const kontext = { dpi: 203, premenne: {}, obrazky };
    const textPotom = await window.vykresliB64({ sirka: 30, vyska: 20, prvky: [obr, text] }, kontext);
    const obrazokPotom = await window.vykresliB64({ sirka: 30, vyska: 20, prvky: [text, obr] }, kontext);
    const lenText = await window.vykresliB64({ sirka: 30, vyska: 20, prvky: [text] }, kontext);
    const rovnaka = [window.O.nacitajObrazok(biely) === window.O.nacitajObrazok(biely), await window.O.nacitajObrazok('')];
    const zly = 'data:image/png;base64,iVBORw0KGgo=';
    const zlyNacitany = [await window.O.nacitajObrazok(zly), window.O.nacitajObrazok(zly) === window.O.nacitajObrazok(zly)];
    return { textPotom, obrazokPotom, lenText, rovnaka, zlyNacitany };
  });
  assert.equal(cierne(bity(r.obrazokPotom)), 0);
  assert.ok(cierne(bity(r.lenText)) > 500);
  assert.equal(r.textPotom.bity, r.lenText.bity);
  assert.deepEqual(r.rovnaka, [true, null], 'one load per source; an empty source loads nothing');
  assert.deepEqual(r.zlyNacitany, [null, true], 'a failed source stays failed');
});

test('two images whose sources share length and ending are never confused', async () => {
  const r = await o.page.evaluate(async () => {
    const svg = (farba) => 'data:image/svg+xml,' + encodeURIComponent(
      `<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="${farba}"/>`
      + '<!-- ' + 'x'.repeat(200) + ' --></svg>');
    const a = svg('#000');
    const b = svg('#fff');
    const p = (src) => ({ id: 'o', typ: 'obrazok', x: 0, y: 0, w: 0.4, h: 0.4, src, rezim: 'prah' });
    const von = [];
    for (const src of [a, b, a]) {
      const s = { sirka: 0.4, vyska: 0.4, prvky: [p(src)] };
      const obrazky = await window.O.pripravObrazky([s]);
      von.push(await window.vykresliB64(s, { dpi: 254, obrazky }));
    }
    return { von, rovnakaDlzka: a.length === b.length, rovnakyKoniec: a.slice(-64) === b.slice(-64) };
  });
  assert.ok(r.rovnakaDlzka && r.rovnakyKoniec, 'the fixture collides under a length-and-ending key');
  assert.deepEqual(r.von.map((v) => cierne(bity(v))), [16, 0, 16]);
});

test('text: lines, unfilled variables, the fit rule', async () => {
  const t = (text, pridane = {}) => ({ id: 't', typ: 'text', text, x: 1, y: 1, w: 20, velkost: 10, ...pridane });
  const riadok = 10 * 203 / 72 * 1.15 / (203 / 25.4);
  const tabulka = [
    { p: t('A\n\nB'), kontext: { premenne: {} }, h: 3 * riadok, chyby: [] },
    { p: t('A\n'), kontext: { premenne: {} }, h: 2 * riadok, chyby: [] },
    { p: t('Hmotnosť: {hmotnost}'), kontext: { premenne: { HMOTNOST: '0,250 kg' } }, h: riadok, chyby: [] },
    { p: t('Hmotnosť: {hmotnost}'), kontext: { premenne: {} }, h: riadok, chyby: [{ id: 't', kluc: 'chyba.premenna', text: '{hmotnost}' }] },
    { p: t('{x}'), kontext: {}, h: riadok, chyby: [] },
    { p: t('{{x}}'), kontext: { premenne: { x: 5 } }, h: riadok, chyby: [{ id: 't', kluc: 'chyba.premenna', text: '{5}' }] },
    { p: { id: 't', typ: 'datum', x: 1, y: 1, predpona: '{sarza} ', dni: 7 }, kontext: { premenne: {} }, h: riadok, chyby: [{ id: 't', kluc: 'chyba.premenna', text: '{sarza}' }] },
  ];
  for (const { p, kontext, h, chyby } of tabulka) {
    const r = await vykresli({ sirka: 40, vyska: 20, prvky: [p] }, { dpi: 203, ...kontext });
    assert.ok(Math.abs(r.boxy.t.h - h) < 1e-9, JSON.stringify(p.text));
    assert.deepEqual(r.chyby, chyby);
    assert.ok(cierne(bity(r)) > 0);
  }
  // A line far wider than its box: with zmestit it stays inside the box and its line height shrinks.
  const dlhy = 'MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM';
  const pravyOkraj = (r) => {
    const b = bity(r);
    let max = -1;
    for (let y = 0; y < r.vyskaPx; y++) for (let x = 0; x < r.sirkaPx; x++) if (dot(r, b, x, y)) max = Math.max(max, x);
    return max;
  };
  const zm = await vykresli({ sirka: 100, vyska: 20, prvky: [t(dlhy, { zmestit: true })] }, { dpi: 203, premenne: {} });
  const bez = await vykresli({ sirka: 100, vyska: 20, prvky: [t(dlhy)] }, { dpi: 203, premenne: {} });
  const k = 203 / 25.4;
  assert.ok(pravyOkraj(zm) <= Math.round(21 * k), `fitted text ends in its box (${pravyOkraj(zm)})`);
  assert.ok(pravyOkraj(bez) > Math.round(60 * k), 'without the fit rule the line runs on');
  assert.ok(zm.boxy.t.h < bez.boxy.t.h / 2);
  assert.equal(bez.boxy.t.w, 20);
});

test('text read back from its own rectangle equals text thresholded on the whole label', async () => {
  const tabulka = [
    { text: 'Hmotnosť: 0,250 kg', velkost: 10 },
    { text: 'ŤAŽKÉ ÚČTY gjpqy', velkost: 28, tucne: true, kurziva: true },
    { text: 'fff/ÅÉÍ\\Ωλ中文 ✓', velkost: 18, kurziva: true, pismo: 'Impact' },
    { text: 'Vpravo\ndva riadky', velkost: 12, zarovnanie: 'vpravo', pismo: 'Courier New' },
    { text: 'Stred', velkost: 60, zarovnanie: 'stred', tucne: true, pismo: 'Georgia', x: -4, y: -3 }, // cut by the edges
    { text: 'j', velkost: 40, kurziva: true, pismo: 'Times New Roman', riadkovanie: 0.8 },
    { text: 'Ág', velkost: 260, dpi: 600, sirka: 100, vyska: 110 }, // taller than one stacked read-back
  ];
  const vysledky = await o.page.evaluate((tabulka) => tabulka.map(({ dpi = 300, sirka = 50, vyska = 25, ...t }) => {
    const k = dpi / 25.4;
    const p = { id: 't', typ: 'text', x: t.x ?? 2, y: t.y ?? 2, w: 40, pismo: 'Arial', ...t };
    const r = window.R.vykresli({ sirka, vyska, prvky: [p] }, { dpi });
    // the same lines drawn on a full-size surface and thresholded as a whole
    const ctx = window.biela(r.sirkaPx, r.vyskaPx);
    const size = (p.velkost * dpi) / 72;
    const rodiny = [p.pismo, ...(window.R.NAHRADNE_PISMA[p.pismo] ?? []), 'Arial', 'Liberation Sans'].map((r) => `"${r}"`).join(', ');
    ctx.font = `${p.kurziva ? 'italic ' : ''}${p.tucne ? 'bold ' : ''}${Math.round(size * 100) / 100}px ${rodiny}, sans-serif`;
    const a = ctx.measureText('ÁÉgjy').fontBoundingBoxAscent;
    const b = 40 * k;
    const px = Math.round(p.x * k);
    const py = Math.round(p.y * k);
    ctx.textAlign = { stred: 'center', vpravo: 'right' }[p.zarovnanie] ?? 'left';
    const x = { stred: px + b / 2, vpravo: px + b }[p.zarovnanie] ?? px;
    p.text.split('\n').forEach((l, i) => ctx.fillText(l, x, py + a + i * size * (p.riadkovanie ?? 1.15)));
    return window.porovnaj(ctx, r.bity);
  }), tabulka);
  vysledky.forEach((v, i) => {
    assert.ok(v.ciernych > 0, tabulka[i].text);
    assert.equal(v.rozdiel, 0, tabulka[i].text);
  });
});

// The renderer's definition, literally: every element drawn in order on one
// white surface, anti-aliased, then one threshold. Images here are black and
// white pictures of exactly their drawn size, so their conversion is the picture.
async function vzorNaJednejPloche(sablona, kontext) {
  return o.page.evaluate(async ([s, kx]) => {
    const { zakoduj } = await import('/js/kody.js');
    const { R, O } = window;
    const obrazky = await O.pripravObrazky([s]);
    const dpi = kx.dpi;
    const k = dpi / 25.4;
    const r = R.vykresli(s, { ...kx, obrazky });
    const ctx = window.biela(r.sirkaPx, r.vyskaPx);
    ctx.strokeStyle = '#000';
    const font = (v, rodina, b, i) => `${i ? 'italic ' : ''}${b ? 'bold ' : ''}${v}px "${rodina}", Arial, sans-serif`;
    for (const p of s.prvky) {
      const px = Math.round(p.x * k);
      const py = Math.round(p.y * k);
      if (p.typ === 'text') {
        const size = ((p.velkost ?? 10) * dpi) / 72;
        const b = (p.w ?? 30) * k;
        ctx.font = font(Math.round(size * 100) / 100, p.pismo ?? 'Arial', p.tucne, p.kurziva);
        const a = ctx.measureText('ÁÉgjy').fontBoundingBoxAscent;
        ctx.textAlign = { stred: 'center', vpravo: 'right' }[p.zarovnanie] ?? 'left';
        const x = { stred: px + b / 2, vpravo: px + b }[p.zarovnanie] ?? px;
        p.text.split('\n').forEach((l, i) => ctx.fillText(l, x, py + a + i * size * 1.15));
      } else if (p.typ === 'tvar') {
        ctx.fillRect(px, py, Math.round(p.w * k), Math.round(p.h * k));
      } else if (p.typ === 'obrazok') {
        ctx.drawImage(obrazky.get(p.src), px, py);
      } else if (p.typ === 'kod') {
        const z = zakoduj(p.kod, p.hodnota);
        const hPx = Math.round(p.h * k);
        if (!z.moduly) {
          const wPx = Math.round(p.w * k);
          ctx.lineWidth = Math.max(1, Math.round(0.3 * k));
          ctx.strokeRect(px + 0.5, py + 0.5, wPx, hPx);
          ctx.beginPath();
          ctx.moveTo(px, py);
          ctx.lineTo(px + wPx, py + hPx);
          ctx.moveTo(px + wPx, py);
          ctx.lineTo(px, py + hPx);
          ctx.stroke();
          continue;
        }
        const n = z.moduly.length; // EAN-8 with its digits
        const m = Math.max(1, Math.floor((p.w * k) / n));
        const t = (p.velkostTextu * dpi) / 72;
        const hb = Math.max(2, Math.round(hPx - 1.05 * t));
        const straz = (i) => i < 3 || i >= n - 3 || (i >= 31 && i < 36);
        for (let i = 0; i < n; i++) if (z.moduly[i] === '1') ctx.fillRect(px + i * m, py, m, straz(i) ? Math.round(hb + 0.5 * t) : hb);
        ctx.font = font(Math.round(Math.min(t, (7 * m) / 0.62) * 100) / 100, 'Arial', false, false);
        ctx.textAlign = 'center';
        for (let j = 0; j < 4; j++) {
          ctx.fillText(z.text[j], px + (6.5 + 7 * j) * m, py + hb + 0.92 * t);
          ctx.fillText(z.text[4 + j], px + (39.5 + 7 * j) * m, py + hb + 0.92 * t);
        }
      }
    }
    return window.porovnaj(ctx, r.bity);
  }, [sablona, kontext]);
}

test('overlapping elements: every dot as on one surface thresholded once', async () => {
  const [sach, uzky] = await o.page.evaluate(() => [60, 12].map((w) => window.obrazok(w, 40, (c) => {
    c.fillStyle = '#fff';
    c.fillRect(0, 0, w, 40);
    c.fillStyle = '#000';
    for (let y = 0; y < 40; y += 4) for (let x = (y / 4) % 2 ? 4 : 0; x < w; x += 8) c.fillRect(x, y, 4, 4);
  })));
  const text = (id, text, x, y, pridane = {}) => ({ id, typ: 'text', text, x, y, w: 40, velkost: 9, ...pridane });
  const obr = { id: 'o', typ: 'obrazok', src: sach, x: 8, y: 3, w: 6, h: 4, rezim: 'prah' };
  const tabulka = [
    // the same text twice: its grey edges darken where they meet
    { meno: 'text twice', prvky: [text('a', 'Hmotnosť 0,250 kg', 1, 1), text('b', 'Hmotnosť 0,250 kg', 1, 1)] },
    { meno: 'texts crossing', prvky: [text('a', 'ŠARŽA 42 / 11', 1, 1, { velkost: 14 }), text('b', 'wwwwwwwwwwww', 1.13, 1.6, { zarovnanie: 'stred', velkost: 13 })] },
    { meno: 'text over a crossed frame', prvky: [
      { id: 'k', typ: 'kod', kod: 'ean8', hodnota: '1234', x: 2, y: 1, w: 30, h: 8, velkostTextu: 8 },
      text('t', 'PREŠKRTNUTÉ ////', 1, 2, { velkost: 12 })] },
    { meno: 'text before an image and text after it', prvky: [
      text('a', 'Pod obrázkom a vedľa', 2, 2.5, { velkost: 16 }), obr, text('b', 'Pod obrázkom a vedľa', 2.05, 2.57, { velkost: 16, zarovnanie: 'vpravo', w: 28.3 })] },
    { meno: 'text over bar-code digits and a box', prvky: [
      { id: 'k', typ: 'kod', kod: 'ean8', hodnota: '9638507', x: 2, y: 1, w: 30, h: 9, velkostTextu: 9 },
      { id: 'r', typ: 'tvar', x: 20, y: 2, w: 5, h: 3, vypln: true },
      text('t', '0123456789', 3.1, 7.4, { velkost: 10 })] },
    { meno: 'an image over one bar-code digit', prvky: [
      { id: 'k', typ: 'kod', kod: 'ean8', hodnota: '9638507', x: 2, y: 1, w: 30, h: 9, velkostTextu: 9 },
      { ...obr, src: uzky, x: 4, y: 6.6, w: 1.2 }] },
  ];
  for (const { meno, prvky } of tabulka) {
    const v = await vzorNaJednejPloche({ sirka: 40, vyska: 12, prvky }, { dpi: 254, premenne: {} });
    assert.ok(v.ciernych > 0, meno);
    assert.equal(v.rozdiel, 0, meno);
  }
});

test('odd element values never make the renderer fail', async () => {
  const prvky = [
    { id: 'a', typ: 'text', text: null, x: 'x', y: NaN, w: -5, velkost: -3, riadkovanie: 'abc', pismo: 'Zlé "písmo" \\ \n', zarovnanie: 'stred' },
    { id: 'b', typ: 'kod', kod: '', hodnota: 858123456789, x: 1, y: 1, w: -10, h: -2, velkostTextu: -4 },
    { id: 'c', typ: 'kod', kod: 'code128', hodnota: 'X', x: 1, y: 1, w: 0.01, h: 0.01 },
    { id: 'd', typ: 'obrazok', x: 1, y: 1, w: NaN, h: -1 },
    { id: 'e', typ: 'tvar', x: 1, y: 1, w: 'abc', h: null, hrubka: Infinity },
    { id: 'f', typ: 'constructor' },
    { id: 'g', typ: 'datum', dni: Infinity, format: null },
    null,
  ];
  const r = await vykresli({ sirka: 30, vyska: 20, prvky }, { dpi: 203, premenne: {} });
  assert.deepEqual(Object.keys(r.boxy).sort(), ['a', 'b', 'c', 'd', 'e', 'g']);
  assert.equal(r.boxy.b.hodnota, '8581234567894', 'a missing kod is EAN-13');
  assert.equal(r.boxy.c.modulBody, 1);
  assert.equal(r.nesedi, 0);
});

// ---- exported PNG, checked by independent tools ----

async function exportujPng(sablona, dpi, meno) {
  const b64 = await o.page.evaluate(async ([s, d]) => {
    const r = window.R.vykresli(s, { dpi: d, premenne: {} });
    return window.ST.bityNaPng(r.bity, r.sirkaPx, r.vyskaPx, d);
  }, [sablona, dpi]);
  const subor = path.join(tmp.cesta, meno);
  await fs.writeFile(subor, Buffer.from(b64, 'base64'));
  return subor;
}

test('every bar code the renderer draws decodes back with zbarimg', { timeout: 120_000 }, async () => {
  const tabulka = [
    { kod: 'ean13', hodnota: '858123456789', von: '8581234567894' },
    { kod: 'ean13', hodnota: '4006381333931', von: '4006381333931' },
    { kod: 'ean13', hodnota: '590 1234 12345 7', von: '5901234123457' },
    { kod: 'ean8', hodnota: '9638507', von: '96385074' },
    { kod: 'ean8', hodnota: '40123455', von: '40123455' },
    { kod: 'code128', hodnota: 'SKL-000123', von: 'SKL-000123' },
    { kod: 'code128', hodnota: '12345', von: '12345' },
    { kod: 'code128', hodnota: 'A1234B', von: 'A1234B' },
    { kod: 'code128', hodnota: 'Drumvesta 2026 ~{x}', von: 'Drumvesta 2026 ~{x}' },
    { kod: 'code128', hodnota: '7', von: '7' },
  ];
  let i = 0;
  for (const riadok of tabulka) {
    for (const dpi of [203, 300]) {
      for (const textPod of [true, false]) {
        // 10 mm of white on every side is the quiet zone
        const p = { id: 'k', typ: 'kod', kod: riadok.kod, hodnota: riadok.hodnota, x: 10, y: 10, w: 45, h: 18, textPod };
        const subor = await exportujPng({ sirka: 65, vyska: 38, prvky: [p] }, dpi, `kod-${i++}.png`);
        const z = await spusti('zbarimg', ['--raw', '-q', subor]);
        assert.equal(z.von.trim(), riadok.von, `${riadok.kod} ${riadok.hodnota} at ${dpi} dpi, digits ${textPod}`);
      }
    }
  }
});

test('the page PNG passes pngcheck with the resolution in pHYs and holds exactly the page dots', async () => {
  for (const { dpi, ppm } of [{ dpi: 203, ppm: 7992 }, { dpi: 300, ppm: 11811 }, { dpi: 0, ppm: 7992 }]) {
    const sablona = { sirka: 25, vyska: 10, prvky: [{ id: 't', typ: 'text', text: 'Skúška 0,250 kg', x: 1, y: 1, w: 23 }] };
    const subor = await exportujPng(sablona, dpi, `strana-${dpi}.png`);
    const z = await spusti('pngcheck', ['-v', subor]);
    assert.equal(z.kod, 0, z.von);
    assert.match(z.von, /chunk IHDR at offset 0x0000c/);
    assert.match(z.von, new RegExp(`chunk pHYs at offset 0x00025, length 9: ${ppm}x${ppm} pixels/meter`));
    assert.match(z.von, /No errors detected/);
  }
  // decoded again in the browser, the PNG holds the bitmap's dots exactly
  const zhoda = await o.page.evaluate(async () => {
    const s = { sirka: 13.1, vyska: 7, prvky: [{ id: 't', typ: 'text', text: 'Ťažké žlté čísla 0123', x: 0.5, y: 0.5, w: 12, zmestit: true }] };
    const r = window.R.vykresli(s, { dpi: 203 });
    const b64 = await window.ST.bityNaPng(r.bity, r.sirkaPx, r.vyskaPx, 203);
    const { pixely } = await import('/__testy/pixely.js');
    const { data, sirka, vyska } = await pixely('data:image/png;base64,' + b64);
    const st = (r.sirkaPx + 7) >> 3;
    let zle = 0;
    let ciernych = 0;
    for (let y = 0; y < r.vyskaPx; y++) {
      for (let x = 0; x < r.sirkaPx; x++) {
        const bit = (r.bity[y * st + (x >> 3)] >> (7 - (x & 7))) & 1;
        ciernych += bit;
        const i = 4 * (y * sirka + x);
        if (data[i] !== (bit ? 0 : 255) || data[i + 3] !== 255) zle++;
      }
    }
    return { zle, ciernych, w: sirka, h: vyska, rw: r.sirkaPx, rh: r.vyskaPx };
  });
  assert.deepEqual([zhoda.w, zhoda.h], [zhoda.rw, zhoda.rh]);
  assert.equal(zhoda.zle, 0);
  assert.ok(zhoda.ciernych > 100);
});

test('no page errors', () => assert.deepEqual(o.chyby, []));
