// The print view in the page as a user drives it: in demonstration mode (local storage, the
// bridge's own answers) and against a fake host whose print commands the test controls.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, zaznamOznamov, cakajNaOznamy } from './aplikacia.js';

const b = prehliadacSuboru();

/** A template of w × h mm with the given elements. */
const sablona = (id, nazov, prvky, dalsie = {}) => ({
  id, nazov, sirka: 50, vyska: 30, stlpce: 1, medzeraX: 0, medzeraY: 0, prvky, ukazka: {}, ...dalsie,
});
const text = (id, t, x = 2) => ({ id, typ: 'text', x, y: 2, w: 40, text: t, velkost: 10 });

/**
 * A new page with stored templates and settings, on the print view; `host` (the fake host's
 * options over its files, printer Q and data folder, see aplikacia.js) makes a fake host instead
 * of demonstration mode; `hodiny` as in aplikacia.js.
 */
async function nacitaj({ sablony = [], nast = {}, host = null, hodiny = false } = {}) {
  const subory = { '/nastavenia.json': JSON.stringify(nast) };
  for (const s of sablony) subory[`sablony/${s.id}.json`] = JSON.stringify(s);
  const { page, chyby } = await b.znova({
    ...(host ? { host: { subory, cesta: '/tmp/x', tlaciarne: { zoznam: ['Q'], predvolena: 'Q' }, ...host } } : { ukazka: subory }),
    kontext: { viewport: { width: 1280, height: 720 } },
    hodiny,
  });
  page.setDefaultTimeout(30_000);
  await page.click('[data-tab="tlac"]');
  await page.waitForSelector('#obsah.tlac [data-suhrn]');
  return { page, chyby };
}

// Exports and raw jobs kept where the test reads them, answered as the host answers them.
const exportASurovo = (prikaz, args) => {
  if (prikaz === 'uloz_export') {
    window.__posledny_export = args;
    return '/x/' + args.meno;
  }
  if (prikaz === 'tlac_surovo') {
    window.__posledna_tlac = args;
    return atob(args.dataB64).length;
  }
  return undefined;
};

const profilZpl = (dalsie = {}) => ({
  id: 'p1', nazov: 'Zebra <b>', tlaciaren: 'Q', dpi: 203, maxSirka: 104, posunX: 0, posunY: 0, tmavost: 15,
  otocit: false, jazyk: 'zpl', nastavitPapier: true, ...dalsie,
});
const figury = (page) => page.$$eval('#obsah .cislo-suhrnu b', (b) => b.map((x) => x.textContent));
const cakajFigury = (page, ocakavane) =>
  page.waitForFunction((o) => JSON.stringify([...document.querySelectorAll('#obsah .cislo-suhrnu b')].map((b) => b.textContent.replace(/\s/g, ' '))) === o,
    JSON.stringify(ocakavane));
// The notices the page has shown since it loaded (from the `od`-th on), whether or not still on screen.
const notices = async (page, od = 0) => (await zaznamOznamov(page, od)).map((o) => `${o.druh}: ${o.text}`);

