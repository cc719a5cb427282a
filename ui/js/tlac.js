// Print batches: a batch of rows (template × count × variable values) becomes
// jobs of page bitmaps at the profile's resolution, sent to the host through
// the printer driver (one request per job) or as one raw printer-language job.
// Copies travel as counts: a row is rendered once and costs at most two pages.

import { volaj } from './most.js';
import { ZNACKA } from './znacka.js';
import { noveId } from './predvolene.js';
import { jazyk } from './jazyky/index.js';
import { MAX_KOPII, CHYBA_KOPIE } from './jazyky/zpl.js';
import { vykresli, chybyVykreslenia } from './render.js';
import { pripravObrazky } from './obrazky.js';
import { zlozRad, otoc180, bajtyNaB64, rozmerRadu } from './strana.js';
import { bodyNaMm, platneDpi, pocetStlpcov, ZASTUPCA } from './jednotky.js';

// The largest count a row or a page may carry: what a ZPL print quantity
// holds, and well inside the host's 32-bit page copies.
export const MAX_ETIKIET = MAX_KOPII;

function chyba(kluc) {
  const e = new Error(kluc);
  e.kluc = kluc;
  return e;
}

// ---------------------------------------------------------------------------
// Variable names

/** The variable names a template uses, each once, in order of first appearance. */
export function premenneSablony(sablona) {
  const mena = [];
  for (const p of Array.isArray(sablona?.prvky) ? sablona.prvky : []) {
    for (const pole of ['text', 'predpona', 'pripona', 'hodnota']) {
      const v = p?.[pole];
      const text = v == null ? '' : String(v);
      for (const m of text.matchAll(ZASTUPCA)) {
        const meno = m[1].trim();
        if (!mena.includes(meno)) mena.push(meno);
      }
    }
  }
  return mena;
}

// ---------------------------------------------------------------------------
// Preparation

/**
 * A batch row's count, one rule wherever a count is read (stored, typed or
 * imported): a number rounded down; a text by its leading whole number in
 * decimal, after white space and a sign ("12 ks" is 12, "1,5" is 1, "0x10"
 * and "0b101" are 0, "1e3" is 1); 0 when there is none, it is negative, or
 * the value is neither. A stored number 1e3 is 1000, the text "1e3" is 1.
 */
export function pocetRiadku(pocet) {
  let n = 0;
  if (typeof pocet === 'number') {
    n = Math.floor(pocet);
  } else if (typeof pocet === 'string') {
    const m = /^\s*([+-]?\d+)/.exec(pocet);
    n = m ? Number(m[1]) : 0;
  }
  return Number.isFinite(n) && n > 0 ? n : 0;
}

/** The error of a label too large to draw. */
export const VELKA_ETIKETA = 'chyba.velkaEtiketa';

/** An error of row i (0-based) with the row's number and template, as the summary's records carry them. */
function sRiadkom(e, i, sablona) {
  if (e && typeof e === 'object') Object.assign(e, { riadok: i + 1, sablona: sablona?.nazov ?? '' });
  return e;
}

function najdiSablonu(sablony, id) {
  return (Array.isArray(sablony) ? sablony : []).find((s) => s != null && s.id === id) ?? null;
}

const jeObjekt = (x) => x !== null && typeof x === 'object';

/** A value under a name as the record's own property, so "__proto__" stays data. */
export function nastavVlastnu(objekt, meno, hodnota) {
  Object.defineProperty(objekt, meno, { value: hodnota, writable: true, enumerable: true, configurable: true });
  return objekt;
}

/** The pages of one row's render: a full row of labels with its copies and the rest. */
function stranyRiadku(r, sablona, pocet, dpi, otocit) {
  const n = pocetStlpcov(sablona);
  let strany;
  if (n === 1) {
    strany = [{ bity: r.bity, sirkaPx: r.sirkaPx, vyskaPx: r.vyskaPx, pocet }];
  } else {
    strany = [];
    const plne = Math.floor(pocet / n);
    const zvysok = pocet % n;
    const stranaRadu = (obsadene, kopie) => {
      const rad = zlozRad(Array.from({ length: n }, (_, s) => (s < obsadene ? r : null)), sablona, dpi);
      return { bity: rad.bity, sirkaPx: rad.sirkaPx, vyskaPx: rad.vyskaPx, pocet: kopie };
    };
    if (plne > 0) strany.push(stranaRadu(n, plne));
    if (zvysok > 0) strany.push(stranaRadu(zvysok, 1));
  }
  if (otocit) strany = strany.map((s) => ({ ...s, bity: otoc180(s.bity, s.sirkaPx, s.vyskaPx) }));
  return strany;
}

