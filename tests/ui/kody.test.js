// Bar-code encoders: worked values, error results, EAN modules checked
// against zint, and every Code 128 symbol decoded back by a small decoder
// of this file (its pattern table is itself checked on zint's symbols).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import {
  zakoduj, kontrolnaCislica, pripravEan, code128Hodnoty, L, G, R, PARITA, C128,
} from '../../ui/js/kody.js';

// ---------------------------------------------------------------------------
// Independent Code 128 decoder

// ISO/IEC 15417 symbol character widths (b s b s b s), values 0 to 105,
// ten to a row; the stop pattern follows separately.
const VZORY = `
212222 222122 222221 121223 121322 131222 122213 122312 132212 221213
221312 231212 112232 122132 122231 113222 123122 123221 223211 221132
221231 213212 223112 312131 311222 321122 321221 312212 322112 322211
212123 212321 232121 111323 131123 131321 112313 132113 132311 211313
231113 231311 112133 112331 132131 113123 113321 133121 313121 211331
231131 213113 213311 213131 311123 311321 331121 312113 312311 332111
314111 221411 431111 111224 111422 121124 121421 141122 141221 112214
112412 122114 122411 142112 142211 241211 221114 413111 241112 134111
111242 121142 121241 114212 124112 124211 411212 421112 421211 212141
214121 412121 111143 111341 131141 114113 114311 411113 411311 113141
114131 311141 411131 211412 211214 211232`.trim().split(/\s+/);
const VZOR_STOP = '2331112';
const HODNOTA_VZORU = new Map(VZORY.map((v, i) => [v, i]));

/** Run lengths of a module string that starts with a bar. */
function sirky(moduly) {
  assert.match(moduly, /^1/);
  return moduly.match(/1+|0+/g).map((beh) => beh.length).join('');
}

/** Module string → symbol values (check verified) → text. */
function dekodujCode128(moduly, zaznam = new Set()) {
  assert.equal((moduly.length - 13) % 11, 0, 'length is 11 per value plus 13 for the stop');
  assert.equal(sirky(moduly.slice(-13)), VZOR_STOP, 'stop pattern');
  const hodnoty = [];
  for (let p = 0; p < moduly.length - 13; p += 11) {
    const v = HODNOTA_VZORU.get(sirky(moduly.slice(p, p + 11)));
    assert.notEqual(v, undefined, `unknown pattern at module ${p}`);
    hodnoty.push(v);
  }
  hodnoty.forEach((v) => zaznam.add(v));
  zaznam.add(106);
  const kontrola = hodnoty.pop();
  const suma = hodnoty.reduce((s, v, i) => s + v * Math.max(i, 1), 0);
  assert.equal(kontrola, suma % 103, 'check value');

  const startSada = { 103: 'A', 104: 'B', 105: 'C' };
  let sada = startSada[hodnoty[0]];
  assert.ok(sada, 'starts with a start value');
  let text = '';
  let posun = false;
  for (const v of hodnoty.slice(1)) {
    const teraz = posun ? (sada === 'A' ? 'B' : 'A') : sada;
    posun = false;
    if (teraz === 'C') {
      if (v < 100) text += String(v).padStart(2, '0');
      else if (v === 100) sada = 'B';
      else if (v === 101) sada = 'A';
      else assert.equal(v, 102, 'FNC 1');
    } else if (v < 96) {
      text += String.fromCharCode(teraz === 'A' && v >= 64 ? v - 64 : v + 32);
    } else if (v === 98) posun = true;
    else if (v === 99) sada = 'C';
    else if (v === (teraz === 'A' ? 100 : 101)) sada = teraz === 'A' ? 'B' : 'A';
    else assert.ok(v === 96 || v === 97 || v === 100 || v === 101 || v === 102, `value ${v}`);
  }
  return text;
}

/** Checks one encoded Code 128 value: values, module count and decoded content. */
function overCode128(vstup, vysledok) {
  const { hodnoty } = code128Hodnoty(vstup);
  assert.ok(hodnoty, `values of ${JSON.stringify(vstup)}`);
  assert.equal(vysledok.moduly.length, 11 * (hodnoty.length - 1) + 13);
  assert.equal(dekodujCode128(vysledok.moduly), String(vstup));
  assert.equal(vysledok.text, String(vstup));
  assert.equal(vysledok.hodnota, String(vstup));
}

