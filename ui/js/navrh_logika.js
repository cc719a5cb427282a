// The design view's arithmetic: zoom, snapping, the width check, new elements, image sizes and
// the geometry of a drag. Pure, so every rule is checked in Node as well as in the page.

import { zaokruhli } from "./pomocne.js";
import { noveId } from "./predvolene.js";
import { pocetStlpcov, platneDpi } from "./jednotky.js";

/** CSS pixels per millimetre at true size on a display at 100 % scale. */
export const ZOOM_1_1 = 96 / 25.4;

export const ZOOM_MIN = 1;
export const ZOOM_MAX = 30;
const FIT_MIN = 1.5;
const FIT_MAX = 14;
const OKRAJ_PLATNA = 80; // 40 px of inner margin on each side

const KROK_PREDVOLENY = 0.5;
const KROK_MAX = 1000; // the tallest label; a larger step would throw every element to 0

/** Bytes an image file may have (8 MiB; exactly that passes). */
export const MAX_SUBOR_OBRAZKA = 8 * 1024 * 1024;
/** Longer side of a stored image after scaling, in pixels. */
export const MAX_STRANA_OBRAZKA = 1200;
/** Pixels of a decoded image beyond which it is refused: scaling it would exhaust the page. */
export const MAX_PIXELOV_OBRAZKA = 100_000_000;
const MAX_STRANA_DEKODOVANA = 32767;

const TOLERANCIA_MM = 1e-9;

/**
 * The snapping and arrow-key step: a stored `krok` only when it is a number above 0 and within
 * the tallest label; anything else (a text, 0, negative, infinite, absurd) gives 0.5.
 */
export function platnyKrok(krok) {
  return typeof krok === "number" && Number.isFinite(krok) && krok > 0 && krok <= KROK_MAX ? krok : KROK_PREDVOLENY;
}

/**
 * The nearest multiple of `krok`, halves upwards, without binary tails (2.3, not
 * 2.3000000000000003). The quotient is judged on its decimal value too, so 0.35 / 0.1 counts as
 * 3.5 and goes up.
 */
export function prichyt(v, krok) {
  const podiel = zaokruhli(v / krok, 9);
  return zaokruhli(Math.floor(podiel + 0.5) * krok, 10);
}

/** A zoom set by the user, held within 1 and 30 px/mm. */
export function drzZoom(z) {
  const v = Number(z);
  if (Number.isNaN(v)) return ZOOM_MIN;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, v));
}

/** Fit zoom for a canvas area of w × h CSS px and a label of sirka × vyska mm: 1.5 to 14. */
export function zoomPrisposobit(w, h, sirka, vyska) {
  const z = Math.min((w - OKRAJ_PLATNA) / Number(sirka), (h - OKRAJ_PLATNA) / Number(vyska));
  if (Number.isNaN(z)) return FIT_MIN;
  return Math.min(FIT_MAX, Math.max(FIT_MIN, z));
}

/** The zoom as shown: a whole percentage of true size. */
export const percentoZoomu = (z) => `${Math.round((z / ZOOM_1_1) * 100)} %`;

/** Each printer dot takes at least one CSS pixel: draw it as a sharp rectangle. */
export const ostryObraz = (z, dpi) => (z * 25.4) / platneDpi(dpi) >= 1;

/** Minor grid lines: every 1 mm from 5 px/mm upwards, else every 5 mm. */
export const krokMriezky = (z) => (z >= 5 ? 1 : 5);

/** Gap across as it prints: a finite number of at least 0. */
export function medzeraRadu(s) {
  const g = Number(s?.medzeraX);
  return Number.isFinite(g) && g > 0 ? g : 0;
}

/** Width of one row of labels as it prints: columns as the renderer counts them, gaps ≥ 0. */
export function sirkaRadu(s) {
  const n = pocetStlpcov(s);
  const sirka = Number(s?.sirka);
  return (Number.isFinite(sirka) ? sirka : 0) * n + medzeraRadu(s) * (n - 1);
}

/** The printable width of a profile, 999 mm without one or without a width. */
export function sirkaTlace(profil) {
  const m = Number(profil?.maxSirka);
  return Number.isFinite(m) && m > 0 ? m : 999;
}

/**
 * The row is wider than the printer prints. Row widths are sums of decimal millimetres, so a
 * difference within a billionth of a millimetre is equality (52 + 52 is not above 104).
 */
export const sirsiNezTlac = (s, profil) => sirkaRadu(s) > sirkaTlace(profil) + TOLERANCIA_MM;

/**
 * A new element of a type with the stored members in order; `texty` gives the language's new
 * text and date prefix. Unknown types give nothing.
 */