/** Copies of each page of a row, without rendering it: [full row, rest]. */
function kopieRiadku(sablona, pocet) {
  const n = pocetStlpcov(sablona);
  if (n === 1) return [pocet];
  const plne = Math.floor(pocet / n);
  const zvysok = pocet % n;
  return [...(plne > 0 ? [plne] : []), ...(zvysok > 0 ? [1] : [])];
}

/** The templates every usable row needs, each once, and the image map they share. */
async function sablonyAObrazky(riadky, sablony) {
  const sablonyRiadkov = riadky.map((r) => najdiSablonu(sablony, r?.sablonaId));
  const pouzite = [...new Set(sablonyRiadkov.filter(Boolean))];
  return { sablonyRiadkov, obrazky: await pripravObrazky(pouzite) };
}

const premenneRiadku = (riadok) => (jeObjekt(riadok?.premenne) ? riadok.premenne : {});

/**
 * The jobs of a batch one after another, in batch order, each as it is made:
 * { riadok (1-based), sablona, strany, sirkaMm, vyskaMm, etikiet, chyby }.
 * A consumer that lets each job go before taking the next holds one row's
 * bitmaps at a time, however long the batch. With `len` (a 0-based row index)
 * only that row is prepared. A label too large to draw is thrown as its error
 * with the row's `riadok` and `sablona`.
 */
export async function* pripravPostupne(davka, sablony, profil, datum, { len = null } = {}) {
  const riadky = Array.isArray(davka) ? davka : [];
  const dpi = platneDpi(profil?.dpi);
  const k = bodyNaMm(dpi);
  const potrebne = len === null ? riadky : riadky.map((r, i) => (i === len ? r : null));
  const { sablonyRiadkov, obrazky } = await sablonyAObrazky(potrebne, sablony);
  for (let i = 0; i < riadky.length; i++) {
    const sablona = sablonyRiadkov[i];
    const pocet = pocetRiadku(riadky[i]?.pocet);
    if (!sablona || pocet === 0) continue;
    let r;
    try {
      // Only the bitmap is used: the render's surface is never asked for, so never made.
      r = vykresli(sablona, { dpi, premenne: premenneRiadku(riadky[i]), datum, obrazky });
    } catch (e) {
      throw sRiadkom(e, i, sablona);
    }
    const strany = stranyRiadku(r, sablona, pocet, dpi, profil?.otocit);
    yield {
      riadok: i + 1,
      sablona,
      strany,
      sirkaMm: strany[0].sirkaPx / k,
      vyskaMm: strany[0].vyskaPx / k,
      etikiet: pocet,
      chyby: r.chyby.map((c) => ({ riadok: i + 1, sablona: sablona.nazov, ...c })),
    };
  }
}

/**
 * Turns a batch into print jobs at the profile's resolution:
 * { ulohy: [{ riadok, sablona, strany, sirkaMm, vyskaMm, etikiet }], etikiet, stran, chyby }.
 * Never fails on account of the batch's content.
 */
export async function pripravDavku(davka, sablony, profil, datum) {
  const ulohy = [];
  const chyby = [];
  let etikiet = 0;
  let stran = 0;
  for await (const { chyby: c, ...u } of pripravPostupne(davka, sablony, profil, datum)) {
    ulohy.push(u);
    chyby.push(...c);
    etikiet += u.etikiet;
    for (const s of u.strany) stran += s.pocet;
  }
  return { ulohy, etikiet, stran, chyby };
}

