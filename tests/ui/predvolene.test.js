// Presets and first-run records: identifiers, sizes, the sample logo, the
// default settings, the sample templates in their stored form and member
// order, and the printer-maker presets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';

import {
  noveId, VELKOSTI, UKAZKOVE_LOGO, T, predvoleneNastavenia, sablonaTlacenka, sablonaStitok,
  VYROBCOVIA, novyProfil,
} from '../../ui/js/predvolene.js';
import { zakoduj } from '../../ui/js/kody.js';

const ulozene = (x) => JSON.stringify(x, null, 1);
const ID = /^(p|s|tl)-[0-9a-z]+$/;

/** The record with its identifiers replaced in place (member order kept). */
function bezId(sablona) {
  const kopia = structuredClone(sablona);
  kopia.id = 'S';
  for (const p of kopia.prvky) p.id = 'P';
  return kopia;
}

/** Runs f with Date.now and Math.random fixed, restoring both afterwards. */
function sPevnymCasom(cas, nahoda, f) {
  const [now, random] = [Date.now, Math.random];
  Date.now = () => cas;
  Math.random = () => nahoda;
  try { return f(); } finally { Date.now = now; Math.random = random; }
}

// ---------------------------------------------------------------------------
// Identifiers

test('noveId: prefix, time, counter from 0, up to three random characters', async () => {
  // A fresh module instance stands for a fresh page load.
  const cerstvy = await import('../../ui/js/predvolene.js?nacitanie=' + Date.now());
  const cas = 1765540000000;
  const c36 = cas.toString(36);
  const pripady = [
    { predpona: undefined, nahoda: 0.5, ma: `p-${c36}0i` },
    { predpona: 's', nahoda: 0.5, ma: `s-${c36}1i` },
    { predpona: 'tl', nahoda: 0, ma: `tl-${c36}2` }, // a fraction without digits adds none
    { predpona: 'p', nahoda: 0.123456789, ma: `p-${c36}3${(0.123456789).toString(36).slice(2, 5)}` },
  ];
  for (const { predpona, nahoda, ma } of pripady) {
    assert.equal(sPevnymCasom(cas, nahoda, () => cerstvy.noveId(predpona)), ma);
  }
  // The counter goes on in base 36 within the same millisecond.
  const dalsie = sPevnymCasom(cas, 0, () => Array.from({ length: 40 }, () => cerstvy.noveId()));
  assert.equal(dalsie[0], `p-${c36}4`);
  assert.equal(dalsie[39], `p-${c36}${(43).toString(36)}`);
  assert.equal(new Set(dalsie).size, 40);
});

test('noveId: many identifiers in a row are unique and safe as file names', () => {
  const idy = [];
  for (let i = 0; i < 3000; i++) idy.push(noveId(['p', 's', 'tl'][i % 3]));
  assert.equal(new Set(idy).size, idy.length);
  for (const id of idy) assert.match(id, ID);
  assert.match(noveId(), /^p-/);
  // On a clock the test sets, the time of the call, then this load's count of identifiers so far.
  const cas = 1765540000000;
  assert.equal(sPevnymCasom(cas, 0, () => noveId('s')), `s-${cas.toString(36)}${(idy.length + 1).toString(36)}`);
});

// ---------------------------------------------------------------------------
// Sizes and logo

test('VELKOSTI: the 16 preset sizes in order', () => {
  assert.deepEqual(VELKOSTI, [
    [100, 150], [100, 100], [100, 70], [100, 60], [100, 50], [104, 74], [80, 50], [70, 40],
    [60, 40], [58, 40], [57, 32], [50, 30], [50, 25], [40, 30], [38, 25], [30, 20],
  ]);
  assert.ok(Object.isFrozen(VELKOSTI) && Object.isFrozen(VELKOSTI[0]));
});

