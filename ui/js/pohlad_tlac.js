// Print view: the batch table, the profile in use, the summary with its warnings, the exact
// preview of the selected row, printing and the two exports.
//
// Everything shown comes from the page state. The summary keeps no bitmaps (only the preview's
// one page), so typing into one row of a long batch renders that row alone; printing prepares
// and sends job by job, so memory does not grow with the batch.

import { volaj } from "./most.js";
import { t } from "./i18n.js";
import { S, sab, profil } from "./stav.js";
import { esc, $, cislo, datumZIso, dnesIso, krokSpinnera } from "./pomocne.js";
import { toast, chybaToast, textChyby, otazka, dialog } from "./spravy.js";
import { ulozNast } from "./ukladanie.js";
import { jeZobrazeny } from "./kostra.js";
import { jazyk } from "./jazyky/index.js";
import { platneDpi } from "./jednotky.js";
import { bityNaPng, bajtyNaB64 } from "./strana.js";
import { zobrazBity, pomerPixelov } from "./zobrazenie.js";
import {
  premenneSablony, pripravPostupne, suhrnDavky, odosli, osudRiadkov, riadkyUloh, riadokZastavenia, rawCasti,
  robiUlohu as robiUlohuZ,
  skontrolujDavku, pocetRiadku, nastavVlastnu, MAX_ETIKIET, VELKA_ETIKETA,
} from "./tlac.js";
import { CHYBA_KOPIE } from "./jazyky/zpl.js";
import { importujCsv } from "./import_csv.js";

const MAX_SIRKA_PREDVOLENA = 999;
const ODKLAD_SUHRNU = 60; // ms: keystrokes within this share one summary
const RIADKOV_NARAZ = 200; // table rows drawn at once; more as the table scrolls
const MAX_RIADKOV_CHYB = 200; // error lines listed in the summary
const MAX_BAJTOV_MENA = 120; // the host's limit on an export's file name, in UTF-8
const ETIKIET_BEZ_OTAZKY = 10_000; // a print of more labels asks first

// What the print button shows while a print is under way (S.tlaciSa): a key, drawn on every redraw.
let fazaTlace = "tlac.pripravujem";

const sablony = () => (Array.isArray(S.sablony) ? S.sablony : []);
const davka = () => S.nast.davka;
const najdiSablonu = (id) => sablony().find((s) => s.id === id);
const maxSirka = (p) => {
  const m = Number(p?.maxSirka);
  return Number.isFinite(m) && m > 0 ? m : MAX_SIRKA_PREDVOLENA;
};
const vlastna = (o, k) => (o !== null && typeof o === "object" && Object.hasOwn(o, k) ? o[k] : undefined);

/** A copy of a template's sample values, own properties only. */
function ukazkoveHodnoty(sablona) {
  const u = sablona?.ukazka;
  const o = {};
  if (u !== null && typeof u === "object") for (const k of Object.keys(u)) nastavVlastnu(o, k, u[k]);
  return o;
}

const robiUlohu = (r) => robiUlohuZ(r, sablony());

/** The job of a row, or −1: the rows up to it that make a job, minus one. */
export function indexUlohy(i) {
  const riadky = davka();
  if (!(i >= 0 && i < riadky.length)) return -1;
  if (!robiUlohu(riadky[i])) return -1;
  let n = 0;
  for (let j = 0; j <= i; j++) if (robiUlohu(riadky[j])) n++;
  return n - 1;
}

// ---- Drawing -----------------------------------------------------------------------------------

function riadokProfilu(p) {
  if (!p) return "";
  const sposob =
    !p.jazyk || p.jazyk === "ovladac" ? t("nast.sposob.ovladac") : `RAW ${jazyk(p.jazyk)?.nazov ?? ""}`;
  return `${p.tlaciaren ? p.tlaciaren : t("tlac.nevybrana")} · ${platneDpi(p.dpi)} dpi · ${sposob}`;
}

const maRaw = (p) => Boolean(p && p.jazyk && p.jazyk !== "ovladac");

