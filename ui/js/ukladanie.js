// Saving by itself, undo and redo, and the one edit operation of the active template.
//
// Every pending, written and failed save is kept in S.ukladanie, keyed by record ("nastavenia" or
// "sablony/{id}"). The save indicator is drawn from that, and `ulozCakajuce` writes every pending
// and failed save at once and waits for the answers: the window calls it before it closes (and
// `otazkaZatvorenia` when something could still not be written) and the updater before it
// installs.

import { volaj } from "./most.js";
import { t } from "./i18n.js";
import { S, sab } from "./stav.js";
import { chybaToast, dialog, textChyby } from "./spravy.js";
import { esc } from "./pomocne.js";
import { pohlad } from "./pohlady.js";

const ODKLAD_NASTAVENI = 300;
const ODKLAD_SABLONY = 500;
const MAX_SNIMOK = 60;

const NASTAVENIA = "nastavenia";
const kluc = (id) => `sablony/${id}`;

// ---- Saving ----------------------------------------------------------------------------------
//
// A record has at most one write in flight: a save asked for meanwhile follows it with the state
// of that moment, so a large settings record is never written twice at once and nothing typed is
// lost. A failed save stays pending: the next edit, a growing pause (2 s, 4 s … at most 60 s) and
// every flush write it again; the retries after a pause fail without a notice, a write an edit
// asked for shows a failure only when it differs from the one that record showed last, and a
// flush (which a close or an update waits on) shows every failure. A record that must not be
// written (settings whose original could not be set aside) counts as unsaved and is never sent.

const PRVE_OPAKOVANIE = 2000;
const NAJDLHSIE_OPAKOVANIE = 60_000;

// What each pending or failed record writes: a function giving the `uloz` arguments of its state
// at that moment (null when the record is gone).
const zapisy = new Map();
// Records whose write is in flight, and those that want one more write once it is answered, with
// how that write's failure is told: as an edit's at least, and always when a flush asked for it,
// so a flush that finds a quiet retry in flight still shows the failure of the write it waits for.
const lety = new Map(); // record → promise of its answer
const poLete = new Map(); // record → OHLAS
// Retries of failed records: record → { casovac, pokus }.
const opakovania = new Map();
// How a failed write is told: not at all, only when it differs from the record's last notice,
// or always.
const OHLAS = { ziadny: 0, novy: 1, vzdy: 2 };
// The failure each failing record's notice showed, until that record is written.
const ohlasene = new Map();

/** The indicator as the state says: saved only when nothing is pending, in flight or failed. */
export function jeVsetkoUlozene() {
  const u = S.ukladanie;
  return u.cakajuce.size === 0 && u.vLete.size === 0 && u.zlyhane.size === 0;
}

// The indicator's states: saved, saving (also while failed saves are tried again, as on a full
// disk), and cannot save (the host could write no data folder at all, and no save went through
// since).
const TEXTY_STAVU = { 1: "stav.ulozene", 0: "stav.uklada", nie: "stav.nedaSaUlozit" };

/** Draws the save indicator from the state; nothing when the top bar is not drawn. */
export function stavUlozenia() {
  const el = document.getElementById("stav-ulozenia");
  if (!el) return;
  const stav = S.ukladanie.nezapisovatelne ? "nie" : jeVsetkoUlozene() ? "1" : "0";
  const text = t(TEXTY_STAVU[stav]);
  // Written only when it changes: each write repaints the top bar, on every keystroke.
  if (el.dataset.ok === stav && el.textContent === text) return;
  el.dataset.ok = stav;
  el.textContent = text;
}

// The notice that no data folder can be written, while it stands.
let oznamNezapisovatelnych = null;

/**
 * The host could write no data folder: the indicator says so, and it and `oznam` (the notice
 * saying why) stay until a save goes through.
 */
export function nedaSaUkladat(oznam) {
  S.ukladanie.nezapisovatelne = true;
  oznamNezapisovatelnych = oznam;
  stavUlozenia();
}

function zrusCasovace(zaznam) {
  const u = S.ukladanie;
  clearTimeout(u.cakajuce.get(zaznam));
  u.cakajuce.delete(zaznam);
  clearTimeout(opakovania.get(zaznam)?.casovac);
}

function naplanuj(zaznam, odklad, zapis) {
  zrusCasovace(zaznam);
  zapisy.set(zaznam, zapis);
  S.ukladanie.cakajuce.set(zaznam, setTimeout(() => zapisTeraz(zaznam), odklad));
  stavUlozenia();
}

/** The next try of a failed record, after a pause that doubles with each failure up to a bound. */
function naplanujOpakovanie(zaznam) {
  const pokus = (opakovania.get(zaznam)?.pokus ?? 0) + 1;
  const odklad = Math.min(NAJDLHSIE_OPAKOVANIE, PRVE_OPAKOVANIE * 2 ** (pokus - 1));
  opakovania.set(zaznam, { pokus, casovac: setTimeout(() => zapisTeraz(zaznam, OHLAS.ziadny), odklad) });
}

