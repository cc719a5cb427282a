// Batch preparation and sending in headless Chromium, in the bridge's
// demonstration mode: page arithmetic with copies as counts, rows of labels,
// the 180° turn, odd records, and the requests seen in __posledna_tlac.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { otvor, spusti, docasnyPriecinok } from './prehliadac.js';

let o;
let tmp;
before(async () => {
  o = await otvor({ moduly: { R: '/js/render.js', T: '/js/tlac.js', ST: '/js/strana.js' } });
  tmp = await docasnyPriecinok();
  await o.page.evaluate(() => {
    // A preparation with its page bitmaps as Base64, ready to leave the page.
    window.priprav = async (davka, sablony, profil) => {
      const p = await window.T.pripravDavku(davka, sablony, profil, new Date(2026, 11, 5));
      return {
        ...p,
        ulohy: p.ulohy.map((u) => ({
          ...u,
          sablona: u.sablona.id,
          strany: u.strany.map((s) => ({ ...s, bity: window.ST.bajtyNaB64(s.bity), dlzka: s.bity.length })),
        })),
      };
    };
  });
}, { timeout: 120_000 });

after(async () => {
  await o?.zatvor();
  await tmp?.zmaz();
});

const priprav = (davka, sablony, profil) => o.page.evaluate(([d, s, p]) => window.priprav(d, s, p), [davka, sablony, profil]);
const b = (strana) => Buffer.from(strana.bity, 'base64');
const dot = (s, bity, x, y) => (bity[y * ((s.sirkaPx + 7) >> 3) + (x >> 3)] >> (7 - (x & 7))) & 1;
function ciernychVStlpcoch(s, od, po) {
  const bity = b(s);
  let n = 0;
  for (let y = 0; y < s.vyskaPx; y++) for (let x = od; x < po; x++) n += dot(s, bity, x, y);
  return n;
}

// A label with ink all over (a filled box inset by one millimetre), so each slot shows.
const stitok = (id, sirka, vyska, stlpce, medzeraX, nazov = id) => ({
  id, nazov, sirka, vyska, stlpce, medzeraX,
  prvky: [{ id: 'r', typ: 'tvar', tvar: 'ramcek', vypln: true, x: 1, y: 1, w: sirka - 2, h: vyska - 2 }],
});
const PROFIL = { tlaciaren: 'ZDesigner GK420d', dpi: 203, jazyk: 'ovladac' };

test('page arithmetic of the worked examples: copies as counts, the whole row in millimetres', async () => {
  const tabulka = [
    { s: stitok('a', 50, 30, 2, 2), pocet: 5, dpi: 203, strany: [[816, 240, 2], [816, 240, 1]], mm: ['102.100', '30.030'], etikiet: 5, stran: 3 },
    { s: stitok('b', 30, 20, 3, 3), pocet: 7, dpi: 300, strany: [[1132, 236, 2], [1132, 236, 1]], mm: ['95.843', '19.981'], etikiet: 7, stran: 3 },
    { s: stitok('c', 50, 30, 1, 2), pocet: 12, dpi: 203, strany: [[400, 240, 12]], mm: ['50.049', '30.030'], etikiet: 12, stran: 12 },
    { s: stitok('d', 30, 20, 3, 3), pocet: 2, dpi: 203, strany: [[768, 160, 1]], mm: ['96.095', '20.020'], etikiet: 2, stran: 1 },
    { s: stitok('e', 30, 20, 3, 3), pocet: 6, dpi: 203, strany: [[768, 160, 2]], mm: ['96.095', '20.020'], etikiet: 6, stran: 2 },
    { s: stitok('f', 30, 20, 3, 3), pocet: '7', dpi: 0, strany: [[768, 160, 2], [768, 160, 1]], mm: ['96.095', '20.020'], etikiet: 7, stran: 3 },
    { s: stitok('g', 30, 20, 3, 3), pocet: 2.9, dpi: undefined, strany: [[768, 160, 1]], mm: ['96.095', '20.020'], etikiet: 2, stran: 1 },
  ];
  for (const t of tabulka) {
    const p = await priprav([{ sablonaId: t.s.id, pocet: t.pocet, premenne: {} }], [t.s], { ...PROFIL, dpi: t.dpi });
    assert.equal(p.ulohy.length, 1);
    const u = p.ulohy[0];
    assert.deepEqual(u.strany.map((s) => [s.sirkaPx, s.vyskaPx, s.pocet]), t.strany, t.s.id);
    assert.deepEqual([u.sirkaMm.toFixed(3), u.vyskaMm.toFixed(3)], t.mm, t.s.id);
    assert.deepEqual([p.etikiet, p.stran], [t.etikiet, t.stran]);
    for (const s of u.strany) assert.equal(s.dlzka, ((s.sirkaPx + 7) >> 3) * s.vyskaPx);
  }
});