/** Draws the whole view and binds its controls. */
export function kresliTlac() {
  const obsah = document.getElementById("obsah");
  if (!obsah) return;
  obsah.className = "tlac";
  if (!davka().length && sablony().length) {
    const s = sab() ?? sablony()[0];
    davka().push({ sablonaId: s.id, pocet: 1, premenne: ukazkoveHodnoty(s) });
  }

  const p = profil();
  const profily = Array.isArray(S.nast.profily) ? S.nast.profily : [];
  const volbyProfilov = profily
    .map((x, i) => `<option value="${i}"${x === p ? " selected" : ""}>${esc(x.nazov)}</option>`)
    .join("");
  obsah.innerHTML = `<section class="stlpec davka sklo-panel">
<div class="hlava hlavicka-davky"><h2>${esc(t("tlac.davka"))}</h2>
<label class="pole inline datum"><span class="popis">${esc(t("tlac.datumVyroby"))}</span><input type="date" data-datum value="${esc(S.datumVyroby)}"></label>
<button type="button" class="tl" data-akcia="import">${esc(t("tlac.importCsv"))}</button>
<button type="button" class="tl hlavne" data-akcia="pridaj">+ ${esc(t("tlac.pridajRiadok"))}</button></div>
<p class="tip popis-davky">${esc(t("tlac.davkaPopis"))}</p>
<div class="tabulka-obal tabulka-davky"><table class="tabulka"><thead><tr><th>#</th><th>${esc(t("tlac.sablona"))}</th><th>${esc(t("tlac.pocet"))}</th><th>${esc(
    t("tlac.premenne"),
  )}</th><th></th></tr></thead><tbody></tbody></table></div>
<input type="file" hidden accept=".csv,.txt,text/csv" data-subor>
</section>
<section class="stlpec bocny sklo-panel">
<h2>${esc(t("tlac.tlaciaren"))}</h2>
<label class="pole"><span class="popis">${esc(t("tlac.profil"))}</span><select data-profil>${volbyProfilov}</select></label>
<p class="drobne riadok-profilu">${esc(riadokProfilu(p))}</p>
<div class="suhrn" data-suhrn></div>
<button type="button" class="tl hlavne velke" data-akcia="tlacit"></button>
<div class="riadok exporty"><button type="button" class="tl maly" data-akcia="png">${esc(t("tlac.exportPng"))}</button>${
    maRaw(p) ? `<button type="button" class="tl maly" data-akcia="raw">${esc(t("tlac.exportRaw"))}</button>` : ""
  }</div>
<h3>${esc(t("tlac.nahlad"))}</h3>
<div class="nahlad-tlace" data-nahlad></div>
<p class="drobne popis-nahladu" data-popis-nahladu></p>
</section>`;
  obnovTlacidlo();

  obsah.querySelector("[data-datum]").addEventListener("change", (e) => {
    S.datumVyroby = e.target.value || dnesIso();
    if (!e.target.value) e.target.value = S.datumVyroby;
    obnovSuhrn();
  });
  const subor = obsah.querySelector("[data-subor]");
  subor.addEventListener("change", () => importujCsv(subor, kresliRiadkyDavky));
  obsah.querySelector('[data-akcia="import"]').addEventListener("click", () => subor.click());
  obsah.querySelector('[data-akcia="pridaj"]').addEventListener("click", pridajRiadok);
  obsah.querySelector("[data-profil]").addEventListener("change", (e) => {
    const vybrany = profily[Number(e.target.value)];
    if (!vybrany) return;
    S.nast.aktivnyProfil = vybrany.id;
    ulozNast();
    kresliTlac();
  });
  obsah.querySelector('[data-akcia="tlacit"]').addEventListener("click", tlacit);
  obsah.querySelector('[data-akcia="png"]').addEventListener("click", exportPng);
  obsah.querySelector('[data-akcia="raw"]')?.addEventListener("click", exportRaw);
  viazTabulku(obsah.querySelector(".tabulka-davky tbody"));

  kresliRiadkyDavky();
}

/** The print button as the state says: disabled with its phase while a print is under way. */
function obnovTlacidlo() {
  if (!jeZobrazeny("tlac")) return;
  const b = $('#obsah [data-akcia="tlacit"]');
  if (!b) return;
  b.disabled = S.tlaciSa === true;
  b.textContent = t(S.tlaciSa ? fazaTlace : "tlac.tlacit");
}

function pridajRiadok() {
  const riadky = davka();
  const posledna = riadky.length ? najdiSablonu(riadky[riadky.length - 1]?.sablonaId) : undefined;
  const s = posledna ?? sab() ?? sablony()[0];
  if (!s) return;
  riadky.push({ sablonaId: s.id, pocet: 1, premenne: ukazkoveHodnoty(s) });
  S.vybranyRiadok = riadky.length - 1;
  ulozNast();
  kresliRiadkyDavky();
}