/**
 * Writes a record now: its current state, once the write in flight (if any) is answered. Answers
 * a promise of whether the record is saved afterwards. `ohlas` tells how a failure is shown.
 */
function zapisTeraz(zaznam, ohlas = OHLAS.novy) {
  const u = S.ukladanie;
  zrusCasovace(zaznam);
  if (!zapisy.has(zaznam)) {
    stavUlozenia();
    return lety.get(zaznam) ?? Promise.resolve(!u.zlyhane.has(zaznam));
  }
  if (u.blokovane.has(zaznam)) {
    // Kept from the disk on purpose: unsaved, and said so when the window closes.
    u.zlyhane.add(zaznam);
    stavUlozenia();
    return Promise.resolve(false);
  }
  if (lety.has(zaznam)) {
    poLete.set(zaznam, Math.max(poLete.get(zaznam) ?? OHLAS.novy, ohlas));
    stavUlozenia();
    // That write's answer settles only once the write following it is answered.
    return lety.get(zaznam);
  }
  const argumenty = zapisy.get(zaznam)();
  if (!argumenty) {
    // The record is gone (a template deleted meanwhile): nothing to write.
    zapisy.delete(zaznam);
    u.zlyhane.delete(zaznam);
    stavUlozenia();
    return Promise.resolve(true);
  }
  u.vLete.add(zaznam);
  stavUlozenia();
  const odpoved = volaj("uloz", argumenty).then(
    () => skoncil(zaznam, true),
    (chyba) => skoncil(zaznam, false, chyba, ohlas),
  );
  lety.set(zaznam, odpoved);
  return odpoved;
}

function skoncil(zaznam, ok, chyba, ohlas) {
  const u = S.ukladanie;
  lety.delete(zaznam);
  u.vLete.delete(zaznam);
  const zrusene = !zapisy.has(zaznam);
  if (ok && u.nezapisovatelne) {
    // The folder can be written after all.
    u.nezapisovatelne = false;
    oznamNezapisovatelnych?.remove();
    oznamNezapisovatelnych = null;
  }
  if (ok || zrusene) {
    u.zlyhane.delete(zaznam);
    ohlasene.delete(zaznam);
    clearTimeout(opakovania.get(zaznam)?.casovac);
    opakovania.delete(zaznam);
    // A record changed while its write was in flight stays pending with its newer state.
    if (!zrusene && !u.cakajuce.has(zaznam) && !poLete.has(zaznam)) zapisy.delete(zaznam);
  } else {
    const text = textChyby(chyba);
    if (ohlas === OHLAS.vzdy || (ohlas === OHLAS.novy && ohlasene.get(zaznam) !== text)) {
      ohlasene.set(zaznam, text);
      chybaToast(text);
    }
    u.zlyhane.add(zaznam);
    if (!u.cakajuce.has(zaznam) && !poLete.has(zaznam)) naplanujOpakovanie(zaznam);
  }
  stavUlozenia();
  const dalsiOhlas = poLete.get(zaznam);
  if (poLete.delete(zaznam) && !zrusene) return zapisTeraz(zaznam, dalsiOhlas);
  return ok;
}

/** Stored form of a record: JSON with one-space indentation. */
export const ulozenyText = (zaznam) => JSON.stringify(zaznam, null, 1);

/** Schedules a save of the whole settings record 300 ms after the last call. */
export function ulozNast() {
  naplanuj(NASTAVENIA, ODKLAD_NASTAVENI, () => ({ druh: "", meno: "nastavenia.json", obsah: ulozenyText(S.nast) }));
}

/**
 * No settings write for the rest of the run: the stored file holds what the page could not take
 * and could not be set aside. Changes of the settings then count as unsaved.
 */
export function zablokujNastavenia() {
  S.ukladanie.blokovane.add(NASTAVENIA);
}

/**
 * Schedules a save of template `s` (default: the active one) 500 ms after the last call for it,
 * or at once with `hned`. The template written is the one in S.sablony at that moment; when it
 * was deleted meanwhile, nothing is written.
 */
export function ulozSablonu(s = sab(), hned = false) {
  if (!s) return;
  const id = s.id;
  const zapis = () => {
    const teraz = S.sablony.find((x) => x.id === id);
    return teraz ? { druh: "sablony", meno: `${id}.json`, obsah: ulozenyText(teraz) } : null;
  };
  if (hned) {
    zapisy.set(kluc(id), zapis);
    return zapisTeraz(kluc(id));
  }
  naplanuj(kluc(id), ODKLAD_SABLONY, zapis);
}

/** Cancels the pending save of a template (it is being deleted); its failure no longer counts. */
export function zrusUlozenie(id) {
  const u = S.ukladanie;
  zrusCasovace(kluc(id));
  opakovania.delete(kluc(id));
  ohlasene.delete(kluc(id));
  zapisy.delete(kluc(id));
  poLete.delete(kluc(id));
  u.zlyhane.delete(kluc(id));
  stavUlozenia();
}

