// CSV batch import: the print view's file chooser hands its file here; its records become batch
// rows after the user chose to replace the batch or extend it.

import { t } from "./i18n.js";
import { S, sab } from "./stav.js";
import { esc } from "./pomocne.js";
import { toast, chybaToast, dialog } from "./spravy.js";
import { ulozNast } from "./ukladanie.js";
import { dekodujCsv, citajCsv, csvNaDavku, pocetRiadku } from "./tlac.js";

/** The template new rows default to: the selected row's, else the active one, else the first. */
function predvolenaSablona() {
  const sablony = Array.isArray(S.sablony) ? S.sablony : [];
  const vybrany = S.nast.davka[S.vybranyRiadok];
  const zRiadku = vybrany ? sablony.find((s) => s.id === vybrany.sablonaId) : undefined;
  return zRiadku ?? sab() ?? sablony[0];
}

/**
 * The change handler of the hidden file chooser: reads the first chosen file, asks whether its
 * rows replace or extend the batch, adds them, saves and redraws the table (`prekresli`).
 */
export async function importujCsv(vstup, prekresli) {
  const subor = vstup.files?.[0];
  vstup.value = ""; // choosing the same file again is a change again
  if (!subor) return;
  try {
    const csv = citajCsv(dekodujCsv(new Uint8Array(await subor.arrayBuffer())));
    if (!csv.riadky.length) {
      chybaToast({ kluc: "csv.prazdny" });
      return;
    }
    const riadky = csvNaDavku(csv, S.sablony, predvolenaSablona()?.id);
    let kusov = 0;
    let neznamych = 0;
    for (const r of riadky) {
      kusov += pocetRiadku(r.pocet);
      if (r.neznamaSablona) neznamych++;
    }
    const obsah = `<p>${esc(t("csv.suhrn", { r: riadky.length, n: kusov, stlpce: csv.hlavicka.join(", ") }))}</p>${
      neznamych ? `<p class="varovanie">${esc(t("csv.nezname", { n: neznamych }))}</p>` : ""
    }<p class="tip">${esc(t("csv.popis"))}</p>`;
    const volba = await dialog({
      nadpis: t("csv.nadpis"),
      obsah,
      sirka: 560,
      tlacidla: [
        { text: t("spolocne.zrusit"), druh: "nie", hodnota: null },
        { text: t("csv.nahradit"), druh: "", hodnota: "nahradit" },
        { text: t("csv.pridat"), druh: "hlavne", hodnota: "pridat", predvolene: true },
      ],
    });
    if (volba !== "nahradit" && volba !== "pridat") return;
    const nove = [];
    for (const { neznamaSablona, ...r } of riadky) if (r.sablonaId !== undefined) nove.push(r);
    // One step after the answer: edits made while the dialog was open stay when adding.
    if (volba === "nahradit") S.nast.davka = nove;
    else for (const r of nove) S.nast.davka.push(r);
    ulozNast();
    prekresli();
    toast(t("csv.hotovo", { r: nove.length }), { druh: "ok" });
  } catch (e) {
    chybaToast(e);
  }
}