test('rest pages hold the labels in the first places; turned pages hold them on the right, upside down', async () => {
  const s = stitok('r', 30, 20, 3, 3);
  const [rovno, otocene] = await Promise.all([false, true].map((otocit) => priprav(
    [{ sablonaId: 'r', pocet: 4, premenne: {} }], [s], { ...PROFIL, otocit })));
  // 203 dpi: labels of 240 dots, gaps of 24: places at 0, 264, 528
  const [plna, zvysok] = rovno.ulohy[0].strany;
  assert.deepEqual([plna.pocet, zvysok.pocet], [1, 1]);
  const naMiesto = ciernychVStlpcoch(plna, 0, 240);
  assert.ok(naMiesto > 0);
  assert.deepEqual([0, 264, 528].map((x) => ciernychVStlpcoch(plna, x, x + 240)), [naMiesto, naMiesto, naMiesto]);
  assert.deepEqual([0, 264, 528].map((x) => ciernychVStlpcoch(zvysok, x, x + 240)), [naMiesto, 0, 0]);
  assert.equal(ciernychVStlpcoch(plna, 240, 264), 0, 'gaps stay white');
  const zvysokOtoceny = otocene.ulohy[0].strany[1];
  assert.deepEqual([0, 264, 528].map((x) => ciernychVStlpcoch(zvysokOtoceny, x, x + 240)), [0, 0, naMiesto]);
  // the turned page is exactly the upright page turned, dot for dot
  const w = zvysok.sirkaPx;
  const h = zvysok.vyskaPx;
  const hore = b(zvysok);
  const dole = b(zvysokOtoceny);
  let zle = 0;
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (dot(zvysok, hore, x, y) !== dot(zvysok, dole, w - 1 - x, h - 1 - y)) zle++;
  assert.equal(zle, 0);
  assert.deepEqual([otocene.ulohy[0].sirkaMm, otocene.etikiet, otocene.stran], [rovno.ulohy[0].sirkaMm, 4, 2]);
});

test('rows: skipped counts and templates, row numbers in the records, variables per row', async () => {
  const s = {
    id: 's1', nazov: 'Premenné', sirka: 40, vyska: 20,
    prvky: [
      { id: 't1', typ: 'text', text: 'Hmotnosť: {hmotnost}', x: 1, y: 1, w: 38 },
      { id: 'k1', typ: 'kod', kod: 'ean13', hodnota: '{ean}', x: 1, y: 6, w: 30, h: 12 },
    ],
  };
  const davka = [
    { sablonaId: 's1', pocet: '0' },
    { sablonaId: 's1', pocet: '' },
    { sablonaId: 's1', pocet: 'abc' },
    { sablonaId: 'neexistuje', pocet: 5 },
    { sablonaId: 's1', pocet: -3 },
    { sablonaId: 's1', pocet: 2 }, // no premenne: both placeholders unfilled
    { sablonaId: 's1', pocet: 1, premenne: { HMOTNOST: '1 kg', ean: '858123456789' } },
    null,
  ];
  const p = await priprav(davka, [s], PROFIL);
  assert.equal(p.ulohy.length, 2);
  assert.deepEqual([p.etikiet, p.stran], [3, 3]);
  assert.deepEqual(p.chyby, [
    { riadok: 6, sablona: 'Premenné', id: 't1', kluc: 'chyba.premenna', text: '{hmotnost}' },
    { riadok: 6, sablona: 'Premenné', id: 'k1', kluc: 'kod.chyba.lenCislice', chyba: 'kod.chyba.lenCislice' },
  ]);
  const prazdna = await priprav([], [s], PROFIL);
  assert.deepEqual([prazdna.ulohy, prazdna.etikiet, prazdna.stran, prazdna.chyby], [[], 0, 0, []]);
});

