// Batch sending and variable names, against a fake host placed where the
// window shell places its command object.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

const volania = [];
let odpovedaj = async () => 0;
globalThis.__DRUMVESTA__ = {
  invoke(prikaz, args) {
    volania.push({ prikaz, args });
    return odpovedaj(prikaz, args, volania.length);
  },
};
const {
  premenneSablony, odosli, osudRiadkov, riadkyUloh, riadokZastavenia, rawSubor, rawCasti, pocetRiadku, MAX_ETIKIET, pripravDavku, suhrnDavky, skontrolujDavku, csvNaDavku, citajCsv,
} = await import('../../ui/js/tlac.js');
const { vHostiteli } = await import('../../ui/js/most.js');

// The host's last word on a batch whose jobs all stand.
const davkaStoji = (stav = 'caka') => ({
  zastavena: null,
  ulohy: volania.filter((v) => v.prikaz !== 'tlac_davka').map((v) => ({ poradie: v.args.poradie, stav })),
});
const ODPOVEDE = {
  tlac_obrazy: (args) => args.poziadavka.strany.reduce((a, s) => a + s.pocet, 0),
  tlac_surovo: (args) => args.dataB64.length,
  tlac_davka: () => davkaStoji(),
};
beforeEach(() => {
  volania.length = 0;
  odpovedaj = async (prikaz, args) => ODPOVEDE[prikaz](args);
});
// The print requests alone, without the batch's last look.
const tlace = () => volania.filter((v) => v.prikaz !== 'tlac_davka');

const strana = (bajty, sirkaPx, vyskaPx, pocet) => ({ bity: Uint8Array.from(bajty), sirkaPx, vyskaPx, pocet });
const uloha = (nazov, strany, etikiet) => ({ sablona: { id: 's-' + nazov, nazov }, strany, sirkaMm: 1.5, vyskaMm: 0.25, etikiet });
const priprava = () => ({
  ulohy: [
    uloha('Tlačenka', [strana([0xf0, 0x00, 0x00, 0x10], 12, 2, 2), strana([0xf0, 0, 0, 0], 12, 2, 1)], 5),
    uloha('Štítok', [strana([0xff, 0x80], 9, 1, 12)], 12),
    uloha('Tretí', [strana([0x01], 8, 1, 1)], 1),
  ],
  etikiet: 18,
  stran: 16,
  chyby: [],
});
const PROFIL = { tlaciaren: 'ZDesigner GK420d', dpi: 203, jazyk: 'ovladac', posunX: 1.5, posunY: '-0,5', nastavitPapier: undefined };

test('the fake host is in use', () => assert.equal(vHostiteli, true));

test('premenneSablony lists each name once in order of first appearance', () => {
  const tabulka = [
    { s: undefined, mena: [] },
    { s: { prvky: [] }, mena: [] },
    {
      s: {
        prvky: [
          { typ: 'text', text: 'Hmotnosť: {hmotnost} {Hmotnost}' },
          { typ: 'datum', predpona: '{ sarza }:', pripona: '{hmotnost}' },
          { typ: 'kod', hodnota: '{{kod}}' },
          { typ: 'text', text: '{} { } {a{b}c}' },
          { typ: 'text', text: 42 },
          null,
        ],
      },
      mena: ['hmotnost', 'Hmotnost', 'sarza', 'kod', '', 'b'],
    },
  ];
  for (const { s, mena } of tabulka) assert.deepEqual(premenneSablony(s), mena);
});