test('UKAZKOVE_LOGO: an SVG data URL of the house in a circle', () => {
  const predpona = 'data:image/svg+xml;base64,';
  assert.ok(UKAZKOVE_LOGO.startsWith(predpona));
  const b64 = UKAZKOVE_LOGO.slice(predpona.length);
  assert.match(b64, /^[A-Za-z0-9+/]+={0,2}$/);
  const svg = Buffer.from(b64, 'base64').toString('utf8');
  assert.equal(Buffer.from(svg).toString('base64'), b64, 'canonical Base64');
  const casti = [
    /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="400" height="400" viewBox="0 0 400 400">/,
    /<radialGradient id="g" cx="40%" cy="35%" r="70%"><stop offset="0" stop-color="#fff"\/><stop offset="1" stop-color="#555"\/><\/radialGradient>/,
    /<circle cx="200" cy="200" r="186" fill="url\(#g\)" stroke="#000" stroke-width="18"\/>/,
    /<circle cx="200" cy="200" r="150" fill="none" stroke="#000" stroke-width="6"\/>/,
    /<polygon points="110,232 200,120 290,232" fill="#000"\/>/,
    /<rect x="138" y="232" width="124" height="64" fill="#000"\/>/,
    /<rect x="186" y="252" width="28" height="44" fill="#fff"\/>/,
    /<text x="200" y="352" text-anchor="middle" font-family="Arial" font-weight="bold" font-size="38" fill="#000">LOGO<\/text>/,
    /<\/svg>$/,
  ];
  for (const c of casti) assert.match(svg, c);
  // Well-formed XML, when xmllint (libxml2-utils) is installed: only its absence skips the
  // check, a failure or a time-out of it fails.
  const r = spawnSync('xmllint', ['--noout', '-'], { input: svg, encoding: 'utf8', timeout: 30_000 });
  if (r.error?.code !== 'ENOENT') {
    assert.ifError(r.error);
    assert.equal(r.status, 0, r.stderr);
  }
});

// ---------------------------------------------------------------------------
// Default settings

test('default settings: members, stored form, a fresh record each call', () => {
  const a = predvoleneNastavenia();
  assert.equal(ulozene(a), [
    '{',
    ' "jazyk": "sk",',
    ' "vzhlad": "klasika",',
    ' "profily": [],',
    ' "aktivnyProfil": null,',
    ' "poslednaSablona": null,',
    ' "davka": [],',
    ' "mriezka": true,',
    ' "prichytit": true,',
    ' "krok": 0.5',
    '}',
  ].join('\n'));
  const b = predvoleneNastavenia();
  a.profily.push(1);
  a.davka.push(1);
  assert.deepEqual([b.profily, b.davka], [[], []]);
});

// ---------------------------------------------------------------------------
// Sample templates

test('T: new id and text defaults first, given fields replace them in place', () => {
  const a = T({ typ: 'text', x: 1, velkost: 22, tucne: true, text: 'A' });
  assert.match(a.id, /^p-/);
  assert.deepEqual(Object.entries({ ...a, id: 'P' }), [
    ['id', 'P'], ['pismo', 'Arial'], ['velkost', 22], ['tucne', true], ['kurziva', false],
    ['zarovnanie', 'vlavo'], ['riadkovanie', 1.15], ['zmestit', true], ['typ', 'text'], ['x', 1], ['text', 'A'],
  ]);
  assert.notEqual(T({}).id, T({}).id);
  assert.equal(Object.keys(T()).length, 8);
});