test('odd records never crash preparation and give sane pages', async () => {
  const zaklad = stitok('x', 20, 10, 1, 0);
  const tabulka = [
    { zmena: { stlpce: 2.5 }, n: 2 },
    { zmena: { stlpce: -1 }, n: 1 },
    { zmena: { stlpce: 15 }, n: 10 },
    { zmena: { stlpce: 'abc' }, n: 1 },
    { zmena: { stlpce: 3, medzeraX: -4 }, n: 3, sirka: 3 * 160 },
    { zmena: { stlpce: 2, medzeraX: 1.06 }, n: 2, sirka: 2 * 160 + 8 },
    { zmena: { sirka: -5, vyska: 0, stlpce: 2 }, n: 2, sirka: 2, vyska: 1 },
    { zmena: { sirka: NaN, vyska: 'x', prvky: 'nie' }, n: 1, sirka: 1, vyska: 1 },
  ];
  for (const { zmena, n, sirka, vyska } of tabulka) {
    const s = { ...zaklad, ...zmena };
    const p = await priprav([{ sablonaId: 'x', pocet: 25, premenne: {} }], [s], { ...PROFIL, dpi: 0 });
    const u = p.ulohy[0];
    const plne = Math.floor(25 / n);
    const zvysok = 25 % n;
    assert.deepEqual(u.strany.map((x) => x.pocet), zvysok ? [plne, 1] : [plne], JSON.stringify(zmena));
    if (sirka !== undefined) assert.equal(u.strany[0].sirkaPx, sirka, JSON.stringify(zmena));
    if (vyska !== undefined) assert.equal(u.strany[0].vyskaPx, vyska);
    assert.ok(Number.isFinite(u.sirkaMm) && u.sirkaMm > 0 && Number.isFinite(u.vyskaMm) && u.vyskaMm > 0);
    assert.equal(p.etikiet, 25);
  }
});

test('driver path in demonstration mode: each job as its request, the last one in __posledna_tlac', async () => {
  const sablony = [stitok('a', 50, 30, 2, 2, 'Tlačenka'), stitok('b', 40, 20, 1, 0, 'Štítok 50×30')];
  const profil = { ...PROFIL, posunX: 1.5, posunY: -0.25, nastavitPapier: false };
  const r = await o.page.evaluate(async ([s, pr]) => {
    const p = await window.T.pripravDavku([{ sablonaId: 'a', pocet: 5 }, { sablonaId: 'b', pocet: 3 }], s, pr, new Date());
    const n = await window.T.odosli(p, pr);
    const strana = p.ulohy[1].strany[0];
    return { n, posledna: window.__posledna_tlac, ocakavaneB64: window.ST.bajtyNaB64(strana.bity) };
  }, [sablony, profil]);
  assert.equal(r.n, 3 + 3);
  const k = 203 / 25.4;
  const { davka, poradie, ...posledna } = r.posledna;
  assert.match(davka, /^davka-/);
  assert.equal(poradie, 1, 'the second request of the batch');
  assert.deepEqual(posledna, {
    poziadavka: {
      tlaciaren: 'ZDesigner GK420d',
      nazovUlohy: 'Drumvesta – Štítok 50×30',
      sirkaMm: 320 / k,
      vyskaMm: 160 / k,
      posunXMm: 1.5,
      posunYMm: -0.25,
      nastavitPapier: false,
      strany: [{ sirkaPx: 320, vyskaPx: 160, dataB64: r.ocakavaneB64, pocet: 3 }],
    },
  });
});

test('raw path in demonstration mode: one ZPL job whose graphic fields are the page dots', async () => {
  const s = stitok('a', 30, 20, 3, 3, 'Tlačenka');
  const profil = { ...PROFIL, dpi: 0, jazyk: 'zpl', tmavost: 15 };
  const r = await o.page.evaluate(async ([s, pr]) => {
    const p = await window.T.pripravDavku([{ sablonaId: 'a', pocet: 4 }], [s], pr, new Date());
    const n = await window.T.odosli(p, pr);
    const hex = (bity) => Array.from(bity, (x) => x.toString(16).toUpperCase().padStart(2, '0')).join('');
    return { n, posledna: window.__posledna_tlac, strany: p.ulohy[0].strany.map((x) => ({ hex: hex(x.bity), w: x.sirkaPx, h: x.vyskaPx, pocet: x.pocet })) };
  }, [s, profil]);
  assert.deepEqual(Object.keys(r.posledna), ['tlaciaren', 'nazovUlohy', 'dataB64', 'davka', 'poradie']);
  assert.equal(r.posledna.tlaciaren, 'ZDesigner GK420d');
  assert.equal(r.posledna.nazovUlohy, 'Drumvesta');
  assert.equal(r.n, r.posledna.dataB64.length);
  const zpl = Buffer.from(r.posledna.dataB64, 'base64').toString('latin1');
  assert.equal(zpl.match(/~SD15\n/g).length, 1);
  assert.equal(zpl.match(/\^XA/g).length, 2);
  for (const strana of r.strany) {
    assert.ok(zpl.includes(`^PW${strana.w}\n^LL${strana.h}\n`));
    assert.ok(zpl.includes(`^PQ${strana.pocet},0,1,Y`));
  }
  // the graphic fields of the first format, joined, are the first page's bytes
  const prvy = zpl.slice(0, zpl.indexOf('^XZ'));
  const data = [...prvy.matchAll(/\^GFA,\d+,\d+,\d+,([0-9A-F]*)\^FS/g)].map((m) => m[1]).join('');
  assert.equal(data, r.strany[0].hex);
});

