// Notices at the bottom of the window and modal dialogs. Both live outside #app, so they survive
// every redraw of the shell.

import { t } from "./i18n.js";
import { esc } from "./pomocne.js";

// Notices whose texts follow the language: notice → its texts as functions of the current one.
const preklady = new WeakMap();

/**
 * A transient notice. `druh` "info", "ok" or "chyba"; `trvanie` in ms (Infinity: it stays);
 * `akcia` with `akciaText` adds one button that runs it and removes the notice at once. `text` and
 * `akciaText` may be functions giving the text: `prelozOznamy` then writes them anew.
 */
export function toast(text, { druh = "info", trvanie = 3800, akcia = null, akciaText = "" } = {}) {
  const el = document.createElement("div");
  el.className = `toast ${druh}`;
  el.setAttribute("role", druh === "chyba" ? "alert" : "status");
  el.innerHTML = `<span></span>${akcia ? `<button type="button" class="tl maly"></button>` : ""}`;
  const texty = { text, akciaText };
  if (typeof text === "function" || typeof akciaText === "function") preklady.set(el, texty);
  napis(el, texty);
  if (akcia) {
    el.querySelector("button").addEventListener("click", () => {
      el.remove();
      akcia();
    });
  }
  document.getElementById("toasty").append(el);
  if (!Number.isFinite(trvanie)) return el;
  setTimeout(() => {
    el.classList.add("odchod");
    setTimeout(() => el.remove(), 400);
  }, trvanie);
  return el;
}

function napis(el, { text, akciaText }) {
  const znenie = (x) => String((typeof x === "function" ? x() : x) ?? "");
  el.querySelector("span").textContent = znenie(text);
  const tlacidlo = el.querySelector("button");
  if (tlacidlo) tlacidlo.textContent = znenie(akciaText);
}

/** Writes the notices on screen whose texts are functions anew, after the language changed. */
export function prelozOznamy() {
  for (const el of document.querySelectorAll("#toasty .toast")) {
    const texty = preklady.get(el);
    if (texty) napis(el, texty);
  }
}

/** The text an error shows: its message, a "chyba." key translated, host texts unchanged. */
export function textChyby(chyba) {
  if (chyba && typeof chyba === "object" && typeof chyba.kluc === "string") return t(chyba.kluc, chyba);
  const text = chyba instanceof Error || (chyba && typeof chyba.message === "string") ? chyba.message : String(chyba);
  return text.startsWith("chyba.") ? t(text) : text;
}

/** An error notice for a rejected host call or a thrown error. */
export function chybaToast(chyba) {
  return toast(textChyby(chyba), { druh: "chyba", trvanie: 7000 });
}

/**
 * A modal dialog; resolves with the chosen button's `hodnota`, null when dismissed, and the veil
 * itself for the value "formular" (so the caller reads the fields after it closed). `obsah` is
 * markup given ready: the caller escapes what it puts in. `zavri`, a promise, closes the dialog
 * with its value when it settles first (a question whose matter is over).
 */
export function dialog({ nadpis = "", obsah = "", tlacidla = [], sirka = 460, priOtvoreni = null, zavri = null } = {}) {
  return new Promise((vyries) => {
    const zavoj = document.createElement("div");
    zavoj.className = "zavoj";
    zavoj.innerHTML = `<div class="dialog sklo-panel" role="dialog" aria-modal="true" aria-labelledby="dlg-n">
<header><h2 id="dlg-n">${esc(nadpis)}</h2><button type="button" class="krizik" aria-label="${esc(t("spolocne.zavriet"))}">×</button></header>
<div class="dlg-obsah">${obsah}</div>
<footer>${tlacidla
      .map((b, i) => `<button type="button" class="tl ${esc(b.druh ?? "")}" data-i="${i}">${esc(b.text)}</button>`)
      .join("")}</footer></div>`;
    const box = zavoj.firstElementChild;
    box.style.maxWidth = `${Number(sirka) || 460}px`;

    const koniec = (hodnota) => {
      document.removeEventListener("keydown", klaves, true);
      zavoj.remove();
      vyries(hodnota === "formular" ? zavoj : hodnota);
    };
    const predvolene = tlacidla.find((b) => b.predvolene);
    function klaves(e) {
      if (!zavoj.isConnected) return;
      if (e.key === "Escape") {
        e.preventDefault();
        koniec(null);
      } else if (e.key === "Enter" && !(e.target instanceof HTMLTextAreaElement)) {
        // A focused button of a dialog is pressed (this one's here, another's by its own
        // listener); with the focus anywhere else the default button answers.
        const tlacidlo = e.target instanceof Element ? e.target.closest(".zavoj button") : null;
        if (tlacidlo) {
          if (!box.contains(tlacidlo)) return;
          e.preventDefault();
          tlacidlo.click();
        } else if (predvolene) {
          e.preventDefault();
          koniec(predvolene.hodnota);
        }
      }
    }
    zavoj.addEventListener("click", (e) => {
      if (e.target === zavoj) koniec(null);
    });
    box.querySelector(".krizik").addEventListener("click", () => koniec(null));
    box.querySelectorAll("footer button").forEach((b) =>
      b.addEventListener("click", () => koniec(tlacidla[Number(b.dataset.i)].hodnota)),
    );

    document.addEventListener("keydown", klaves, true);
    document.body.append(zavoj);
    zavri?.then((hodnota) => {
      if (zavoj.isConnected) koniec(hodnota);
    });
    priOtvoreni?.(zavoj);
    (box.querySelector(".dlg-obsah input, .dlg-obsah select, .dlg-obsah textarea") ?? box.querySelector("footer button"))?.focus();
  });
}

/**
 * A yes/no question: true, false, or null when dismissed. The focus starts on no, so Enter
 * right away answers no; with the focus on neither button Enter answers yes.
 */
export function otazka(nadpis, text, { anoText, nieText, nebezpecne = false } = {}) {
  return dialog({
    nadpis,
    obsah: `<p>${esc(text)}</p>`,
    tlacidla: [
      { text: nieText ?? t("spolocne.nie"), druh: "nie", hodnota: false },
      { text: anoText ?? t("spolocne.ano"), druh: nebezpecne ? "nebezpecne" : "ano", hodnota: true, predvolene: true },
    ],
  });
}

/** A one-field text dialog: the trimmed text when saved (possibly empty), else null. */
export async function zadajText(nadpis, popis, hodnota = "") {
  const vysledok = await dialog({
    nadpis,
    obsah: `<label class="pole"><span class="popis">${esc(popis)}</span><input id="dlg-vstup" type="text" maxlength="80" value="${esc(hodnota)}"></label>`,
    tlacidla: [
      { text: t("spolocne.zrusit"), druh: "nie", hodnota: null },
      { text: t("spolocne.ulozit"), druh: "hlavne", hodnota: "formular", predvolene: true },
    ],
    priOtvoreni: (zavoj) => zavoj.querySelector("#dlg-vstup").select(),
  });
  return vysledok ? vysledok.querySelector("#dlg-vstup").value.trim() : null;
}
