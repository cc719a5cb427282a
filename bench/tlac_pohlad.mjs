// Print view benchmarks in the same headless Chromium as the browser tests, against a fake host
// that accepts raw jobs at once. Not a test: it prints figures and a verdict per goal.
//
//   node bench/tlac_pohlad.mjs            (a few minutes)
//
// 1. Typing into one row of a 1,000-row batch: the in-page figure per keystroke (keydown to the
//    next frame, as the page sees it in Chromium; the screen's own figure in WebKitGTK is
//    bench/pisanie_okna's), the summary's time after the last one, and the main thread's
//    blocking (long tasks) over 5 keystrokes. Goal: under 100 ms per keystroke.
// 2. CSV files of 1,000, 3,000 and 10,000 rows (100 × 60 mm, two texts and an EAN-13 from each
//    row's values) imported through the file chooser, summarised, and printed as raw ZPL jobs:
//    the program's seconds against the printer's own time for those labels at 152 mm/s, and the
//    renderer's peak memory. Goals: under 5 % of the printer's time; 10,000 rows within twice the
//    memory of 1,000. Then CSVs of 1,000 and 100,000 rows imported and summarised (no printing):
//    goal: the 100,000 rows' peak within twice the 1,000 rows'.
import { otvor, CHROMIUM_CELY } from '../tests/prehliadac/prehliadac.js';
import { procesyVykreslovania, vynulujSpicku, spickaMiB } from './pamat.mjs';

const RYCHLOST_MM_S = 152;
const VYSKA_MM = 60;

const SABLONA = {
  id: 'b', nazov: 'Bench', sirka: 100, vyska: VYSKA_MM, stlpce: 1, medzeraX: 0, medzeraY: 0, ukazka: {},
  prvky: [
    { id: 'a', typ: 'text', x: 3, y: 3, w: 90, text: '{nazov}', velkost: 18, tucne: true },
    { id: 'c', typ: 'text', x: 3, y: 14, w: 90, text: 'Šarža {sarza}', velkost: 10 },
    { id: 'k', typ: 'kod', x: 3, y: 30, w: 40, h: 20, kod: 'ean13', hodnota: '{ean}' },
  ],
};
const PROFIL = { id: 'p', nazov: 'ZPL', tlaciaren: 'Q', dpi: 203, maxSirka: 104, posunX: 0, posunY: 0, tmavost: 15, otocit: false, jazyk: 'zpl', nastavitPapier: true };

const ean = (i) => {
  const d = String(8580000000000 + i).slice(0, 12);
  let s = 0;
  for (let k = 0; k < 12; k++) s += Number(d[k]) * (k % 2 ? 3 : 1);
  return d + ((10 - (s % 10)) % 10);
};
const riadok = (i) => ({ sablonaId: 'b', pocet: 1, premenne: { nazov: `Výrobok ${i}`, sarza: `S${i}`, ean: ean(i) } });
const csv = (n) => ['sablona;pocet;nazov;sarza;ean', ...Array.from({ length: n }, (_, i) => `Bench;1;Výrobok ${i};S${i};${ean(i)}`)].join('\r\n');

async function novaStranka(o, davka) {
  const page = await o.page.context().newPage();
  await page.addInitScript(({ sablona, nast }) => {
    const uloz = new Map([['sablony/b.json', JSON.stringify(sablona)], ['/nastavenia.json', JSON.stringify(nast)]]);
    window.__bajtov = 0;
    window.__DRUMVESTA__ = {
      invoke(prikaz, a) {
        if (prikaz === 'data_cesta') return Promise.resolve('/tmp/bench');
        if (prikaz === 'tlaciarne') return Promise.resolve({ zoznam: ['Q'], predvolena: 'Q' });
        if (prikaz === 'nacitaj') return Promise.resolve(uloz.get(`${a.druh}/${a.meno}`) ?? null);
        if (prikaz === 'zoznam') return Promise.resolve(a.druh === 'sablony' ? ['b.json'] : []);
        if (prikaz === 'uloz') return Promise.resolve(null);
        if (prikaz === 'tlac_surovo') {
          const n = (a.dataB64.length * 3) / 4;
          window.__bajtov += n;
          return Promise.resolve(n);
        }
        return Promise.reject('nie');
      },
    };
  }, { sablona: SABLONA, nast: { jazyk: 'sk', profily: [PROFIL], aktivnyProfil: 'p', davka } });
  await page.goto(new URL('/index.html', o.page.url()).href);
  await page.waitForSelector('body[data-pripravene="1"]');
  await page.click('[data-tab="tlac"]');
  return page;
}

/** Waits until `fn` holds in the page; past `limitMs` it fails naming what never happened. */
async function cakaj(page, co, fn, arg, limitMs = 30_000) {
  try {
    await page.waitForFunction(fn, arg, { timeout: limitMs, polling: 50 });
  } catch (e) {
    throw new Error(`${co}: not within ${limitMs / 1000} s (${e.message.split('\n')[0]})`);
  }
}

/** Waits until the summary shows `etikiet` labels; answers the ms it took. */
async function cakajNaSuhrn(page, etikiet) {
  const t0 = Date.now();
  await cakaj(page, `the summary of ${etikiet} labels`, (n) => {
    const b = document.querySelector('#obsah .cislo-suhrnu b');
    return b && Number(b.textContent.replace(/\s/g, '')) === n;
  }, etikiet, 600_000);
  return Date.now() - t0;
}

const verdikt = (ok) => (ok ? 'HOLDS' : 'FAILS');