test('driver path: one request per job in order, fields in order, sum of the replies', async () => {
  const n = await odosli(priprava(), PROFIL);
  assert.equal(n, 3 + 12 + 1);
  assert.deepEqual(volania.map((v) => v.prikaz), ['tlac_obrazy', 'tlac_obrazy', 'tlac_obrazy', 'tlac_davka']);
  const p = volania[0].args.poziadavka;
  assert.deepEqual(Object.keys(volania[0].args), ['poziadavka', 'davka', 'poradie']);
  // One batch, its requests numbered in order; its end asks about that batch.
  const davka = volania[0].args.davka;
  assert.match(davka, /^davka-/);
  assert.deepEqual(volania.map((v) => [v.args.davka, v.args.poradie]), [[davka, 0], [davka, 1], [davka, 2], [davka, undefined]]);
  assert.deepEqual(Object.keys(p), ['tlaciaren', 'nazovUlohy', 'sirkaMm', 'vyskaMm', 'posunXMm', 'posunYMm', 'nastavitPapier', 'strany']);
  assert.deepEqual(p, {
    tlaciaren: 'ZDesigner GK420d',
    nazovUlohy: 'Drumvesta – Tlačenka',
    sirkaMm: 1.5,
    vyskaMm: 0.25,
    posunXMm: 1.5,
    posunYMm: 0, // "-0,5" is no number
    nastavitPapier: true,
    strany: [
      { sirkaPx: 12, vyskaPx: 2, dataB64: '8AAAEA==', pocet: 2 },
      { sirkaPx: 12, vyskaPx: 2, dataB64: '8AAAAA==', pocet: 1 },
    ],
  });
  assert.equal(volania[1].args.poziadavka.nazovUlohy, 'Drumvesta – Štítok');
  assert.ok(!('vystup' in p));
});

test('driver path options: nastavitPapier only false turns it off; jazyk "" or missing is the driver', async () => {
  const tabulka = [
    { zmena: { nastavitPapier: false }, papier: false },
    { zmena: { nastavitPapier: 0 }, papier: true },
    { zmena: { jazyk: '' }, papier: true },
    { zmena: { jazyk: undefined, posunX: undefined }, papier: true },
  ];
  for (const { zmena, papier } of tabulka) {
    volania.length = 0;
    await odosli(priprava(), { ...PROFIL, ...zmena });
    assert.equal(tlace().length, 3);
    assert.equal(volania[0].prikaz, 'tlac_obrazy');
    assert.equal(volania[0].args.poziadavka.nastavitPapier, papier);
  }
});

test('driver path: each job awaited; the second rejected stops the third, the text passed on', async () => {
  // Requests with the host, counted as each one comes: the most there ever were at once.
  let otvorene = 0;
  let najviac = 0;
  odpovedaj = (prikaz, args, poradie) => {
    if (prikaz === 'tlac_davka') return davkaStoji();
    najviac = Math.max(najviac, ++otvorene);
    return new Promise((ok, zle) => setTimeout(() => {
      otvorene--;
      if (poradie === 2) zle('Tlačiareň neodpovedá (chyba 1722)');
      else ok(7);
    }, 20));
  };
  await assert.rejects(odosli(priprava(), PROFIL), (e) => e === 'Tlačiareň neodpovedá (chyba 1722)');
  assert.equal(najviac, 1, 'one request with the host at a time');
  assert.equal(tlace().length, 2);
  assert.equal(volania.at(-1).prikaz, 'tlac_davka', 'a failed batch still asks what became of its jobs');
});

test('driver path: the next job is made while the host prints the one before, and sent only after its answer', async () => {
  const zaznam = [];
  let uzavrete = false;
  async function* postupne() {
    try {
      for (const [i, u] of priprava().ulohy.entries()) {
        zaznam.push(`urob ${i + 1}`);
        yield u;
      }
    } finally {
      uzavrete = true;
    }
  }
  odpovedaj = (prikaz, args, poradie) => {
    if (prikaz === 'tlac_davka') return davkaStoji();
    zaznam.push(`posli ${poradie}`);
    return new Promise((ok, zle) => setTimeout(() => {
      zaznam.push(`odpoved ${poradie}`);
      if (poradie === 2) zle('Tlačiareň neodpovedá (chyba 1722)');
      else ok(1);
    }, 10));
  };
  await assert.rejects(odosli({ ulohy: postupne() }, PROFIL), (e) => e === 'Tlačiareň neodpovedá (chyba 1722)');
  // The third job was made ahead but never sent; the jobs' source was closed.
  assert.deepEqual(zaznam, ['urob 1', 'posli 1', 'urob 2', 'odpoved 1', 'posli 2', 'urob 3', 'odpoved 2']);
  assert.equal(uzavrete, true);
});

