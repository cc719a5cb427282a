// The property panel of the design view (the label panel, or the selected element's fields),
// the field binding, the element operations, and the template list with its operations new,
// duplicate and delete. The design view reaches back only through the view registry.

import { t } from "./i18n.js";
import { esc, $, cislo, citajCislo, datumZIso, zaokruhli, pole, num, krokSpinnera } from "./pomocne.js";
import { S, sab, profil, prvok } from "./stav.js";
import { toast, chybaToast, otazka, zadajText } from "./spravy.js";
import { volaj } from "./most.js";
import { ulozNast, ulozSablonu, zrusUlozenie, snimka, vyprazdniHistoriu, zmena } from "./ukladanie.js";
import { pohlad } from "./pohlady.js";
import { jeZobrazeny } from "./kostra.js";
import { noveId, VELKOSTI } from "./predvolene.js";
import { vykresli, PISMA } from "./render.js";
import { formatujDatum, pridajDni, platneDpi, pocetStlpcov, FORMATY_DATUMU } from "./jednotky.js";
import { jeDataUrl } from "./obrazky.js";
import { premenneSablony } from "./tlac.js";

const navrh = () => pohlad("navrh");
const obnovNahlad = () => navrh()?.obnovNahlad?.();

/** Sets a field as the record's own property: a name such as "__proto__" stays data. */
function nastavVlastne(zaznam, k, v) {
  if (Object.hasOwn(zaznam, k)) zaznam[k] = v;
  else Object.defineProperty(zaznam, k, { value: v, writable: true, enumerable: true, configurable: true });
}

const vlastne = (zaznam, k) => (zaznam != null && Object.hasOwn(zaznam, k) ? zaznam[k] : undefined);

const jeZaznam = (x) => x !== null && typeof x === "object" && !Array.isArray(x);

/**
 * The template's sample values. With `pripoj`, a template without a record of them gets an
 * empty one first (the label panel binds its fields to it).
 */
export function ukazkaSablony(s, pripoj = true) {
  if (jeZaznam(s.ukazka)) return s.ukazka;
  if (!pripoj) return {};
  s.ukazka = {};
  return s.ukazka;
}

// ---- Template list ----------------------------------------------------------------------------

/** Size line of a list entry: 100 × 50 mm, and the labels across when more than one. */
export function rozmerSablony(s) {
  const n = pocetStlpcov(s);
  return `${cislo(Number(s.sirka), 1)} × ${cislo(Number(s.vyska), 1)} mm${n > 1 ? ` · ${n}× ${t("navrh.vRade")}` : ""}`;
}

/** The list of templates in the order of S.sablony, the active one marked. */
export function zoznamSablon(ikonaKopia, ikonaKos) {
  const polozky = S.sablony.map((s) => {
    const ikonaTl = (data, ikona, popis, trieda = "") =>
      `<button type="button" class="ikona${trieda}" ${data} title="${esc(popis)}" aria-label="${esc(popis)}">${ikona}</button>`;
    return `<li class="${s.id === S.aktivna ? "akt" : ""}" data-id="${esc(s.id)}"><button type="button" class="vyber"><b class="meno">${esc(s.nazov)}</b><small class="detail">${esc(rozmerSablony(s))}</small></button>${ikonaTl("data-duplikuj", ikonaKopia, t("navrh.duplikovat"))}${ikonaTl("data-zmaz", ikonaKos, t("navrh.zmazat"), " nebezpecne")}</li>`;
  });
  return `<ul class="zoznam zoznam-sablon">${polozky.join("")}</ul>`;
}

/** Refreshes the name and size line of every list entry in place; entries of gone templates stay. */
export function kresliNavrhZoznam() {
  document.querySelectorAll(".zoznam-sablon > li").forEach((li) => {
    const s = S.sablony.find((x) => x.id === li.dataset.id);
    if (!s) return;
    li.querySelector(".meno").textContent = String(s.nazov ?? "");
    li.querySelector(".detail").textContent = rozmerSablony(s);
  });
}

/** Asks for a name and creates a template of 100 × 50 mm, made active and saved at once. */
export async function novaSablona() {
  const meno = await zadajText(t("navrh.novaNadpis"), t("panel.nazov"), t("navrh.novaPredvolene"));
  if (meno == null || meno.trim() === "") return;
  const s = { id: noveId("s"), nazov: meno.trim(), sirka: 100, vyska: 50, stlpce: 1, medzeraX: 2, medzeraY: 3, prvky: [], ukazka: {} };
  S.sablony.push(s);
  S.aktivna = s.id;
  S.vybrany = null;
  S.zoom = null;
  vyprazdniHistoriu();
  S.nast.poslednaSablona = s.id;
  ulozSablonu(s, true);
  ulozNast();
  if (jeZobrazeny("navrh")) navrh()?.kresli();
}