test('first run in demonstration mode: the sample batch, its summary, an exact preview, printing and both exports', async () => {
  const { page, chyby } = await nacitaj();
  await cakajFigury(page, ['10', '10', '1']);
  const popis = await page.textContent('[data-popis-nahladu]');
  // The preview holds exactly the bits that are sent: each of its pixels the mean of the dots it
  // covers, the page shrunk to the panel's width.
  await page.click('[data-akcia="tlacit"]');
  await page.waitForFunction(() => window.__posledna_tlac);
  const zhoda = await page.evaluate(async () => {
    const { priemerBodov } = await import('/js/zmensenie.js');
    const a = window.__posledna_tlac;
    const strana = a.poziadavka?.strany?.[0] ?? {};
    const c = document.querySelector('#obsah [data-nahlad] canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const bity = Uint8Array.from(atob(strana.dataB64 ?? ''), (z) => z.charCodeAt(0));
    const sede = priemerBodov(bity, strana.sirkaPx, strana.vyskaPx, c.width, c.height);
    let rozdiel = 0;
    for (let i = 0; i < sede.length; i++) {
      if (d[4 * i] !== sede[i] || d[4 * i + 1] !== sede[i] || d[4 * i + 2] !== sede[i] || d[4 * i + 3] !== 255) rozdiel++;
    }
    const miesto = c.parentElement;
    const styl = getComputedStyle(miesto);
    return {
      rozdiel, cierne: sede.filter((g) => g === 0).length, w: strana.sirkaPx, h: strana.vyskaPx,
      platno: [c.width, c.height], css: c.getBoundingClientRect().width,
      volne: miesto.clientWidth - parseFloat(styl.paddingLeft) - parseFloat(styl.paddingRight),
    };
  });
  assert.match(popis, new RegExp(`^Riadok 1: presne takto pôjde na hlavu tlačiarne \\(${zhoda.w} × ${zhoda.h} bodov, 203 dpi\\)\\.$`));
  assert.ok(zhoda.volne > 100 && zhoda.volne < zhoda.w, `the panel (${zhoda.volne} px) is narrower than the page (${zhoda.w} dots)`);
  assert.deepEqual(zhoda.platno, [Math.floor(zhoda.volne), Math.round((Math.floor(zhoda.volne) * zhoda.h) / zhoda.w)]);
  assert.equal(zhoda.css, zhoda.platno[0]);
  assert.equal(zhoda.rozdiel, 0);
  assert.ok(zhoda.cierne > 100);
  await cakajNaOznamy(page, 1);
  assert.deepEqual(await notices(page), ['ok: Odoslané do tlačiarne: 10 etikiet (Datamax-O\'Neil E-4204B Mark III).']);

  await page.click('[data-akcia="png"]');
  await page.waitForFunction(() => window.__posledny_export);
  const png = await page.evaluate(() => window.__posledny_export);
  const dnes = await page.evaluate(() => window.__S.datumVyroby);
  assert.equal(png.meno, `Tlačenka-203dpi-${dnes}.png`);
  assert.ok(png.dataB64.startsWith('iVBORw0KGgo'));
  assert.deepEqual(chyby, []);
});

test('the preview shows the dots themselves where the panel holds them, their mean where it is narrower', async () => {
  // 30 × 20 mm at 203 dpi: 240 × 160 dots; a frame of one-dot strokes.
  const ramcek = { id: 'r', typ: 'tvar', tvar: 'ramcek', x: 2, y: 2, w: 26, h: 16, hrubka: 0.01, vypln: false };
  const { page, chyby } = await nacitaj({
    sablony: [sablona('a', 'A', [ramcek], { sirka: 30, vyska: 20 })],
    nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', davka: [{ sablonaId: 'a', pocet: 1 }] },
    host: {},
  });
  await page.waitForSelector('#obsah [data-nahlad] canvas');
  const obraz = () => page.evaluate(async () => {
    const { priemerBodov } = await import('/js/zmensenie.js');
    const R = await import('/js/render.js');
    const s = window.__S.sablony[0];
    const r = R.vykresli(s, { dpi: 203, premenne: {}, datum: new Date(), obrazky: new Map() });
    const c = document.querySelector('#obsah [data-nahlad] canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const sede = priemerBodov(r.bity, r.sirkaPx, r.vyskaPx, c.width, c.height);
    let rozdiel = 0;
    for (let i = 0; i < sede.length; i++) if (d[4 * i] !== sede[i] || d[4 * i + 3] !== 255) rozdiel++;
    // the frame's left stroke: the darkest pixel of each row it crosses
    const x = Math.floor((2 * c.width) / 30);
    let najsvetlejsi = 0;
    for (let y = Math.ceil((3 * c.height) / 20); y <= Math.floor((17 * c.height) / 20); y++) {
      najsvetlejsi = Math.max(najsvetlejsi, Math.min(d[4 * (y * c.width + x)], d[4 * (y * c.width + x + 1)]));
    }
    return { velkost: [c.width, c.height], css: Math.round(c.getBoundingClientRect().width), rozdiel, najsvetlejsi };
  });
  // Enough room: one canvas pixel per dot, black and white.
  assert.deepEqual(await obraz(), { velkost: [240, 160], css: 240, rozdiel: 0, najsvetlejsi: 0 });
  // A narrower panel: the copy follows its width, at 100 of 240 a one-dot stroke stays grey.
  await page.evaluate(() => {
    document.querySelector('#obsah [data-nahlad]').style.width = '128px'; // 100 px inside its padding
  });
  await page.waitForFunction(() => document.querySelector('#obsah [data-nahlad] canvas').width === 100);
  const uzke = await obraz();
  assert.deepEqual(uzke.velkost, [100, 67]);
  assert.equal(uzke.css, 100);
  assert.equal(uzke.rozdiel, 0);
  assert.ok(uzke.najsvetlejsi < 255 * (1 - 100 / 240 / 2), `the stroke fades to ${uzke.najsvetlejsi}`);
  assert.deepEqual(chyby, []);
});

test('a print under way stays disabled across redraws, and a second click sends nothing more', async () => {
  const { page } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')])],
    nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', davka: [{ sablonaId: 'a', pocet: 2 }, { sablonaId: 'a', pocet: 3 }] },
    host: { rucne: ['tlac_obrazy'] },
  });
  await cakajFigury(page, ['5', '5', '2']);
  await page.click('[data-akcia="tlacit"]');
  await page.waitForFunction(() => window.__host.volania.some((v) => v.prikaz === 'tlac_obrazy'));
  const tlacidlo = () => page.$eval('[data-akcia="tlacit"]', (b) => ({ disabled: b.disabled, text: b.textContent }));
  assert.deepEqual(await tlacidlo(), { disabled: true, text: 'Posielam do tlačiarne…' });
  // Other tab, language switch, back: still sending.
  await page.click('[data-tab="nastavenia"]');
  await page.click('[data-jazyk="en"]');
  await page.click('[data-tab="tlac"]');
  assert.deepEqual(await tlacidlo(), { disabled: true, text: 'Sending to printer…' });
  await page.evaluate(() => window.__S.tlaciSa === true && document.querySelector('[data-akcia="tlacit"]').click());
  await page.evaluate(() => { for (const c of window.__host.cakajuce.tlac_obrazy.splice(0)) c.ok(1); });
  await page.waitForFunction(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length === 2);
  await page.evaluate(() => { for (const c of window.__host.cakajuce.tlac_obrazy.splice(0)) c.ok(1); });
  await page.waitForFunction(() => !window.__S.tlaciSa);
  assert.deepEqual(await tlacidlo(), { disabled: false, text: 'Print' });
  assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length), 2);
});

test('a failure part way says where it stopped, names the rows sent and those never sent', async () => {
  const { page } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')])],
    nast: {
      profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1',
      davka: [{ sablonaId: 'a', pocet: 1 }, { sablonaId: 'a', pocet: 0 }, { sablonaId: 'a', pocet: 1 }, { sablonaId: 'a', pocet: 1 }, { sablonaId: 'a', pocet: 1 }],
    },
    host: { odpovede: { tlac_obrazy: { ciselne: [1, 1, { chyba: 'Tlačiareň <i>nie je</i> pripojená' }, 1] } } },
  });
  await page.click('[data-akcia="tlacit"]');
  await cakajNaOznamy(page, 1);
  // Row 2 makes no job: it is named nowhere.
  assert.deepEqual(await notices(page), ['chyba: Tlač sa zastavila pri riadku 4: Tlačiareň <i>nie je</i> pripojená '
    + 'Riadky 1, 3 ešte čakajú vo fronte Q – skôr než ich vytlačíte znova, pozrite sa do fronty. '
    + 'Riadky 4–5 sa do tlačiarne neposlali – vytlačte ich znova.']);
  assert.ok(!(await page.evaluate(() => window.__oznamyPrvky[0].querySelector('span').innerHTML)).includes('<i>'));
  assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length), 3);
});