test('raw path: the whole batch as one tlac_surovo named by the product', async () => {
  const profil = { ...PROFIL, jazyk: 'zpl', tmavost: 7.5, posunX: -0.5, posunY: 1.2 };
  const n = await odosli(priprava(), profil);
  assert.equal(tlace().length, 1);
  const { prikaz, args } = volania[0];
  assert.equal(prikaz, 'tlac_surovo');
  assert.deepEqual(Object.keys(args), ['tlaciaren', 'nazovUlohy', 'dataB64', 'davka', 'poradie']);
  assert.equal(args.poradie, 0);
  assert.equal(args.tlaciaren, 'ZDesigner GK420d');
  assert.equal(args.nazovUlohy, 'Drumvesta');
  assert.equal(n, args.dataB64.length);
  const text = Buffer.from(args.dataB64, 'base64').toString('latin1');
  assert.deepEqual(text, Buffer.from(rawSubor(priprava(), profil)).toString('latin1'));
  assert.equal(text.match(/\^XA/g).length, 4, 'one label format per page');
  assert.equal(text.match(/~SD08/g).length, 3, 'one darkness line per job');
  assert.match(text, /\^PQ12,0,1,Y/);
});

test('raw path: a job the host stops ends the batch; only the rows of jobs accepted before it are heard', async () => {
  // Three rows of about 3 MB of ZPL each: one raw job each. Random dots, so nothing shrinks.
  const velka = (riadok) => {
    const bity = new Uint8Array(1000 * 1500);
    for (let i = 0; i < bity.length; i++) bity[i] = (i * 2654435761 + riadok) >>> 24;
    return { ...uloha(`R${riadok}`, [strana(bity, 8000, 1500, 1)], 1), riadok };
  };
  const ulohy = [velka(1), velka(2), velka(3)];
  const profil = { ...PROFIL, jazyk: 'zpl' };
  for (const { zastavena, pocut, poslanych } of [
    { zastavena: 1, pocut: [], poslanych: 1 },
    { zastavena: 2, pocut: [1], poslanych: 2 },
    { zastavena: 3, pocut: [1, 2], poslanych: 3 },
  ]) {
    volania.length = 0;
    odpovedaj = async (prikaz, args, poradie) => {
      if (prikaz === 'tlac_davka') return davkaStoji();
      if (poradie === zastavena) throw 'Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)';
      return args.dataB64.length;
    };
    const pocute = [];
    await assert.rejects(odosli({ ulohy }, profil, (o) => pocute.push(...o.ulohy.map((u) => u.riadok))),
      (e) => e === 'Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)');
    assert.deepEqual(pocute, pocut, `job ${zastavena} stopped`);
    assert.equal(tlace().length, poslanych, 'nothing is sent after the stop');
    assert.ok(tlace().every((v) => v.prikaz === 'tlac_surovo'));
  }
});

test('one dpi rule: a profile without a resolution converts at 203 in the language module', () => {
  const profil = { ...PROFIL, jazyk: 'zpl', posunX: 1, posunY: 2 };
  const pri203 = Buffer.from(rawSubor(priprava(), { ...profil, dpi: 203 })).toString('latin1');
  for (const dpi of [0, undefined, null, 'x']) {
    assert.equal(Buffer.from(rawSubor(priprava(), { ...profil, dpi })).toString('latin1'), pri203, String(dpi));
  }
  assert.match(pri203, /\^LH8,16/);
});

