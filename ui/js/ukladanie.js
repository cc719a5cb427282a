// Saving by itself, undo and redo, and the one edit operation of the active template.
//
// Every pending, written and failed save is kept in S.ukladanie, keyed by record ("nastavenia" or
// "sablony/{id}"). The save indicator is drawn from that, and `ulozCakajuce` writes every pending
// save at once and waits for the answers: the window calls it before it closes and the updater
// before it installs.

import { volaj } from "./most.js";
import { t } from "./i18n.js";
import { S, sab } from "./stav.js";
import { chybaToast } from "./spravy.js";
import { pohlad } from "./pohlady.js";

const ODKLAD_NASTAVENI = 300;
const ODKLAD_SABLONY = 500;
const MAX_SNIMOK = 60;

const NASTAVENIA = "nastavenia";
const kluc = (id) => `sablony/${id}`;

// What each pending record writes when its timer fires or when everything is flushed.
const zapisy = new Map();
// Every write not yet answered, so a flush waits for writes it did not start too.
const neodpovedane = new Set();

// ---- Saving ----------------------------------------------------------------------------------

/** The indicator as the state says: saved only when nothing is pending, in flight or failed. */
export function jeVsetkoUlozene() {
  const u = S.ukladanie;
  return u.cakajuce.size === 0 && u.vLete.size === 0 && u.zlyhane.size === 0;
}

/** Draws the save indicator from the state; nothing when the top bar is not drawn. */
export function stavUlozenia() {
  const el = document.getElementById("stav-ulozenia");
  if (!el) return;
  const ok = jeVsetkoUlozene();
  el.dataset.ok = ok ? "1" : "0";
  el.textContent = t(ok ? "stav.ulozene" : "stav.uklada");
}

function naplanuj(zaznam, odklad, zapis) {
  const u = S.ukladanie;
  clearTimeout(u.cakajuce.get(zaznam));
  zapisy.set(zaznam, zapis);
  u.cakajuce.set(zaznam, setTimeout(() => zapisTeraz(zaznam), odklad));
  stavUlozenia();
}

/** Writes a pending record now; answers whether that write succeeded (true when none pended). */
function zapisTeraz(zaznam) {
  const u = S.ukladanie;
  const zapis = zapisy.get(zaznam);
  clearTimeout(u.cakajuce.get(zaznam));
  u.cakajuce.delete(zaznam);
  zapisy.delete(zaznam);
  if (!zapis) return Promise.resolve(true);
  const argumenty = zapis();
  if (!argumenty) {
    // The record is gone (a template deleted meanwhile): nothing to write.
    stavUlozenia();
    return Promise.resolve(true);
  }
  u.vLete.set(zaznam, (u.vLete.get(zaznam) ?? 0) + 1);
  stavUlozenia();
  const hotovo = (ok) => {
    const zostava = u.vLete.get(zaznam) - 1;
    if (zostava > 0) u.vLete.set(zaznam, zostava);
    else u.vLete.delete(zaznam);
    if (ok) u.zlyhane.delete(zaznam);
    else u.zlyhane.add(zaznam);
    stavUlozenia();
    return ok;
  };
  const odpoved = volaj("uloz", argumenty).then(
    () => hotovo(true),
    (chyba) => {
      chybaToast(chyba);
      return hotovo(false);
    },
  );
  neodpovedane.add(odpoved);
  odpoved.finally(() => neodpovedane.delete(odpoved));
  return odpoved;
}

/** Stored form of a record: JSON with one-space indentation. */
export const ulozenyText = (zaznam) => JSON.stringify(zaznam, null, 1);

/** Schedules a save of the whole settings record 300 ms after the last call. */
export function ulozNast() {
  naplanuj(NASTAVENIA, ODKLAD_NASTAVENI, () => ({ druh: "", meno: "nastavenia.json", obsah: ulozenyText(S.nast) }));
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
    clearTimeout(S.ukladanie.cakajuce.get(kluc(id)));
    zapisy.set(kluc(id), zapis);
    return zapisTeraz(kluc(id));
  }
  naplanuj(kluc(id), ODKLAD_SABLONY, zapis);
}

/** Cancels the pending save of a template (it is being deleted); its failure no longer counts. */
export function zrusUlozenie(id) {
  const u = S.ukladanie;
  clearTimeout(u.cakajuce.get(kluc(id)));
  u.cakajuce.delete(kluc(id));
  zapisy.delete(kluc(id));
  u.zlyhane.delete(kluc(id));
  stavUlozenia();
}

/**
 * Writes every pending save now and waits for every write under way. Answers true when all of
 * them succeeded and no earlier failure is left unwritten.
 */
export async function ulozCakajuce() {
  for (const zaznam of [...S.ukladanie.cakajuce.keys()]) zapisTeraz(zaznam);
  while (neodpovedane.size) await Promise.all([...neodpovedane]);
  return jeVsetkoUlozene();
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