function bunkyRiadku(r, i) {
  const sablona = najdiSablonu(r?.sablonaId);
  // A row whose template could not be loaded says so; it never shows another template's name.
  const chyba = sablona ? "" : `<option value="" selected disabled>${esc(t("tlac.chybaSablona"))}</option>`;
  const volby =
    chyba +
    sablony()
      .map((s) => `<option value="${esc(s.id)}"${s.id === r?.sablonaId ? " selected" : ""}>${esc(s.nazov)}</option>`)
      .join("");
  const mena = premenneSablony(sablona);
  const premenne = mena.length
    ? mena
        .map((m) => {
          const v = vlastna(r?.premenne, m);
          return `<label class="mini premenna"><span>{${esc(m)}}</span><input type="text" data-premenna="${esc(m)}" value="${esc(
            v == null ? "" : String(v),
          )}"></label>`;
        })
        .join("")
    : `<span class="tip">${esc(t("tlac.bezPremennych"))}</span>`;
  const pocet = r?.pocet == null ? "" : typeof r.pocet === "object" ? "" : String(r.pocet);
  return `<tr data-i="${i}"${i === S.vybranyRiadok ? ' class="vybrany" aria-selected="true"' : ""}><td class="cislo">${i + 1}</td>
<td><select data-sablona aria-label="${esc(t("tlac.sablona"))}">${volby}</select></td>
<td class="uzke"><input type="text" class="cislo-pole" inputmode="numeric" role="spinbutton" autocomplete="off" data-pocet value="${esc(
    pocet,
  )}" data-min="0" data-max="9999" data-krok="1" aria-valuemin="0" aria-valuemax="9999" aria-label="${esc(t("tlac.pocet"))}"></td>
<td><div class="premenne">${premenne}</div></td>
<td><button type="button" class="tl maly nebezpecne" data-odstran aria-label="${esc(t("tlac.odstranRiadok"))}" title="${esc(
    t("tlac.odstranRiadok"),
  )}">×</button></td></tr>`;
}

let pozorovatel = null;

/** Redraws the batch table (long batches a part at a time, as it scrolls) and recomputes the summary. */
export function kresliRiadkyDavky() {
  const telo = $("#obsah .tabulka-davky tbody");
  if (!telo) return;
  pozorovatel?.disconnect();
  pozorovatel = null;
  const riadky = davka();
  if (!riadky.length) {
    telo.innerHTML = `<tr><td colspan="5" class="prazdne prazdna">${esc(t("tlac.prazdnaDavka"))}</td></tr>`;
  } else {
    telo.innerHTML = "";
    dokresli(telo, 0);
  }
  obnovSuhrn();
}

function dokresli(telo, od) {
  const riadky = davka();
  const po = Math.min(riadky.length, od + RIADKOV_NARAZ);
  let html = "";
  for (let i = od; i < po; i++) html += bunkyRiadku(riadky[i], i);
  telo.insertAdjacentHTML("beforeend", html);
  if (po >= riadky.length || typeof IntersectionObserver !== "function") {
    if (po < riadky.length) dokresli(telo, po);
    return;
  }
  const posledny = telo.lastElementChild;
  pozorovatel = new IntersectionObserver((zaznamy) => {
    if (!zaznamy.some((z) => z.isIntersecting)) return;
    pozorovatel.disconnect();
    pozorovatel = null;
    if (telo.isConnected && davka() === riadky) dokresli(telo, po);
  });
  pozorovatel.observe(posledny);
}