test('refusals come before anything is sent', async () => {
  const tabulka = [
    { profil: { ...PROFIL, tlaciaren: '' }, kluc: 'chyba.bezTlaciarne' },
    { profil: { ...PROFIL, tlaciaren: undefined, jazyk: 'zpl' }, kluc: 'chyba.bezTlaciarne' },
    { profil: { ...PROFIL, jazyk: 'dpl' }, kluc: 'chyba.jazykNehotovy' },
    { profil: { ...PROFIL, jazyk: 'neznamy' }, kluc: 'chyba.jazykNehotovy' },
  ];
  for (const { profil, kluc } of tabulka) {
    volania.length = 0;
    await assert.rejects(odosli(priprava(), profil), (e) => e.message === kluc);
    assert.equal(volania.length, 0);
  }
});

test('counts above 99,999,999 are refused with a clear error before anything is sent', async () => {
  assert.equal(MAX_ETIKIET, 99_999_999);
  const tabulka = [
    { etikiet: 100_000_000, pocet: 50_000_000, odmietnute: true }, // the row's count, two across
    { etikiet: Infinity, pocet: Infinity, odmietnute: true },
    { etikiet: 99_999_999, pocet: 99_999_999, odmietnute: false },
    { etikiet: undefined, pocet: 100_000_000, odmietnute: true }, // a page's copies alone
  ];
  for (const { etikiet, pocet, odmietnute } of tabulka) {
    for (const jazyk of ['ovladac', 'zpl']) {
      volania.length = 0;
      const p = priprava();
      p.ulohy[2] = uloha('Veľa', [strana([0x80], 1, 1, pocet)], etikiet);
      const profil = { ...PROFIL, jazyk };
      if (odmietnute) {
        await assert.rejects(odosli(p, profil), (e) => e.message === 'chyba.prilisVelaKopii');
        assert.equal(volania.length, 0, 'not even the first job is sent');
        assert.throws(() => rawSubor(p, { ...PROFIL, jazyk: 'zpl' }), /chyba\.prilisVelaKopii/);
      } else {
        await odosli(p, profil);
        assert.ok(volania.length > 0);
      }
    }
  }
});

test('rawSubor: null without a ready module, an empty buffer without jobs', () => {
  for (const jazyk of ['ovladac', '', 'dpl', 'tspl', undefined]) assert.equal(rawSubor(priprava(), { ...PROFIL, jazyk }), null);
  const prazdny = rawSubor({ ulohy: [], etikiet: 0, stran: 0, chyby: [] }, { jazyk: 'zpl' });
  assert.ok(prazdny instanceof Uint8Array);
  assert.equal(prazdny.length, 0);
});

test('rawCasti: parts of exactly the size asked, the last shorter, joined the bytes of rawSubor', async () => {
  const profil = { ...PROFIL, jazyk: 'zpl' };
  const cele = rawSubor(priprava(), profil);
  async function* postupne(ulohy) {
    for (const u of ulohy) yield u;
  }
  for (const max of [1, 7, 64, cele.length - 1, cele.length, cele.length + 1]) {
    const casti = [];
    for await (const c of rawCasti(postupne(priprava().ulohy), profil, max)) casti.push(Uint8Array.from(c));
    assert.ok(casti.slice(0, -1).every((c) => c.length === max), `max ${max}`);
    assert.ok(casti.at(-1).length > 0 && casti.at(-1).length <= max, `max ${max}`);
    assert.deepEqual(Buffer.concat(casti), Buffer.from(cele), `max ${max}`);
  }
  const ziadne = [];
  for await (const c of rawCasti([], profil, 8)) ziadne.push(c);
  assert.deepEqual(ziadne, []);
  await assert.rejects(rawCasti([], { ...PROFIL, jazyk: 'ovladac' }).next(), (e) => e.kluc === 'chyba.jazykNehotovy');
  const prilis = { ulohy: [uloha('X', [strana([0x80], 1, 1, MAX_ETIKIET + 1)], MAX_ETIKIET + 1)] };
  await assert.rejects(rawCasti(prilis.ulohy, profil).next(), (e) => e.kluc === 'chyba.prilisVelaKopii');
});