test('what the spooler did with the batch is what the notice says: cancelled rows, rows not known to have printed, never "Sent"', async () => {
  const davka = Array.from({ length: 5 }, () => ({ sablonaId: 'a', pocet: 1 }));
  const pripady = [
    {
      popis: 'a job cancelled at the last look: an error, the rows by what became of their jobs',
      tlac_obrazy: [1],
      tlac_davka: { zastavena: 'Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)', ulohy: [
        { poradie: 0, stav: 'vytlacena' }, { poradie: 1, stav: 'zrusena' }, { poradie: 2, stav: 'caka' },
        { poradie: 3, stav: 'prerusena' }, { poradie: 4, stav: 'caka' }] },
      // Sent whole: it opens with the first row cancelled.
      text: 'Tlač sa zastavila pri riadku 2: Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili) '
        + 'Riadok 1 sa už vytlačil – znova ho netlačte. '
        + 'Riadky 2, 4 v spooleri zrušili alebo prerušili – nevytlačia sa. '
        + 'Riadky 3, 5 ešte čakajú vo fronte Q – skôr než ich vytlačíte znova, pozrite sa do fronty.',
      poslanych: 5,
    },
    {
      popis: 'no stop, but a job gone from the spooler (its queue made again, or CUPS keeping no history): no plain "Sent"',
      tlac_obrazy: [1],
      tlac_davka: { zastavena: null, ulohy: [
        { poradie: 0, stav: 'vytlacena' }, { poradie: 1, stav: 'vytlacena' }, { poradie: 2, stav: 'nezname' },
        { poradie: 3, stav: 'caka' }, { poradie: 4, stav: 'vytlacena' }] },
      text: 'Dávka odišla do tlačiarne Q, no nie všetky riadky sa isto vytlačia. Riadky 1–2, 5 sa už vytlačili – znova ich netlačte. '
        + 'O riadku 3 nie je známe, či sa vytlačil – overte to pri tlačiarni. '
        + 'Riadok 4 ešte čaká vo fronte Q – skôr než ho vytlačíte znova, pozrite sa do fronty.',
      poslanych: 5,
    },
    {
      popis: 'in English, one row of each kind in the singular',
      jazyk: 'en',
      tlac_obrazy: [1, 1, 1, { chyba: 'Úloha dávky sa nevytlačí (chyba 1288: spooler úlohu prerušil)' }],
      tlac_davka: { zastavena: 'Úloha dávky sa nevytlačí (chyba 1288: spooler úlohu prerušil)', ulohy: [
        { poradie: 0, stav: 'vytlacena' }, { poradie: 1, stav: 'caka' }, { poradie: 2, stav: 'prerusena' }] },
      text: 'Printing stopped at row 3: Úloha dávky sa nevytlačí (chyba 1288: spooler úlohu prerušil) '
        + 'Row 1 has printed – do not print it again. '
        + 'Row 2 is still waiting in the queue Q – check the queue before printing it again. '
        + 'Row 3 was cancelled or aborted in the spooler – it will not print. '
        + 'Rows 4–5 were not sent to the printer – print them again.',
      poslanych: 4,
    },
    {
      popis: 'a batch stopped by the host before its third job, its queue deleted: no row is called sent, and it stopped at the first',
      tlac_obrazy: [1, 1, { chyba: 'Úloha dávky sa nevytlačí (chyba 1030: fronta už neexistuje – The printer or class does not exist.)' }],
      tlac_davka: { zastavena: 'Úloha dávky sa nevytlačí (chyba 1030: fronta už neexistuje – The printer or class does not exist.)',
        ulohy: [{ poradie: 0, stav: 'nezname' }, { poradie: 1, stav: 'nezname' }] },
      text: 'Tlač sa zastavila pri riadku 1: Úloha dávky sa nevytlačí (chyba 1030: fronta už neexistuje – The printer or class does not exist.) '
        + 'O riadkoch 1–2 nie je známe, či sa vytlačili – overte to pri tlačiarni. '
        + 'Riadky 3–5 sa do tlačiarne neposlali – vytlačte ich znova.',
      poslanych: 3,
    },
  ];
  for (const p of pripady) {
    const { page } = await nacitaj({
      sablony: [sablona('a', 'A', [text('t', 'X')])],
      nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', davka, ...(p.jazyk ? { jazyk: p.jazyk } : {}) },
      host: { odpovede: { tlac_obrazy: { ciselne: p.tlac_obrazy }, tlac_davka: p.tlac_davka } },
    });
    await cakajFigury(page, ['5', '5', '5']);
    await page.click('[data-akcia="tlacit"]');
    await page.waitForFunction(() => !window.__S.tlaciSa && window.__oznamy.length > 0);
    assert.deepEqual(await notices(page), [`chyba: ${p.text}`], p.popis);
    const volania = await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz.startsWith('tlac_')));
    assert.equal(volania.filter((v) => v.prikaz === 'tlac_obrazy').length, p.poslanych, p.popis);
    assert.deepEqual(volania.at(-1), { ...volania.at(-1), prikaz: 'tlac_davka', args: { davka: volania[0].args.davka } },
      `${p.popis}: the batch's end asks about its own jobs`);
  }
});

// A job the spooler took and then aborted (a failing printer) stops the batch at the host's next
// request: the notice opens with the aborted job's row, not with the row of the refused request.
test("a batch whose taken job was aborted opens with that job's row, in both languages", async () => {
  const zastavena = 'Úloha dávky sa nevytlačí (chyba 1288: spooler úlohu prerušil)';
  const davka = Array.from({ length: 40 }, () => ({ sablonaId: 'a', pocet: 1 }));
  const tlac_davka = {
    zastavena,
    ulohy: Array.from({ length: 38 }, (_, poradie) => ({ poradie, stav: poradie < 36 ? 'vytlacena' : poradie === 36 ? 'prerusena' : 'caka' })),
  };
  const pripady = [
    { jazyk: 'sk', text: `Tlač sa zastavila pri riadku 37: ${zastavena} Riadky 1–36 sa už vytlačili – znova ich netlačte. `
      + 'Riadok 37 v spooleri zrušili alebo prerušili – nevytlačí sa. '
      + 'Riadok 38 ešte čaká vo fronte Q – skôr než ho vytlačíte znova, pozrite sa do fronty. '
      + 'Riadky 39–40 sa do tlačiarne neposlali – vytlačte ich znova.' },
    { jazyk: 'en', text: `Printing stopped at row 37: ${zastavena} Rows 1–36 have printed – do not print them again. `
      + 'Row 37 was cancelled or aborted in the spooler – it will not print. '
      + 'Row 38 is still waiting in the queue Q – check the queue before printing it again. '
      + 'Rows 39–40 were not sent to the printer – print them again.' },
  ];
  for (const p of pripady) {
    const { page, chyby } = await nacitaj({
      sablony: [sablona('a', 'A', [text('t', 'X')])],
      nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', davka, jazyk: p.jazyk },
      // The host takes 38 requests, then refuses the 39th: the batch had stopped on the aborted job.
      host: { odpovede: { tlac_obrazy: { ciselne: [...Array(38).fill(1), { chyba: zastavena }] }, tlac_davka } },
    });
    await cakajFigury(page, ['40', '40', '40']);
    await page.click('[data-akcia="tlacit"]');
    await page.waitForFunction(() => !window.__S.tlaciSa && window.__oznamy.length > 0);
    assert.deepEqual(await notices(page), [`chyba: ${p.text}`], p.jazyk);
    assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length), 39, p.jazyk);
    assert.deepEqual(chyby, [], p.jazyk);
  }
});