test('the sample template prepared for print: its bar code decodes from the job page', async () => {
  const b64 = await o.page.evaluate(async () => {
    const { sablonaTlacenka } = await import('/js/predvolene.js');
    const s = sablonaTlacenka();
    const pr = { tlaciaren: 'x', dpi: 300, jazyk: 'ovladac', otocit: false };
    const p = await window.T.pripravDavku([{ sablonaId: s.id, pocet: 10, premenne: { ...s.ukazka } }], [s], pr, new Date());
    const st = p.ulohy[0].strany[0];
    return window.ST.bityNaPng(st.bity, st.sirkaPx, st.vyskaPx, 300);
  });
  const subor = path.join(tmp.cesta, 'tlacenka.png');
  await fs.writeFile(subor, Buffer.from(b64, 'base64'));
  const z = await spusti('zbarimg', ['--raw', '-q', subor]);
  assert.equal(z.von.trim(), '8581234567894');
  const c = await spusti('pngcheck', ['-v', subor]);
  assert.match(c.von, /11811x11811 pixels\/meter/);
});

test('error records without drawing equal the render\'s, case by case', async () => {
  const v = await o.page.evaluate(() => {
    const { R, T } = window;
    const s = (prvky, sirka = 60) => ({ id: 's', nazov: 'S', sirka, vyska: 30, prvky });
    const text = (id, t, ine = {}) => ({ id, typ: 'text', x: 1, y: 1, w: 50, text: t, ...ine });
    const kod = (id, kodTyp, hodnota) => ({ id, typ: 'kod', kod: kodTyp, x: 1, y: 8, w: 40, h: 15, hodnota });
    const proto = T.nastavVlastnu({}, '__proto__', 'p');
    const pripady = [
      [s([text('a', '{a} a {b}'), text('b', 'bez')]), {}],
      [s([text('a', '{a} a {b}')]), { A: 'x' }],
      [s([text('a', '{a}')]), { a: '' }],
      [s([text('a', '{a}')]), undefined], // no values at all: nothing reported, as in the design view
      [s([text('a', '{ a }{b}')]), { b: 'y' }],
      [s([{ id: 'd', typ: 'datum', x: 1, y: 1, w: 50, predpona: '{p} ', pripona: ' {q}', dni: 3, format: 'DD.MM.YYYY' }]), { P: '1' }],
      [s([text('h', '{x}', { skryty: true }), { id: 'n', typ: 'nic', text: '{x}' }, null, text('t', '{x}')]), {}],
      [s([text('a', '{__proto__}'), text('b', '{constructor}')]), proto],
      [s([kod('k1', 'ean13', '8581234567890'), kod('k2', 'ean8', 'ab'), kod('k3', 'code128', 'č'), kod('k4', undefined, '{ean}')]), {}],
      [s([kod('k1', 'ean13', '{ean}'), kod('k2', 'code128', '{x}')]), { EAN: '858123456789', x: 'ok' }],
    ];
    const kontext = (premenne) => ({ dpi: 203, premenne, datum: new Date(2026, 11, 5), obrazky: new Map() });
    const dvojice = pripady.map(([sab, premenne]) => [R.chybyVykreslenia(sab, kontext(premenne)), R.vykresli(sab, kontext(premenne)).chyby]);
    const chyba = (f) => { try { f(); return null; } catch (e) { return { kluc: e.kluc, w: e.w, h: e.h } } };
    const velka = s([text('a', '{a}')], 5000);
    return { dvojice, velka: [chyba(() => R.chybyVykreslenia(velka, { dpi: 600 })), chyba(() => R.vykresli(velka, { dpi: 600 }))] };
  });
  for (const [bezKreslenia, render] of v.dvojice) assert.deepEqual(bezKreslenia, render);
  assert.equal(v.dvojice.filter(([c]) => c.length).length, 7, 'the table has records to compare');
  assert.equal(v.velka[0]?.kluc, 'chyba.velkaEtiketa');
  assert.deepEqual(v.velka[0], v.velka[1]);
});