/** A deep copy of a template with new ids, appended, made active and saved at once. */
export function duplikujSablonu(id) {
  const s = S.sablony.find((x) => x.id === id);
  if (!s) return;
  const kopia = structuredClone(s);
  kopia.id = noveId("s");
  kopia.nazov = `${s.nazov ?? ""} (${t("navrh.kopia")})`;
  if (Array.isArray(kopia.prvky)) for (const p of kopia.prvky) if (jeZaznam(p)) p.id = noveId("p");
  S.sablony.push(kopia);
  S.aktivna = kopia.id;
  S.vybrany = null;
  vyprazdniHistoriu();
  ulozSablonu(kopia, true);
  if (jeZobrazeny("navrh")) navrh()?.kresli();
}

/** Whether the template's file is still in the folder after a refused delete (unknown: yes). */
async function suborZostal(id) {
  try {
    const mena = await volaj("zoznam", { druh: "sablony" });
    return Array.isArray(mena) ? mena.includes(`${id}.json`) : true;
  } catch {
    return true;
  }
}

/**
 * Asks, then moves the template's file to the bin and removes it with its batch rows. A refused
 * delete whose file is still there keeps the template and its rows: only the error shows.
 */
export async function zmazSablonu(id) {
  const s = S.sablony.find((x) => x.id === id);
  if (!s) return;
  // The batch rows that go with it have no undo: the question counts them.
  const riadkov = (Array.isArray(S.nast.davka) ? S.nast.davka : []).filter((r) => r?.sablonaId === id).length;
  const text = riadkov
    ? t("navrh.zmazatOtazkaRiadky", { nazov: s.nazov, n: riadkov })
    : t("navrh.zmazatOtazka", { nazov: s.nazov });
  const ano = await otazka(t("navrh.zmazatNadpis"), text, {
    anoText: t("navrh.zmazatAno"),
    nebezpecne: true,
  });
  if (ano !== true) return;
  zrusUlozenie(id);
  try {
    await volaj("zmaz", { druh: "sablony", meno: `${id}.json` });
  } catch (chyba) {
    chybaToast(chyba);
    if (await suborZostal(id)) {
      // Kept: its changes still pending when the delete began are written after all.
      if (S.sablony.includes(s)) ulozSablonu(s);
      return;
    }
  }
  const i = S.sablony.findIndex((x) => x.id === id);
  if (i >= 0) S.sablony.splice(i, 1);
  S.nast.davka = (Array.isArray(S.nast.davka) ? S.nast.davka : []).filter((r) => r?.sablonaId !== id);
  ulozNast();
  zrusPonukyObnovy(id);
  if (S.aktivna === id) {
    S.aktivna = S.sablony[0]?.id ?? null;
    S.vybrany = null;
    vyprazdniHistoriu();
  }
  if (jeZobrazeny("navrh")) navrh()?.kresli();
  toast(t("navrh.zmazane", { nazov: s.nazov }));
}

// ---- Element operations -----------------------------------------------------------------------

/** One-line description of an element for the layers list. */
export function popisPrvku(p) {
  switch (p?.typ) {
    case "text":
      return String(p.text ?? "").split("\n")[0].slice(0, 32);
    case "datum":
      return `${p.predpona ?? ""}+${p.dni ?? 0} ${t("panel.dniKratko")}`;
    case "kod":
      return `${String(p.kod || "ean13").toUpperCase()} ${p.hodnota ?? ""}`;
    case "obrazok":
      return p.src ? "" : t("obrazok.ziadny");
    case "tvar":
      return t(p.tvar === "ciara" ? "tvar.ciara" : "tvar.ramcek");
    default:
      return "";
  }
}