// ---------------------------------------------------------------------------
// zint as the independent encoder

// Only its absence skips the cross-checks: any other failure of it (an error exit, a time-out on
// a loaded machine) fails them.
const zintChyba = (() => {
  const r = spawnSync('zint', ['--version'], { encoding: 'utf8', timeout: 30_000 });
  return r.error?.code === 'ENOENT' ? 'zint is not installed (Debian package zint): cross-checks skipped' : false;
})();

/** zint's module row: its --dump prints the row in hex, padded with zeros. */
function zintModuly(barcode, data, esc = false) {
  const args = [`--barcode=${barcode}`, '--dump', ...(esc ? ['--esc'] : []), '-d', data];
  const r = spawnSync('zint', args, { encoding: 'utf8', timeout: 30_000 });
  assert.ifError(r.error);
  assert.equal(r.status, 0, `zint ${args.join(' ')}: ${r.stderr}${r.stdout}`);
  const riadky = r.stdout.trim().split('\n');
  assert.equal(riadky.length, 1, 'one row of modules');
  const bity = riadky[0].replace(/\s+/g, '').split('')
    .map((h) => parseInt(h, 16).toString(2).padStart(4, '0')).join('');
  return bity.replace(/0+$/, '');
}

// ---------------------------------------------------------------------------
// Tables

test('EAN number sets follow their relations: C = A inverted, B = C reversed', () => {
  for (let d = 0; d < 10; d++) {
    assert.equal(R[d], L[d].replace(/./g, (m) => (m === '1' ? '0' : '1')), `C ${d}`);
    assert.equal(G[d], [...R[d]].reverse().join(''), `B ${d}`);
    // Set A starts with a space and has odd parity, sets B and C even.
    assert.match(L[d], /^0[01]{5}1$/);
    assert.equal(L[d].split('1').length % 2, 0, `A ${d} odd`);
  }
  assert.equal(new Set([...L, ...G]).size, 20);
  assert.equal(PARITA.length, 10);
  assert.equal(PARITA[0], 'AAAAAA');
  for (const p of PARITA) assert.match(p, /^A[AB]{5}$/);
});

test('Code 128 patterns: 3 bars and 3 spaces of 1 to 4, 11 modules, even bar sum, all distinct', () => {
  assert.equal(C128.length, 107);
  for (let v = 0; v < 106; v++) {
    const w = [...C128[v]].map(Number);
    assert.equal(w.length, 6, `value ${v}`);
    assert.ok(w.every((x) => x >= 1 && x <= 4), `value ${v}`);
    assert.equal(w.reduce((a, b) => a + b), 11, `value ${v}`);
    assert.equal((w[0] + w[2] + w[4]) % 2, 0, `value ${v} bar parity`);
  }
  assert.equal(C128[106], VZOR_STOP);
  assert.equal(new Set(C128).size, 107);
  assert.deepEqual([...C128.slice(0, 106)], VZORY, 'same as the decoder table');
});

test('the decoder table reads zint symbols back, every value the encoder can emit included',
  { skip: zintChyba }, () => {
    const videne = new Set();
    const vsetkyPary = Array.from({ length: 100 }, (_, i) => String(i).padStart(2, '0')).join('');
    const tlacitelne = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('');
    // zint takes at most 60 symbol characters, so the long texts are split up.
    const pripady = [
      { data: tlacitelne.slice(0, 48) },
      { data: tlacitelne.slice(48) },
      ...[0, 40, 80, 120, 160].map((od) => ({ data: vsetkyPary.slice(od, od + 40) })),
      { data: 'AB123456' },
      { data: '123456AB' },
      { data: 'aaaa\\tb', esc: true, text: 'aaaa\tb' },
      { data: '\\t\\x1F\\x00a', esc: true, text: '\t\x1F\x00a' },
    ];
    for (const { data, esc = false, text = data } of pripady) {
      assert.equal(dekodujCode128(zintModuly(20, data, esc), videne), text, data);
    }
    for (let v = 0; v < 100; v++) assert.ok(videne.has(v), `value ${v} seen in a zint symbol`);
    for (const v of [99, 100, 104, 105, 106]) assert.ok(videne.has(v), `value ${v} seen in a zint symbol`);
  });