test('a typed count: the leading whole number in decimal, never another base or an exponent', () => {
  const pripady = [
    ['7', 7], ['0x10', 0], ['0X1f', 0], ['0b101', 0], ['0o17', 0], ['010', 10], ['1e3', 1], ['12 ks', 12], [' \t7', 7],
    ['+4', 4], ['-5', 0], ['1,5', 1], ['2.9', 2], ['', 0], ['abc', 0], [null, 0], [undefined, 0], [12, 12], ['Infinity', 0],
  ];
  assert.deepEqual(pripady.map(([t]) => [t, pocetRiadku(t)]), pripady);
});

// One rule for every count: a row as the settings store it (text or number), the same text typed
// into the count field, and the same text as a CSV cell all give one number of labels.
test('a count reads the same stored, typed and imported', async () => {
  const SABLONA = { id: 's', nazov: 'S', sirka: 10, vyska: 5, stlpce: 1, prvky: [] };
  const DATUM = new Date(2026, 0, 15);
  const pripady = [
    { hodnota: '1e3', pocet: 1 },
    { hodnota: 1e3, pocet: 1000 }, // a stored number stays what it is
    { hodnota: '12 ks', pocet: 12 },
    { hodnota: ' +7 ', pocet: 7 },
    { hodnota: '0x10', pocet: 0 },
    { hodnota: '1,5', pocet: 1 },
    { hodnota: '2.9', pocet: 2 },
    { hodnota: 2.9, pocet: 2 },
    { hodnota: '-5', pocet: 0 },
    { hodnota: -5, pocet: 0 },
    { hodnota: '', pocet: 0 },
    { hodnota: 'abc', pocet: 0 },
    { hodnota: null, pocet: 0 },
    { hodnota: undefined, pocet: 0 },
    { hodnota: true, pocet: 0 },
    { hodnota: ['5'], pocet: 0 },
    { hodnota: { pocet: 5 }, pocet: 0 },
    { hodnota: NaN, pocet: 0 },
    { hodnota: '99999999', pocet: 99_999_999 },
    { hodnota: '100000000', pocet: 100_000_000, prilis: true },
    { hodnota: 1e9, pocet: 1e9, prilis: true },
    { hodnota: '1e9', pocet: 1 },
  ];
  for (const { hodnota, pocet, prilis = false } of pripady) {
    const popis = `${typeof hodnota} ${JSON.stringify(hodnota)}`;
    // Stored: a batch row as read from the settings, through preparation and the summary.
    const davka = [{ sablonaId: 's', pocet: hodnota }];
    const priprava = await pripravDavku(davka, [SABLONA], { dpi: 203 }, DATUM);
    assert.equal(priprava.etikiet, pocet, `stored ${popis}: preparation`);
    assert.equal(priprava.ulohy.length, pocet > 0 ? 1 : 0, `stored ${popis}: jobs`);
    const suhrn = await suhrnDavky(davka, [SABLONA], { dpi: 203 }, DATUM);
    assert.equal(suhrn.etikiet, pocet, `stored ${popis}: summary`);
    if (prilis) assert.throws(() => skontrolujDavku(davka), /chyba\.prilisVelaKopii/, popis);
    else assert.doesNotThrow(() => skontrolujDavku(davka), popis);
    if (typeof hodnota !== 'string') continue;
    // Typed: the count field's text.
    assert.equal(pocetRiadku(hodnota), pocet, `typed ${popis}`);
    // Imported: the cell of a count column.
    const csv = citajCsv(`sablona;pocet;x\nS;${hodnota};1`);
    assert.equal(csvNaDavku(csv, [SABLONA], 's')[0].pocet, pocet, `imported ${popis}`);
  }
});

test('a batch whose job the host finds cancelled at its last look fails with the host text, never as sent', async () => {
  const zastavena = 'Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)';
  for (const jazyk of ['ovladac', 'zpl']) {
    volania.length = 0;
    const koniec = { zastavena, ulohy: [{ poradie: 0, stav: 'zrusena' }] };
    odpovedaj = async (prikaz, args) => (prikaz === 'tlac_davka' ? koniec : ODPOVEDE[prikaz](args));
    const pocute = [];
    await assert.rejects(odosli(priprava(), { ...PROFIL, jazyk }, null, { priKonci: (s) => pocute.push(s) }),
      (e) => e.message === zastavena, jazyk);
    assert.deepEqual(pocute, [koniec], `${jazyk}: the caller hears the host's last word once`);
  }
});