test('the summary reports what preparation reports, rows alike sharing one entry, every change seen', async () => {
  const v = await o.page.evaluate(async () => {
    const { ST, T } = window;
    const sab = {
      id: 's1', nazov: 'Premenné', sirka: 40, vyska: 20, stlpce: 2, medzeraX: 2,
      prvky: [
        { id: 't1', typ: 'text', text: '{hmotnost} {Nazov}', x: 1, y: 1, w: 38 },
        { id: 'd1', typ: 'datum', predpona: '{sarza}:', dni: 1, format: 'DD.MM.YYYY', x: 1, y: 5, w: 38 },
        { id: 'k1', typ: 'kod', kod: 'ean13', hodnota: '{ean}', x: 1, y: 8, w: 30, h: 10 },
      ],
    };
    const druha = { id: 's2', nazov: 'Druhá', sirka: 30, vyska: 10, prvky: [{ id: 't', typ: 'text', text: '{hmotnost}', x: 1, y: 1, w: 28 }] };
    const plne = { hmotnost: '1 kg', nazov: 'N', sarza: 'S1', ean: '858123456789' };
    const davka = [
      { sablonaId: 's1', pocet: 3, premenne: { ...plne } },
      { sablonaId: 's1', pocet: 1, premenne: { ...plne, navyse: 'iné' } }, // an unused name: alike
      { sablonaId: 's1', pocet: 2, premenne: { HMOTNOST: '1 kg', nazov: 'N', sarza: 'S1', ean: '858123456789' } },
      { sablonaId: 's1', pocet: 1, premenne: { hmotnost: '', nazov: 'N' } },
      { sablonaId: 's1', pocet: 1, premenne: { ...plne, ean: '8581234567890' } },
      { sablonaId: 's2', pocet: 1, premenne: { ...plne } }, // same values, another template: not alike
      { sablonaId: 's2', pocet: 5 },
      { sablonaId: 's1', pocet: 0, premenne: {} },
      { sablonaId: 's1', pocet: 1 },
    ];
    const profil = { tlaciaren: 'x', dpi: 203, jazyk: 'zpl', otocit: true };
    const porovnaj = async (d, datum, vybrany) => {
      const p = await T.pripravDavku(d, [sab, druha], profil, datum);
      const s = await T.suhrnDavky(d, [sab, druha], profil, datum, { vybrany });
      const j = p.ulohy.findIndex((u) => u.riadok === vybrany + 1);
      const st = p.ulohy[j].strany[0];
      return {
        priprava: { etikiet: p.etikiet, stran: p.stran, uloh: p.ulohy.length, chyby: p.chyby, nahlad: ST.bajtyNaB64(st.bity) },
        suhrn: { etikiet: s.etikiet, stran: s.stran, uloh: s.uloh, chyby: s.chyby, nahlad: ST.bajtyNaB64(s.nahlad.bity) },
      };
    };
    const kola = [await porovnaj(davka, new Date(2026, 11, 5), 0)];
    davka[3].premenne.sarza = 'S9'; // one value filled: its record goes
    davka[0].premenne.hmotnost = '{x}'; // a value that itself reads as a placeholder
    kola.push(await porovnaj(davka, new Date(2026, 11, 5), 3));
    sab.prvky[1].predpona = '{novy}'; // the template's content changed in place
    kola.push(await porovnaj(davka, new Date(2026, 11, 6), 4));
    return kola;
  });
  for (const [i, { priprava, suhrn }] of v.entries()) assert.deepEqual(suhrn, priprava, `round ${i + 1}`);
  assert.ok(v[0].suhrn.chyby.length >= 6);
  assert.notDeepEqual(v[1].suhrn.chyby, v[0].suhrn.chyby);
  assert.ok(v[2].suhrn.chyby.some((c) => c.text === '{novy}'));
});

test('no page errors', () => assert.deepEqual(o.chyby, []));
