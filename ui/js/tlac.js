// Print batches: a batch of rows (template × count × variable values) becomes
// jobs of page bitmaps at the profile's resolution, sent to the host through
// the printer driver (one request per job) or as one raw printer-language job.
// Copies travel as counts: a row is rendered once and costs at most two pages.

import { volaj } from './most.js';
import { ZNACKA } from './znacka.js';
import { jazyk } from './jazyky/index.js';
import { MAX_KOPII, CHYBA_KOPIE } from './jazyky/zpl.js';
import {
  vykresli, pripravObrazky, zlozRad, otoc180, bajtyNaB64, bodyNaMm, platneDpi, pocetStlpcov, ZASTUPCA,
} from './render.js';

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

/** A row's count: a whole number of at least 0 ("7" → 7, 2.9 → 2, "abc" → 0, −3 → 0). */
function pocetRiadku(pocet) {
  const n = Math.floor(Number(pocet));
  return Number.isNaN(n) || n < 0 ? 0 : n;
}

function najdiSablonu(sablony, id) {
  return (Array.isArray(sablony) ? sablony : []).find((s) => s != null && s.id === id) ?? null;
}

/**
 * Turns a batch into print jobs at the profile's resolution:
 * { ulohy: [{ sablona, strany, sirkaMm, vyskaMm, etikiet }], etikiet, stran, chyby }.
 * Never fails on account of the batch's content.
 */
export async function pripravDavku(davka, sablony, profil, datum) {
  const riadky = Array.isArray(davka) ? davka : [];
  const dpi = platneDpi(profil?.dpi);
  const k = bodyNaMm(dpi);

  // Each row's template looked up once; images once, for every template used, before the first render.
  const sablonyRiadkov = riadky.map((r) => najdiSablonu(sablony, r?.sablonaId));
  const pouzite = [];
  for (const s of sablonyRiadkov) if (s && !pouzite.includes(s)) pouzite.push(s);
  const obrazky = await pripravObrazky(pouzite);

  const ulohy = [];
  const chyby = [];
  let etikiet = 0;
  let stran = 0;
  riadky.forEach((riadok, i) => {
    const sablona = sablonyRiadkov[i];
    const pocet = pocetRiadku(riadok?.pocet);
    if (!sablona || pocet === 0) return;

    const premenne = riadok.premenne !== null && typeof riadok.premenne === 'object' ? riadok.premenne : {};
    // Only the bitmap is used: the render's surface is never asked for, so never made.
    const r = vykresli(sablona, { dpi, premenne, datum, obrazky });
    for (const c of r.chyby) chyby.push({ riadok: i + 1, sablona: sablona.nazov, ...c });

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
    if (profil?.otocit) {
      strany = strany.map((s) => ({ ...s, bity: otoc180(s.bity, s.sirkaPx, s.vyskaPx) }));
    }

    ulohy.push({
      sablona,
      strany,
      sirkaMm: strany[0].sirkaPx / k,
      vyskaMm: strany[0].vyskaPx / k,
      etikiet: pocet,
    });
    etikiet += pocet;
    for (const s of strany) stran += s.pocet;
  });

  return { ulohy, etikiet, stran, chyby };
}

// ---------------------------------------------------------------------------
// Sending

/** Refuses counts a printer cannot be given, before anything is sent. */
function skontrolujPocty(priprava) {
  const prilis = (n) => !(Number(n) <= MAX_ETIKIET);
  for (const u of priprava?.ulohy ?? []) {
    if ((u.etikiet !== undefined && prilis(u.etikiet)) || u.strany.some((s) => prilis(s.pocet))) {
      throw chyba(CHYBA_KOPIE);
    }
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

const naCislo = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/**
 * Sends a preparation to the profile's printer. Driver path: one request per
 * job, each awaited, the first rejection stopping the rest. Raw path: the
 * whole batch as one job. Answers the host's count.
 */
export async function odosli(priprava, profil) {
  if (!profil?.tlaciaren) throw chyba('chyba.bezTlaciarne');
  skontrolujPocty(priprava);
  const ulohy = priprava?.ulohy ?? [];

  if (profil.jazyk && profil.jazyk !== 'ovladac') {
    const modul = jazyk(profil.jazyk);
    if (!modul || !modul.hotovy) throw chyba('chyba.jazykNehotovy');
    const data = rawBajty(priprava, modul, profil);
    return volaj('tlac_surovo', {
      tlaciaren: profil.tlaciaren,
      nazovUlohy: ZNACKA.nazov,
      dataB64: bajtyNaB64(data),
    });
  }

  let spolu = 0;
  for (const u of ulohy) {
    const poziadavka = {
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
    spolu += Number(await volaj('tlac_obrazy', { poziadavka }));
  }
  return spolu;
}

/** The raw bytes of the whole preparation in the profile's language, or null without a ready module. */
export function rawSubor(priprava, profil) {
  const modul = jazyk(profil?.jazyk);
  if (!modul || !modul.hotovy) return null;
  skontrolujPocty(priprava);
  return rawBajty(priprava, modul, profil);
}