test('a stop asked for while sending: no request after it, the last word still asked for', async () => {
  for (const jazyk of ['ovladac', 'zpl']) {
    volania.length = 0;
    let zastavit = false;
    const pocute = [];
    const koniec = [];
    odpovedaj = async (prikaz, args) => {
      if (prikaz !== 'tlac_davka') zastavit = true;
      return ODPOVEDE[prikaz](args);
    };
    // Raw, rows of about 3 MB of ZPL each, so that each is a request of its own.
    const velka = (riadok) => {
      const bity = new Uint8Array(1000 * 1500);
      for (let i = 0; i < bity.length; i++) bity[i] = (i * 2654435761 + riadok) >>> 24;
      return { ...uloha(`R${riadok}`, [strana(bity, 8000, 1500, 1)], 1), riadok };
    };
    await assert.rejects(
      odosli(jazyk === 'zpl' ? { ulohy: [velka(1), velka(2), velka(3)] } : priprava(), { ...PROFIL, jazyk }, (o) => pocute.push(o), { zastavene: () => zastavit, priKonci: (s) => koniec.push(s) }),
      (e) => e.kluc === 'tlac.zastavena', jazyk);
    assert.equal(tlace().length, 1, `${jazyk}: only the request made before the stop`);
    assert.deepEqual(pocute.map((o) => o.poradie), [0]);
    assert.equal(koniec.length, 1);
    assert.deepEqual(koniec[0].ulohy, [{ poradie: 0, stav: 'caka' }]);
  }
});

test('every request is heard as it goes, the rejected one too; only the accepted ones after their answer', async () => {
  for (const jazyk of ['ovladac', 'zpl']) {
    volania.length = 0;
    const zaznam = [];
    odpovedaj = async (prikaz, args, poradie) => {
      if (prikaz === 'tlac_davka') return davkaStoji();
      zaznam.push(`host ${args.poradie}`);
      if (poradie === 2) throw 'Tlačiareň úlohu neprevzala (chyba 1282: server neodpovedal do 10 s)';
      return 1;
    };
    // Raw, rows of about 3 MB of ZPL each, so that each is a request of its own.
    const velka = (riadok) => {
      const bity = new Uint8Array(1000 * 1500);
      for (let i = 0; i < bity.length; i++) bity[i] = (i * 2654435761 + riadok) >>> 24;
      return { ...uloha(`R${riadok}`, [strana(bity, 8000, 1500, 1)], 1), riadok };
    };
    const ulohy = jazyk === 'zpl' ? [velka(1), velka(2), velka(3)] : priprava().ulohy.map((u, i) => ({ ...u, riadok: i + 1 }));
    await assert.rejects(
      odosli({ ulohy }, { ...PROFIL, jazyk }, (o) => zaznam.push(`prijata ${o.poradie}: ${o.ulohy.map((u) => u.riadok)}`),
        { odoslana: (o) => zaznam.push(`odoslana ${o.poradie}: ${o.ulohy.map((u) => u.riadok)}`) }),
      (e) => e === 'Tlačiareň úlohu neprevzala (chyba 1282: server neodpovedal do 10 s)', jazyk);
    assert.deepEqual(zaznam, ['odoslana 0: 1', 'host 0', 'prijata 0: 1', 'odoslana 1: 2', 'host 1'], jazyk);
  }
});