// ---------------------------------------------------------------------------
// Summary
//
// A summary needs of a row only its page size (the template's) and its error
// records, and those come from the substituted texts and bar-code values
// alone (`chybyVykreslenia`): no row is drawn but the preview's. Rows that
// fill the variables their template uses with the same values report the same
// records, so the records are kept per (template content, date, values used):
// one entry serves every row alike. The store keeps only what the latest
// summaries used, up to a bound, so a batch of any length holds it bounded.

const MAX_PAMAT_RIADKOV = 20_000;
let pamatNova = new Map(); // key → error records, filled by the summary under way
let pamatStara = new Map(); // what the previous summary used
const idObsahu = new Map(); // template JSON → small number
let dalsieIdObsahu = 1;
const KROK_SUHRNU_MS = 12; // work between two looks at whether the summary was overtaken
const BEZ_CHYB = Object.freeze([]);

/** A template's content as a small number, and the names (lower case) its placeholders use. */
function opisSablony(sablona, miestne) {
  let opis = miestne.get(sablona);
  if (opis === undefined) {
    const json = JSON.stringify(sablona);
    let id = idObsahu.get(json);
    if (id === undefined) {
      if (idObsahu.size > 1000) idObsahu.clear();
      id = dalsieIdObsahu++;
      idObsahu.set(json, id);
    }
    opis = { id, mena: [...new Set(premenneSablony(sablona).map((m) => m.toLowerCase()))] };
    miestne.set(sablona, opis);
  }
  return opis;
}

/**
 * The values a row gives its template's placeholders, as the renderer picks
 * them (the first own name equal ignoring letter case; null when none), as one
 * text: rows with equal texts render alike.
 */
function hodnotyPouzite(mena, premenne) {
  const kluce = Object.keys(premenne);
  const hodnoty = mena.map((m) => {
    for (const k of kluce) if (k.toLowerCase() === m) return String(premenne[k]);
    return null;
  });
  return JSON.stringify(hodnoty);
}

function chybyZPamate(kluc, vypocitaj) {
  let chyby = pamatNova.get(kluc);
  if (chyby !== undefined) return chyby;
  chyby = pamatStara.get(kluc);
  if (chyby === undefined) {
    const c = vypocitaj();
    chyby = c.length ? c : BEZ_CHYB;
  }
  if (pamatNova.size < MAX_PAMAT_RIADKOV) pamatNova.set(kluc, chyby);
  return chyby;
}

/** The store now holds what the summary just ended used (its generation), nothing older. */
function uzavriPamat() {
  pamatStara = pamatNova;
  pamatNova = new Map();
}

const textDatumu = (datum) => (datum instanceof Date ? String(datum.getTime()) : String(datum ?? ''));
const dalsiaUloha = () => new Promise((hotovo) => setTimeout(hotovo, 0));

/**
 * The figures of a batch without holding its bitmaps: { etikiet, stran, uloh,
 * chyby, maxSirkaMm, maxPocet, nahlad } where `nahlad` is the first page of the
 * row at index `vybrany` (exactly the bits that are sent) or null. The error
 * records are those preparation gives; a row whose label is too large to draw
 * is left out of the figures and gives one record of `VELKA_ETIKETA`. Answers
 * null as soon as `aktualne()` says the summary was overtaken.
 */