export function novyPrvok(typ, sablona, texty = {}) {
  const sirka = Number(sablona?.sirka);
  const vyska = Number(sablona?.vyska);
  const ram = { id: noveId("p"), x: 3, y: 3 };
  const textovy = {
    pismo: "Arial", velkost: 10, tucne: typ === "datum", kurziva: false, zarovnanie: "vlavo", riadkovanie: 1.15, zmestit: true,
    w: Math.min(60, sirka - 6),
  };
  switch (typ) {
    case "text":
      return { ...ram, ...textovy, typ: "text", text: texty.novyText ?? "" };
    case "datum":
      return { ...ram, ...textovy, typ: "datum", predpona: `${texty.spotrebujteDo ?? ""} `, dni: 7, format: "DD.MM.YYYY", pripona: "" };
    case "kod":
      return { ...ram, typ: "kod", kod: "ean13", hodnota: "858000000001", w: Math.min(37, sirka - 6), h: Math.min(20, vyska - 6), textPod: true, velkostTextu: 8 };
    case "obrazok":
      return { ...ram, typ: "obrazok", src: "", w: 20, h: 20, rezim: "rozptyl", prah: 128, inverz: false, zachovatPomer: true };
    case "tvar":
      return { ...ram, typ: "tvar", tvar: "ramcek", w: sirka - 6, h: vyska - 6, hrubka: 0.4, vypln: false };
    default:
      return null;
  }
}

/**
 * A decoded image's size judged for taking it: { w, h } when it has an intrinsic size, null
 * without one (an SVG with only a view box), or { prilisVelky } for pixel counts the page
 * cannot scale.
 */
export function rozmerObrazka(img) {
  const w = Number(img?.naturalWidth ?? img?.width);
  const h = Number(img?.naturalHeight ?? img?.height);
  if (!(Number.isFinite(w) && Number.isFinite(h) && w > 0 && h > 0)) return null;
  if (w > MAX_STRANA_DEKODOVANA || h > MAX_STRANA_DEKODOVANA || w * h > MAX_PIXELOV_OBRAZKA) return { prilisVelky: true, w, h };
  return { w, h };
}

/** The size a raster image is stored at: at most 1200 px on its longer side, each side ≥ 1 px. */
export function zmensenyRozmer(w, h) {
  const dlhsia = Math.max(w, h);
  if (dlhsia <= MAX_STRANA_OBRAZKA) return null;
  const f = MAX_STRANA_OBRAZKA / dlhsia;
  return { w: Math.max(1, Math.round(w * f)), h: Math.max(1, Math.round(h * f)) };
}

/** The element's height after an image of w × h px went into it; kept without an intrinsic size. */
export function vyskaPodlaObrazka(p, rozmer) {
  if (!rozmer) return p.h;
  const v = zaokruhli((Number(p.w) * rozmer.h) / rozmer.w, 2);
  return Number.isFinite(v) ? v : p.h;
}

/**
 * One step of a drag: the element's new fields from its start values, the pointer's travel in
 * mm and the kind of handle ("box", "sirka" or "roh"). Widths and heights are snapped values;
 * positions and the aspect-kept height are rounded to 2 decimals.
 */
export function posunTahu(zaciatok, dx, dy, druh, p, krok) {
  const snap = (v) => prichyt(v, krok);
  if (druh === "box") {
    return { x: zaokruhli(snap(zaciatok.x + dx), 2), y: zaokruhli(snap(zaciatok.y + dy), 2) };
  }
  const w = Math.max(2, snap(zaciatok.w + dx));
  if (druh === "sirka") return { w };
  const pomer = p.typ === "obrazok" && p.zachovatPomer !== false && zaciatok.w && zaciatok.h;
  const h = pomer
    ? Math.max(1, zaokruhli((w * zaciatok.h) / zaciatok.w, 2))
    : Math.max(p.typ === "tvar" ? 0.2 : 2, snap(zaciatok.h + dy));
  return { w, h };
}

/** A real move: the pointer travelled 0.3 mm or more (|dx| + |dy|). */
export const skutocnyPohyb = (dx, dy) => Math.abs(dx) + Math.abs(dy) >= 0.3;

const SMERY = new Map([["ArrowLeft", [-1, 0]], ["ArrowRight", [1, 0]], ["ArrowUp", [0, -1]], ["ArrowDown", [0, 1]]]);

/** An element moved by an arrow key: d mm in a direction, rounded to 2 decimals, not snapped. */
export function posunSipkou(p, klaves, d) {
  const smer = SMERY.get(klaves);
  if (!smer) return null;
  return { x: zaokruhli(Number(p.x) + smer[0] * d, 2), y: zaokruhli(Number(p.y) + smer[1] * d, 2) };
}
