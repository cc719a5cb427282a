// Small helpers every view uses: escaping, number and date formats, reading typed numbers and
// the markup of labelled form fields. Pure: no DOM is touched while the module loads.

import { jazykUI } from "./i18n.js";

const ENTITY = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** The one door for free text into markup: null and undefined give the empty text. */
export function esc(hodnota) {
  return String(hodnota ?? "").replace(/[&<>"']/g, (z) => ENTITY[z]);
}

/** The first element matching the selector below `koren` (the whole document without one). */
export function $(selektor, koren = document) {
  return koren.querySelector(selektor);
}

// One formatter per language and count of decimals; building them is the costly part.
const FORMATY = new Map();

/**
 * A number rounded to `n` decimals, halves upwards, written for the interface language with at
 * most `n` decimals and the language's grouping. Rounding goes through the decimal text, so
 * 1.005 is 1.01 and not the 1.00 its binary value would give; −0 shows "0", a value that is not
 * finite shows nothing.
 */
export function cislo(x, n = 1) {
  const v = Number(x);
  if (!Number.isFinite(v)) return "";
  const zaokruhlene = zaokruhli(v, n);
  const jazyk = jazykUI() === "sk" ? "sk-SK" : "en-GB";
  const kluc = `${jazyk}/${n}`;
  let f = FORMATY.get(kluc);
  if (!f) {
    f = new Intl.NumberFormat(jazyk, { maximumFractionDigits: n, minimumFractionDigits: 0 });
    FORMATY.set(kluc, f);
  }
  return f.format(zaokruhlene === 0 ? 0 : zaokruhlene);
}

/** `v` rounded to `n` decimals with halves upwards, judged on its shortest decimal text. */
export function zaokruhli(v, n = 1) {
  if (!Number.isFinite(v)) return v;
  // Shifting the exponent in the text avoids the tail of v × 10ⁿ (1.005 × 100 = 100.49999…).
  const posunute = Number(posunExponent(v, n));
  // Beyond 2⁵² every double is whole: nothing is left to round (and 1e21 writes as "1e+21").
  if (!(Math.abs(posunute) < 2 ** 52)) return v;
  return Number(posunExponent(Math.floor(posunute + 0.5), -n));
}

/** The decimal text of `v` × 10ⁿ, written by moving the exponent of v's shortest text. */
function posunExponent(v, n) {
  const [mantisa, exponent = "0"] = String(v).split("e");
  return `${mantisa}e${Number(exponent) + n}`;
}

/**
 * A typed number: the first comma is a decimal point, surrounding spaces are ignored, and a text
 * that gives no finite number (an empty field included) gives null, so callers keep the value
 * they have.
 */
export function citajCislo(text) {
  if (typeof text === "number") return Number.isFinite(text) ? text : null;
  const t = String(text ?? "").trim().replace(",", ".");
  if (t === "") return null;
  const v = Number(t);
  return Number.isFinite(v) ? v : null;
}

const dvaMiesta = (n) => String(n).padStart(2, "0");

/** Today's local date as YYYY-MM-DD. */
export function dnesIso() {
  const d = new Date();
  return `${String(d.getFullYear()).padStart(4, "0")}-${dvaMiesta(d.getMonth() + 1)}-${dvaMiesta(d.getDate())}`;
}

/**
 * Local midnight of a YYYY-MM-DD text; an empty or missing text gives today's midnight. Years
 * below 100 stay what they say (the Date constructor would read 26 as 1926).
 */
export function datumZIso(text) {
  if (!text) {
    const d = new Date();
    d.setHours(0, 0, 0, 0);
    return d;
  }
  const [r, m, d] = String(text).split("-").map(Number);
  const datum = new Date(2000, 0, 1);
  datum.setFullYear(r, m - 1, d);
  datum.setHours(0, 0, 0, 0);
  return datum;
}

/** One labelled form field: escaped caption, the control, and a help text given ready. */
export function pole(popis, ovladac, pomoc = "") {
  return `<label class="pole"><span class="popis">${esc(popis)}</span>${ovladac}${
    pomoc ? `<small class="tip">${pomoc}</small>` : ""
  }</label>`;
}

/**
 * A number field bound to the field name `k` (attribute data-k). It is a text input with the
 * spinbutton role: number inputs of the two engines disagree on a decimal comma and hide what
 * they cannot parse, so the binding reads the typed text itself (`citajCislo`). The limits steer
 * the arrow keys only (`krokSpinnera`); the binding reads whatever is typed.
 */
export function num(k, hodnota, { min = 0, max = 999, krok = 0.5, id = "" } = {}) {
  const v = typeof hodnota === "number" ? (Number.isFinite(hodnota) ? String(hodnota) : "") : hodnota ?? "";
  return `<input type="text" class="cislo-pole" inputmode="decimal" role="spinbutton" autocomplete="off" data-k="${esc(k)}"${
    id ? ` id="${esc(id)}"` : ""
  } value="${esc(v)}" data-min="${esc(min)}" data-max="${esc(max)}" data-krok="${esc(krok)}" aria-valuemin="${esc(min)}" aria-valuemax="${esc(max)}">`;
}

/**
 * The spinner of a number field: ArrowUp/ArrowDown move the typed value one step within the
 * field's limits, as a number input's spinner does. Answers the new text, or null when the key
 * is not a step or the field holds no number.
 */
export function krokniPole(pole, klaves) {
  const smer = klaves === "ArrowUp" ? 1 : klaves === "ArrowDown" ? -1 : 0;
  if (!smer) return null;
  const v = citajCislo(pole.value);
  if (v == null) return null;
  const krok = citajCislo(pole.dataset.krok) || 1;
  const min = citajCislo(pole.dataset.min) ?? -Infinity;
  const max = citajCislo(pole.dataset.max) ?? Infinity;
  const miesta = (x) => (String(x).split(".")[1] ?? "").length;
  const desatinne = Math.min(10, Math.max(miesta(krok), miesta(v)));
  const nova = Math.min(max, Math.max(min, Number((v + smer * krok).toFixed(desatinne))));
  return String(nova);
}

/**
 * The keydown handler of a number field's spinner: an arrow key steps the value and the field
 * reports it as typed input (a bubbling "input" event, as real typing gives), so the field's own
 * binding takes it.
 */
export function krokSpinnera(e) {
  const nova = krokniPole(e.target, e.key);
  if (nova == null) return;
  e.preventDefault();
  e.target.value = nova;
  e.target.dispatchEvent(new Event("input", { bubbles: true }));
}