export async function suhrnDavky(davka, sablony, profil, datum, { vybrany = -1, aktualne = () => true } = {}) {
  const riadky = Array.isArray(davka) ? davka : [];
  const dpi = platneDpi(profil?.dpi);
  const k = bodyNaMm(dpi);
  const { sablonyRiadkov, obrazky } = await sablonyAObrazky(riadky, sablony);
  if (!aktualne()) return null;
  const miestne = new Map();
  const den = textDatumu(datum);
  const vysledok = { etikiet: 0, stran: 0, uloh: 0, chyby: [], maxSirkaMm: 0, maxPocet: 0, nahlad: null };
  let odmena = Date.now();
  for (let i = 0; i < riadky.length; i++) {
    if (Date.now() - odmena > KROK_SUHRNU_MS) {
      await dalsiaUloha();
      if (!aktualne()) return null;
      odmena = Date.now();
    }
    const sablona = sablonyRiadkov[i];
    const pocet = pocetRiadku(riadky[i]?.pocet);
    if (!sablona || pocet === 0) continue;
    const premenne = premenneRiadku(riadky[i]);
    const kontext = { dpi, premenne, datum, obrazky };
    let chyby;
    try {
      if (i === vybrany) {
        const render = vykresli(sablona, kontext);
        chyby = render.chyby;
        vysledok.nahlad = stranyRiadku(render, sablona, pocet, dpi, profil?.otocit)[0];
      } else {
        const { id, mena } = opisSablony(sablona, miestne);
        chyby = chybyZPamate(`${id}|${den}|${hodnotyPouzite(mena, premenne)}`, () => chybyVykreslenia(sablona, kontext));
      }
    } catch (e) {
      // A label too large to draw is this row's error line; the other rows keep their figures.
      if (e?.kluc !== VELKA_ETIKETA) throw e;
      vysledok.chyby.push({ riadok: i + 1, sablona: sablona.nazov, kluc: e.kluc, w: e.w, h: e.h, dpi: e.dpi });
      continue;
    }
    const { sirkaPx } = rozmerRadu(sablona, dpi);
    vysledok.uloh++;
    vysledok.etikiet += pocet;
    vysledok.maxPocet = Math.max(vysledok.maxPocet, pocet);
    for (const c of kopieRiadku(sablona, pocet)) vysledok.stran += c;
    vysledok.maxSirkaMm = Math.max(vysledok.maxSirkaMm, sirkaPx / k);
    for (const c of chyby) vysledok.chyby.push({ riadok: i + 1, sablona: sablona.nazov, ...c });
  }
  uzavriPamat();
  return vysledok;
}

// ---------------------------------------------------------------------------
// Sending

/** Refuses counts a printer cannot be given, before anything is sent. */
function skontrolujPocty(priprava) {
  const ulohy = priprava?.ulohy;
  if (!Array.isArray(ulohy)) return; // made while sending: the caller checked the batch's counts
  for (const u of ulohy) skontrolujUlohu(u);
}

function skontrolujUlohu(u) {
  const prilis = (n) => !(Number(n) <= MAX_ETIKIET);
  if ((u.etikiet !== undefined && prilis(u.etikiet)) || u.strany.some((s) => prilis(s.pocet))) {
    throw chyba(CHYBA_KOPIE);
  }
}

/** Refuses a batch holding a row whose count no printer can be given. */
export function skontrolujDavku(davka) {
  for (const r of Array.isArray(davka) ? davka : []) {
    if (pocetRiadku(r?.pocet) > MAX_ETIKIET) throw chyba(CHYBA_KOPIE);
  }
}

function spojBloky(bloky) {
  let dlzka = 0;
  for (const b of bloky) dlzka += b.length;
  const out = new Uint8Array(dlzka);
  let pos = 0;
  for (const b of bloky) {
    out.set(b, pos);
    pos += b.length;
  }
  return out;
}

// The language module turns the profile's millimetres into dots by the renderer's own dpi rule.
function rawBajty(priprava, modul, profil) {
  return spojBloky((priprava?.ulohy ?? []).map((u) => modul.vytvor({ strany: u.strany, profil })));
}

/**
 * Raw bytes per print request. Both engines give up on strings of a few
 * hundred megabytes (Chromium's Base64 of 400 MB comes back empty), and one
 * request is held several times over until it is answered (the bytes, their
 * Base64, the message, the window's and the host's copies of it, the decoded
 * bytes), so a large batch goes as several jobs, each of whole jobs of the
 * batch, small enough that those copies stay tens of megabytes.
 */
export const MAX_BAJTOV_POZIADAVKY = 4 * 1024 * 1024;