test('sablonaStitok: stored form', () => {
  assert.equal(ulozene(bezId(sablonaStitok())), `{
 "id": "S",
 "nazov": "Štítok 50×30",
 "sirka": 50,
 "vyska": 30,
 "stlpce": 1,
 "medzeraX": 2,
 "medzeraY": 3,
 "prvky": [
  {
   "id": "P",
   "pismo": "Arial",
   "velkost": 12,
   "tucne": true,
   "kurziva": false,
   "zarovnanie": "stred",
   "riadkovanie": 1.15,
   "zmestit": true,
   "typ": "text",
   "x": 2,
   "y": 2,
   "w": 46,
   "text": "{nazov}"
  },
  {
   "id": "P",
   "typ": "kod",
   "kod": "code128",
   "x": 4,
   "y": 10,
   "w": 42,
   "h": 13,
   "hodnota": "{kod}",
   "textPod": true,
   "velkostTextu": 7
  },
  {
   "id": "P",
   "pismo": "Arial",
   "velkost": 7,
   "tucne": false,
   "kurziva": false,
   "zarovnanie": "stred",
   "riadkovanie": 1.15,
   "zmestit": true,
   "typ": "datum",
   "x": 2,
   "y": 25,
   "w": 46,
   "predpona": "",
   "dni": 0,
   "format": "DD.MM.YYYY"
  }
 ],
 "ukazka": {
  "nazov": "Skladová položka",
  "kod": "SKL-000123"
 }
}`);
});

test('sablonaTlacenka: members in stored order, stored texts', () => {
  const text = { pismo: 'Arial', velkost: 10, tucne: false, kurziva: false, zarovnanie: 'vlavo', riadkovanie: 1.15, zmestit: true };
  const ocakavana = {
    id: 'S', nazov: 'Tlačenka', sirka: 100, vyska: 60, stlpce: 1, medzeraX: 2, medzeraY: 3,
    prvky: [
      {
        id: 'P', typ: 'obrazok', x: 3, y: 3, w: 18, h: 18,
        src: UKAZKOVE_LOGO, rezim: 'rozptyl', prah: 128, inverz: false, zachovatPomer: true,
      },
      { id: 'P', ...text, velkost: 22, tucne: true, typ: 'text', x: 24, y: 3, w: 73, text: 'TLAČENKA' },
      { id: 'P', ...text, velkost: 9, typ: 'text', x: 24, y: 13.5, w: 73, text: 'Mäsový výrobok varený, chladený' },
      {
        id: 'P', ...text, velkost: 8, typ: 'text', x: 3, y: 23, w: 94,
        text: 'Zloženie: bravčové mäso, bravčová koža, voda, soľ, cesnak, korenie.\nSkladujte pri teplote 0 až +4 °C.',
      },
      { id: 'P', typ: 'tvar', tvar: 'ciara', x: 3, y: 32, w: 94, h: 0.4, hrubka: 0.4, vypln: true },
      {
        id: 'P', ...text, velkost: 11, tucne: true, typ: 'datum', x: 3, y: 34, w: 54,
        predpona: 'Spotrebujte do: ', dni: 7, format: 'DD.MM.YYYY', pripona: '',
      },
      {
        id: 'P', ...text, velkost: 11, tucne: true, typ: 'datum', x: 3, y: 40.5, w: 54,
        predpona: 'Vákuovo balené: ', dni: 21, format: 'DD.MM.YYYY', pripona: '',
      },
      { id: 'P', ...text, typ: 'text', x: 3, y: 48, w: 54, text: 'Hmotnosť: {hmotnost}' },
      {
        id: 'P', typ: 'kod', kod: 'ean13', x: 58, y: 35, w: 39, h: 21,
        hodnota: '858123456789', textPod: true, velkostTextu: 8,
      },
    ],
    ukazka: { hmotnost: '0,250 kg' },
  };
  // Equal stored texts means equal values and equal member order.
  const s = ulozene(bezId(sablonaTlacenka()));
  assert.equal(s, ulozene(ocakavana));
  // Stored-form details: a line feed as \n, accents as they are, short numbers.
  assert.ok(s.includes('"text": "Zloženie: bravčové mäso, bravčová koža, voda, soľ, cesnak, korenie.\\nSkladujte pri teplote 0 až +4 °C."'));
  for (const riadok of ['   "y": 13.5,', '   "h": 0.4,', '   "riadkovanie": 1.15,', '   "y": 40.5,']) {
    assert.ok(s.split('\n').includes(riadok), riadok);
  }
});