/** Removes the selected element, with a notice that offers one undo step. */
export function zmazPrvok() {
  const s = sab();
  const p = prvok();
  if (!s || !p) return;
  const miesto = s.prvky.indexOf(p);
  zmena(() => {
    s.prvky.splice(miesto, 1);
    S.vybrany = null;
  }, { panel: true });
  const sused = (i) => (jeZaznam(s.prvky[i]) ? s.prvky[i].id : undefined);
  const ponuka = { sablonaId: s.id, prvok: structuredClone(p), miesto, pred: sused(miesto - 1), za: sused(miesto), toast: null };
  ponuka.toast = toast(t("panel.odstranene"), {
    trvanie: 3800,
    akcia: () => obnovPrvok(ponuka),
    akciaText: t("navrh.spat"),
  });
  ponukyObnovy.add(ponuka);
  setTimeout(() => ponukyObnovy.delete(ponuka), 5000);
}

// The open "element removed" notices: each restores its own element in its own template, whatever
// template is active by then, and loses its button once that template is gone.
const ponukyObnovy = new Set();

function zrusPonukyObnovy(sablonaId) {
  for (const ponuka of ponukyObnovy) {
    if (ponuka.sablonaId !== sablonaId) continue;
    ponuka.toast?.querySelector("button")?.remove();
    ponukyObnovy.delete(ponuka);
  }
}

/**
 * Puts a removed element back at its place in its template (after the element it followed, else
 * before the one that followed it), unless it is there already.
 */
function obnovPrvok(ponuka) {
  ponukyObnovy.delete(ponuka);
  const s = S.sablony.find((x) => x.id === ponuka.sablonaId);
  if (!s || !Array.isArray(s.prvky) || s.prvky.some((x) => x?.id === ponuka.prvok.id)) return;
  const vloz = () => {
    const index = (id) => (id === undefined ? -1 : s.prvky.findIndex((x) => x?.id === id));
    const pred = index(ponuka.pred);
    const za = index(ponuka.za);
    const miesto = pred >= 0 ? pred + 1 : za >= 0 ? za : Math.min(ponuka.miesto, s.prvky.length);
    s.prvky.splice(miesto, 0, ponuka.prvok);
  };
  if (s.id === S.aktivna) {
    // In the template open: one more edit, which undo can take back.
    zmena(() => {
      vloz();
      S.vybrany = ponuka.prvok.id;
    }, { panel: true });
    return;
  }
  vloz();
  ulozSablonu(s);
  if (jeZobrazeny("navrh")) kresliNavrhZoznam();
}

function posunVPoradi(smer) {
  const s = sab();
  const p = prvok();
  if (!s || !p) return;
  zmena(() => {
    const i = s.prvky.indexOf(p);
    const j = i + smer;
    if (j < 0 || j >= s.prvky.length) return;
    s.prvky.splice(i, 1);
    s.prvky.splice(j, 0, p);
  });
}

function duplikujPrvok() {
  const s = sab();
  const p = prvok();
  if (!s || !p) return;
  const kopia = structuredClone(p);
  kopia.id = noveId("p");
  // Not held within the label, but without binary tails: 3.14 + 2 is 5.14.
  kopia.x = zaokruhli(Number(p.x) + 2, 10);
  kopia.y = zaokruhli(Number(p.y) + 2, 10);
  zmena(() => {
    s.prvky.push(kopia);
    S.vybrany = kopia.id;
  }, { panel: true });
}

// ---- Field binding ----------------------------------------------------------------------------

// A press inside the panel: a commit's redraw waits until its click is handled, so a button
// pressed right after typing (the "+7" after editing the days) is not replaced under the pointer.
let stlacene = false;
let odlozene = false;
// True while a redraw gives the focus back to its field: that is no new focus of the user's, so
// it takes no snapshot (one would hold what was typed since, and empty the redo stack).
let vraciaFokus = false;
// The record the panel shows: the selected element, else the template.
let zobrazeny = null;

function kresliPoStlaceni() {
  odlozene = true;
  // After the focus has moved on (a Tab, a click on another field) and after a pressed
  // button's click: the redraw then gives the focus back to the field it went to.
  if (!stlacene) setTimeout(kresliOdlozene, 0);
}

function kresliOdlozene() {
  if (!odlozene) return;
  odlozene = false;
  kresliPanel();
}

if (typeof document !== "undefined") {
  const pusti = () => {
    if (!stlacene) return;
    stlacene = false;
    setTimeout(kresliOdlozene, 0);
  };
  document.addEventListener("pointerup", pusti, true);
  document.addEventListener("pointercancel", pusti, true);
}

const PREKRESLI_PANEL = new Set(["hodnota", "kod", "dni"]);
const NA_PRISPOSOBENIE = new Set(["sirka", "vyska", "stlpce"]);

