// The update indicator of the top bar: background checks of an installed copy, the pill and the
// button that installs a prepared update.

import { volaj, vHostiteli } from "./most.js";
import { t } from "./i18n.js";
import { S } from "./stav.js";
import { toast, chybaToast, otazka } from "./spravy.js";
import { ulozCakajuce } from "./ukladanie.js";
import { textVerzie, tlacidloAktualizacie } from "./kostra.js";

/** One background check; silent, and only for an installed copy inside the application window. */
export async function skontrolujAktualizaciu() {
  if (!vHostiteli) return;
  try {
    if ((await volaj("aktualizacia_instalovana")) !== true) return;
  } catch {
    return;
  }
  let odpoved;
  try {
    odpoved = await volaj("aktualizacia_skontroluj");
  } catch {
    return; // offline, a release that failed verification, or a copy that checks nothing: no claim
  }
  // Only null says a check found nothing newer; any other answer that is no version claims nothing.
  const novy = odpoved === null ? null : typeof odpoved === "string" && odpoved !== "" ? odpoved : undefined;
  if (novy === undefined) return;
  if (novy !== S.aktualizacia) {
    S.aktualizacia = novy;
    obnovZnacku();
  }
}

/** Brings the version pill and the update button in line with S.aktualizacia. */
export function obnovZnacku() {
  const pilulka = document.querySelector(".znacka .verzia");
  if (!pilulka) return;
  pilulka.textContent = textVerzie();
  pilulka.parentElement.querySelector("[data-akt]")?.remove();
  const markup = tlacidloAktualizacie();
  if (!markup) return;
  pilulka.insertAdjacentHTML("afterend", markup);
  pilulka.nextElementSibling.addEventListener("click", instalujAktualizaciu);
}

/**
 * The update button's action: asks, writes every pending save first, and installs. The program
 * restarts when it succeeds; nothing is installed while a print is being sent or when a save failed,
 * so the question's promise that templates are saved holds.
 */
export async function instalujAktualizaciu() {
  const ano = await otazka(t("akt.pripravena", { v: S.aktualizacia }), t("akt.popis"), { anoText: t("spolocne.ano") });
  if (ano !== true) return;
  if (S.tlaciSa) {
    chybaToast({ kluc: "chyba.aktTlac" });
    return;
  }
  if (!(await ulozCakajuce())) {
    chybaToast({ kluc: "chyba.aktNeulozene" });
    return;
  }
  toast(t("akt.instalujem"));
  try {
    await volaj("aktualizacia_instaluj");
  } catch (chyba) {
    chybaToast(chyba);
  }
}