/**
 * Writes every pending save and every record whose last save failed, with its current state,
 * and waits for every write under way. Answers true when everything is saved.
 */
export async function ulozCakajuce() {
  const u = S.ukladanie;
  for (const zaznam of new Set([...u.cakajuce.keys(), ...u.zlyhane])) zapisTeraz(zaznam, OHLAS.vzdy);
  while (lety.size) await Promise.allSettled([...lety.values()]);
  return jeVsetkoUlozene();
}

/** What is not saved, by name: the settings and the names of the templates. */
export function neulozene() {
  const u = S.ukladanie;
  const zaznamy = new Set([...u.cakajuce.keys(), ...u.vLete, ...u.zlyhane]);
  const mena = [];
  if (zaznamy.has(NASTAVENIA)) mena.push(t("stav.nastavenia"));
  for (const s of S.sablony) if (zaznamy.has(kluc(s.id))) mena.push(`„${s.nazov}“`);
  return mena;
}

/**
 * Asked by the window when a close found changes it could not write: answers true to close and
 * lose them, false to keep the window open. Without anything unsaved left, true at once.
 */
export async function otazkaZatvorenia() {
  if (jeVsetkoUlozene()) return true;
  const hodnota = await dialog({
    nadpis: t("stav.zatvorenieNadpis"),
    obsah: `<p>${esc(t("stav.zatvorenieOtazka", { zmeny: neulozene().join(", ") }))}</p>`,
    tlacidla: [
      { text: t("stav.nechatOtvorene"), druh: "hlavne", hodnota: false, predvolene: true },
      { text: t("stav.zavrietBezUlozenia"), druh: "nebezpecne", hodnota: true },
    ],
  });
  return hodnota === true;
}

// ---- Undo and redo ---------------------------------------------------------------------------
//
// A snapshot is the active template as compact JSON text, except that long data URLs (embedded
// images) are kept aside by reference: JavaScript strings are shared, so sixty snapshots of a
// template with an 8 MB image hold that image once. Restoring puts the same strings back, so the
// restored record equals the one snapshotted.

const DLHY_ZDROJ = 1024;
const ZNAK = "\u0000";

function snimkaZ(sablona) {
  const zdroje = [];
  const text = JSON.stringify(sablona, (_k, v) => {
    if (typeof v !== "string") return v;
    if (v.length >= DLHY_ZDROJ && v.startsWith("data:")) {
      zdroje.push(v);
      return `${ZNAK}${zdroje.length - 1}`;
    }
    return v.startsWith(ZNAK) ? ZNAK + v : v;
  });
  return { text, zdroje };
}

function zoSnimky({ text, zdroje }) {
  return JSON.parse(text, (_k, v) => {
    if (typeof v !== "string" || !v.startsWith(ZNAK)) return v;
    return v.startsWith(ZNAK + ZNAK) ? v.slice(1) : zdroje[Number(v.slice(1))];
  });
}

/** Pushes an undo snapshot of the active template; the redo stack empties. */
export function snimka() {
  const s = sab();
  if (!s) return;
  S.spat.push(snimkaZ(s));
  if (S.spat.length > MAX_SNIMOK) S.spat.shift();
  S.vpred.length = 0;
}

// One step from one stack to the other: the current state goes onto `na` (no trimming: the two
// stacks together never hold more than the cap) and the newest snapshot of `z` is restored.
function krok(z, na) {
  const s = sab();
  if (!s || !z.length) return;
  na.push(snimkaZ(s));
  obnovSab(zoSnimky(z.pop()));
}

/** Undo one step. */
export const spat = () => krok(S.spat, S.vpred);

/** Redo one step. */
export const vpred = () => krok(S.vpred, S.spat);

/** Both stacks empty: another template became the active one, or none. */
export function vyprazdniHistoriu() {
  S.spat.length = 0;
  S.vpred.length = 0;
}

/**
 * Puts a restored template back in place of the one with its id, keeps the selection when the
 * element still exists, saves it, and redraws the design view when that view is shown.
 */
export function obnovSab(o) {
  const i = S.sablony.findIndex((s) => s.id === o.id);
  if (i < 0) return;
  S.sablony[i] = o;
  if (!Array.isArray(o.prvky) || !o.prvky.some((p) => p.id === S.vybrany)) S.vybrany = null;
  ulozSablonu(o);
  if (S.pohlad === "navrh") pohlad("navrh")?.kresli();
}

/**
 * The one edit of the active template: a snapshot (unless `bezSnimky`), the change, a scheduled
 * save and one preview redraw; with `panel` the property panel is drawn again now.
 */
export function zmena(fn, { panel = false, bezSnimky = false } = {}) {
  if (!bezSnimky) snimka();
  fn();
  ulozSablonu();
  if (S.pohlad !== "navrh") return;
  pohlad("navrh")?.obnovNahlad?.();
  if (panel) pohlad("navrh")?.kresliPanel?.();
}