/**
 * Binds every control with a field name (data-k) inside the container to the record. Check
 * boxes and choice lists change it through one edit with a snapshot; text, number fields and
 * sliders take a snapshot on focus and change it on every input without one. `poZmene` runs
 * after every change of a field (with the field name), `poPotvrdeni` when a change is committed.
 */
export function napojPolia(kontajner, zaznam, { panel = false, poZmene = null, poPotvrdeni = null } = {}) {
  for (const el of kontajner.querySelectorAll("[data-k]")) {
    const k = el.dataset.k;
    const cislovy = el.classList.contains("cislo-pole") || el.type === "range";
    const citaj = () => (el.type === "checkbox" ? el.checked : cislovy ? citajCislo(el.value) : el.value);

    if (el.type === "checkbox" || el instanceof HTMLSelectElement) {
      el.addEventListener("change", () => {
        const v = citaj();
        zmena(() => nastavVlastne(zaznam, k, v));
        poZmene?.(k);
        kresliPanel();
      });
      continue;
    }
    el.addEventListener("focus", () => {
      if (!vraciaFokus) snimka();
    });
    el.addEventListener("input", () => {
      const v = citaj();
      if (v == null) return; // not a number: the record keeps its value
      zmena(() => nastavVlastne(zaznam, k, v), { bezSnimky: true });
      if (el.type === "range") {
        const popis = el.closest(".pole")?.querySelector(".hodnota-posuvnika");
        if (popis) popis.textContent = String(v);
      }
      poZmene?.(k);
    });
    if (cislovy && el.type !== "range") el.addEventListener("keydown", krokSpinnera);
    let zmenene = false;
    el.addEventListener("input", () => (zmenene = true));
    const potvrd = () => {
      if (!zmenene) return;
      zmenene = false;
      poPotvrdeni?.(k);
      if (panel || PREKRESLI_PANEL.has(k)) kresliPoStlaceni();
    };
    el.addEventListener("blur", potvrd);
    el.addEventListener("keydown", (e) => {
      if (e.key === "Enter" && !(el instanceof HTMLTextAreaElement)) potvrd();
    });
  }
}

// ---- Panel ------------------------------------------------------------------------------------

/** Draws the property panel: empty without a template, the label panel, or the element's. */
export function kresliPanel() {
  if (!jeZobrazeny("navrh")) return;
  const panel = $(".panel");
  if (!panel) return;
  panel.onpointerdown = () => {
    stlacene = true;
  };
  odlozene = false;
  const s = sab();
  const predtym = zobrazeny;
  zobrazeny = prvok() ?? s ?? null;
  if (!s) {
    panel.innerHTML = "";
    return;
  }
  // The field that holds the focus keeps it across the redraw (found again by its name and
  // group), but only while the panel shows the same record: another element's field of the same
  // name never inherits it.
  const aktivny = document.activeElement;
  const k = panel.contains(aktivny) && zobrazeny === predtym ? aktivny.dataset?.k : undefined;
  const skupina = (el) => el.closest(".polia-ukazky") != null;
  const vUkazke = k !== undefined && skupina(aktivny);
  let vyber = null;
  try {
    if (k !== undefined && aktivny.selectionStart != null) {
      vyber = { hodnota: aktivny.value, od: aktivny.selectionStart, po: aktivny.selectionEnd, smer: aktivny.selectionDirection ?? "none" };
    }
  } catch {
    // check boxes and sliders have no caret
  }
  const p = prvok();
  if (p) kresliPanelPrvku(panel, s, p);
  else kresliPanelTabrino(panel, s);
  if (k === undefined) return;
  const novy = [...panel.querySelectorAll("[data-k]")].find((el) => el.dataset.k === k && skupina(el) === vUkazke);
  if (!novy) return;
  vraciaFokus = true;
  try {
    novy.focus();
  } finally {
    vraciaFokus = false;
  }
  try {
    if (vyber && novy.value === vyber.hodnota) novy.setSelectionRange(vyber.od, vyber.po, vyber.smer);
  } catch {
    // a control without a caret
  }
}

const mm = (popis) => `${popis} (mm)`;
const hodnotaPola = (v) => (v == null ? "" : v);
const zaskrt = (k, zapnute, popis) =>
  `<label class="zaskrt"><input type="checkbox" data-k="${esc(k)}"${zapnute ? " checked" : ""}>${esc(popis)}</label>`;