const naCislo = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/**
 * Sends a preparation to the profile's printer as one batch that the host follows: every request
 * names the batch and its place in it, the host makes no job once a job of the batch was
 * cancelled or aborted in the spooler, and the batch's jobs are asked about once more before
 * the end, so a batch whose job CUPS cancelled is never reported as sent. Driver path: one
 * request per job, each awaited, the first rejection stopping the rest. Raw path: the jobs in
 * order as few raw jobs as the size limit allows, never an empty one. `priprava.ulohy` may be a
 * list or an async iterable of jobs made while sending (`pripravPostupne`), so a batch of any
 * length holds little memory. `odoslana`, when given, hears each request as it goes to the host,
 * before its answer, and `pokrok` after each accepted one, the jobs it carried ({ poradie,
 * ulohy: [{ riadok, sablona, etikiet }] }): a request heard by the first alone was rejected, and
 * its job may still have been made. `zastavene`, when it answers true before a request, stops
 * the batch there with the error "tlac.zastavena"; `priKonci` hears the host's last word on the
 * batch's jobs ({ zastavena, ulohy: [{ poradie, stav }] }, null when none could be had) before
 * the sending ends either way, so the caller can tell which rows went. Answers the host's count,
 * added up.
 */
export async function odosli(priprava, profil, pokrok = null, {
  zastavene = () => false, priKonci = null, odoslana = null,
} = {}) {
  if (!profil?.tlaciaren) throw chyba('chyba.bezTlaciarne');
  skontrolujPocty(priprava);
  const ulohy = priprava?.ulohy ?? [];
  const davka = noveId('davka');
  let poradie = 0;
  let poslana = false; // a request went, so the host keeps the batch until its end
  const skontroluj = () => {
    if (zastavene()) throw chyba('tlac.zastavena');
  };
  const posli = async (prikaz, argumenty, odoslane) => {
    skontroluj();
    poslana = true;
    const ulohyPoziadavky = () =>
      odoslane.map((u) => ({ riadok: u.riadok, sablona: u.sablona?.nazov ?? '', etikiet: u.etikiet }));
    odoslana?.({ poradie, ulohy: ulohyPoziadavky() });
    const n = Number(await volaj(prikaz, { ...argumenty, davka, poradie }));
    pokrok?.({ poradie, ulohy: ulohyPoziadavky() });
    poradie++;
    return n;
  };
  let skoncena = false;
  const koniec = async () => {
    skoncena = true;
    const stav = poslana ? await volaj('tlac_davka', { davka }).catch(() => null) : { zastavena: null, ulohy: [] };
    priKonci?.(stav);
    return stav;
  };
  try {
    const spolu = await (profil.jazyk && profil.jazyk !== 'ovladac'
      ? posliSurovo(ulohy, profil, posli, skontroluj)
      : posliCezOvladac(ulohy, profil, posli, skontroluj));
    const stav = await koniec();
    if (stav?.zastavena) throw new Error(stav.zastavena);
    return spolu;
  } catch (e) {
    if (!skoncena) await koniec();
    throw e;
  }
}

// A stop is looked for before each job is taken, and again before each request.
async function posliSurovo(ulohy, profil, posli, skontroluj) {
  const modul = jazyk(profil.jazyk);
  if (!modul || !modul.hotovy) throw chyba('chyba.jazykNehotovy');
  let spolu = 0;
  let bloky = [];
  let vBlokoch = [];
  let dlzka = 0;
  const posliBloky = async () => {
    if (dlzka === 0) return;
    const data = spojBloky(bloky);
    const odoslane = vBlokoch;
    bloky = [];
    vBlokoch = [];
    dlzka = 0;
    spolu += await posli('tlac_surovo', { tlaciaren: profil.tlaciaren, nazovUlohy: ZNACKA.nazov, dataB64: bajtyNaB64(data) }, odoslane);
  };
  for await (const u of ulohy) {
    skontroluj();
    skontrolujUlohu(u);
    const blok = modul.vytvor({ strany: u.strany, profil });
    if (dlzka > 0 && dlzka + blok.length > MAX_BAJTOV_POZIADAVKY) await posliBloky();
    bloky.push(blok);
    vBlokoch.push(u);
    dlzka += blok.length;
  }
  await posliBloky();
  return spolu;
}