// ---------------------------------------------------------------------------
// Check digit and EAN preparation

test('kontrolnaCislica: GS1 modulo 10', () => {
  const pripady = [
    { cisla: '858123456789', kontrolna: 4 },
    { cisla: '590123412345', kontrolna: 7 },
    { cisla: '400638133393', kontrolna: 1 },
    { cisla: '9638507', kontrolna: 4 },
    { cisla: '000000000000', kontrolna: 0 },
    { cisla: '0000010', kontrolna: 9 },
  ];
  for (const { cisla, kontrolna } of pripady) assert.equal(kontrolnaCislica(cisla), kontrolna, cisla);
});

test('pripravEan: results and errors in order of the checks', () => {
  const pripady = [
    { vstup: '858123456789', dlzka: 13, ma: { hodnota: '8581234567894', kontrolna: 4, dopocitana: true } },
    { vstup: '858 1234 56789 4', dlzka: 13, ma: { hodnota: '8581234567894', kontrolna: 4, dopocitana: false } },
    { vstup: '8581234567895', dlzka: 13, ma: { chyba: 'kod.chyba.kontrolna', ocakavana: 4, hodnota: '8581234567894' } },
    { vstup: '85812345678', dlzka: 13, ma: { chyba: 'kod.chyba.dlzka13' } },
    { vstup: '85812345678x', dlzka: 13, ma: { chyba: 'kod.chyba.lenCislice' } },
    { vstup: '9638507', dlzka: 8, ma: { hodnota: '96385074', kontrolna: 4, dopocitana: true } },
    { vstup: '\t9638\n5074\u00a0', dlzka: 8, ma: { hodnota: '96385074', kontrolna: 4, dopocitana: false } },
    { vstup: '96385075', dlzka: 8, ma: { chyba: 'kod.chyba.kontrolna', ocakavana: 4, hodnota: '96385074' } },
    { vstup: '963850', dlzka: 8, ma: { chyba: 'kod.chyba.dlzka8' } },
    { vstup: '', dlzka: 8, ma: { chyba: 'kod.chyba.dlzka8' } },
    { vstup: undefined, dlzka: 13, ma: { chyba: 'kod.chyba.dlzka13' } },
    // Non-digits are reported before any length test.
    { vstup: 'x', dlzka: 13, ma: { chyba: 'kod.chyba.lenCislice' } },
    { vstup: '{kod}', dlzka: 8, ma: { chyba: 'kod.chyba.lenCislice' } },
  ];
  for (const { vstup, dlzka, ma } of pripady) assert.deepEqual(pripravEan(vstup, dlzka), ma, String(vstup));
});

// ---------------------------------------------------------------------------
// EAN encoding