async function benchPisanie(o) {
  const page = await novaStranka(o, Array.from({ length: 1000 }, (_, i) => riadok(i)));
  await cakajNaSuhrn(page, 1000);
  await page.evaluate(() => {
    window.__dlhe = 0;
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__dlhe += e.duration; }).observe({ type: 'longtask' });
  });
  const pole = 'tr[data-i="10"] [data-premenna="nazov"]';
  // A click lands mid-text; the typing goes at the end, as the wait below expects.
  await page.click(pole);
  await page.keyboard.press('End');
  const oneskorenia = [];
  for (const z of 'abcde') {
    await page.evaluate(() => {
      window.__oneskorenie = new Promise((hotovo, chyba) => {
        const limit = setTimeout(() => chyba(new Error('no keydown reached the page within 10 s')), 10_000);
        document.addEventListener('keydown', (e) => {
          const t0 = e.timeStamp;
          clearTimeout(limit);
          // After the input handler ran: the next frame's start is the paint.
          requestAnimationFrame(() => setTimeout(() => hotovo(performance.now() - t0), 0));
        }, { once: true, capture: true });
      });
    });
    await page.keyboard.press(z);
    oneskorenia.push(await page.evaluate(() => window.__oneskorenie));
  }
  const t0 = Date.now();
  await cakaj(page, "row 11's name ending in the typed \"abcde\"", () => window.__S.nast.davka[10].premenne.nazov.endsWith('abcde'));
  await cakaj(page, 'the preview', () => document.querySelector('[data-popis-nahladu]') !== null);
  await new Promise((r) => setTimeout(r, 300));
  const dlhe = await page.evaluate(() => window.__dlhe);
  const max = Math.max(...oneskorenia);
  console.log(`typing into row 11 of 1,000, in-page (Chromium) figure, keydown to the next frame: ${oneskorenia.map((x) => x.toFixed(1)).join(', ')} ms; long tasks over 5 keys ${dlhe.toFixed(0)} ms (${Date.now() - t0} ms to settle)`);
  console.log(`  goal < 100 ms per keystroke (in-page figure): ${verdikt(max < 100)} (worst ${max.toFixed(1)} ms)`);
  await page.close();
}

async function benchCsv(o, n, tlacit = true) {
  const page = await novaStranka(o, []);
  await page.waitForSelector('#obsah [data-subor]', { state: 'attached' });
  const renderery = procesyVykreslovania(process.pid);
  vynulujSpicku(renderery);
  const subor = Buffer.from(csv(n), 'utf8');
  const t0 = Date.now();
  await page.setInputFiles('#obsah [data-subor]', { name: 'b.csv', mimeType: 'text/csv', buffer: subor });
  await page.waitForSelector('.zavoj .dialog', { timeout: 600_000 }).catch((e) => {
    throw new Error(`the import dialog of ${n} rows: not within 600 s (${e.message.split('\n')[0]})`);
  });
  await page.click('.zavoj footer button:nth-child(2)');
  const tImport = Date.now() - t0;
  const tSuhrn = await cakajNaSuhrn(page, n);
  let tTlac = 0;
  if (tlacit) {
    const t1 = Date.now();
    await page.click('[data-akcia="tlacit"]');
    await cakaj(page, `the print of ${n} rows`, () => document.querySelector('#toasty .toast.ok, #toasty .toast.chyba') && !window.__S.tlaciSa, null, 900_000);
    tTlac = Date.now() - t1;
    const chyba = await page.$eval('#toasty .toast.chyba span', (s) => s.textContent).catch(() => null);
    if (chyba) console.log(`  print failed: ${chyba}`);
  }
  const pamat = spickaMiB(renderery);
  const bajtov = await page.evaluate(() => window.__bajtov);
  await page.close();
  return { n, tImport, tSuhrn, tTlac, pamat, bajtov };
}

const o = await otvor({ program: CHROMIUM_CELY });
try {
  await benchPisanie(o);
  const vysledky = [];
  for (const n of [1000, 3000, 10000]) {
    const v = await benchCsv(o, n);
    vysledky.push(v);
    const program = (v.tImport + v.tSuhrn + v.tTlac) / 1000;
    const tlaciaren = (n * VYSKA_MM) / RYCHLOST_MM_S;
    console.log(`CSV ${n} rows: import ${v.tImport} ms, summary ${v.tSuhrn} ms, print ${v.tTlac} ms (${(v.bajtov / 1e6).toFixed(0)} MB ZPL); `
      + `program ${program.toFixed(1)} s vs printer ${tlaciaren.toFixed(0)} s (${((100 * program) / tlaciaren).toFixed(2)} %); peak ${v.pamat.toFixed(0)} MiB`);
    console.log(`  goal program < 5 % of the printer: ${verdikt(program < 0.05 * tlaciaren)}`);
  }
  const [prvy, , posledny] = vysledky;
  console.log(`  goal 10,000 rows within 2 × the memory of 1,000 (${posledny.pamat.toFixed(0)} vs ${prvy.pamat.toFixed(0)} MiB): ${verdikt(posledny.pamat <= 2 * prvy.pamat)}`);
  // Like against like: the same import and summary of 1,000 rows, no printing.
  const maly = await benchCsv(o, 1000, false);
  const velky = await benchCsv(o, 100_000, false);
  console.log(`CSV imported and summarised, no printing: 1,000 rows ${maly.tImport} + ${maly.tSuhrn} ms, peak ${maly.pamat.toFixed(0)} MiB; `
    + `100,000 rows ${velky.tImport} + ${velky.tSuhrn} ms, peak ${velky.pamat.toFixed(0)} MiB`);
  console.log(`  goal 100,000 rows import with bounded memory (within 2 × the 1,000-row import, ${(2 * maly.pamat).toFixed(0)} MiB): ${verdikt(velky.pamat <= 2 * maly.pamat)}`);
} finally {
  await o.zatvor();
}