/** Events of the table, bound once on its body. */
function viazTabulku(telo) {
  const riadokUdalosti = (e) => {
    const tr = e.target.closest("tr[data-i]");
    if (!tr) return null;
    const i = Number(tr.dataset.i);
    return i >= 0 && i < davka().length ? { tr, i, r: davka()[i] } : null;
  };

  telo.addEventListener("click", (e) => {
    const u = riadokUdalosti(e);
    if (!u) return;
    if (e.target.closest("[data-odstran]")) {
      davka().splice(u.i, 1);
      if (S.vybranyRiadok >= davka().length) S.vybranyRiadok = Math.max(0, davka().length - 1);
      ulozNast();
      kresliRiadkyDavky();
      return;
    }
    if (u.i === S.vybranyRiadok) return;
    S.vybranyRiadok = u.i;
    for (const tr of telo.querySelectorAll("tr.vybrany")) {
      tr.classList.remove("vybrany");
      tr.removeAttribute("aria-selected");
    }
    u.tr.classList.add("vybrany");
    u.tr.setAttribute("aria-selected", "true");
    obnovSuhrn();
  });

  telo.addEventListener("input", (e) => {
    const u = riadokUdalosti(e);
    if (!u) return;
    if (e.target.matches("[data-pocet]")) {
      u.r.pocet = pocetRiadku(e.target.value);
    } else if (e.target.matches("[data-premenna]")) {
      if (u.r.premenne === null || typeof u.r.premenne !== "object" || Array.isArray(u.r.premenne)) u.r.premenne = {};
      nastavVlastnu(u.r.premenne, e.target.dataset.premenna, e.target.value);
    } else {
      return;
    }
    ulozNast();
    naplanujSuhrn();
  });

  telo.addEventListener("keydown", (e) => {
    if (!e.target.matches("[data-pocet]")) return;
    // The arrows step from the count the text gives, as typing reads it.
    if (e.key === "ArrowUp" || e.key === "ArrowDown") e.target.value = String(pocetRiadku(e.target.value));
    krokSpinnera(e);
  });

  telo.addEventListener("change", (e) => {
    const u = riadokUdalosti(e);
    if (!u || !e.target.matches("[data-sablona]")) return;
    const nova = najdiSablonu(e.target.value);
    if (!nova) return;
    const hodnoty = ukazkoveHodnoty(nova);
    const stare = u.r.premenne;
    if (stare !== null && typeof stare === "object") for (const k of Object.keys(stare)) nastavVlastnu(hodnoty, k, stare[k]);
    u.r.sablonaId = nova.id;
    u.r.premenne = hodnoty;
    ulozNast();
    kresliRiadkyDavky();
  });
}

// ---- Summary and preview -----------------------------------------------------------------------

let casovacSuhrnu = null;

/** The summary after a pause in typing; the newest always wins. */
function naplanujSuhrn() {
  clearTimeout(casovacSuhrnu);
  // The number moves on at once, so a summary still running stops now.
  S.poradieSuhrnu = (S.poradieSuhrnu ?? 0) + 1;
  casovacSuhrnu = setTimeout(obnovSuhrn, ODKLAD_SUHRNU);
}

/** An error record for every row whose template is missing, named by its template's file. */
function chybajuceSablony(riadky) {
  const chyby = [];
  riadky.forEach((r, i) => {
    if (!najdiSablonu(r?.sablonaId)) chyby.push({ riadok: i + 1, sablona: `${r?.sablonaId}.json`, kluc: "tlac.chybaSablonaRiadok" });
  });
  return chyby;
}

const chybaText = (c) => `${t("tlac.riadokChyba", { r: c.riadok, sablona: c.sablona })}: ${t(c.kluc, c)}`;

/** An error as shown: a row's own error (a label too large) with its row, any other as `textChyby` gives it. */
const textChybyRiadku = (e) => (e?.kluc && e.riadok > 0 ? chybaText(e) : textChyby(e));
const chybaRiadkuToast = (e) => toast(textChybyRiadku(e), { druh: "chyba", trvanie: 7000 });