// `meno` names a button whose face is only a sign (the bold "B"): its accessible name and tooltip.
const tlacidlo = (data, popis, stlacene, trieda = "", meno = "") =>
  `<button type="button" class="${trieda}" ${data}${meno ? ` title="${esc(meno)}" aria-label="${esc(meno)}"` : ""} aria-pressed="${stlacene ? "true" : "false"}">${popis}</button>`;

/** The label panel: name, size, columns, gaps, sample values and the layers list. */
export function kresliPanelTabrino(panel, s) {
  const predvolba = VELKOSTI.findIndex(([w, h]) => w === s.sirka && h === s.vyska);
  const velkosti = [`<option value="">${esc(t("panel.vlastna"))}</option>`]
    .concat(VELKOSTI.map(([w, h], i) => `<option value="${i}"${i === predvolba ? " selected" : ""}>${w} × ${h} mm</option>`))
    .join("");
  const stlpce = Number(s.stlpce) || 1;
  const mena = premenneSablony(s);
  const ukazka = mena.length ? ukazkaSablony(s) : null;
  const prvky = Array.isArray(s.prvky) ? [...s.prvky].reverse() : [];
  panel.innerHTML = `<h2>${esc(t("panel.etiketa"))}</h2>
<div class="polia-sablony">
${pole(t("panel.nazov"), `<input type="text" data-k="nazov" maxlength="80" value="${esc(s.nazov)}">`)}
${pole(t("panel.velkostTabrino"), `<select class="predvolba">${velkosti}</select>`)}
<div class="mriezka2">${pole(mm(t("panel.sirka")), num("sirka", hodnotaPola(s.sirka), { min: 5, max: 300, krok: 0.5 }))}${pole(mm(t("panel.vyska")), num("vyska", hodnotaPola(s.vyska), { min: 5, max: 1000, krok: 0.5 }))}</div>
<div class="mriezka2">${pole(t("panel.stlpce"), num("stlpce", stlpce, { min: 1, max: 10, krok: 1 }))}${pole(mm(t("panel.medzeraX")), num("medzeraX", s.medzeraX ?? 0, { min: 0, max: 50, krok: 0.5 }))}</div>
${pole(mm(t("panel.medzeraY")), num("medzeraY", s.medzeraY ?? 3, { min: 0, max: 50, krok: 0.5 }), esc(t("panel.medzeraYPopis")))}
</div>
${mena.length ? `<h3>${esc(t("panel.ukazkoveHodnoty"))}</h3><p class="tip">${esc(t("panel.ukazkovePopis"))}</p><div class="polia-ukazky">${mena
    .map((m) => pole(`{${m}}`, `<input type="text" data-k="${esc(m)}" value="${esc(vlastne(ukazka, m) ?? "")}">`))
    .join("")}</div>` : ""}
<h3>${esc(t("panel.prvky"))}</h3>
${prvky.length ? `<div class="vrstvy">${prvky
    .map((p) => `<button type="button"><span class="typ t-${esc(p?.typ)}">${esc(t(`prvok.${p?.typ}`))}</span><span>${esc(popisPrvku(p))}</span></button>`)
    .join("")}</div>` : `<p class="tip">${esc(t("panel.ziadnePrvky"))}</p>`}`;

  // Committing a width, height or columns fits the zoom again; a name refreshes the list. The
  // same follow-ups hold for a sample value of that name, as the fields share their names.
  const poZmene = (k) => {
    if (k === "nazov") kresliNavrhZoznam();
  };
  const poPotvrdeni = (k) => {
    if (NA_PRISPOSOBENIE.has(k)) {
      S.zoom = null;
      obnovNahlad();
      kresliNavrhZoznam();
      kresliPoStlaceni();
    } else if (k === "nazov") {
      kresliNavrhZoznam();
    }
  };
  napojPolia(panel.querySelector(".polia-sablony"), s, { poZmene, poPotvrdeni });
  const ukazky = panel.querySelector(".polia-ukazky");
  if (ukazky) napojPolia(ukazky, ukazka, { poZmene, poPotvrdeni });

  panel.querySelector(".predvolba").addEventListener("change", (e) => {
    const i = e.target.value;
    if (i === "") return;
    const [w, h] = VELKOSTI[Number(i)];
    zmena(() => {
      s.sirka = w;
      s.vyska = h;
    }, { panel: true });
    S.zoom = null;
    obnovNahlad();
    kresliNavrhZoznam();
  });
  panel.querySelectorAll(".vrstvy > button").forEach((b, i) => {
    const id = prvky[i]?.id;
    b.addEventListener("click", () => {
      S.vybrany = id;
      obnovNahlad();
      kresliPanel();
    });
  });
}