test('riadkyUloh: the rows that make a job, as preparation makes them', () => {
  const sablony = [{ id: 'a' }, null, { id: 'b' }];
  const davka = [
    { sablonaId: 'a', pocet: 1 }, { sablonaId: 'a', pocet: 0 }, { sablonaId: 'x', pocet: 5 }, null,
    { sablonaId: 'b', pocet: '2 ks' }, { sablonaId: 'b', pocet: '0x10' }, { pocet: 1 }, { sablonaId: 'a', pocet: 7 },
  ];
  assert.deepEqual(riadkyUloh(davka, sablony), [1, 5, 8]);
  assert.deepEqual(riadkyUloh(davka, undefined), []);
  assert.deepEqual(riadkyUloh(undefined, sablony), []);
});

test('osudRiadkov: every row that makes a job named once, by what became of its job or that it was never sent', () => {
  // Rows 1–9 make jobs (row 3 makes none: it is in no request and not among them).
  const riadky = [1, 2, 4, 5, 6, 7, 8, 9];
  const prijata = (poradie, r) => ({ poradie, riadky: r, prijata: true });
  const odmietnuta = (poradie, r) => ({ poradie, riadky: r, prijata: false });
  const prijate = [prijata(0, [1, 2]), prijata(1, [4]), prijata(2, [5, 6]), prijata(3, [7])];
  const osud = (vytlacene, cakajuce, zrusene, nezname, neposlane) => ({ vytlacene, cakajuce, zrusene, nezname, neposlane });
  const tabulka = [
    // Waiting is not printed: only a completed job's rows must not be printed again.
    { popis: 'sent whole', poziadavky: [...prijate, prijata(4, [8, 9])],
      stav: { ulohy: [{ poradie: 0, stav: 'vytlacena' }, ...[1, 2, 3, 4].map((poradie) => ({ poradie, stav: 'caka' }))] },
      osud: osud([1, 2], [4, 5, 6, 7, 8, 9], [], [], []) },
    { popis: 'every state, in any order; the rows after the last request not sent', poziadavky: prijate,
      stav: { ulohy: [{ poradie: 3, stav: 'vytlacena' }, { poradie: 1, stav: 'zrusena' }, { poradie: 2, stav: 'prerusena' }, { poradie: 0, stav: 'caka' }] },
      osud: osud([7], [1, 2], [4, 5, 6], [], [8, 9]) },
    // A deleted queue takes every job with it: none of its rows is called printed or waiting.
    { popis: 'a deleted queue', poziadavky: prijate, stav: { ulohy: [0, 1, 2, 3].map((poradie) => ({ poradie, stav: 'nezname' })) },
      osud: osud([], [], [], [1, 2, 4, 5, 6, 7], [8, 9]) },
    // An accepted job the host does not name, or a state it never gives: not known.
    { popis: 'an accepted job not named', poziadavky: prijate, stav: { ulohy: [{ poradie: 2, stav: 'caka' }, { poradie: 3, stav: 'toString' }] },
      osud: osud([], [5, 6], [], [1, 2, 4, 7], [8, 9]) },
    // A rejected request the host does not name made no job that can print.
    { popis: 'a rejected request not named', poziadavky: [...prijate, odmietnuta(4, [8, 9])],
      stav: { ulohy: [0, 1, 2, 3].map((poradie) => ({ poradie, stav: 'caka' })) },
      osud: osud([], [1, 2, 4, 5, 6, 7], [], [], [8, 9]) },
    // One whose job may be left on a server that went silent is named as the host names it.
    { popis: 'a rejected request named not known', poziadavky: [prijata(0, [1, 2]), odmietnuta(1, [4, 5])],
      stav: { ulohy: [{ poradie: 0, stav: 'vytlacena' }, { poradie: 1, stav: 'nezname' }] },
      osud: osud([1, 2], [], [], [4, 5], [6, 7, 8, 9]) },
    { popis: 'a rejected request named by a later look', poziadavky: [prijata(0, [1, 2]), odmietnuta(1, [4, 5])],
      stav: { ulohy: [{ poradie: 1, stav: 'caka' }, { poradie: 0, stav: 'caka' }] },
      osud: osud([], [1, 2, 4, 5], [], [], [6, 7, 8, 9]) },
    { popis: 'a rejected request named in a state never given', poziadavky: [odmietnuta(0, [1, 2])],
      stav: { ulohy: [{ poradie: 0, stav: '__proto__' }] },
      osud: osud([], [], [], [1, 2], [4, 5, 6, 7, 8, 9]) },
    // No last word at all: nothing can be told of any job made, the rejected one's too.
    { popis: 'no last word', poziadavky: [...prijate, odmietnuta(4, [8])], stav: null,
      osud: osud([], [], [], [1, 2, 4, 5, 6, 7, 8], [9]) },
    { popis: 'the first request rejected, not named', poziadavky: [odmietnuta(0, [1, 2])], stav: { zastavena: null, ulohy: [] },
      osud: osud([], [], [], [], riadky) },
    // Stopped before any request: every row not sent.
    { popis: 'nothing sent', poziadavky: [], stav: { zastavena: null, ulohy: [] }, osud: osud([], [], [], [], riadky) },
  ];
  for (const { popis, poziadavky, stav, osud: ocakavany } of tabulka) {
    const vysledok = osudRiadkov(poziadavky, stav, riadky);
    assert.deepEqual(vysledok, ocakavany, popis);
    assert.deepEqual(Object.values(vysledok).flat().sort((a, b) => a - b), riadky, `${popis}: every row once`);
  }
  assert.deepEqual(osudRiadkov([], null, []), osud([], [], [], [], []));
});

