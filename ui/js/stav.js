// The one state record of the open page. Every view reads and writes it and is drawn from it;
// nothing of it lives in the DOM. Also reachable as the page global __S.

import { predvoleneNastavenia } from "./predvolene.js";
import { dnesIso } from "./pomocne.js";

export const S = {
  nast: predvoleneNastavenia(),
  sablony: [],
  aktivna: null,
  vybrany: null,
  pohlad: "navrh",
  zoom: null,
  tlaciarne: { zoznam: [], predvolena: null },
  aktualizacia: undefined,
  obrazky: new Map(),
  spat: [],
  vpred: [],
  datumVyroby: dnesIso(),
  vybranyRiadok: 0,
  // The number of the newest summary of the print view; an older one shows nothing.
  poradieSuhrnu: 0,
  cesta: "",
  // True while a print is being sent: every redraw of the print view shows it, and the updater
  // does not install meanwhile.
  tlaciSa: false,
  // Saves scheduled, written and failed, by record ("nastavenia" or "sablony/{id}"); the save
  // indicator is drawn from these, never from what a previous drawing showed.
  ukladanie: {
    cakajuce: new Map(), // record → timer
    vLete: new Set(), // records whose write is not yet answered (one at a time)
    zlyhane: new Set(), // records whose last answered write failed, or that may not be written
    blokovane: new Set(), // records never written in this run (settings that could not be set aside)
    // The host found no data folder it can write, and no save has gone through since.
    nezapisovatelne: false,
  },
};

globalThis.__S = S;

/** The template open in the designer, or undefined. */
export function sab() {
  return S.sablony.find((s) => s.id === S.aktivna);
}

/** The printer profile in use: the active one, else the first; undefined without profiles. */
export function profil() {
  const profily = Array.isArray(S.nast.profily) ? S.nast.profily : [];
  return profily.find((p) => p?.id === S.nast.aktivnyProfil) ?? profily[0];
}

/** The selected element of the active template, or undefined. */
export function prvok() {
  const s = sab();
  return Array.isArray(s?.prvky) ? s.prvky.find((p) => p.id === S.vybrany) : undefined;
}