test('a stopped batch names every row that makes a job once, the rows never sent too, and opens with where it stopped', async () => {
  // Row 3 makes no job: it is named nowhere. Rows 1, 2, 4, 5 and 6 are the five requests.
  const davka = [1, 1, 0, 1, 1, 1].map((pocet) => ({ sablonaId: 'a', pocet }));
  const nezacala = { chyba: 'Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy)' };
  const neprevzala = { chyba: 'Tlačiareň úlohu neprevzala (chyba 1282: server /run/cups/cups.sock neodpovedal do 10 s)' };
  const pripady = [
    {
      popis: 'a request rejected after rows went: stopped at its row, it and the rows after it not sent',
      tlac_obrazy: [1, 1, nezacala],
      text: 'Tlač sa zastavila pri riadku 4: Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy) '
        + 'Riadky 1–2 ešte čakajú vo fronte Q – skôr než ich vytlačíte znova, pozrite sa do fronty. '
        + 'Riadky 4–6 sa do tlačiarne neposlali – vytlačte ich znova.',
    },
    {
      popis: 'the last row alone not sent, in the singular',
      tlac_obrazy: [1, 1, 1, 1, nezacala],
      text: 'Tlač sa zastavila pri riadku 6: Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy) '
        + 'Riadky 1–2, 4–5 ešte čakajú vo fronte Q – skôr než ich vytlačíte znova, pozrite sa do fronty. '
        + 'Riadok 6 sa do tlačiarne neposlal – vytlačte ho znova.',
    },
    {
      popis: "the same in English: the page's words translated, the host's as it gave them",
      jazyk: 'en',
      tlac_obrazy: [1, 1, 1, 1, nezacala],
      text: 'Printing stopped at row 6: Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy) '
        + 'Rows 1–2, 4–5 are still waiting in the queue Q – check the queue before printing them again. '
        + 'Row 6 was not sent to the printer – print it again.',
    },
    {
      popis: 'a rejected request whose job the host may have left on a silent server: not known, never not sent',
      tlac_obrazy: [1, neprevzala],
      tlac_davka: { zastavena: null, ulohy: [{ poradie: 0, stav: 'vytlacena' }, { poradie: 1, stav: 'nezname' }] },
      text: 'Tlač sa zastavila pri riadku 2: Tlačiareň úlohu neprevzala (chyba 1282: server /run/cups/cups.sock neodpovedal do 10 s) '
        + 'Riadok 1 sa už vytlačil – znova ho netlačte. '
        + 'O riadku 2 nie je známe, či sa vytlačil – overte to pri tlačiarni. '
        + 'Riadky 4–6 sa do tlačiarne neposlali – vytlačte ich znova.',
    },
    {
      popis: "no last word at all: the rejected request's rows not known as the others, the rows never asked for not sent; nothing is sure from row 1 on",
      tlac_obrazy: [1, 1, neprevzala],
      tlac_davka: { chyba: 'Tlačiareň neodpovedá (chyba 1282)' },
      text: 'Tlač sa zastavila pri riadku 1: Tlačiareň úlohu neprevzala (chyba 1282: server /run/cups/cups.sock neodpovedal do 10 s) '
        + 'O riadkoch 1–2, 4 nie je známe, či sa vytlačili – overte to pri tlačiarni. '
        + 'Riadky 5–6 sa do tlačiarne neposlali – vytlačte ich znova.',
    },
    {
      popis: "the first request rejected, nothing went: the host's words alone",
      tlac_obrazy: [nezacala],
      text: 'Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy)',
    },
    {
      popis: 'the same in English',
      jazyk: 'en',
      tlac_obrazy: [nezacala],
      text: 'Tlač sa nedala začať (chyba 1286: fronta neprijíma úlohy)',
    },
    {
      popis: "the first request rejected, its job maybe left: the host's words first, then every row",
      jazyk: 'en',
      tlac_obrazy: [neprevzala],
      tlac_davka: { zastavena: null, ulohy: [{ poradie: 0, stav: 'nezname' }] },
      text: 'Tlačiareň úlohu neprevzala (chyba 1282: server /run/cups/cups.sock neodpovedal do 10 s) '
        + 'Row 1 is not known to have printed – check at the printer. '
        + 'Rows 2, 4–6 were not sent to the printer – print them again.',
    },
  ];
  for (const p of pripady) {
    const { page, chyby } = await nacitaj({
      sablony: [sablona('a', 'A', [text('t', 'X')])],
      nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', davka, ...(p.jazyk ? { jazyk: p.jazyk } : {}) },
      host: { odpovede: { tlac_obrazy: { ciselne: p.tlac_obrazy }, ...(p.tlac_davka ? { tlac_davka: p.tlac_davka } : {}) } },
    });
    await cakajFigury(page, ['5', '5', '5']);
    await page.click('[data-akcia="tlacit"]');
    await page.waitForFunction(() => !window.__S.tlaciSa && window.__oznamy.length > 0);
    assert.deepEqual(await notices(page), [`chyba: ${p.text}`], p.popis);
    assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length), p.tlac_obrazy.length, p.popis);
    assert.deepEqual(chyby, [], p.popis);
  }
});

/**
 * A driver batch of `riadkov` rows (of one label each, or of `pocty`) whose print requests the
 * test answers itself (`odpovedz` answers the one with the host), loaded and shown in `jazyk`;
 * `pred` runs before Print is pressed.
 */
async function rucnaTlac(riadkov, pred = async () => {}, { pocty = Array(riadkov).fill(1), jazyk = 'sk' } = {}) {
  const { page } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')])],
    nast: { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1', jazyk, davka: pocty.map((pocet) => ({ sablonaId: 'a', pocet })) },
    host: { rucne: ['tlac_obrazy'] },
  });
  const n = String(pocty.filter((x) => x > 0).length);
  await cakajFigury(page, [n, n, n]);
  await pred(page);
  await page.click('[data-akcia="tlacit"]');
  const odpovedz = () => page.evaluate(() => { for (const c of window.__host.cakajuce.tlac_obrazy.splice(0)) c.ok(1); });
  return { page, odpovedz };
}

test('closing while a batch is sent asks first: keep printing leaves it be, stop sends nothing more and names the rows', async () => {
  const { page, odpovedz } = await rucnaTlac(4, async (page) =>
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), true, 'nothing sent: the window closes without asking'));
  const poslanych = () => page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length);
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  await odpovedz();
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  assert.equal(await page.evaluate(() => window.__ulozCakajuce()), false, 'a batch being sent makes the window ask');

  // Keep printing, the default: Enter.
  let otazka = page.evaluate(() => window.__otazkaZatvorenia());
  await page.waitForSelector('.zavoj .dialog');
  assert.equal(await page.textContent('.zavoj h2'), 'Tlač práve beží');
  await page.keyboard.press('Enter');
  assert.equal(await otazka, false);
  await odpovedz();
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  assert.equal(await poslanych(), 3, 'printing went on');

  // Stop and close, while the third request is with the host.
  otazka = page.evaluate(() => window.__otazkaZatvorenia());
  await page.waitForSelector('.zavoj .dialog');
  await page.click('.zavoj .tl.nebezpecne');
  await odpovedz();
  await page.waitForFunction(() => document.querySelector('.zavoj h2')?.textContent === 'Tlač zastavená');
  assert.deepEqual(await page.$$eval('.zavoj .dlg-obsah p', (p) => p.map((x) => x.textContent)), [
    'Riadky 1–3 ešte čakajú vo fronte Q – skôr než ich vytlačíte znova, pozrite sa do fronty.',
    'Riadok 4 sa do tlačiarne neposlal – vytlačte ho znova.',
  ]);
  await page.keyboard.press('Enter');
  assert.equal(await otazka, true, 'the window closes');
  assert.equal(await poslanych(), 3, 'the fourth row was never sent');
  assert.equal(await page.evaluate(() => window.__S.tlaciSa), false);
  assert.deepEqual(await notices(page), [], 'the dialog said it; no notice besides');
});