function poliaTextu(p) {
  const pismo = typeof p.pismo === "string" && p.pismo ? p.pismo : "Arial";
  const pisma = (PISMA.includes(pismo) ? PISMA : [pismo, ...PISMA])
    .map((r) => `<option${r === pismo ? " selected" : ""}>${esc(r)}</option>`)
    .join("");
  const zar = ["vlavo", "stred", "vpravo"]
    .map((z) => tlacidlo(`data-zarovnanie="${z}"`, esc(t(`panel.zar.${z}`)), (p.zarovnanie || "vlavo") === z || (z === "vlavo" && !["stred", "vpravo"].includes(p.zarovnanie))))
    .join("");
  return `${pole(t("panel.pismo"), `<select data-k="pismo">${pisma}</select>`)}
<div class="mriezka2">${pole(`${t("panel.velkost")} (pt)`, num("velkost", hodnotaPola(p.velkost), { min: 3, max: 200, krok: 0.5 }))}
<div class="pole"><span class="popis">&nbsp;</span><div class="segment">${tlacidlo("data-prepni=\"tucne\"", `<b>B</b>`, p.tucne === true, "", t("panel.tucne"))}${tlacidlo("data-prepni=\"kurziva\"", `<i>I</i>`, p.kurziva === true, "", t("panel.kurziva"))}</div></div></div>
<div class="pole"><span class="popis">${esc(t("panel.zarovnanie"))}</span><div class="segment">${zar}</div></div>
${pole(t("panel.riadkovanie"), num("riadkovanie", hodnotaPola(p.riadkovanie), { min: 0.8, max: 3, krok: 0.05 }))}
${zaskrt("zmestit", p.zmestit === true, t("panel.zmestit"))}`;
}

function poliaDatumu(p) {
  const dni = Number(p.dni);
  const rychle = [0, 7, 14, 21, 30].map((n) => tlacidlo(`data-dni="${n}"`, `+${n}`, dni === n, "tl maly")).join("");
  const format = p.format || "DD.MM.YYYY";
  const ukazka = new Date(2026, 11, 5);
  const formaty = (FORMATY_DATUMU.includes(format) ? FORMATY_DATUMU : [format, ...FORMATY_DATUMU])
    .map((f) => `<option value="${esc(f)}"${f === format ? " selected" : ""}>${esc(f)} — ${esc(formatujDatum(ukazka, f))}</option>`)
    .join("");
  const datum = formatujDatum(pridajDni(datumZIso(S.datumVyroby), p.dni), format);
  return `${pole(t("panel.predpona"), `<input type="text" data-k="predpona" value="${esc(p.predpona ?? "")}">`)}
<div class="pole"><span class="popis">${esc(t("panel.dni"))}</span><div class="riadok">${num("dni", hodnotaPola(p.dni), { min: -999, max: 9999, krok: 1 })}${rychle}</div><small class="tip">${esc(t("panel.dniPopis", { datum }))}</small></div>
${pole(t("panel.format"), `<select data-k="format">${formaty}</select>`)}
${pole(t("panel.pripona"), `<input type="text" data-k="pripona" value="${esc(p.pripona ?? "")}">`)}`;
}

/**
 * What the panel says about a bar code: the element rendered alone at the profile's
 * resolution, with the template's sample values.
 */
export function infoKodu(s, p) {
  const r = vykresli({ ...s, prvky: [p] }, { dpi: platneDpi(profil()?.dpi), premenne: ukazkaSablony(s, false), obrazky: null });
  const chyba = r.chyby[0];
  if (chyba) return { chyba, navrh: typeof chyba.navrh === "string" ? chyba.navrh : null };
  const box = r.boxy[p.id];
  const kod = p.kod || "ean13";
  let text;
  if (kod !== "ean13" && kod !== "ean8") text = t("kod.info128");
  else if (box.dopocitana) text = t("kod.dopocitana", { c: String(box.hodnota).slice(-1), hodnota: box.hodnota });
  else text = t("kod.overena", { hodnota: box.hodnota });
  const modul = t("kod.modul", { mm: cislo(box.modulMm, 3), body: box.modulBody, sirka: cislo(box.w, 1) });
  const maly = kod !== "code128" && (kod === "ean13" || kod === "ean8") && box.modulMm < 0.264;
  return { text, modul, maly };
}

