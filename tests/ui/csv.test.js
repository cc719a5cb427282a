// CSV batch import, the pure half: decoding the file's bytes, parsing, and records to rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dekodujCsv, citajCsv, csvNaDavku } from '../../ui/js/tlac.js';

const SABLONY = [
  { id: 't', nazov: 'Tlačenka' },
  { id: 's', nazov: 'Štítok 50×30' },
];

test('the separator comes from the first line: most pieces, ties to ";" then tab then ","', () => {
  const tabulka = [
    ['a;b,c,d\n1;2,3,4', ['a;b', 'c', 'd']],
    ['a;b,c\n1', ['a', 'b,c']],
    ['abc\n1', ['abc']],
    ['a\tb,c\n1', ['a', 'b,c']],
    ['a,b\r\nx;y', ['a', 'b']],
  ];
  for (const [text, hlavicka] of tabulka) assert.deepEqual(citajCsv(text).hlavicka, hlavicka, text);
  // A lone carriage return does not end the first line: "," wins with 4 pieces; the CR still ends the record.
  assert.deepEqual(citajCsv('a;b\rc,d,e,f\n1').hlavicka, ['a;b']);
});

test('quotes, blank records, short and long records, repeated columns', () => {
  const csv = citajCsv('\uFEFF x ;"y";x\n;;\n\n  \n"1;2\n""3""";ab"c;d"e;9\n4\n5;6;7;8\n"open');
  assert.deepEqual(csv.hlavicka, ['x', 'y', 'x']);
  assert.deepEqual(csv.riadky.map((r) => ({ ...r })), [
    { x: '9', y: 'abc;de' },
    { x: '', y: '' },
    { x: '7', y: '6' },
    { x: '', y: '' },
  ]);
  assert.deepEqual(citajCsv('').hlavicka, []);
  assert.deepEqual(citajCsv(';;\n\n').riadky, []);
  // The first record of the example: the quoted cell spans a line break and holds a quote.
  assert.deepEqual(citajCsv('a;b\n"1;2\n""3""";z').riadky.map((r) => ({ ...r })), [{ a: '1;2\n"3"', b: 'z' }]);
});

test('column names that are prototype words stay data', () => {
  const csv = citajCsv('__proto__;constructor;hasOwnProperty\nP;K;H');
  const r = csv.riadky[0];
  assert.deepEqual(Object.keys(r), ['__proto__', 'constructor', 'hasOwnProperty']);
  assert.equal(Object.getPrototypeOf(r), Object.prototype);
  const [riadok] = csvNaDavku(csv, SABLONY, 't');
  assert.equal(JSON.stringify(riadok.premenne), '{"__proto__":"P","constructor":"K","hasOwnProperty":"H"}');
});

test('records to rows: template and count columns, defaults and the unknown-template flag', () => {
  const tabulka = [
    ['sablona;pocet;hmotnost\nTlačenka;5;0,250 kg', [{ sablonaId: 't', pocet: 5, premenne: { hmotnost: '0,250 kg' }, neznamaSablona: false }]],
    ['ŠABLÓNA;ks\nstitok 50x30;12 ks\nŠTÍTOK 50×30;-5\ntlačenka;\n;1,5', [
      { sablonaId: 't', pocet: 12, premenne: {}, neznamaSablona: true },
      { sablonaId: 's', pocet: 0, premenne: {}, neznamaSablona: false },
      { sablonaId: 't', pocet: 0, premenne: {}, neznamaSablona: false },
      { sablonaId: 't', pocet: 1, premenne: {}, neznamaSablona: false },
    ]],
    ['a;b\n1;2', [{ sablonaId: 't', pocet: 1, premenne: { a: '1', b: '2' }, neznamaSablona: false }]],
    ['x;x\n1;2', [{ sablonaId: 't', pocet: 1, premenne: { x: '2' }, neznamaSablona: false }]],
    ['Template;QTY;Copies\nnic; +7 ;3', [{ sablonaId: 't', pocet: 7, premenne: { Copies: '3' }, neznamaSablona: true }]],
  ];
  for (const [text, riadky] of tabulka) assert.deepEqual(csvNaDavku(citajCsv(text), SABLONY, 't'), riadky, text);
  // No template at all: no id, flagged when a name was given.
  assert.deepEqual(csvNaDavku(citajCsv('sablona;n\nX;1\n;2'), [], null), [
    { pocet: 1, premenne: { n: '1' }, neznamaSablona: true },
    { pocet: 1, premenne: { n: '2' }, neznamaSablona: false },
  ]);
});

const utf16 = (text, le) => {
  const b = new Uint8Array(2 + text.length * 2);
  b.set(le ? [0xff, 0xfe] : [0xfe, 0xff]);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    b[2 + 2 * i + (le ? 0 : 1)] = c & 0xff;
    b[2 + 2 * i + (le ? 1 : 0)] = c >> 8;
  }
  return b;
};

test('decoding: byte-order marks, strict UTF-8, windows-1250 only when UTF-8 fails', () => {
  const text = 'sablona;pocet\nTlačenka;5\n';
  const utf8 = new TextEncoder().encode(text);
  const tabulka = [
    ['UTF-8', utf8, text],
    ['UTF-8 with a BOM', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8]), text],
    ['UTF-16LE with a BOM', utf16(text, true), text],
    ['UTF-16BE with a BOM', utf16(text, false), text],
    ['windows-1250', Uint8Array.from([...'Tla'].map((z) => z.charCodeAt(0)).concat([0xe8], [...'enka'].map((z) => z.charCodeAt(0)))), 'Tlačenka'],
    ['UTF-8 holding "\uFFFD"', new TextEncoder().encode('a;b\n\uFFFD;č'), 'a;b\n\uFFFD;č'],
  ];
  for (const [meno, bajty, ocakavany] of tabulka) assert.equal(dekodujCsv(bajty), ocakavany, meno);
  // Tab-separated UTF-16LE as spreadsheets save "Unicode text".
  const csv = citajCsv(dekodujCsv(utf16('šablóna\tpočet\tnázov\r\nTlačenka\t3\tŽ, "x"\r\n', true)));
  assert.deepEqual(csv.hlavicka, ['šablóna', 'počet', 'názov']);
  assert.deepEqual(csvNaDavku(csv, SABLONY, 's'), [{ sablonaId: 't', pocet: 3, premenne: { 'názov': 'Ž, x' }, neznamaSablona: false }]);
});

// How fast is bench/csv.mjs's to measure.
test('a 100,000-record file parses whole', () => {
  const riadky = ['sablona;pocet;kod'];
  for (let i = 0; i < 100_000; i++) riadky.push(`Tlačenka;${i % 7};"K${i}"`);
  const csv = citajCsv(riadky.join('\r\n'));
  assert.equal(csv.riadky.length, 100_000);
  assert.equal(csv.riadky[99_999].kod, 'K99999');
});