test('a stop names the rows never sent, in English, and not a row that makes no job', async () => {
  // Row 3 makes no job; the stop is asked for while row 2's request is with the host.
  const { page, odpovedz } = await rucnaTlac(6, async () => {}, { pocty: [1, 1, 0, 1, 1, 1], jazyk: 'en' });
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  await odpovedz();
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  const otazka = page.evaluate(() => window.__otazkaZatvorenia());
  await page.waitForSelector('.zavoj .dialog');
  await page.click('.zavoj .tl.nebezpecne');
  await odpovedz();
  await page.waitForFunction(() => document.querySelector('.zavoj h2')?.textContent === 'Printing stopped');
  assert.deepEqual(await page.$$eval('.zavoj .dlg-obsah p', (p) => p.map((x) => x.textContent)), [
    'Rows 1–2 are still waiting in the queue Q – check the queue before printing them again.',
    'Rows 4–6 were not sent to the printer – print them again.',
  ]);
  await page.keyboard.press('Enter');
  assert.equal(await otazka, true, 'the window closes');
  assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length), 2);
});

test('the close question goes with its batch: a batch that ends while it stands leaves the window open with its own notice', async () => {
  const { page, odpovedz } = await rucnaTlac(2);
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  const otazka = page.evaluate(() => window.__otazkaZatvorenia());
  await page.waitForSelector('.zavoj .dialog');
  await odpovedz();
  await page.waitForFunction(() => window.__host.cakajuce.tlac_obrazy?.length === 1);
  await odpovedz();
  await page.waitForFunction(() => !window.__S.tlaciSa && !document.querySelector('.zavoj'), null, { timeout: 30_000 });
  assert.equal(await otazka, false, 'the window stays');
  await cakajNaOznamy(page, 1);
  assert.deepEqual(await notices(page), ['ok: Odoslané do tlačiarne: 2 etikiet (Q).']);
  assert.equal(await page.evaluate(async () => (await import('/js/pohlad_tlac.js')).otazkaZatvoreniaTlace()), true,
    'nothing is sent now: the print asks nothing of a close');
});

test('a large raw batch goes as several non-empty jobs in order, whose bytes join into the raw file', async () => {
  // 80 rows of 100 × 150 mm at 203 dpi: about 240 kB of ZPL each, 19 MB in all, past one request's limit.
  const velka = sablona('v', 'Veľká', [text('t', '{c}')], { sirka: 100, vyska: 150 });
  const { page } = await nacitaj({
    sablony: [velka],
    nast: { profily: [profilZpl({ maxSirka: 200 })], aktivnyProfil: 'p1', davka: Array.from({ length: 80 }, (_, i) => ({ sablonaId: 'v', pocet: i + 1, premenne: { c: String(i) } })) },
    host: { obsluha: exportASurovo },
  });
  await cakajFigury(page, ['3 240', '3 240', '80']);
  const vysledok = await page.evaluate(async () => {
    const tlac = await import('/js/tlac.js');
    const limit = tlac.MAX_BAJTOV_POZIADAVKY;
    const { S, profil } = await import('/js/stav.js');
    const { datumZIso } = await import('/js/pomocne.js');
    const poslane = [];
    const odoslane = [];
    window.__DRUMVESTA__.invoke = ((povodna) => (p, a) => {
      if (p === 'tlac_surovo') poslane.push(a.dataB64);
      return povodna(p, a);
    })(window.__DRUMVESTA__.invoke);
    const pocet = await tlac.odosli({ ulohy: tlac.pripravPostupne(S.nast.davka, S.sablony, profil(), datumZIso(S.datumVyroby)) }, profil(), (o) => odoslane.push(o.ulohy.map((u) => u.riadok)));
    const priprava = await tlac.pripravDavku(S.nast.davka, S.sablony, profil(), datumZIso(S.datumVyroby));
    const cele = tlac.rawSubor(priprava, profil());
    const spojene = poslane.map((b) => atob(b)).join('');
    let rovnake = spojene.length === cele.length;
    for (let i = 0; rovnake && i < cele.length; i++) if (cele[i] !== spojene.charCodeAt(i)) rovnake = false;
    return { limit, velkosti: poslane.map((b) => b.length * 3 / 4), uloh: poslane.length, prazdne: poslane.filter((b) => b.length === 0).length, pocet, dlzka: cele.length, rovnake, odoslane };
  });
  assert.ok(vysledok.dlzka > vysledok.limit);
  assert.ok(vysledok.uloh >= 2);
  for (const v of vysledok.velkosti) assert.ok(v > 0 && v <= vysledok.limit + 2, String(v));
  assert.equal(vysledok.rovnake, true);
  assert.equal(vysledok.prazdne, 0);
  assert.equal(vysledok.pocet, vysledok.dlzka);
  assert.deepEqual(vysledok.odoslane.flat(), Array.from({ length: 80 }, (_, i) => i + 1));
});

test('stored values of the wrong type, counts over the limit, names that are markup or prototype words', async () => {
  const zla = sablona('z', 'Šablóna <img src=x onerror=alert(1)>', [text('t', '{__proto__} {constructor} {hasOwnProperty} {<b>x</b>}')], { sirka: 105 });
  const { page, chyby } = await nacitaj({
    sablony: [zla],
    nast: {
      profily: [profilZpl({ maxSirka: '104' })], aktivnyProfil: 'p1',
      davka: [{ sablonaId: 'z', pocet: '1e3', premenne: JSON.parse('{"__proto__":"P","constructor":"K"}') }, { sablonaId: 'z', pocet: -4 }, { sablonaId: 'z', pocet: 'Infinity' }],
    },
    host: { obsluha: exportASurovo },
  });
  await cakajFigury(page, ['1', '1', '1']);
  const stav = await page.evaluate(() => ({
    varovanie: [...document.querySelectorAll('#obsah [data-suhrn] .varovanie')].map((p) => p.textContent),
    premenne: [...document.querySelectorAll('tr[data-i="0"] [data-premenna]')].map((i) => [i.dataset.premenna, i.value]),
    obrazky: document.querySelectorAll('#obsah img').length,
    moznost: document.querySelector('[data-sablona] option').textContent,
    profil: document.querySelector('[data-profil] option').textContent,
  }));
  assert.deepEqual(stav.varovanie, ['Etiketa je širšia ako šírka tlače tlačiarne (104 mm).']);
  assert.deepEqual(stav.premenne, [['__proto__', 'P'], ['constructor', 'K'], ['hasOwnProperty', ''], ['<b>x</b>', '']]);
  assert.equal(stav.obrazky, 0);
  assert.equal(stav.moznost, 'Šablóna <img src=x onerror=alert(1)>');
  assert.equal(stav.profil, 'Zebra <b>');
  // Typing into hasOwnProperty keeps it as the row's own value.
  await page.fill('tr[data-i="0"] [data-premenna="hasOwnProperty"]', 'H');
  assert.equal(await page.evaluate(() => JSON.stringify(window.__S.nast.davka[0].premenne)), '{"__proto__":"P","constructor":"K","hasOwnProperty":"H"}');

  // A count above 99,999,999: refused in the summary, by printing and by the raw export, nothing sent.
  await page.fill('tr[data-i="1"] [data-pocet]', '100000000');
  await page.waitForSelector('#obsah [data-suhrn] .chyba');
  await page.click('[data-akcia="raw"]');
  await cakajNaOznamy(page, 1);
  assert.deepEqual(await notices(page), ['chyba: Počet etikiet v riadku je príliš veľký (najviac 99 999 999).']);
  await page.click('[data-akcia="tlacit"]');
  await cakajNaOznamy(page, 2);
  assert.deepEqual(await notices(page, 1), ['chyba: Počet etikiet v riadku je príliš veľký (najviac 99 999 999).']);
  assert.equal(await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz.startsWith('tlac_')).length), 0);
  assert.deepEqual(chyby, []);
});