/** Recomputes the summary and the preview; a summary overtaken by a newer one shows nothing. */
export async function obnovSuhrn() {
  clearTimeout(casovacSuhrnu);
  if (!jeZobrazeny("tlac")) return;
  const moje = (S.poradieSuhrnu = (S.poradieSuhrnu ?? 0) + 1);
  const aktualne = () => S.poradieSuhrnu === moje && jeZobrazeny("tlac");
  const miesto = $("#obsah [data-suhrn]");
  if (!miesto) return;
  const p = profil();
  if (!p) {
    miesto.innerHTML = `<p class="varovanie">${esc(t("tlac.bezProfilu"))}</p>`;
    kresliNahlad(null, p);
    return;
  }
  let s;
  try {
    s = await suhrnDavky(davka(), sablony(), p, datumZIso(S.datumVyroby), { vybrany: S.vybranyRiadok, aktualne });
  } catch (e) {
    if (aktualne()) chybaToast(e);
    return;
  }
  if (!s || !aktualne()) return;
  s.chyby = [...chybajuceSablony(davka()), ...s.chyby];
  const miestoTeraz = $("#obsah [data-suhrn]");
  if (!miestoTeraz) return;

  const cisla = [
    [s.etikiet, "tlac.etikiet"],
    [s.stran, "tlac.stran"],
    [s.uloh, "tlac.uloh"],
  ]
    .map(([n, k]) => `<div class="cisla cislo-suhrnu"><b>${esc(cislo(n, 0))}</b><span>${esc(t(k))}</span></div>`)
    .join("");
  let html = cisla;
  if (s.maxSirkaMm > maxSirka(p) + 0.01) {
    html += `<p class="varovanie">${esc(t("navrh.sirsiaAkoTlac", { mm: cislo(maxSirka(p), 1) }))}</p>`;
  }
  if (s.maxPocet > MAX_ETIKIET) html += `<p class="chyba">${esc(t(CHYBA_KOPIE))}</p>`;
  for (const c of s.chyby.slice(0, MAX_RIADKOV_CHYB)) html += `<p class="chyba">${esc(chybaText(c))}</p>`;
  if (s.chyby.length > MAX_RIADKOV_CHYB) html += `<p class="chyba">…</p>`;
  if (!p.tlaciaren) html += `<p class="varovanie">${esc(t("chyba.bezTlaciarne"))}</p>`;
  miestoTeraz.innerHTML = html;
  kresliNahlad(s.nahlad, p);
}

// Watches the preview area's width while a page is shown: a shrunk copy is made for one width.
let sledovanieNahladu = null;

function kresliNahlad(strana, p) {
  const miesto = $("#obsah [data-nahlad]");
  const popis = $("#obsah [data-popis-nahladu]");
  if (!miesto || !popis) return;
  sledovanieNahladu?.disconnect();
  sledovanieNahladu = null;
  miesto.replaceChildren();
  popis.textContent = "";
  if (!strana) return;
  const plocha = document.createElement("canvas");
  plocha.style.maxWidth = "100%";
  miesto.append(plocha);
  let volne = -1;
  const zobraz = () => {
    const styl = getComputedStyle(miesto);
    const sirka = miesto.clientWidth - parseFloat(styl.paddingLeft) - parseFloat(styl.paddingRight);
    if (sirka === volne) return;
    volne = sirka;
    // One CSS pixel per dot, narrowed to the free width, ending on a whole device pixel.
    const pomer = pomerPixelov();
    const w = sirka > 0 ? Math.min(strana.sirkaPx, Math.floor(sirka * pomer) / pomer) : strana.sirkaPx;
    const d = zobrazBity(plocha, strana.bity, strana.sirkaPx, strana.vyskaPx, w, (w * strana.vyskaPx) / strana.sirkaPx);
    plocha.style.width = d.zmensene ? `${d.sirkaCss}px` : "";
    plocha.style.height = d.zmensene ? `${d.vyskaCss}px` : "auto";
  };
  zobraz();
  if (typeof ResizeObserver === "function") {
    sledovanieNahladu = new ResizeObserver(zobraz);
    sledovanieNahladu.observe(miesto);
  }
  popis.textContent = t("tlac.nahladPopis", {
    r: S.vybranyRiadok + 1,
    w: strana.sirkaPx,
    h: strana.vyskaPx,
    dpi: platneDpi(p?.dpi),
  });
}

// ---- Printing ----------------------------------------------------------------------------------

/** The rows as a short text: "1–3, 5". */
function zoznamRiadkov(cisla) {
  const casti = [];
  for (let i = 0; i < cisla.length; ) {
    let j = i;
    while (j + 1 < cisla.length && cisla[j + 1] === cisla[j] + 1) j++;
    casti.push(j > i ? `${cisla[i]}–${cisla[j]}` : String(cisla[i]));
    i = j + 1;
  }
  return casti.join(", ");
}

/**
 * What printing sends, fixed at its start: the rows and the templates they use as they are
 * now, so edits made while it prepares and sends do not reach this print.
 */
function snimkaDavky() {
  const riadky = davka().map((r) => {
    const kopia = { ...r };
    if (r?.premenne !== null && typeof r?.premenne === "object") kopia.premenne = { ...r.premenne };
    return kopia;
  });
  const ids = new Set(riadky.map((r) => r?.sablonaId));
  return { riadky, sablony: structuredClone(sablony().filter((s) => ids.has(s.id))) };
}