async function posliCezOvladac(ulohy, profil, posli, skontroluj) {
  let spolu = 0;
  const dalsie = (ulohy[Symbol.asyncIterator] ?? ulohy[Symbol.iterator]).call(ulohy);
  let dalsia = Promise.resolve(dalsie.next());
  try {
    for (;;) {
      const { value: u, done } = await dalsia;
      if (done) break;
      skontroluj();
      skontrolujUlohu(u);
      const odpoved = posli('tlac_obrazy', { poziadavka: poziadavkaObrazov(u, profil) }, [u]);
      // The next row is drawn while the host prints this one; it goes only after this one's answer.
      dalsia = Promise.resolve(dalsie.next());
      spolu += await odpoved;
    }
  } catch (e) {
    dalsia.catch(() => {}); // a row drawn ahead is never sent
    throw e;
  } finally {
    await dalsie.return?.();
  }
  return spolu;
}

/** Whether a batch row makes a job, as preparation makes them: its template found and a count above 0. */
export const robiUlohu = (riadok, sablony) => najdiSablonu(sablony, riadok?.sablonaId) !== null && pocetRiadku(riadok?.pocet) > 0;

/** The rows (1-based) of a batch that make a job. */
export function riadkyUloh(davka, sablony) {
  const cisla = [];
  (Array.isArray(davka) ? davka : []).forEach((r, i) => {
    if (robiUlohu(r, sablony)) cisla.push(i + 1);
  });
  return cisla;
}

/**
 * What became of each row that makes a job (`riadky`, as `riadkyUloh` gives them), by the
 * requests sent (`poziadavky`: [{ poradie, riadky, prijata }], `prijata` true when the host took
 * it) and the host's last word on their jobs (`stav`, as `odosli` hands it to `priKonci`, null
 * when none could be had): printed (the spooler completed the job), waiting (it still holds it:
 * pending, held or printing), cancelled (cancelled or aborted there), not known to have printed
 * (the spooler knows the job no more, or no look could be had), and not sent (no job of them can
 * print). A rejected request is named only when the host names it, its job maybe left on a server
 * that went silent; unnamed, it made no job that can print. With no last word at all nothing can
 * be told of it, so it is not known. Rows no request carried were not sent. Every row in exactly
 * one list, each list sorted.
 */
export function osudRiadkov(poziadavky, stav, riadky) {
  const slovo = Array.isArray(stav?.ulohy);
  const stavy = new Map((slovo ? stav.ulohy : []).map((u) => [u?.poradie, u?.stav]));
  const osud = { vytlacene: [], cakajuce: [], zrusene: [], nezname: [], neposlane: [] };
  const kam = new Map([["vytlacena", osud.vytlacene], ["caka", osud.cakajuce], ["zrusena", osud.zrusene], ["prerusena", osud.zrusene]]);
  const vPoziadavkach = new Set();
  for (const { poradie, riadky: jej, prijata } of poziadavky ?? []) {
    for (const r of jej) vPoziadavkach.add(r);
    const bezUlohy = !prijata && slovo && !stavy.has(poradie);
    (bezUlohy ? osud.neposlane : kam.get(stavy.get(poradie)) ?? osud.nezname).push(...jej);
  }
  for (const r of riadky ?? []) if (!vPoziadavkach.has(r)) osud.neposlane.push(r);
  for (const zoznam of Object.values(osud)) zoznam.sort((a, b) => a - b);
  return osud;
}

/**
 * The row a failed batch stopped at, once a request was taken: the first row named neither
 * printed nor waiting (`osud` as `osudRiadkov` gives it). That is the first row of the failing
 * job, whether the host refused its request or a look found it cancelled or aborted after it was
 * taken; only when the page itself stopped the batch is it the first row not sent. Null when
 * nothing was taken before the failure, or when every row printed or waits.
 */
export function riadokZastavenia(poziadavky, osud) {
  if (!(poziadavky ?? []).some((p) => p.prijata)) return null;
  const prve = [osud?.zrusene, osud?.nezname, osud?.neposlane].map((riadky) => riadky?.[0] ?? Infinity);
  const r = Math.min(...prve);
  return r === Infinity ? null : r;
}