test('export names fit 120 bytes at a character boundary and carry the dpi the PNG carries', async () => {
  const dlha = sablona('d', 'Š'.repeat(70) + '😀/x', [text('t', 'X')]);
  const { page } = await nacitaj({
    sablony: [dlha],
    nast: { profily: [profilZpl({ dpi: 'zlé' })], aktivnyProfil: 'p1', davka: [{ sablonaId: 'd', pocet: 1 }] },
    host: { obsluha: exportASurovo },
  });
  await page.evaluate(() => { window.__S.datumVyroby = '2025-03-07'; });
  await page.click('[data-akcia="png"]');
  await page.waitForFunction(() => window.__posledny_export);
  const { meno, phys } = await page.evaluate(() => {
    const a = window.__posledny_export;
    const b = Uint8Array.from(atob(a.dataB64), (z) => z.charCodeAt(0));
    const v = new DataView(b.buffer);
    return { meno: a.meno, phys: String.fromCharCode(...b.subarray(37, 41)) + v.getUint32(41) };
  });
  const chvost = '-203dpi-2025-03-07.png';
  assert.equal(meno, 'Š'.repeat(49) + chvost);
  assert.ok(new TextEncoder().encode(meno).length <= 120);
  assert.equal(phys, `pHYs${Math.round(203 / 0.0254)}`);
  const kratke = await page.evaluate(async () => (await import('/js/pohlad_tlac.js')).menoPng('Štítok 50×30', 203, '2025-03-07'));
  assert.equal(kratke, 'Štítok 50_30-203dpi-2025-03-07.png');
  const emoji = await page.evaluate(async () => (await import('/js/pohlad_tlac.js')).menoPng('a😀b', 203, '2025-03-07'));
  assert.equal(emoji, 'a_b-203dpi-2025-03-07.png');
});

test('an overtaken summary stops early and never shows after the newer one', async () => {
  const { page } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', '{v}')])],
    nast: { profily: [profilZpl()], aktivnyProfil: 'p1', davka: Array.from({ length: 400 }, (_, i) => ({ sablonaId: 'a', pocet: 1, premenne: { v: `r${i}` } })) },
    host: {},
  });
  await cakajFigury(page, ['400', '400', '400']);
  const v = await page.evaluate(async () => {
    const { suhrnDavky } = await import('/js/tlac.js');
    const { S, profil } = await import('/js/stav.js');
    // Long enough that its work outlasts one step between two looks, however fast a row is.
    const riadky = Array.from({ length: 50_000 }, (_, i) => ({ ...S.nast.davka[0], premenne: { v: `nove${i}` } }));
    let otazok = 0;
    let platne = true;
    // The newer summary comes as a task queued at the first look (before the rows): the summary
    // must let it run within its first step and stop at the look after it.
    const aktualne = () => {
      if (++otazok === 1) setTimeout(() => { platne = false; }, 0);
      return platne;
    };
    const s = await suhrnDavky(riadky, S.sablony, profil(), new Date(2025, 0, 1), { aktualne });
    return { s, otazok };
  });
  assert.equal(v.s, null);
  assert.equal(v.otazok, 2);
  // Two quick edits: the figures end at the second.
  await page.fill('tr[data-i="0"] [data-pocet]', '5');
  await page.fill('tr[data-i="0"] [data-pocet]', '7');
  await cakajFigury(page, ['406', '406', '400']);
});

test('a print of more than 10,000 labels asks first, naming them; Enter, Escape and No print nothing', async () => {
  const tlacene = (page) => page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'tlac_obrazy').length);
  const nastav = { profily: [profilZpl({ jazyk: 'ovladac' })], aktivnyProfil: 'p1' };
  const pripady = [
    // rows' counts, what the user does in the question (null: no question expected), printed
    { pocty: [10_000], odpoved: null, tlacene: 1 },
    { pocty: [6000, 4001], odpoved: 'Enter bez fokusu', tlacene: 0 },
    { pocty: [10_001], odpoved: 'Enter', tlacene: 0 },
    { pocty: [10_001], odpoved: 'Escape', tlacene: 0 },
    { pocty: [10_001], odpoved: 'Nie', tlacene: 0 },
    { pocty: [99_999_999], odpoved: 'Áno', tlacene: 1 },
  ];
  for (const p of pripady) {
    const { page, chyby } = await nacitaj({
      sablony: [sablona('a', 'A', [text('t', 'X')])],
      nast: { ...nastav, davka: p.pocty.map((pocet) => ({ sablonaId: 'a', pocet })) },
      host: {},
    });
    await page.click('[data-akcia="tlacit"]');
    if (p.odpoved === null) {
      await page.waitForFunction(() => !window.__S.tlaciSa);
    } else {
      await page.waitForSelector('.zavoj .dialog');
      const dialog = await page.$eval('.zavoj .dialog', (d) => ({
        nadpis: d.querySelector('h2').textContent,
        text: d.querySelector('.dlg-obsah').textContent.replace(/\s/g, ' '),
        tlacidla: [...d.querySelectorAll('footer button')].map((b) => b.textContent.replace(/\s/g, ' ')),
        fokus: document.activeElement?.textContent,
      }));
      const n = p.pocty.reduce((a, b) => a + b, 0).toLocaleString('sk-SK').replace(/\s/g, ' ');
      assert.deepEqual(dialog, {
        nadpis: 'Veľa etikiet',
        text: `Dávka má ${n} etikiet. Naozaj ich všetky vytlačiť?`,
        tlacidla: ['Nie', `Tlačiť ${n} etikiet`],
        fokus: 'Nie',
      });
      if (p.odpoved === 'Enter bez fokusu') {
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press('Enter');
      } else if (p.odpoved === 'Enter' || p.odpoved === 'Escape') {
        await page.keyboard.press(p.odpoved);
      } else {
        await page.click(`.zavoj footer button:text-is("${p.odpoved === 'Áno' ? `Tlačiť ${n} etikiet` : 'Nie'}")`);
      }
      await page.waitForFunction(() => !document.querySelector('.zavoj') && !window.__S.tlaciSa);
    }
    assert.equal(await tlacene(page), p.tlacene, `${p.pocty} ${p.odpoved}`);
    if (p.tlacene) assert.equal((await page.evaluate(() => window.__host.volania.find((v) => v.prikaz === 'tlac_obrazy'))).args.poziadavka.strany[0].pocet, p.pocty[0]);
    assert.deepEqual(await page.$eval('[data-akcia="tlacit"]', (b) => [b.disabled, b.textContent]), [false, 'Tlačiť']);
    assert.deepEqual(chyby, []);
  }
});

