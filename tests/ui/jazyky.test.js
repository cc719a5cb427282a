// Printer-language modules: the module list, the not-ready modules and the ZPL
// stream, checked byte for byte and by decoding every graphic field back into dots.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { JAZYKY, jazyk } from '../../ui/js/jazyky/index.js';
import { ZPL, CHYBA_KOPIE, riadokTmavosti } from '../../ui/js/jazyky/zpl.js';
import { nahodnaStrana } from './strana.js';

const text = (b) => new TextDecoder().decode(b);
const zpl = (strany, profil) => text(ZPL.vytvor({ strany, profil }));
const riadky = (...r) => r.map((x) => x + '\n').join('');

// ---------------------------------------------------------------------------
// An independent reader of what the module writes: every label format is
// drawn onto a blank label of ^PW × ^LL dots at ^LH + ^FO, as a printer would.

function dekodujZpl(s) {
  assert.ok(/^[\x00-\x7f]*$/.test(s), 'ASCII only');
  assert.ok(!s.includes('\r'), 'no carriage return');
  assert.ok(s === '' || s.endsWith('\n'), 'every line ends with a line feed');
  const formaty = [];
  const tmavosti = [];
  let f = null;
  for (const r of s.slice(0, -1).split('\n')) {
    let m;
    if ((m = /^~SD(\d\d)$/.exec(r))) tmavosti.push({ pred: formaty.length, n: Number(m[1]) });
    else if (r === '^XA') f = { polia: [] };
    else if (r === '^CI28') f.ci = true;
    else if ((m = /^\^PW(\d+)$/.exec(r))) f.w = Number(m[1]);
    else if ((m = /^\^LL(\d+)$/.exec(r))) f.h = Number(m[1]);
    else if ((m = /^\^LH(\d+),(\d+)$/.exec(r))) [f.lx, f.ly] = [Number(m[1]), Number(m[2])];
    else if ((m = /^\^FO(\d+),(\d+)\^GFA,(\d+),(\d+),(\d+),([0-9A-F]*)\^FS$/.exec(r))) {
      const [x, y, b, c, stride] = m.slice(1, 6).map(Number);
      const hex = m[6];
      assert.equal(b, c, 'byte count = field count');
      assert.equal(hex.length, 2 * b, 'data holds the byte count');
      assert.ok(b >= 1 && b <= 99999, `^GF carries 1..99999 bytes, not ${b}`);
      assert.equal(b % stride, 0, 'whole rows');
      const data = new Uint8Array(b);
      for (let i = 0; i < b; i++) data[i] = parseInt(hex.substr(2 * i, 2), 16);
      f.polia.push({ x, y, stride, data });
    } else if ((m = /^\^PQ(\d+),0,1,Y$/.exec(r))) f.pq = Number(m[1]);
    else if (r === '^XZ') {
      formaty.push(f);
      f = null;
    } else assert.fail(`unexpected line ${JSON.stringify(r.slice(0, 60))}`);
  }
  assert.equal(f, null, 'last format closed');
  return { formaty, tmavosti };
}