/**
 * The raw bytes of a batch's jobs (a list or an async iterable, such as
 * `pripravPostupne` gives) in the profile's language, as parts of `max` bytes,
 * the last one shorter; no part for no bytes. Joined, they are `rawSubor`'s
 * bytes, and a raw print's. Holds one part and one job's bytes at a time.
 */
export async function* rawCasti(ulohy, profil, max = MAX_BAJTOV_POZIADAVKY) {
  const modul = jazyk(profil?.jazyk);
  if (!modul || !modul.hotovy) throw chyba('chyba.jazykNehotovy');
  let cast = new Uint8Array(max);
  let n = 0;
  for await (const u of ulohy ?? []) {
    skontrolujUlohu(u);
    const blok = modul.vytvor({ strany: u.strany, profil });
    for (let od = 0; od < blok.length;) {
      const kus = Math.min(blok.length - od, max - n);
      cast.set(blok.subarray(od, od + kus), n);
      n += kus;
      od += kus;
      if (n === max) {
        yield cast;
        cast = new Uint8Array(max);
        n = 0;
      }
    }
  }
  if (n > 0) yield cast.subarray(0, n);
}

/** The image print request of one job. */
function poziadavkaObrazov(u, profil) {
  return {
    tlaciaren: profil.tlaciaren,
    nazovUlohy: `${ZNACKA.nazov} – ${u.sablona?.nazov ?? ''}`,
    sirkaMm: u.sirkaMm,
    vyskaMm: u.vyskaMm,
    posunXMm: naCislo(profil.posunX),
    posunYMm: naCislo(profil.posunY),
    nastavitPapier: profil.nastavitPapier !== false,
    strany: u.strany.map((s) => ({
      sirkaPx: s.sirkaPx,
      vyskaPx: s.vyskaPx,
      dataB64: bajtyNaB64(s.bity),
      pocet: s.pocet,
    })),
  };
}

/** The raw bytes of the whole preparation in the profile's language, or null without a ready module. */
export function rawSubor(priprava, profil) {
  const modul = jazyk(profil?.jazyk);
  if (!modul || !modul.hotovy) return null;
  skontrolujPocty(priprava);
  return rawBajty(priprava, modul, profil);
}

// ---------------------------------------------------------------------------
// CSV batch import

/** A column naming the template, in any letter case. */
export const STLPEC_SABLONA = /^(sablona|šablóna|sablóna|template)$/i;
/** A column giving the number of labels, in any letter case. */
export const STLPEC_POCET = /^(pocet|počet|kusy|ks|kópie|kopie|count|qty|quantity|copies)$/i;

/**
 * The text of a CSV file's bytes. A byte-order mark (UTF-8, UTF-16 in either
 * byte order) names the encoding and is dropped; without one the bytes are
 * read as strict UTF-8, and only when they are not valid UTF-8 as
 * windows-1250, so a UTF-8 file that itself holds "�" stays as it is.
 */
export function dekodujCsv(bajty) {
  const b = bajty instanceof Uint8Array ? bajty : new Uint8Array(bajty);
  if (b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) return new TextDecoder('utf-8', { ignoreBOM: true }).decode(b.subarray(3));
  if (b[0] === 0xff && b[1] === 0xfe) return new TextDecoder('utf-16le', { ignoreBOM: true }).decode(b.subarray(2));
  if (b[0] === 0xfe && b[1] === 0xff) return new TextDecoder('utf-16be', { ignoreBOM: true }).decode(b.subarray(2));
  try {
    return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(b);
  } catch {
    return new TextDecoder('windows-1250').decode(b);
  }
}

// White space and line terminators of Unicode, U+FEFF included (String.prototype.trim's set).
const orez = (t) => t.trim();

/** The separator of a CSV text, chosen from its first line: ";", tab or ",". */
function oddelovac(text) {
  let lf = text.indexOf('\n');
  if (lf < 0) lf = text.length;
  const prvy = text.slice(0, lf).replace(/\r$/, '');
  let najlepsi = ';';
  let kusov = 0;
  for (const z of [';', '\t', ',']) {
    const n = prvy.split(z).length;
    if (n > kusov) {
      najlepsi = z;
      kusov = n;
    }
  }
  return najlepsi;
}