/** The information's markup: the error with its correction, or the check digit and module lines. */
function pomocKodu(s, p) {
  const info = infoKodu(s, p);
  if (info.chyba) {
    return `<span class="znak chyba">${esc(t(info.chyba.kluc, info.chyba))}</span>${
      info.navrh ? ` <button type="button" class="tl maly" data-oprav>${esc(t("kod.opravit", { hodnota: info.navrh }))}</button>` : ""
    }`;
  }
  return `<span class="info-kodu">${esc(info.text)}</span><br><span class="modul">${esc(info.modul)}</span>${
    info.maly ? `<br><span class="znak varovanie">${esc(t("kod.malyModul"))}</span>` : ""
  }`;
}

// The bar-code information as shown: the element, its value as last committed (the panel is
// drawn afresh when the value field is left), and what it was computed from.
let infoKoduPre = null;

const stavInfaKodu = (s, p, hodnota) =>
  JSON.stringify([platneDpi(profil()?.dpi), { ...p, hodnota }, ukazkaSablony(s, false)]);

/**
 * Brings the shown bar-code information up to date with the element's size and type and the
 * profile's resolution (called with every preview redraw); the value stays the committed one.
 */
export function obnovInfoKodu() {
  const el = document.querySelector(".panel .pomoc-kodu");
  const s = sab();
  const p = prvok();
  if (!el || !s || !p || infoKoduPre?.p !== p) return;
  const stav = stavInfaKodu(s, p, infoKoduPre.hodnota);
  if (stav === infoKoduPre.stav) return;
  infoKoduPre.stav = stav;
  el.innerHTML = pomocKodu(s, { ...p, hodnota: infoKoduPre.hodnota });
}

function poliaKodu(s, p) {
  const kod = p.kod || "ean13";
  const typy = [["ean13", "EAN-13"], ["ean8", "EAN-8"], ["code128", "Code 128"]]
    .map(([v, n]) => `<option value="${v}"${v === kod ? " selected" : ""}>${n}</option>`)
    .join("");
  const ean = kod === "ean13" || kod === "ean8";
  infoKoduPre = { p, hodnota: p.hodnota, stav: stavInfaKodu(s, p, p.hodnota) };
  const pomoc = `<span class="pomoc-kodu">${pomocKodu(s, p)}</span>`;
  return `${pole(t("panel.typKodu"), `<select data-k="kod">${typy}</select>`)}
${pole(t("panel.hodnota"), `<input type="text" data-k="hodnota" inputmode="${ean ? "numeric" : "text"}" spellcheck="false" value="${esc(p.hodnota ?? "")}">`, pomoc)}
${zaskrt("textPod", p.textPod !== false, t("panel.textPod"))}
${pole(`${t("panel.velkostTextu")} (pt)`, num("velkostTextu", hodnotaPola(p.velkostTextu), { min: 4, max: 40, krok: 0.5 }))}`;
}

function poliaObrazka(p) {
  const ma = jeDataUrl(p.src);
  const prah = Number.isFinite(Number(p.prah)) ? Number(p.prah) : 128;
  return `<div class="nahlad-obrazka">${ma ? "<img alt=\"\">" : `<span>${esc(t("obrazok.ziadny"))}</span>`}</div>
<button type="button" class="tl maly" data-vyber-obrazok>${esc(t(ma ? "obrazok.zmenit" : "obrazok.vybrat"))}</button>
<div class="pole"><span class="popis">${esc(t("obrazok.prevod"))}</span><div class="segment">${tlacidlo('data-rezim="rozptyl"', esc(t("obrazok.rozptyl")), p.rezim !== "prah")}${tlacidlo('data-rezim="prah"', esc(t("obrazok.prah")), p.rezim === "prah")}</div><small class="tip">${esc(t("obrazok.prevodPopis"))}</small></div>
<label class="pole"><span class="popis">${esc(t("obrazok.jas"))} (<span class="hodnota-posuvnika">${prah}</span>)</span><input type="range" data-k="prah" min="10" max="245" step="1" value="${prah}"></label>
${zaskrt("inverz", p.inverz === true, t("obrazok.inverz"))}
${zaskrt("zachovatPomer", p.zachovatPomer !== false, t("obrazok.pomer"))}`;
}