/** Dots of one decoded format as a page bitmap of ^PW × ^LL. */
function etiketaZFormatu(f) {
  const s = (f.w + 7) >> 3;
  const out = new Uint8Array(s * f.h);
  for (const p of f.polia) {
    for (let i = 0; i < p.data.length * 8; i++) {
      if (!(p.data[i >> 3] & (0x80 >> (i & 7)))) continue;
      const x = f.lx + p.x + ((i % (p.stride * 8)) | 0);
      const y = f.ly + p.y + Math.floor(i / (p.stride * 8));
      if (x < f.w && y < f.h) out[y * s + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return out;
}

/** The page moved by (dx, dy) dots, dots beyond any edge dropped. */
function posunutaStrana(bity, w, h, dx, dy) {
  const s = (w + 7) >> 3;
  const out = new Uint8Array(s * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      if (!(bity[y * s + (x >> 3)] & (0x80 >> (x & 7)))) continue;
      const [x2, y2] = [x + dx, y + dy];
      if (x2 >= 0 && x2 < w && y2 >= 0 && y2 < h) out[y2 * s + (x2 >> 3)] |= 0x80 >> (x2 & 7);
    }
  return out;
}

// ---------------------------------------------------------------------------

test('JAZYKY lists the three modules in the order the settings offer them', () => {
  const zaznamy = JAZYKY.map(({ id, nazov, pre, hotovy }) => ({ id, nazov, pre, hotovy }));
  assert.deepEqual(zaznamy, [
    { id: 'zpl', nazov: 'ZPL II', pre: 'Zebra \u00b7 Datamax (PL-Z) \u00b7 Godex \u00b7 TSC', hotovy: true },
    { id: 'dpl', nazov: 'DPL', pre: "Datamax-O'Neil \u00b7 Honeywell", hotovy: false },
    { id: 'tspl', nazov: 'TSPL', pre: 'TSC \u00b7 Xprinter', hotovy: false },
  ]);
  for (const j of JAZYKY) assert.equal(typeof j.vytvor, 'function');
  assert.ok(Object.isFrozen(JAZYKY) && JAZYKY.every(Object.isFrozen));
});

test('jazyk finds a module by its exact id, else null', () => {
  const pripady = [
    ['zpl', 'zpl'],
    ['dpl', 'dpl'],
    ['tspl', 'tspl'],
    ['ovladac', null],
    ['', null],
    ['dpl2', null],
    ['ZPL', null],
    [undefined, null],
    [null, null],
    ['constructor', null],
  ];
  for (const [id, ocakavane] of pripady) assert.equal(jazyk(id)?.id ?? null, ocakavane, `jazyk(${id})`);
});

test('the modules that are not ready raise their own texts', () => {
  const strany = [{ bity: new Uint8Array([0x80]), sirkaPx: 1, vyskaPx: 1, pocet: 1 }];
  for (const [id, sprava] of [
    ['dpl', 'DPL príde vo v2'],
    ['tspl', 'TSPL príde vo v2'],
  ]) {
    assert.throws(() => jazyk(id).vytvor({ strany, profil: { dpi: 203 } }), { message: sprava });
  }
});

// The worked example: 203 dpi, posunY 1.2 mm, darkness 7.5, two pages of 12 × 2 dots.
const PRIKLAD = [
  { bity: new Uint8Array([0xf0, 0x00, 0x00, 0x10]), sirkaPx: 12, vyskaPx: 2, pocet: 2 },
  { bity: new Uint8Array([0xf0, 0x00, 0x00, 0x00]), sirkaPx: 12, vyskaPx: 2, pocet: 1 },
];

test('worked example byte for byte (label home to the right)', () => {
  const out = ZPL.vytvor({ strany: PRIKLAD, profil: { dpi: 203, posunX: 0.5, posunY: 1.2, tmavost: 7.5 } });
  assert.ok(out instanceof Uint8Array);
  const ocakavane = riadky(
    '~SD08',
    ...['^XA', '^CI28', '^PW12', '^LL2', '^LH4,10', '^FO0,0^GFA,4,4,2,F0000010^FS', '^PQ2,0,1,Y', '^XZ'],
    ...['^XA', '^CI28', '^PW12', '^LL2', '^LH4,10', '^FO0,0^GFA,4,4,2,F0000000^FS', '^PQ1,0,1,Y', '^XZ'],
  );
  assert.equal(text(out), ocakavane);
  assert.equal(out.length, 152);
});

test('worked example with its negative home: the page itself moves 4 dots left', () => {
  // ^LH takes 0..32000 only: the home is held at 0 and the first 4 columns are dropped,
  // so the 12-dot rows become 8 dots (1 byte) with dot 11 of the second row at dot 7.
  const out = zpl(PRIKLAD, { dpi: 203, posunX: -0.5, posunY: 1.2, tmavost: 7.5 });
  assert.equal(
    out,
    riadky(
      '~SD08',
      ...['^XA', '^CI28', '^PW12', '^LL2', '^LH0,10', '^FO0,0^GFA,2,2,1,0001^FS', '^PQ2,0,1,Y', '^XZ'],
      ...['^XA', '^CI28', '^PW12', '^LL2', '^LH0,10', '^FO0,0^GFA,2,2,1,0000^FS', '^PQ1,0,1,Y', '^XZ'],
    ),
  );
});

test('darkness line: two digits, rounded halves up, held 0..30, only when it reads as a number', () => {
  const pripady = [
    [15, '~SD15'],
    [5, '~SD05'],
    [31, '~SD30'],
    [-2, '~SD00'],
    [14.5, '~SD15'],
    [7.5, '~SD08'],
    [7.49, '~SD07'],
    [0, '~SD00'],
    [null, '~SD00'],
    ['', '~SD00'],
    ['12', '~SD12'],
    [' 9.5 ', '~SD10'],
    [undefined, null],
    ['abc', null],
    [NaN, null],
    [Infinity, null],
    [true, null],
    [{}, null],
  ];
  const strana = { bity: new Uint8Array([0x80]), sirkaPx: 1, vyskaPx: 1, pocet: 1 };
  for (const [tmavost, ocakavany] of pripady) {
    assert.equal(riadokTmavosti(tmavost), ocakavany, `tmavost ${String(tmavost)}`);
    const profil = { dpi: 203 };
    if (tmavost !== undefined) profil.tmavost = tmavost;
    const out = zpl([strana], profil);
    if (ocakavany === null) assert.ok(out.startsWith('^XA\n'), `no darkness line for ${String(tmavost)}`);
    else assert.ok(out.startsWith(ocakavany + '\n^XA\n'), `darkness line for ${String(tmavost)}`);
  }
});

test('one darkness line per job, before its first page; every job stands on its own', () => {
  const profil = { dpi: 203, tmavost: 15 };
  const jedna = zpl(PRIKLAD.slice(0, 1), profil);
  const dve = zpl(PRIKLAD, profil);
  assert.equal(dve.split('~SD15\n').length - 1, 1);
  assert.ok(dve.startsWith('~SD15\n^XA\n') && dve.endsWith('^XZ\n'));
  // Two jobs joined by the caller: each carries its own darkness line.
  const spojene = jedna + dve;
  assert.deepEqual(
    dekodujZpl(spojene).tmavosti.map((t) => t.pred),
    [0, 1],
  );
});

test('label home in dots at the profile resolution; missing or 0 dpi counts as 203', () => {
  const strana = { bity: new Uint8Array([0x80]), sirkaPx: 1, vyskaPx: 1, pocet: 1 };
  const pripady = [
    [{ dpi: 203, posunX: 1, posunY: 0 }, '^LH8,0'],
    [{ dpi: 203, posunX: -0.0625, posunY: 0 }, '^LH0,0'],
    [{ dpi: 203 }, '^LH0,0'],
    [{ dpi: 203, posunX: 10, posunY: 25 }, '^LH80,200'],
    [{ dpi: 0, posunX: 10, posunY: 25 }, '^LH80,200'],
    [{ posunX: 10, posunY: 25 }, '^LH80,200'],
    [{ dpi: null, posunX: 10, posunY: 25 }, '^LH80,200'],
    [{ dpi: 300, posunX: 1, posunY: 2 }, '^LH12,24'],
    [{ dpi: 600, posunX: 0.5, posunY: 10 }, '^LH12,236'],
    [{ dpi: 152, posunX: 2.5, posunY: 0.1 }, '^LH15,1'],
    [{ dpi: '300', posunX: '1', posunY: 0 }, '^LH12,0'],
  ];
  for (const [profil, lh] of pripady) {
    const r = zpl([strana], profil).split('\n');
    assert.equal(r[4], lh, JSON.stringify(profil));
  }
});

test('stride, padding and print quantity of a page', () => {
  // 10 dots wide: 2 bytes a row, the last 6 bits of each row 0.
  const bity = new Uint8Array([0xff, 0xc0, 0x80, 0x40]);
  const r = zpl([{ bity, sirkaPx: 10, vyskaPx: 2, pocet: 0 }], {}).split('\n');
  assert.deepEqual(r.slice(2, 7), ['^PW10', '^LL2', '^LH0,0', '^FO0,0^GFA,4,4,2,FFC08040^FS', '^PQ1,0,1,Y']);
  // A bitmap shorter than its rows: the missing bytes print white, moved or not.
  for (const [profil, pole] of [
    [{}, '^FO0,0^GFA,4,4,2,AB000000^FS'],
    [{ dpi: 203, posunY: -0.125 }, '^FO0,0^GFA,2,2,2,0000^FS'],
  ])
    assert.equal(zpl([{ bity: new Uint8Array([0xab]), sirkaPx: 16, vyskaPx: 2, pocet: 1 }], profil).split('\n')[5], pole);

  const pq = (pocet) => zpl([{ bity: new Uint8Array([0]), sirkaPx: 1, vyskaPx: 1, pocet }], {}).split('\n')[6];
  for (const [pocet, riadok] of [
    [0, '^PQ1,0,1,Y'],
    [1, '^PQ1,0,1,Y'],
    [7, '^PQ7,0,1,Y'],
    [-3, '^PQ1,0,1,Y'],
    [undefined, '^PQ1,0,1,Y'],
    [2.9, '^PQ2,0,1,Y'],
    [99999999, '^PQ99999999,0,1,Y'],
  ])
    assert.equal(pq(pocet), riadok, `pocet ${pocet}`);
});

test('a page moved left keeps its rows\' padding white even when the page had it set', () => {
  // 10 dots wide with the 6 padding bits of each row set; moved 3 dots left the
  // rows are 7 dots, and nothing may print at dots 7..9 of the label.
  const bity = new Uint8Array([0xff, 0xff, 0x00, 0x7f]);
  const r = zpl([{ bity, sirkaPx: 10, vyskaPx: 2, pocet: 1 }], { dpi: 254, posunX: -0.3 }).split('\n');
  assert.deepEqual(r.slice(4, 6), ['^LH0,0', '^FO0,0^GFA,2,2,1,FE02^FS']);
});

test('a print quantity above 99,999,999 is refused, never written', () => {
  for (const pocet of [100000000, 1e21, Infinity, '123456789']) {
    const strany = [PRIKLAD[0], { ...PRIKLAD[1], pocet }];
    assert.throws(
      () => ZPL.vytvor({ strany, profil: { dpi: 203 } }),
      (e) => e instanceof Error && e.message === CHYBA_KOPIE && e.message.startsWith('chyba.'),
      `pocet ${pocet}`,
    );
  }
  assert.equal(CHYBA_KOPIE, 'chyba.prilisVelaKopii');
});

// ---------------------------------------------------------------------------
// Round trip: decode every ^GFA back into dots and compare with the page moved
// by the profile's offsets. Sizes cover widths around a byte, a page of exactly
// 99,999 bytes, one just above, and a 104 × 150 mm page at 600 dpi.

const DPI = 203;
const OBEH = [
  { nazov: '1 dot', w: 1, h: 1, dx: 0, dy: 0 },
  { nazov: '7 × 3', w: 7, h: 3, dx: 2, dy: 1 },
  { nazov: '8 × 5 moved left 3', w: 8, h: 5, dx: -3, dy: 0 },
  { nazov: '9 × 4 moved up 2', w: 9, h: 4, dx: 0, dy: -2 },
  { nazov: '10 × 6 moved left 9, down 1', w: 10, h: 6, dx: -9, dy: 1 },
  { nazov: '17 × 9 moved left 8, up 8', w: 17, h: 9, dx: -8, dy: -8 },
  { nazov: '100 × 40 moved left 13, up 5', w: 100, h: 40, dx: -13, dy: -5 },
  { nazov: 'moved off the label', w: 12, h: 4, dx: -12, dy: 0, bezPola: true },
  { nazov: 'exactly 99,999 bytes', w: 24, h: 33333, dx: 0, dy: 0, polia: 1 },
  { nazov: '100,000 bytes in two bands', w: 32, h: 25000, dx: 0, dy: 0, polia: 2 },
  { nazov: '100,002 bytes in two bands', w: 24, h: 33334, dx: 0, dy: 0, polia: 2 },
  { nazov: '600 dpi 104 × 150 mm', w: 2457, h: 3543, dx: 0, dy: 0, polia: 11, dpi: 600 },
  { nazov: '600 dpi moved left 21, up 7', w: 2457, h: 3543, dx: -21, dy: -7, polia: 11, dpi: 600 },
  { nazov: '600 dpi moved right 5, down 3', w: 2457, h: 3543, dx: 5, dy: 3, polia: 11, dpi: 600 },
];

for (const [i, p] of OBEH.entries()) {
  test(`round trip: ${p.nazov}`, () => {
    const dpi = p.dpi ?? DPI;
    const bity = nahodnaStrana(p.w, p.h, 0x9e3779b9 + i);
    const kopia = bity.slice();
    const profil = { dpi, posunX: (p.dx * 25.4) / dpi, posunY: (p.dy * 25.4) / dpi, tmavost: 20 };
    const strany = [
      { bity, sirkaPx: p.w, vyskaPx: p.h, pocet: 3 },
      { bity: new Uint8Array(bity.length), sirkaPx: p.w, vyskaPx: p.h, pocet: 1 },
    ];
    const { formaty, tmavosti } = dekodujZpl(zpl(strany, profil));
    assert.deepEqual(bity, kopia, 'the page is not changed');
    assert.deepEqual(tmavosti, [{ pred: 0, n: 20 }]);
    assert.equal(formaty.length, 2);
    for (const [k, f] of formaty.entries()) {
      assert.ok(f.ci);
      assert.deepEqual([f.w, f.h, f.pq], [p.w, p.h, strany[k].pocet]);
      assert.deepEqual([f.lx, f.ly], [Math.max(p.dx, 0), Math.max(p.dy, 0)]);
      if (p.bezPola) assert.equal(f.polia.length, 0);
      if (p.polia) assert.equal(f.polia.length, p.polia);
      // Bands lie one under another from the top, without gaps.
      let y = 0;
      for (const pole of f.polia) {
        assert.deepEqual([pole.x, pole.y], [0, y]);
        y += pole.data.length / pole.stride;
      }
      if (!p.bezPola) assert.equal(y, p.h - Math.max(-p.dy, 0));
      const ocakavane = posunutaStrana(strany[k].bity, p.w, p.h, p.dx, p.dy);
      assert.ok(Buffer.from(etiketaZFormatu(f)).equals(Buffer.from(ocakavane)), 'dots as on the page');
    }
  });
}

test('a page of up to 99,999 bytes is one graphic field at the origin', () => {
  const w = 24, h = 33333; // 3 bytes a row
  const bity = nahodnaStrana(w, h, 7);
  const r = zpl([{ bity, sirkaPx: w, vyskaPx: h, pocet: 1 }], { dpi: 203 }).split('\n');
  assert.ok(r[5].startsWith('^FO0,0^GFA,99999,99999,3,'));
  assert.equal(r[5].length, '^FO0,0^GFA,99999,99999,3,'.length + 2 * 99999 + 3);
  assert.equal(r[6], '^PQ1,0,1,Y');
});

test('a larger page is sent as bands of whole rows, at most 99,999 bytes each', () => {
  const w = 2457, h = 3543; // 308 bytes a row: 324 rows (99,792 bytes) a band
  const bity = nahodnaStrana(w, h, 11);
  const hlavy = zpl([{ bity, sirkaPx: w, vyskaPx: h, pocet: 1 }], { dpi: 600 })
    .split('\n')
    .filter((r) => r.startsWith('^FO'))
    .map((r) => r.slice(0, r.indexOf(',308,') + 5));
  const ocakavane = [];
  for (let y = 0; y < h; y += 324) {
    const n = Math.min(324, h - y) * 308;
    ocakavane.push(`^FO0,${y}^GFA,${n},${n},308,`);
  }
  assert.deepEqual(hlavy, ocakavane);
  assert.equal(ocakavane.at(-1), '^FO0,3240^GFA,93324,93324,308,');
});