/**
 * A CSV text as { hlavicka, riadky }: the column names of the first record that
 * is not blank, and an object (column name → trimmed cell, own properties only)
 * for each later one. Never fails.
 */
export function citajCsv(text) {
  let t = String(text ?? '');
  if (t.charCodeAt(0) === 0xfeff) t = t.slice(1);
  const odd = oddelovac(t);
  const zaznamy = [];
  let bunka = '';
  let bunky = [];
  let vUvodzovkach = false;
  const koniecBunky = () => {
    bunky.push(bunka);
    bunka = '';
  };
  const koniecZaznamu = () => {
    koniecBunky();
    if (bunky.some((b) => orez(b) !== '')) zaznamy.push(bunky);
    bunky = [];
  };
  // Plain runs are taken as slices, so a file of megabytes is not built one character at a time.
  const n = t.length;
  let i = 0;
  while (i < n) {
    const z = t[i];
    if (vUvodzovkach) {
      const q = t.indexOf('"', i);
      if (q < 0) {
        bunka += t.slice(i);
        i = n;
      } else if (t[q + 1] === '"') {
        bunka += t.slice(i, q + 1);
        i = q + 2;
      } else {
        bunka += t.slice(i, q);
        vUvodzovkach = false;
        i = q + 1;
      }
      continue;
    }
    if (z === '"') {
      vUvodzovkach = true;
      i++;
    } else if (z === odd) {
      koniecBunky();
      i++;
    } else if (z === '\n' || z === '\r') {
      koniecZaznamu();
      i += z === '\r' && t[i + 1] === '\n' ? 2 : 1;
    } else {
      let j = i + 1;
      while (j < n) {
        const c = t[j];
        if (c === '"' || c === odd || c === '\n' || c === '\r') break;
        j++;
      }
      bunka += t.slice(i, j);
      i = j;
    }
  }
  if (bunka !== '' || bunky.length) koniecZaznamu();

  if (!zaznamy.length) return { hlavicka: [], riadky: [] };
  const hlavicka = zaznamy[0].map(orez);
  const riadky = zaznamy.slice(1).map((z) => {
    const o = {};
    hlavicka.forEach((meno, s) => nastavVlastnu(o, meno, s < z.length ? orez(z[s]) : ''));
    return o;
  });
  return { hlavicka, riadky };
}

/**
 * The batch rows of a parsed CSV: { sablonaId, pocet, premenne, neznamaSablona }
 * per record, in file order; a template name that matches nothing takes the
 * default template and is flagged.
 */
export function csvNaDavku(csv, sablony, predvolenaId) {
  const hlavicka = Array.isArray(csv?.hlavicka) ? csv.hlavicka : [];
  const vsetky = Array.isArray(sablony) ? sablony.filter(jeObjekt) : [];
  const stlpecSablony = hlavicka.find((m) => STLPEC_SABLONA.test(m));
  const stlpecPoctu = hlavicka.find((m) => STLPEC_POCET.test(m));
  const ine = [...new Set(hlavicka)].filter((m) => m !== stlpecSablony && m !== stlpecPoctu);
  const bunka = (z, m) => (m !== undefined && Object.hasOwn(z, m) ? z[m] : '');
  const predvolena = vsetky.find((s) => s.id === predvolenaId);
  return (Array.isArray(csv?.riadky) ? csv.riadky : []).map((z) => {
    const meno = bunka(z, stlpecSablony);
    const male = meno.toLowerCase();
    const najdena = meno !== '' ? vsetky.find((s) => String(s.nazov ?? '').toLowerCase() === male) : undefined;
    const sablona = najdena ?? predvolena;
    const premenne = {};
    for (const m of ine) nastavVlastnu(premenne, m, bunka(z, m));
    const riadok = {};
    if (sablona) riadok.sablonaId = sablona.id;
    riadok.pocet = stlpecPoctu === undefined ? 1 : pocetRiadku(bunka(z, stlpecPoctu));
    riadok.premenne = premenne;
    riadok.neznamaSablona = meno !== '' && (!sablona || String(sablona.nazov ?? '').toLowerCase() !== male);
    return riadok;
  });
}