test('samples: new identifiers every call, sample values encode', () => {
  const sablony = [sablonaTlacenka(), sablonaStitok(), sablonaTlacenka()];
  const idy = sablony.flatMap((s) => [s.id, ...s.prvky.map((p) => p.id)]);
  assert.equal(new Set(idy).size, idy.length);
  for (const s of sablony) {
    assert.match(s.id, /^s-/);
    for (const p of s.prvky) assert.match(p.id, /^p-[0-9a-z]+$/);
  }
  const [tlacenka, stitok] = sablony;
  const ean = zakoduj('ean13', tlacenka.prvky.find((p) => p.typ === 'kod').hodnota);
  assert.equal(ean.text, '8581234567894');
  assert.equal(ean.dopocitana, true);
  const c128 = zakoduj('code128', stitok.ukazka.kod);
  assert.equal(c128.text, 'SKL-000123');
  assert.equal(c128.moduly.length, 123);
  // Changing one sample never reaches the next one.
  tlacenka.ukazka.hmotnost = 'x';
  tlacenka.prvky[0].x = 99;
  const dalsia = sablonaTlacenka();
  assert.equal(dalsia.ukazka.hmotnost, '0,250 kg');
  assert.equal(dalsia.prvky[0].x, 3);
});

// ---------------------------------------------------------------------------
// Printer-maker presets

test('VYROBCOVIA: presets in dialog order', () => {
  const tabulka = Object.entries(VYROBCOVIA).map(([kluc, p]) => [kluc, p.nazov, p.dpi, p.maxSirka, p.jazyk]);
  assert.deepEqual(tabulka, [
    ['datamax', "Datamax-O'Neil / Honeywell", 203, 104, 'ovladac'],
    ['zebra', 'Zebra', 203, 104, 'ovladac'],
    ['tsc', 'TSC', 203, 108, 'ovladac'],
    ['brother', 'Brother', 300, 102, 'ovladac'],
    ['godex', 'Godex', 203, 108, 'ovladac'],
    ['ina', '', 203, 104, 'ovladac'],
  ]);
  assert.ok(Object.isFrozen(VYROBCOVIA) && Object.isFrozen(VYROBCOVIA.zebra));
});