test('EAN worked values and errors', () => {
  const pripady = [
    { typ: 'ean13', vstup: '858123456789', text: '8581234567894', kontrolna: 4, dopocitana: true },
    { typ: 'ean13', vstup: '858 1234 56789 4', text: '8581234567894', kontrolna: 4, dopocitana: false },
    { typ: 'ean13', vstup: '8581234567894', text: '8581234567894', kontrolna: 4, dopocitana: false },
    { typ: 'ean8', vstup: '9638507', text: '96385074', kontrolna: 4, dopocitana: true },
    { typ: 'ean13', vstup: 590123412345, text: '5901234123457', kontrolna: 7, dopocitana: true },
  ];
  for (const { typ, vstup, text, kontrolna, dopocitana } of pripady) {
    const v = zakoduj(typ, vstup);
    assert.deepEqual(Object.keys(v), ['moduly', 'text', 'hodnota', 'kontrolna', 'dopocitana']);
    assert.deepEqual({ ...v, moduly: undefined },
      { moduly: undefined, text, hodnota: text, kontrolna, dopocitana }, String(vstup));
    assert.equal(v.moduly.length, typ === 'ean13' ? 95 : 67);
  }

  const chyby = [
    { typ: 'ean13', vstup: '8581234567895', ma: { chyba: 'kod.chyba.kontrolna', ocakavana: 4, navrh: '8581234567894' } },
    { typ: 'ean8', vstup: '9638 5070', ma: { chyba: 'kod.chyba.kontrolna', ocakavana: 4, navrh: '96385074' } },
    { typ: 'ean13', vstup: '85812345678', ma: { chyba: 'kod.chyba.dlzka13' } },
    { typ: 'ean13', vstup: '85812345678x', ma: { chyba: 'kod.chyba.lenCislice' } },
    { typ: 'ean13', vstup: '', ma: { chyba: 'kod.chyba.dlzka13' } },
    { typ: 'ean13', vstup: '   ', ma: { chyba: 'kod.chyba.dlzka13' } },
    { typ: 'ean8', vstup: '', ma: { chyba: 'kod.chyba.dlzka8' } },
    { typ: 'ean8', vstup: ' \u2003 ', ma: { chyba: 'kod.chyba.dlzka8' } },
    { typ: 'ean8', vstup: '963850741', ma: { chyba: 'kod.chyba.dlzka8' } },
    { typ: 'ean13', vstup: '٨٥٨١٢٣٤٥٦٧٨٩', ma: { chyba: 'kod.chyba.lenCislice' } }, // Arabic-Indic
    { typ: 'ean8', vstup: '９６３８５０７', ma: { chyba: 'kod.chyba.lenCislice' } }, // full-width
    { typ: 'ean13', vstup: '858-123456789', ma: { chyba: 'kod.chyba.lenCislice' } },
  ];
  for (const { typ, vstup, ma } of chyby) assert.deepEqual(zakoduj(typ, vstup), ma, `${typ} ${vstup}`);
});

test('EAN-13 layout: guards, parity of the left half by the leading digit, set C on the right', () => {
  const v = zakoduj('ean13', '5901234123457');
  const m = v.moduly;
  assert.equal(m.slice(0, 3), '101');
  assert.equal(m.slice(45, 50), '01010');
  assert.equal(m.slice(92), '101');
  // Leading 5: A B B A A B.
  const vlavo = ['9', '0', '1', '2', '3', '4'];
  const sady = [L, G, G, L, L, G];
  vlavo.forEach((d, i) => assert.equal(m.slice(3 + 7 * i, 10 + 7 * i), sady[i][d], `digit ${i + 2}`));
  [...'123457'].forEach((d, i) => assert.equal(m.slice(50 + 7 * i, 57 + 7 * i), R[d], `digit ${i + 8}`));
});

// EAN values chosen so that every leading digit, and every digit in every
// position and number set, occurs at least once.
const EAN_HODNOTY = [
  ...Array.from({ length: 10 }, (_, d) =>
    Array.from({ length: 12 }, (_, k) => (d + 3 * k) % 10).join('')),
  ...Array.from({ length: 10 }, (_, d) =>
    Array.from({ length: 12 }, (_, k) => (d + 7 * k + 1) % 10).join('')),
  '858123456789', '8581234567894', '5901234123457', '4006381333931', '0000000000000',
  '9999999999994', '2000000000008',
  '9638507', '96385074', '0000000', '00000000', '1234567', '5512345', '7777777', '40123455',
  '01234565', '98765430',
];

test('EAN modules equal zint\'s for a table of values', { skip: zintChyba }, () => {
  for (const vstup of EAN_HODNOTY) {
    const typ = vstup.length > 8 ? 'ean13' : 'ean8';
    const v = zakoduj(typ, vstup);
    assert.ok(v.moduly, `${vstup}: ${v.chyba}`);
    // zint's EANX_CHK (14) verifies the check digit of our full value itself.
    assert.equal(v.moduly, zintModuly(14, v.hodnota), vstup);
    if (vstup.length === 12 || vstup.length === 7) assert.equal(v.moduly, zintModuly(13, vstup), vstup);
  }
});

// ---------------------------------------------------------------------------
// Code 128 encoding