/** Asks before a print of many labels, naming them; No is the answer of Enter and of closing. */
async function tlacitVela(n) {
  const pocet = cislo(n, 0);
  const ano = await dialog({
    nadpis: t("tlac.velaNadpis"),
    obsah: `<p>${esc(t("tlac.velaOtazka", { n: pocet }))}</p>`,
    tlacidla: [
      { text: t("spolocne.nie"), druh: "nie", hodnota: false, predvolene: true },
      { text: t("tlac.velaAno", { n: pocet }), druh: "ano", hodnota: true },
    ],
  });
  return ano === true;
}

/**
 * What became of the rows of a batch, one sentence for each kind of row (a single row in the
 * singular): printed, still waiting in `fronta`, cancelled there, not known to have printed, not
 * sent; in the order of their first rows, as the batch went.
 */
function vetyOsudu(osud, fronta) {
  return [
    ["tlac.vytlacene", osud.vytlacene],
    ["tlac.cakajuce", osud.cakajuce],
    ["tlac.zrusene", osud.zrusene],
    ["tlac.nezname", osud.nezname],
    ["tlac.neposlane", osud.neposlane],
  ]
    .filter(([, riadky]) => riadky.length)
    .sort(([, a], [, b]) => a[0] - b[0])
    .map(([kluc, riadky]) => t(riadky.length === 1 ? `${kluc}1` : kluc, { riadky: zoznamRiadkov(riadky), fronta }));
}

/** What became of each row of a batch that makes a job, by its requests and the host's last word. */
const osudTlace = (tlac) => osudRiadkov(tlac.poziadavky, tlac.stav, tlac.riadkyUloh);

/**
 * The notice of a batch that failed: its reason, then a sentence for each kind of row. When rows
 * went before the failure, it opens with the row the batch stopped at, so that a reason such as
 * "printing could not start" never stands first for a batch half sent. Null when nothing went:
 * the reason says it alone.
 */
function oznamZlyhania(tlac, e) {
  const osud = osudTlace(tlac);
  if (["vytlacene", "cakajuce", "zrusene", "nezname"].every((druh) => !osud[druh].length)) return null;
  const dovod = textChybyRiadku(e);
  const r = riadokZastavenia(tlac.poziadavky, osud);
  const uvod = r === null ? dovod : t("tlac.zastavenaPriRiadku", { r, dovod });
  return [uvod, ...vetyOsudu(osud, tlac.fronta)].join(" ");
}

// The batch being sent: a stop asked for by closing and whether it took, the rows that make a
// job, every request sent with its rows and whether the host took it, the host's last word on
// their jobs, and the end of the sending.
let beziaca = null;