test('riadokZastavenia: the first row neither printed nor waiting, once a request was taken', () => {
  const osud = (o) => ({ vytlacene: [], cakajuce: [], zrusene: [], nezname: [], neposlane: [], ...o });
  const prijata = (riadky) => ({ riadky, prijata: true });
  const odmietnuta = (riadky) => ({ riadky, prijata: false });
  const tabulka = [
    { popis: 'a request refused after two taken', poziadavky: [prijata([1]), prijata([2, 3]), odmietnuta([5, 6])],
      osud: osud({ vytlacene: [1], cakajuce: [2, 3], neposlane: [5, 6, 7, 8] }), r: 5 },
    // Its job named by the host: the batch still stopped at its row.
    { popis: 'the refused request named not known', poziadavky: [prijata([1]), odmietnuta([4])],
      osud: osud({ cakajuce: [1], nezname: [4], neposlane: [6] }), r: 4 },
    // A job already taken failed, and the host refused the next request for it: the failing job's row.
    { popis: 'a taken job aborted, the next request refused', poziadavky: [1, 2, 3, 4, 5, 6, 7].map((r) => prijata([r])).concat([odmietnuta([8])]),
      osud: osud({ vytlacene: [1, 2, 3], zrusene: [4, 5], cakajuce: [6, 7], neposlane: [8, 9] }), r: 4 },
    { popis: 'sent whole, a job cancelled at the last look', poziadavky: [1, 2, 3, 4, 5].map((r) => prijata([r])),
      osud: osud({ vytlacene: [1], zrusene: [2, 4], cakajuce: [3, 5] }), r: 2 },
    { popis: 'the jobs gone with their queue', poziadavky: [prijata([1]), prijata([2]), odmietnuta([3])],
      osud: osud({ nezname: [1, 2], neposlane: [3, 4, 5] }), r: 1 },
    // The page itself stopped: a row that could not be drawn, or a close.
    { popis: 'a failure between requests', poziadavky: [prijata([1, 2])], osud: osud({ cakajuce: [1, 2], neposlane: [4, 5] }), r: 4 },
    { popis: 'every row printed or waiting', poziadavky: [prijata([1]), prijata([2])], osud: osud({ vytlacene: [1], cakajuce: [2] }), r: null },
    { popis: 'nothing taken before', poziadavky: [odmietnuta([1])], osud: osud({ neposlane: [1, 2] }), r: null },
    { popis: 'nothing sent', poziadavky: [], osud: osud({ neposlane: [1, 2] }), r: null },
  ];
  for (const { popis, poziadavky, osud: o, r } of tabulka) assert.equal(riadokZastavenia(poziadavky, o), r, popis);
});