test('Code 128 worked values: symbol values, module count, content decoded back', () => {
  const pripady = [
    { vstup: 'SKL-000123', hodnoty: [104, 51, 43, 44, 13, 99, 0, 1, 23, 81, 106], moduly: 123 },
    { vstup: '12345', hodnoty: [105, 12, 34, 100, 21, 54, 106], moduly: 79 },
    { vstup: 12345, hodnoty: [105, 12, 34, 100, 21, 54, 106], moduly: 79 },
    { vstup: '1234', hodnoty: [105, 12, 34, 82, 106], moduly: 57 },
    { vstup: '123', hodnoty: [105, 12, 100, 19, 65, 106], moduly: 68 },
    { vstup: '42', hodnoty: [105, 42, 44, 106], moduly: 46 },
    { vstup: '7', hodnoty: [104, 23, 24, 106], moduly: 46 },
    { vstup: 'AB123', hodnoty: [104, 33, 34, 17, 18, 19, 11, 106], moduly: 90 },
    { vstup: 'A1234B', hodnoty: [104, 33, 99, 12, 34, 100, 34, 78, 106], moduly: 101 },
    { vstup: 'A12345', hodnoty: [104, 33, 99, 12, 34, 100, 21, 0, 106], moduly: 101 }, // check value 0
    { vstup: ' ', hodnoty: [104, 0, 1, 106], moduly: 46 },
    { vstup: '{kod}', hodnoty: [104, 91, 75, 79, 68, 93, 83, 106], moduly: 90 },
    // A run of 2 or 3 digits inside a text, or at the start of a longer text, stays in set B.
    { vstup: '12ab', hodnoty: [104, 17, 18, 65, 66, 101, 106], moduly: 79 },
    { vstup: 'ab12cd', hodnoty: [104, 65, 66, 17, 18, 67, 68, 34, 106], moduly: 101 },
    { vstup: '1234ab', hodnoty: [105, 12, 34, 100, 65, 66, 45, 106], moduly: 90 },
  ];
  for (const { vstup, hodnoty, moduly } of pripady) {
    assert.deepEqual(code128Hodnoty(vstup), { hodnoty }, String(vstup));
    const v = zakoduj('code128', vstup);
    assert.deepEqual(Object.keys(v), ['moduly', 'text', 'hodnota']);
    assert.equal(v.moduly.length, moduly, String(vstup));
    overCode128(vstup, v);
  }
});

test('Code 128 values of every kind decode back to the value', () => {
  const tlacitelne = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('');
  const hodnoty = [
    tlacitelne, '0123456789', '012345678', '00', '0', '99999', 'ab123cd', 'x00000000000000000000y',
    '  medzery na okrajoch  ', 'SKL-000123', 'A\\B"C', '{nazov} / {kod}', '1a2b3c4d', '12 34 5678 9',
  ];
  for (const vstup of hodnoty) overCode128(vstup, zakoduj('code128', vstup));
  // Any type other than the two EAN names selects Code 128.
  for (const typ of ['code128', undefined, '', 'EAN13', 'qr']) overCode128('7', zakoduj(typ, '7'));
});

test('Code 128 errors: empty value and the first character outside space to tilde', () => {
  const pripady = [
    { vstup: '', ma: { chyba: 'kod.chyba.prazdny' } },
    { vstup: undefined, ma: { chyba: 'kod.chyba.prazdny' } },
    { vstup: null, ma: { chyba: 'kod.chyba.prazdny' } },
    { vstup: 'Šunka', ma: { chyba: 'kod.chyba.znak128', znak: 'Š' } },
    { vstup: 'ab\tcd', ma: { chyba: 'kod.chyba.znak128', znak: '\t' } },
    { vstup: 'a\u007f', ma: { chyba: 'kod.chyba.znak128', znak: '\u007f' } },
    { vstup: 'kód č. 5', ma: { chyba: 'kod.chyba.znak128', znak: 'ó' } },
    { vstup: 'x😀y', ma: { chyba: 'kod.chyba.znak128', znak: '😀' } },
    { vstup: 'line\nbreak', ma: { chyba: 'kod.chyba.znak128', znak: '\n' } },
  ];
  for (const { vstup, ma } of pripady) {
    assert.deepEqual(code128Hodnoty(vstup), ma, JSON.stringify(vstup));
    assert.deepEqual(zakoduj('code128', vstup), ma, JSON.stringify(vstup));
  }
});