test('a template too large to draw is one error line of its row; the other rows keep figures, preview and exports', async () => {
  const obrovska = sablona('o', 'Obrovská', [text('t', 'X')], { sirka: 9000 }); // 71,929 dots at 203 dpi
  const { page, chyby } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')]), obrovska],
    nast: {
      profily: [profilZpl()], aktivnyProfil: 'p1',
      davka: [{ sablonaId: 'a', pocet: 2 }, { sablonaId: 'o', pocet: 1 }, { sablonaId: 'a', pocet: 3 }],
    },
    host: { obsluha: exportASurovo },
  });
  const chybaRiadku = 'Riadok 2 (Obrovská): Etiketa je pri 203 dpi príliš veľká (71929 × 240 bodov).';
  const stav = () => page.evaluate(() => ({
    chyby: [...document.querySelectorAll('#obsah [data-suhrn] .chyba')].map((p) => p.textContent),
    nahlad: document.querySelectorAll('#obsah [data-nahlad] canvas').length,
    popis: document.querySelector('[data-popis-nahladu]').textContent,
    oznamy: window.__oznamy.length,
  }));
  await cakajFigury(page, ['5', '5', '2']);
  assert.deepEqual(await stav(), {
    chyby: [chybaRiadku], nahlad: 1, popis: 'Riadok 1: presne takto pôjde na hlavu tlačiarne (400 × 240 bodov, 203 dpi).', oznamy: 0,
  });
  // Keystrokes in another row: each summary still shows, and no notice comes.
  for (const n of ['3', '31', '312']) {
    await page.fill('tr[data-i="2"] [data-pocet]', n);
    await cakajFigury(page, [String(2 + Number(n)).replace(/\B(?=(\d{3})+$)/, ' '), String(2 + Number(n)).replace(/\B(?=(\d{3})+$)/, ' '), '2']);
  }
  assert.deepEqual((await stav()).oznamy, 0);
  // The large row selected: no preview; the next one: its own.
  await page.click('tr[data-i="1"] td.cislo');
  await page.waitForFunction(() => !document.querySelector('#obsah [data-nahlad] canvas'));
  assert.deepEqual(await stav(), { chyby: [chybaRiadku], nahlad: 0, popis: '', oznamy: 0 });
  await page.click('tr[data-i="2"] td.cislo');
  await page.waitForSelector('#obsah [data-nahlad] canvas');
  assert.equal((await stav()).popis, 'Riadok 3: presne takto pôjde na hlavu tlačiarne (400 × 240 bodov, 203 dpi).');

  // The page image of the selected row is saved; printing and the raw file name the large row.
  await page.click('[data-akcia="png"]');
  await page.waitForFunction(() => window.__posledny_export);
  await cakajNaOznamy(page, 1);
  await page.click('[data-akcia="tlacit"]');
  await cakajNaOznamy(page, 2);
  await page.click('[data-akcia="raw"]');
  await cakajNaOznamy(page, 3);
  // The page image of the large row itself names it too.
  await page.click('tr[data-i="1"] td.cislo');
  await page.click('[data-akcia="png"]');
  await cakajNaOznamy(page, 4);
  const oznamy = await notices(page);
  assert.equal(oznamy.length, 4);
  assert.match(oznamy[0], /^ok: Uložené: \/x\/A-203dpi-\d{4}-\d\d-\d\d\.png/);
  assert.deepEqual(oznamy.slice(1), [`chyba: ${chybaRiadku}`, `chyba: ${chybaRiadku}`, `chyba: ${chybaRiadku}`]);
  assert.deepEqual(await page.evaluate(() => window.__host.volania.map((v) => v.prikaz).filter((p) => /^(tlac_|export_)/.test(p))), []);
  assert.deepEqual(chyby, []);
});

test('counts are read in decimal only, typed and imported alike', async () => {
  const pripady = [
    ['0x10', 0], ['0b101', 0], ['0o17', 0], ['010', 10], ['1e3', 1], ['12 ks', 12], [' 7', 7], ['+4', 4],
    ['-5', 0], ['1,5', 1], ['2.9', 2], ['', 0], ['ks', 0],
  ];
  const { page, chyby } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')])],
    nast: { profily: [profilZpl()], aktivnyProfil: 'p1', davka: [{ sablonaId: 'a', pocet: 1 }] },
    host: {},
  });
  const zadane = [];
  for (const [text, n] of pripady) {
    await page.fill('tr[data-i="0"] [data-pocet]', text);
    zadane.push([text, await page.evaluate(() => window.__S.nast.davka[0].pocet)]);
    await cakajFigury(page, [String(n), String(n), n ? '1' : '0']);
  }
  assert.deepEqual(zadane, pripady);
  // The arrows step from the decimal count the text gives.
  await page.fill('tr[data-i="0"] [data-pocet]', '0x10');
  await page.press('tr[data-i="0"] [data-pocet]', 'ArrowUp');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('tr[data-i="0"] [data-pocet]').value, window.__S.nast.davka[0].pocet]), ['1', 1]);

  const csv = `sablona;ks\n${pripady.map(([t]) => `A;"${t}"`).join('\n')}\n`;
  await page.setInputFiles('#obsah [data-subor]', { name: 'pocty.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.waitForSelector('.zavoj .dialog');
  await page.click('.zavoj footer button:text-is("Nahradiť dávku")');
  await page.waitForFunction((n) => window.__S.nast.davka.length === n, pripady.length);
  assert.deepEqual(await page.evaluate(() => window.__S.nast.davka.map((r) => r.pocet)), pripady.map(([, n]) => n));
  assert.deepEqual(chyby, []);
});