/** The print button: checks, questions, then the batch job by job to the printer. */
export async function tlacit() {
  if (S.tlaciSa) return;
  const p = profil();
  if (!p) {
    chybaToast({ kluc: "tlac.bezProfilu" });
    return;
  }
  if (!p.tlaciaren) {
    chybaToast({ kluc: "chyba.bezTlaciarne" });
    return;
  }
  S.tlaciSa = true;
  fazaTlace = "tlac.pripravujem";
  obnovTlacidlo();
  const profilTlace = { ...p };
  let skonci;
  const tlac = {
    fronta: profilTlace.tlaciaren,
    zastavit: false,
    zastavena: false,
    riadkyUloh: [],
    poziadavky: [],
    stav: null,
    hotovo: new Promise((r) => (skonci = r)),
  };
  try {
    const datum = datumZIso(S.datumVyroby);
    const { riadky, sablony: sablonyTlace } = snimkaDavky();
    tlac.riadkyUloh = riadkyUloh(riadky, sablonyTlace);
    const s = await suhrnDavky(riadky, sablonyTlace, profilTlace, datum);
    if (s.etikiet === 0) {
      chybaToast({ kluc: "tlac.nicNaTlac" });
      return;
    }
    if (s.chyby.some((c) => String(c.kluc).startsWith("kod."))) {
      toast(t("tlac.opravKody"), { druh: "chyba", trvanie: 7000 });
      return;
    }
    const velka = s.chyby.find((c) => c.kluc === VELKA_ETIKETA);
    if (velka) {
      chybaRiadkuToast(velka);
      return;
    }
    skontrolujDavku(riadky);
    if (s.etikiet > ETIKIET_BEZ_OTAZKY && !(await tlacitVela(s.etikiet))) return;
    const max = maxSirka(profilTlace);
    if (s.maxSirkaMm > max + 0.01) {
      const ano = await otazka(
        t("tlac.sirokeNadpis"),
        t("tlac.sirokeOtazka", { mm: cislo(s.maxSirkaMm, 1), max: cislo(max, 1) }),
      );
      if (ano !== true) return;
    }
    const bezSablony = chybajuceSablony(riadky).map((c) => c.riadok);
    if (bezSablony.length) {
      const ano = await otazka(t("tlac.chybaSablona"), t("tlac.chybaSablonaOtazka", { riadky: zoznamRiadkov(bezSablony) }));
      if (ano !== true) return;
    }
    if (s.chyby.length) {
      const ano = await otazka(t("tlac.premenneNadpis"), t("tlac.premenneOtazka"));
      if (ano !== true) return;
    }
    fazaTlace = "tlac.posielam";
    obnovTlacidlo();
    // From here on a close asks first; before, nothing has gone and it simply closes.
    beziaca = tlac;
    await odosli(
      { ulohy: pripravPostupne(riadky, sablonyTlace, profilTlace, datum) },
      profilTlace,
      (o) => {
        // Requests go one at a time: the one answered is the last sent.
        const p = tlac.poziadavky.findLast((x) => x.poradie === o.poradie);
        if (p) p.prijata = true;
      },
      {
        zastavene: () => tlac.zastavit,
        priKonci: (stav) => (tlac.stav = stav),
        odoslana: (o) =>
          tlac.poziadavky.push({ poradie: o.poradie, riadky: o.ulohy.map((u) => u.riadok), prijata: false }),
      },
    );
    // Sent whole; a job cancelled or gone without a stop (CUPS keeping no history of it) is no
    // plain "Sent".
    const osud = osudTlace(tlac);
    if (osud.zrusene.length || osud.nezname.length || osud.neposlane.length) {
      const vety = vetyOsudu(osud, tlac.fronta);
      toast([t("tlac.odoslaneNeiste", { tlaciaren: profilTlace.tlaciaren }), ...vety].join(" "), { druh: "chyba", trvanie: 12000 });
    } else {
      toast(t("tlac.odoslane", { n: s.etikiet, tlaciaren: profilTlace.tlaciaren }), { druh: "ok" });
    }
  } catch (e) {
    // A stop asked for by closing is reported by the close's own dialog.
    if (e?.kluc === "tlac.zastavena") {
      tlac.zastavena = true;
      return;
    }
    const oznam = oznamZlyhania(tlac, e);
    if (oznam === null) chybaRiadkuToast(e);
    else toast(oznam, { druh: "chyba", trvanie: 12000 });
  } finally {
    if (beziaca === tlac) beziaca = null;
    S.tlaciSa = false;
    obnovTlacidlo();
    skonci();
  }
}

/**
 * Asked by the window's close while a batch is being sent: keep printing (the default; the
 * window stays) or stop and close. The question goes when the batch ends while it stands, and
 * the window stays with the batch's own notice. A stop sends no further request, waits for the
 * one under way and the host's last look, then names what became of the rows before the window
 * closes; a batch that ended before the stop took is never called stopped, and the window stays.
 * Answers true to close; at once when nothing is being sent.
 */
export async function otazkaZatvoreniaTlace() {
  const tlac = beziaca;
  if (!tlac) return true;
  const zastavit = await dialog({
    nadpis: t("tlac.zatvorenieNadpis"),
    obsah: `<p>${esc(t("tlac.zatvorenieOtazka"))}</p>`,
    tlacidla: [
      { text: t("tlac.tlacitDalej"), druh: "hlavne", hodnota: false, predvolene: true },
      { text: t("tlac.zastavitAZavriet"), druh: "nebezpecne", hodnota: true },
    ],
    zavri: tlac.hotovo.then(() => false),
  });
  if (zastavit !== true || beziaca !== tlac) return false;
  tlac.zastavit = true;
  await tlac.hotovo;
  if (!tlac.zastavena) return false;
  // Every row is named, those never sent too: a stop before anything went names them all so.
  await dialog({
    nadpis: t("tlac.zastavenaNadpis"),
    obsah: vetyOsudu(osudTlace(tlac), tlac.fronta).map((v) => `<p>${esc(v)}</p>`).join(""),
    tlacidla: [{ text: t("spolocne.zavriet"), druh: "hlavne", hodnota: true, predvolene: true }],
  });
  return true;
}

// ---- Exports -----------------------------------------------------------------------------------

const NEPOVOLENY_ZNAK = /[^\p{L}\p{N} ._()-]/gu;