function poliaTvaru(p) {
  const ciara = p.tvar === "ciara";
  return `<div class="pole"><span class="popis">${esc(t("tvar.druh"))}</span><div class="segment">${tlacidlo('data-tvar="ciara"', esc(t("tvar.ciara")), ciara)}${tlacidlo('data-tvar="ramcek"', esc(t("tvar.ramcek")), !ciara)}</div></div>
${pole(mm(t("tvar.hrubka")), num("hrubka", hodnotaPola(p.hrubka), { min: 0.1, max: 20, krok: 0.1 }))}
${ciara ? "" : zaskrt("vypln", p.vypln === true, t("tvar.vypln"))}`;
}

/** The selected element's panel. */
function kresliPanelPrvku(panel, s, p) {
  const textovy = p.typ === "text" || p.typ === "datum";
  const polia = {
    text: () => pole(t("panel.text"), `<textarea data-k="text" rows="3">${esc(p.text ?? "")}</textarea>`, esc(t("panel.premennePopis"))) + poliaTextu(p),
    datum: () => poliaDatumu(p) + poliaTextu(p),
    kod: () => poliaKodu(s, p),
    obrazok: () => poliaObrazka(p),
    tvar: () => poliaTvaru(p),
  };
  const typove = Object.hasOwn(polia, p.typ) ? polia[p.typ]() : "";
  panel.innerHTML = `<div class="hlava"><button type="button" class="tl maly" data-spat-na-etiketu>← ${esc(t("panel.etiketa"))}</button><h2>${esc(t(`prvok.${p.typ}`))}</h2></div>
<div class="polia-prvku">
<div class="mriezka2">${pole("X (mm)", num("x", hodnotaPola(p.x), { min: 0, max: 999, krok: 0.1 }))}${pole("Y (mm)", num("y", hodnotaPola(p.y), { min: 0, max: 999, krok: 0.1 }))}</div>
<div class="mriezka2">${pole(mm(t("panel.sirka")), num("w", hodnotaPola(p.w), { min: 1, max: 999, krok: 0.5 }))}${
    textovy ? "" : pole(mm(t("panel.vyska")), num("h", hodnotaPola(p.h), { min: 0.2, max: 999, krok: 0.5 }))
  }</div>
${typove}
</div>
<div class="akcie-prvku"><button type="button" class="tl maly" data-poradie="1">${esc(t("panel.dopredu"))}</button><button type="button" class="tl maly" data-poradie="-1">${esc(t("panel.dozadu"))}</button><button type="button" class="tl maly" data-duplikuj-prvok>${esc(t("panel.duplikovat"))}</button><button type="button" class="tl maly nebezpecne" data-odstran>${esc(t("panel.odstranit"))}</button></div>`;

  napojPolia(panel.querySelector(".polia-prvku"), p);
  const klik = (selektor, fn) => panel.querySelectorAll(selektor).forEach((b) => b.addEventListener("click", () => fn(b)));
  const zmenaPanelu = (fn) => zmena(fn, { panel: true });

  klik("[data-spat-na-etiketu]", () => {
    S.vybrany = null;
    obnovNahlad();
    kresliPanel();
  });
  klik("[data-dni]", (b) => zmenaPanelu(() => (p.dni = Number(b.dataset.dni))));
  klik("[data-prepni]", (b) => zmenaPanelu(() => nastavVlastne(p, b.dataset.prepni, !(p[b.dataset.prepni] === true))));
  klik("[data-zarovnanie]", (b) => zmenaPanelu(() => (p.zarovnanie = b.dataset.zarovnanie)));
  klik("[data-rezim]", (b) => zmenaPanelu(() => (p.rezim = b.dataset.rezim)));
  klik("[data-tvar]", (b) => zmenaPanelu(() => {
    p.tvar = b.dataset.tvar;
    if (p.tvar === "ciara") p.h = p.hrubka;
  }));
  klik("[data-poradie]", (b) => posunVPoradi(Number(b.dataset.poradie)));
  klik("[data-duplikuj-prvok]", duplikujPrvok);
  klik("[data-odstran]", zmazPrvok);
  klik("[data-vyber-obrazok]", () => document.getElementById("subor-obrazok")?.click());
  // The correction button comes and goes with the information: one listener on its frame.
  panel.querySelector(".pomoc-kodu")?.addEventListener("click", (e) => {
    if (!e.target.closest("[data-oprav]")) return;
    // The value as it stands now, rendered alone again: its suggestion, written as a literal.
    const navrhnute = infoKodu(s, p).navrh;
    if (navrhnute != null) zmenaPanelu(() => (p.hodnota = navrhnute));
  });
  const img = panel.querySelector(".nahlad-obrazka img");
  if (img) img.src = p.src;
}