test('a raw file past one request goes in bounded parts the host joins; a second one takes a name of its own', async () => {
  // 80 rows of 100 × 150 mm at 203 dpi: 19 MB of ZPL, past one request's limit several times
  // over. A whole batch once went as one call whose Base64 text the engine gave back empty
  // (at 400 MB); in parts every call stays at the limit, so a larger batch checks nothing more.
  const velka = sablona('v', 'Veľká', [text('t', '{c}')], { sirka: 100, vyska: 150 });
  const davka = Array.from({ length: 80 }, (_, i) => ({ sablonaId: 'v', pocet: i + 1, premenne: { c: String(i) } }));
  const { page, chyby } = await nacitaj({
    sablony: [velka],
    nast: { profily: [profilZpl({ maxSirka: 200 })], aktivnyProfil: 'p1', davka },
    host: {},
  });
  await cakajFigury(page, ['3 240', '3 240', '80']);
  await page.evaluate(() => { window.__S.datumVyroby = '2025-03-07'; });
  // The bytes a raw print sends, joined, as the file must hold them.
  const tlac = async () => page.evaluate(async () => {
    const T = await import('/js/tlac.js');
    const { S, profil } = await import('/js/stav.js');
    const { datumZIso } = await import('/js/pomocne.js');
    const poslane = [];
    const invoke = window.__DRUMVESTA__.invoke;
    window.__DRUMVESTA__.invoke = (p, a) => (p === 'tlac_surovo' ? (poslane.push(atob(a.dataB64)), Promise.resolve(1)) : invoke(p, a));
    await T.odosli({ ulohy: T.pripravPostupne(S.nast.davka, S.sablony, profil(), datumZIso(S.datumVyroby)) }, profil());
    window.__DRUMVESTA__.invoke = invoke;
    window.__tlac = poslane.join('');
    return { dlzka: window.__tlac.length, limit: T.MAX_BAJTOV_POZIADAVKY };
  });
  const { dlzka, limit } = await tlac();
  assert.ok(dlzka > limit);
  const exportuj = async (kolkaty) => {
    await page.click('[data-akcia="raw"]');
    await cakajNaOznamy(page, kolkaty);
  };
  await exportuj(1);
  await exportuj(2);
  const v = await page.evaluate(() => ({
    volania: window.__host.volania.filter((c) => /export/.test(c.prikaz)).map((c) => [c.prikaz, c.args.od ?? c.args.dlzka ?? c.args.meno, c.args.dataB64 ? atob(c.args.dataB64).length : null]),
    subory: [...window.__host.exporty.keys()],
    rovnake: [...window.__host.exporty.values()].map((d) => d === window.__tlac),
  }));
  const casti = v.volania.filter(([p]) => p === 'export_pridaj').map(([, , n]) => n);
  assert.ok(casti.length >= 4, `parts: ${casti}`);
  for (const n of casti) assert.ok(n > 0 && n <= limit, `a part of ${n} bytes`);
  assert.equal(v.volania.filter(([p]) => p === 'uloz_export').length, 0);
  assert.deepEqual(v.volania.filter(([p]) => p !== 'export_pridaj'), [
    ['export_zacni', 'tabrino-2025-03-07.zpl', null], ['export_dokonci', dlzka, null],
    ['export_zacni', 'tabrino-2025-03-07.zpl', null], ['export_dokonci', dlzka, null],
  ]);
  assert.deepEqual(v.subory, ['tabrino-2025-03-07.zpl', 'tabrino-2025-03-07 (2).zpl']);
  assert.deepEqual(v.rovnake, [true, true]);
  assert.deepEqual(await notices(page), [
    'ok: Uložené: /tmp/x/export/tabrino-2025-03-07.zpl', 'ok: Uložené: /tmp/x/export/tabrino-2025-03-07 (2).zpl',
  ]);

  // A part the host refuses: its error shows, the parts go, nothing is saved, nothing says saved.
  await page.evaluate(() => {
    window.__host.obsluha = (p, a, host) => {
      if (p === 'export_pridaj' && a.od > 0) throw 'No space left on device (os error 28)';
      if (p === 'export_zrus') host.stav.zrusene = a.subor;
      return undefined;
    };
  });
  await page.click('[data-akcia="raw"]');
  await cakajNaOznamy(page, 3);
  await page.waitForFunction(() => window.__host.stav.zrusene);
  assert.deepEqual(await notices(page, 2), ['chyba: No space left on device (os error 28)']);
  assert.equal(await page.evaluate(() => window.__host.exporty.size), 2);
  assert.deepEqual(chyby, []);
});

test('small exports go in one call; an empty batch saves an empty raw file; a failed folder opening says why', async () => {
  const { page, chyby } = await nacitaj({
    sablony: [sablona('a', 'A', [text('t', 'X')])],
    nast: { profily: [profilZpl()], aktivnyProfil: 'p1', davka: [{ sablonaId: 'a', pocet: 2 }] },
    host: { zamietni: { otvor_priecinok: 'Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available' } },
    hodiny: 'bezia',
  });
  await cakajFigury(page, ['2', '2', '1']);
  // The clock stands while the exports are saved (they wait on no timer): the PNG's notice is on
  // screen when its button is pressed, however slow the machine.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  await page.click('[data-akcia="raw"]');
  await cakajNaOznamy(page, 1);
  await page.click('[data-akcia="png"]');
  await cakajNaOznamy(page, 2);
  await page.click('#toasty .toast.ok:last-child button');
  await cakajNaOznamy(page, 3);
  assert.deepEqual((await notices(page)).map((n) => n.replace(/\d{4}-\d\d-\d\d/, 'D')), [
    'ok: Uložené: /tmp/x/export/tabrino-D.zpl', 'ok: Uložené: /tmp/x/export/A-203dpi-D.png',
    'chyba: Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available',
  ]);
  assert.deepEqual((await page.evaluate(() => window.__host.volania.filter((v) => v.prikaz === 'otvor_priecinok'))).map((v) => v.args), [{ druh: 'export' }]);
  await page.clock.resume();
  await page.fill('tr[data-i="0"] [data-pocet]', '0');
  await cakajFigury(page, ['0', '0', '0']);
  await page.click('[data-akcia="raw"]');
  await page.waitForFunction(() => window.__host.exporty.size === 3);
  const v = await page.evaluate(() => ({
    volania: window.__host.volania.filter((c) => /export/.test(c.prikaz)).map((c) => c.prikaz),
    dlzky: [...window.__host.exporty.entries()].map(([m, d]) => [m.replace(/\d{4}-\d\d-\d\d/, 'D'), d.length > 0]),
  }));
  assert.deepEqual(v.volania, ['uloz_export', 'uloz_export', 'uloz_export']);
  assert.deepEqual(v.dlzky, [['tabrino-D.zpl', true], ['A-203dpi-D.png', true], ['tabrino-D (2).zpl', false]]);
  assert.deepEqual(chyby, []);
});