/**
 * The page image's file name: the template's name, the dpi and the date, characters outside
 * letters, numbers and " ._()-" replaced by "_", and the name part shortened at a character
 * boundary so the whole name fits the host's 120 bytes of UTF-8.
 */
export function menoPng(nazov, dpi, datum) {
  const chvost = `-${dpi}dpi-${datum}.png`.replace(NEPOVOLENY_ZNAK, "_");
  const kodovac = new TextEncoder();
  const volne = MAX_BAJTOV_MENA - kodovac.encode(chvost).length;
  let meno = "";
  let bajtov = 0;
  for (const z of String(nazov ?? "").replace(NEPOVOLENY_ZNAK, "_")) {
    const n = kodovac.encode(z).length;
    if (bajtov + n > volne) break;
    meno += z;
    bajtov += n;
  }
  return meno + chvost;
}

/**
 * Writes an export of parts (an async iterable of byte arrays) under `meno`: one call when it
 * is one part, else a temporary file the host joins part by part and names only when all of it
 * arrived, so no export is ever saved short. Answers the path the host wrote.
 */
async function zapisPoCastiach(meno, casti) {
  let prva = null;
  let subor = null;
  let dlzka = 0;
  const pridaj = async (cast) => {
    const od = dlzka;
    dlzka += cast.length;
    await volaj("export_pridaj", { subor, od, dataB64: bajtyNaB64(cast) });
  };
  try {
    for await (const cast of casti) {
      if (subor === null && prva === null) {
        prva = cast;
        continue;
      }
      if (subor === null) {
        subor = await volaj("export_zacni", { meno });
        await pridaj(prva);
        prva = null;
      }
      await pridaj(cast);
    }
    if (subor === null) return await volaj("uloz_export", { meno, dataB64: bajtyNaB64(prva ?? new Uint8Array(0)) });
    return await volaj("export_dokonci", { subor, dlzka });
  } catch (e) {
    if (subor !== null) volaj("export_zrus", { subor }).catch(() => {});
    throw e;
  }
}

/** Saves an export (`zapis` gives the path written) and says where; the PNG's notice opens the folder. */
async function ulozExport(meno, zapis, sAkciou) {
  const cesta = await zapis(meno);
  toast(t("tlac.ulozene", { cesta }), {
    druh: "ok",
    trvanie: 8000,
    ...(sAkciou
      ? { akcia: () => volaj("otvor_priecinok", { druh: "export" }).catch(chybaToast), akciaText: t("nast.otvoritPriecinok") }
      : {}),
  });
}

/** Saves the first page of the selected row's job (else the first job) as a PNG. */
export async function exportPng() {
  const p = profil();
  if (!p) return;
  try {
    const dpi = platneDpi(p.dpi);
    const riadky = davka();
    // Only the row wanted is prepared, so another row's fault does not stop it.
    const ciel = robiUlohu(riadky[S.vybranyRiadok]) ? S.vybranyRiadok : riadky.findIndex(robiUlohu);
    let uloha = null;
    if (ciel >= 0) {
      for await (const u of pripravPostupne(riadky, sablony(), p, datumZIso(S.datumVyroby), { len: ciel })) uloha = u;
    }
    if (!uloha) {
      chybaToast({ kluc: "tlac.nicNaTlac" });
      return;
    }
    const strana = uloha.strany[0];
    const png = await bityNaPng(strana.bity, strana.sirkaPx, strana.vyskaPx, dpi);
    await ulozExport(menoPng(uloha.sablona?.nazov, dpi, S.datumVyroby), (meno) => volaj("uloz_export", { meno, dataB64: png }), true);
  } catch (e) {
    chybaRiadkuToast(e);
  }
}

/** Saves the whole batch in the profile's printer language: the bytes a raw print sends. */
export async function exportRaw() {
  const p = profil();
  if (!p) return;
  try {
    if (!jazyk(p.jazyk)?.hotovy) {
      chybaToast({ kluc: "chyba.jazykNehotovy" });
      return;
    }
    skontrolujDavku(davka());
    const ulohy = pripravPostupne(davka(), sablony(), p, datumZIso(S.datumVyroby));
    await ulozExport(`tabrino-${S.datumVyroby}.${p.jazyk}`, (meno) => zapisPoCastiach(meno, rawCasti(ulohy, p)), false);
  } catch (e) {
    chybaRiadkuToast(e);
  }
}
