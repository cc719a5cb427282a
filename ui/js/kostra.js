// The skeleton every view lives in: the top bar with brand, tabs, save indicator and the
// appearance and language switches, the main area, and the ripple of the appearance switch.

import { t, nastavJazyk, jazykUI } from "./i18n.js";
import { ZNACKA, podnadpis } from "./znacka.js";
import { esc, $ } from "./pomocne.js";
import { S } from "./stav.js";
import { ulozNast, stavUlozenia } from "./ukladanie.js";
import { prelozOznamy } from "./spravy.js";
import { pohlad, verzia, instalujAktualizaciu } from "./pohlady.js";

const TABY = ["navrh", "tlac", "nastavenia"];
const rezim = () => (S.nast.vzhlad === "sklo" ? "sklo" : "klasika");

/** The version pill's text: the version, and "latest" once a check found nothing newer. */
export function textVerzie() {
  return `v${verzia()}${S.aktualizacia === null ? ` · ${t("akt.najnovsia")}` : ""}`;
}

/** The update button's markup while an update is prepared, else nothing. */
export function tlacidloAktualizacie() {
  if (typeof S.aktualizacia !== "string") return "";
  return `<button type="button" class="znak-akt" data-akt="1" title="${esc(t("akt.popis"))}">${esc(t("akt.pripravena", { v: S.aktualizacia }))}</button>`;
}

function hornaLista() {
  const taby = TABY.map(
    (p) =>
      `<button type="button" role="tab" data-tab="${p}" aria-selected="${S.pohlad === p}">${esc(t(`nav.${p}`))}</button>`,
  ).join("");
  const vzhlady = ["klasika", "sklo"]
    .map((m) => `<button type="button" data-vzhlad="${m}" aria-pressed="${rezim() === m}">${esc(t(`vzhlad.${m}`))}</button>`)
    .join("");
  const jazyky = [["sk", "SK"], ["en", "EN"]]
    .map(([j, popis]) => `<button type="button" data-jazyk="${j}" aria-pressed="${jazykUI() === j}">${popis}</button>`)
    .join("");
  return `<header class="lista sklo-panel">
<div class="znacka"><img src="ikona.svg" width="28" height="28" alt=""><b>${esc(t("app.nazov"))}</b><span class="verzia" title="${esc(t("app.verziaPopis"))}">${esc(textVerzie())}</span>${tlacidloAktualizacie()}</div>
<nav class="taby" role="tablist">${taby}</nav>
<div class="vpravo"><span id="stav-ulozenia" class="stav-ulozenia" data-ok="1">${esc(t("stav.ulozene"))}</span>
<div class="prepinac" role="group" aria-label="${esc(t("nast.vzhlad"))}">${vzhlady}</div>
<div class="prepinac" role="group" aria-label="${esc(t("nast.jazyk"))}">${jazyky}</div></div>
</header>`;
}

/** Draws the whole skeleton and the current view. */
export function kresliKostru() {
  document.documentElement.lang = jazykUI();
  document.title = `${t("app.nazov")} – ${podnadpis(jazykUI())}`;
  document.body.dataset.rezim = rezim();

  const app = document.getElementById("app");
  app.innerHTML = `${hornaLista()}<main id="obsah"></main><div class="voda" aria-hidden="true"></div>`;
  stavUlozenia();

  app.querySelector("[data-akt]")?.addEventListener("click", instalujAktualizaciu);
  app.querySelectorAll("[data-tab]").forEach((b) =>
    b.addEventListener("click", () => {
      S.pohlad = b.dataset.tab;
      kresliKostru();
    }),
  );
  app.querySelectorAll("[data-vzhlad]").forEach((b) => b.addEventListener("click", () => prepniVzhlad(b.dataset.vzhlad)));
  app.querySelectorAll("[data-jazyk]").forEach((b) =>
    b.addEventListener("click", () => {
      S.nast.jazyk = b.dataset.jazyk;
      nastavJazyk(S.nast.jazyk);
      ulozNast();
      kresliKostru();
      prelozOznamy();
    }),
  );

  const meno = S.pohlad === "navrh" || S.pohlad === "tlac" ? S.pohlad : "nastavenia";
  pohlad(meno)?.kresli();
}

/** The shown view is still `meno`: asynchronous answers redraw only the view still shown. */
export function jeZobrazeny(meno) {
  return S.pohlad === meno && document.getElementById("obsah") != null;
}

const znizenyPohyb = () => globalThis.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

/** Switches the appearance with the ripple; the new look lands while the ripple spreads. */
export function prepniVzhlad(mod) {
  if (S.nast.vzhlad === mod) return;
  S.nast.vzhlad = mod;
  ulozNast();
  const bezPohybu = znizenyPohyb();
  if (!bezPohybu) {
    const voda = $(".voda");
    if (voda) {
      voda.classList.remove("vlna");
      void voda.offsetWidth; // restart the animation from its start
      voda.classList.add("vlna");
    }
  }
  const pouzi = () => {
    document.body.dataset.rezim = rezim();
    document.querySelectorAll("[data-vzhlad]").forEach((b) => b.setAttribute("aria-pressed", String(b.dataset.vzhlad === rezim())));
  };
  if (bezPohybu) pouzi();
  else setTimeout(pouzi, 260);
}

/** The brand line of the settings view: name, version and subtitle. */
export function riadokOAplikacii() {
  return `${ZNACKA.nazov} ${verzia()} – ${podnadpis(jazykUI())}`;
}