test('novyProfil: record, member order and the printer its pattern finds', () => {
  const zoznam = ['Microsoft Print to PDF', 'ZDesigner GK420d'];
  const pripady = [
    { kluc: 'zebra', tlaciarne: zoznam, nazov: 'Zebra', tlaciaren: 'ZDesigner GK420d', dpi: 203, maxSirka: 104 },
    { kluc: 'brother', tlaciarne: zoznam, nazov: 'Brother', tlaciaren: '', dpi: 300, maxSirka: 102 },
    { kluc: 'xyz', tlaciarne: zoznam, nazov: 'Tlačiareň', tlaciaren: '', dpi: 203, maxSirka: 104 },
    { kluc: 'ina', tlaciarne: zoznam, nazov: 'Tlačiareň', tlaciaren: '', dpi: 203, maxSirka: 104 },
    // The first name in the list's order wins, in any letter case.
    { kluc: 'datamax', tlaciarne: ['HONEYWELL PC42t', 'Datamax E-4205'], nazov: "Datamax-O'Neil / Honeywell", tlaciaren: 'HONEYWELL PC42t', dpi: 203, maxSirka: 104 },
    { kluc: 'datamax', tlaciarne: ['Office', 'DMX e-4304 mark III'], nazov: "Datamax-O'Neil / Honeywell", tlaciaren: 'DMX e-4304 mark III', dpi: 203, maxSirka: 104 },
    { kluc: 'tsc', tlaciarne: ['Brother QL-800', 'TTP-245C'], nazov: 'TSC', tlaciaren: 'TTP-245C', dpi: 203, maxSirka: 108 },
    { kluc: 'brother', tlaciarne: ['Brother QL-800', 'TTP-245C'], nazov: 'Brother', tlaciaren: 'Brother QL-800', dpi: 300, maxSirka: 102 },
    { kluc: 'godex', tlaciarne: ['GoDEX G500'], nazov: 'Godex', tlaciaren: 'GoDEX G500', dpi: 203, maxSirka: 108 },
    { kluc: 'zebra', tlaciarne: ['Zebra ZT230', 'ZDesigner GK420d'], nazov: 'Zebra', tlaciaren: 'Zebra ZT230', dpi: 203, maxSirka: 104 },
    // A name from a file is looked up among the presets' own keys only.
    { kluc: 'constructor', tlaciarne: zoznam, nazov: 'Tlačiareň', tlaciaren: '', dpi: 203, maxSirka: 104 },
    { kluc: '__proto__', tlaciarne: zoznam, nazov: 'Tlačiareň', tlaciaren: '', dpi: 203, maxSirka: 104 },
    { kluc: 'hasOwnProperty', tlaciarne: [], nazov: 'Tlačiareň', tlaciaren: '', dpi: 203, maxSirka: 104 },
  ];
  for (const { kluc, tlaciarne, nazov, tlaciaren, dpi, maxSirka } of pripady) {
    const p = novyProfil(kluc, tlaciarne);
    assert.match(p.id, /^tl-[0-9a-z]+$/);
    assert.deepEqual(Object.entries({ ...p, id: 'TL' }), [
      ['id', 'TL'], ['nazov', nazov], ['vyrobca', kluc], ['tlaciaren', tlaciaren], ['dpi', dpi],
      ['maxSirka', maxSirka], ['posunX', 0], ['posunY', 0], ['tmavost', 15], ['otocit', false],
      ['jazyk', 'ovladac'], ['nastavitPapier', true],
    ], kluc);
  }
});

test('novyProfil: every name part of every maker pattern finds a printer on its own', () => {
  const casti = {
    datamax: ['Datamax I-4212', 'Honeywell PC42t', 'DMX E-4204B', 'DMX e-4205A', 'DMX E-4304'],
    zebra: ['Zebra LP2844', 'ZDesigner LP', 'GK420t', 'GX420d', 'ZD421', 'ZT230'],
    tsc: ['TSC DA210', 'TTP-245C', 'TE210'],
    brother: ['Brother HL-1110', 'QL-800', 'TD-4420DN'],
    godex: ['GoDEX EZ', 'G500U', 'RT200i'],
  };
  const ina = ['Microsoft Print to PDF', 'E-4200', 'GK42', 'TS-C', 'QL800', 'G50'];
  for (const [kluc, mena] of Object.entries(casti)) {
    for (const meno of mena) {
      assert.equal(novyProfil(kluc, ['Kancelária', meno.toLowerCase()]).tlaciaren, meno.toLowerCase(), `${kluc} ${meno}`);
      assert.equal(novyProfil(kluc, [meno.toUpperCase()]).tlaciaren, meno.toUpperCase(), `${kluc} ${meno}`);
    }
    assert.equal(novyProfil(kluc, ina).tlaciaren, '', `${kluc} finds none of ${ina}`);
  }
  assert.equal(novyProfil('ina', Object.values(casti).flat()).tlaciaren, '', 'the nameless preset has no pattern');
});

test('novyProfil: defaults to the Datamax preset and no printers; stored form', () => {
  const p = novyProfil();
  p.id = 'tl-x';
  assert.equal(ulozene(p), `{
 "id": "tl-x",
 "nazov": "Datamax-O'Neil / Honeywell",
 "vyrobca": "datamax",
 "tlaciaren": "",
 "dpi": 203,
 "maxSirka": 104,
 "posunX": 0,
 "posunY": 0,
 "tmavost": 15,
 "otocit": false,
 "jazyk": "ovladac",
 "nastavitPapier": true
}`);
  assert.notEqual(novyProfil().id, novyProfil().id);
});
