// The design view: the template list, the toolbar, the label as the exact printer dots at a
// chosen zoom with its grid and element boxes, dragging, the keyboard, new elements and image
// files. The property panel beside it is panel.js.

import { t } from "./i18n.js";
import { esc, $, cislo, datumZIso } from "./pomocne.js";
import { S, sab, profil, prvok } from "./stav.js";
import { toast, textChyby } from "./spravy.js";
import { ulozNast, ulozSablonu, snimka, spat, vpred, vyprazdniHistoriu, zmena } from "./ukladanie.js";
import { jeZobrazeny } from "./kostra.js";
import { vykresli, zmestiSaNahlad, velkaEtiketa } from "./render.js";
import { pripravObrazky, nacitajObrazok } from "./obrazky.js";
import { platneDpi } from "./jednotky.js";
import { zobrazBity } from "./zobrazenie.js";
import {
  kresliPanel, zmazPrvok, novaSablona, duplikujSablonu, zmazSablonu, zoznamSablon, ukazkaSablony, obnovInfoKodu,
} from "./panel.js";
import {
  ZOOM_1_1, drzZoom, zoomPrisposobit, percentoZoomu, ostryObraz, krokMriezky, sirkaTlace, sirsiNezTlac,
  novyPrvok, rozmerObrazka, zmensenyRozmer, vyskaPodlaObrazka, posunTahu, skutocnyPohyb, posunSipkou, platnyKrok,
  MAX_SUBOR_OBRAZKA,
} from "./navrh_logika.js";

export { ZOOM_1_1 };

const ikona = (vnutro) =>
  `<svg width="16" height="16" viewBox="0 0 20 20" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">${vnutro}</svg>`;

/** Copy icon of the template list: two overlapping rounded squares. */
export const IKONA_KOPIA = ikona('<rect x="7" y="7" width="10" height="10" rx="2"/><path d="M13 4.5V4.5a1.5 1.5 0 0 0-1.5-1.5h-7A1.5 1.5 0 0 0 3 4.5v7A1.5 1.5 0 0 0 4.5 13"/>');

/** Bin icon of the template list: a waste bin with lid and two slots. */
export const IKONA_KOS = ikona('<path d="M3.5 5.5h13M8 5.5V3.8h4v1.7M5.5 5.5l.8 11h7.4l.8-11M8.6 8.5v5.5M11.4 8.5v5.5"/>');

const TYPY = ["text", "datum", "kod", "obrazok", "tvar"];
const OBRAZKY = "image/png,image/jpeg,image/bmp,image/gif,image/svg+xml,image/webp";
const MRIEZKA_FARBA = "26, 98, 181";

// ---- Zoom -------------------------------------------------------------------------------------

/** The zoom in use, in CSS pixels per millimetre. */
export function aktZoom() {
  if (S.zoom != null) return S.zoom;
  const s = sab();
  const obal = $(".platno-obal");
  if (!s || !obal) return 6;
  return zoomPrisposobit(obal.clientWidth, obal.clientHeight, s.sirka, s.vyska);
}

/** Sets the zoom held within 1 to 30 and requests a redraw. */
export function nastavZoom(z) {
  S.zoom = drzZoom(z);
  obnovNahlad();
}

// ---- The view ---------------------------------------------------------------------------------

function nastroje() {
  const pridaj = TYPY.map((typ) => `<button type="button" class="tl maly" data-pridaj="${typ}">${esc(t(`prvok.${typ}`))}</button>`).join("");
  const zaskrt = (k, zapnute, popis) =>
    `<label class="zaskrt"><input type="checkbox" data-prepinac="${k}"${zapnute ? " checked" : ""}>${esc(popis)}</label>`;
  return `<div class="nastroje sklo-panel">
<div class="skupina">${pridaj}</div>
<div class="skupina"><button type="button" class="tl maly" data-akcia="spat" title="${esc(`${t("navrh.spat")} (Ctrl+Z)`)}" aria-label="${esc(t("navrh.spat"))}">↶</button><button type="button" class="tl maly" data-akcia="vpred" title="${esc(`${t("navrh.vpred")} (Ctrl+Y)`)}" aria-label="${esc(t("navrh.vpred"))}">↷</button></div>
<div class="skupina"><button type="button" class="tl maly" data-akcia="oddialit" aria-label="${esc(t("navrh.oddialit"))}" title="${esc(t("navrh.oddialit"))}">−</button><span class="zoom" aria-live="polite"></span><button type="button" class="tl maly" data-akcia="priblizit" aria-label="${esc(t("navrh.priblizit"))}" title="${esc(t("navrh.priblizit"))}">+</button><button type="button" class="tl maly" data-akcia="1:1" title="${esc(t("navrh.skutocnaPopis"))}">1:1</button><button type="button" class="tl maly" data-akcia="prisposobit">${esc(t("navrh.prisposobit"))}</button></div>
<div class="skupina">${zaskrt("mriezka", S.nast.mriezka !== false, t("navrh.mriezka"))}${zaskrt("prichytit", S.nast.prichytit !== false, t("navrh.prichytit"))}</div>
</div>`;
}

/** Draws the whole view from S, binds it, draws the panel and loads the template's images. */
export function kresliNavrh() {
  const obsah = document.getElementById("obsah");
  if (!obsah) return;
  ukonciTah();
  obsah.className = "navrh";
  const s = sab();
  obsah.innerHTML = `<section class="stlpec sablony sklo-panel">
<div class="hlava"><h2>${esc(t("navrh.sablony"))}</h2><button type="button" class="tl maly" data-nova>+ ${esc(t("navrh.nova"))}</button></div>
${zoznamSablon(IKONA_KOPIA, IKONA_KOS)}
<p class="tip">${esc(t("navrh.tipUlozenie"))}</p>
</section>
<section class="stlpec stred">
${nastroje()}
<div class="platno-obal">${
    s
      ? `<div class="etiketa"><canvas class="platno"></canvas><div class="mriezka-vrstva"></div><div class="boxy"></div></div>`
      : `<p class="prazdne">${esc(t("navrh.ziadnaSablona"))}</p>`
  }</div>
<div class="info-riadok"></div>
</section>
<aside class="stlpec panel sklo-panel" aria-label="${esc(t("navrh.vlastnosti"))}"></aside>
<input type="file" id="subor-obrazok" accept="${OBRAZKY}" hidden>`;

  napojZoznam(obsah);
  napojNastroje(obsah);
  napojPlatno(obsah);
  obsah.querySelector("#subor-obrazok").addEventListener("change", nacitajSuborObrazka);

  kresliPanel();
  if (s) {
    kresliNahlad();
    pripravObrazky([s]).then((mapa) => {
      for (const [src, img] of mapa) S.obrazky.set(src, img);
      if (jeZobrazeny("navrh")) obnovNahlad();
    });
  }
}

function napojZoznam(obsah) {
  obsah.querySelector("[data-nova]").addEventListener("click", () => novaSablona());
  obsah.querySelectorAll(".zoznam-sablon > li").forEach((li) => {
    const id = li.dataset.id;
    li.querySelector("[data-duplikuj]").addEventListener("click", (e) => {
      e.stopPropagation();
      duplikujSablonu(id);
    });
    li.querySelector("[data-zmaz]").addEventListener("click", (e) => {
      e.stopPropagation();
      zmazSablonu(id);
    });
    li.querySelector(".vyber").addEventListener("click", () => vyberSablonu(id));
  });
}

/** Picks a template in the list: nothing selected, history emptied, zoom to fit, remembered. */
function vyberSablonu(id) {
  if (!S.sablony.some((s) => s.id === id)) return;
  S.aktivna = id;
  S.vybrany = null;
  vyprazdniHistoriu();
  S.zoom = null;
  S.nast.poslednaSablona = id;
  ulozNast();
  kresliNavrh();
}

function napojNastroje(obsah) {
  obsah.querySelectorAll("[data-pridaj]").forEach((b) => b.addEventListener("click", () => pridajPrvok(b.dataset.pridaj)));
  const akcie = new Map([
    ["spat", spat],
    ["vpred", vpred],
    ["oddialit", () => nastavZoom(aktZoom() / 1.25)],
    ["priblizit", () => nastavZoom(aktZoom() * 1.25)],
    ["1:1", () => nastavZoom(ZOOM_1_1)],
    ["prisposobit", () => {
      S.zoom = null;
      obnovNahlad();
    }],
  ]);
  obsah.querySelectorAll("[data-akcia]").forEach((b) => b.addEventListener("click", () => akcie.get(b.dataset.akcia)?.()));
  obsah.querySelectorAll("[data-prepinac]").forEach((c) =>
    c.addEventListener("change", () => {
      if (c.dataset.prepinac === "mriezka") {
        S.nast.mriezka = c.checked;
        ulozNast();
        obnovNahlad();
      } else {
        S.nast.prichytit = c.checked;
        ulozNast();
      }
    }),
  );
}

// ---- Preview ----------------------------------------------------------------------------------

let cakajuciSnimok = 0;

/** Requests one preview redraw for the next display frame; a request still pending stands for it. */
export function obnovNahlad() {
  if (cakajuciSnimok) return;
  cakajuciSnimok = requestAnimationFrame(() => {
    cakajuciSnimok = 0;
    kresliNahlad();
  });
}

const rozmerMm = (s) => `${cislo(Number(s.sirka), 1)} × ${cislo(Number(s.vyska), 1)} mm`;

/** Draws the preview, the grid, the boxes and the information line. */
export function kresliNahlad() {
  const s = sab();
  const etiketa = $(".platno-obal .etiketa");
  if (!s || !etiketa) return;
  const pr = profil();
  const dpi = platneDpi(pr?.dpi);
  const z = aktZoom();
  const platno = $(".platno", etiketa);

  const sirka = Math.max(0, Number(s.sirka) * z || 0);
  const vyska = Math.max(0, Number(s.vyska) * z || 0);
  etiketa.style.position = "relative";
  etiketa.style.width = `${sirka}px`;
  etiketa.style.height = `${vyska}px`;
  // Each layer is sized in pixels like the label: WebKitGTK does not lay a layer sized in percent
  // out again when only the label's size changes, and the grid kept the old height.
  for (const vrstva of etiketa.children) {
    vrstva.style.position = "absolute";
    vrstva.style.left = vrstva.style.top = "0";
    vrstva.style.width = `${sirka}px`;
    vrstva.style.height = `${vyska}px`;
  }

  const ostry = ostryObraz(z, dpi);
  let r = null;
  let chyba = null;
  try {
    r = vykresli(s, { dpi, premenne: ukazkaSablony(s, false), datum: datumZIso(S.datumVyroby), obrazky: S.obrazky });
    if (!zmestiSaNahlad(r.sirkaPx, r.vyskaPx)) throw velkaEtiketa(r.sirkaPx, r.vyskaPx, dpi);
    const d = zobrazBity(platno, r.bity, r.sirkaPx, r.vyskaPx, sirka, vyska, ostry);
    // A shrunk copy is shown one pixel per device pixel, so the engine resamples nothing.
    platno.style.width = d.zmensene ? `${d.sirkaCss}px` : `${sirka}px`;
    platno.style.height = d.zmensene ? `${d.vyskaCss}px` : `${vyska}px`;
    platno.hidden = false;
  } catch (e) {
    // A label no surface can hold: the badge says so, and nothing is drawn.
    chyba = e;
    platno.hidden = true;
  }
  platno.style.imageRendering = ostry ? "pixelated" : "auto";
  if (ostry && platno.style.imageRendering !== "pixelated") platno.style.imageRendering = "crisp-edges";
  platno.dataset.ostry = ostry ? "1" : "0";

  kresliMriezku($(".mriezka-vrstva", etiketa), z);
  const zoom = $(".zoom");
  if (zoom) zoom.textContent = percentoZoomu(z);
  kresliBoxy($(".boxy", etiketa), s, r, z);
  kresliInfo(s, r, chyba, dpi, pr);
  obnovInfoKodu();
}

function kresliMriezku(vrstva, z) {
  vrstva.style.pointerEvents = "none";
  if (S.nast.mriezka === false) {
    vrstva.hidden = true;
    return;
  }
  vrstva.hidden = false;
  const ciara = (smer, a) => `linear-gradient(${smer}, rgba(${MRIEZKA_FARBA}, ${a}) 1px, transparent 1px)`;
  const velka = 10 * z;
  const mala = krokMriezky(z) * z;
  vrstva.style.backgroundImage = [ciara("to right", 0.22), ciara("to bottom", 0.22), ciara("to right", 0.09), ciara("to bottom", 0.09)].join(", ");
  vrstva.style.backgroundSize = `${velka}px ${velka}px, ${velka}px ${velka}px, ${mala}px ${mala}px, ${mala}px ${mala}px`;
  vrstva.style.backgroundPosition = "0 0";
  vrstva.dataset.krok = String(krokMriezky(z));
}

function kresliBoxy(vrstva, s, r, z) {
  const chybne = new Set((r?.chyby ?? []).map((c) => c.id));
  const prvky = Array.isArray(s.prvky) ? s.prvky : [];
  const boxy = r ? prvky.filter((p) => p && Object.hasOwn(r.boxy, p.id)) : [];
  // Boxes are reused in place: a drag holds the pointer on the layer, never on a box.
  while (vrstva.children.length > boxy.length) vrstva.lastElementChild.remove();
  while (vrstva.children.length < boxy.length) {
    const el = document.createElement("div");
    el.className = "box";
    vrstva.append(el);
  }
  boxy.forEach((p, i) => {
    const b = r.boxy[p.id];
    const el = vrstva.children[i];
    el.dataset.id = p.id;
    el.title = t(`prvok.${p.typ}`);
    el.style.position = "absolute";
    el.style.cursor = "move";
    el.style.left = `${b.x * z}px`;
    el.style.top = `${b.y * z}px`;
    el.style.width = `${Math.max(4, b.w * z)}px`;
    el.style.height = `${Math.max(4, b.h * z)}px`;
    const vybrany = p.id === S.vybrany;
    el.classList.toggle("vybrany", vybrany);
    el.classList.toggle("chyba", chybne.has(p.id));
    const druh = p.typ === "text" || p.typ === "datum" ? "sirka" : "roh";
    let uchyt = el.firstElementChild;
    if (!vybrany) {
      uchyt?.remove();
      return;
    }
    if (!uchyt) {
      uchyt = document.createElement("div");
      el.append(uchyt);
    }
    uchyt.className = druh === "sirka" ? "uchyt sirka" : "uchyt";
    uchyt.dataset.uchyt = druh;
    // A 14 px circle centred on the right edge (width) or on the bottom-right corner.
    Object.assign(uchyt.style, {
      position: "absolute", width: "14px", height: "14px", right: "-7px",
      top: druh === "sirka" ? "calc(50% - 7px)" : "auto", bottom: druh === "sirka" ? "auto" : "-7px",
      cursor: druh === "sirka" ? "ew-resize" : "nwse-resize",
    });
  });
}

function kresliInfo(s, r, chyba, dpi, pr) {
  const info = $(".info-riadok");
  if (!info) return;
  const casti = [`<span>${esc(rozmerMm(s))}${r ? ` · ${r.sirkaPx} × ${r.vyskaPx} ${esc(t("navrh.bodov"))}` : ""} · ${dpi} dpi${pr ? ` (${esc(pr.nazov)})` : ""}</span>`];
  if (sirsiNezTlac(s, pr)) casti.push(`<span class="znak varovanie">${esc(t("navrh.sirsiaAkoTlac", { mm: cislo(sirkaTlace(pr), 1) }))}</span>`);
  if (chyba) casti.push(`<span class="znak chyba">${esc(textChyby(chyba))}</span>`);
  for (const c of r?.chyby ?? []) casti.push(`<span class="znak chyba">${esc(t(c.kluc, c))}</span>`);
  info.innerHTML = casti.join("");
}

// ---- Pointer ----------------------------------------------------------------------------------

let tah = null;

function napojPlatno(obsah) {
  const obal = obsah.querySelector(".platno-obal");
  obal.addEventListener("pointerdown", (e) => {
    // A press on the label takes the focus out of any field, as a press on any surface does (the
    // box's press prevents that by itself, to start a drag): Delete and the arrows then act on
    // the element, and no redraw gives a field the focus back.
    const fokus = document.activeElement;
    if (fokus && fokus !== document.body) fokus.blur();
    if (e.target.closest(".box")) {
      zacniTahat(e);
      return;
    }
    if (e.button !== 0) return;
    S.vybrany = null;
    obnovNahlad();
    kresliPanel();
  });
  const vrstva = obal.querySelector(".boxy");
  if (!vrstva) return;
  vrstva.addEventListener("pointermove", tahaj);
  for (const udalost of ["pointerup", "pointercancel", "lostpointercapture"]) vrstva.addEventListener(udalost, (e) => {
    if (tah && e.pointerId === tah.pointerId) ukonciTah();
  });
}

/** Starts a move or resize from a pointer press on a box or its handle. */
export function zacniTahat(e) {
  if (e.button !== 0) return;
  const box = e.target.closest(".box");
  const s = sab();
  const p = s && Array.isArray(s.prvky) ? s.prvky.find((x) => x?.id === box?.dataset.id) : undefined;
  if (!p) return;
  e.preventDefault();
  ukonciTah();
  if (S.vybrany !== p.id) {
    S.vybrany = p.id;
    kresliPanel();
  }
  const cislo0 = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
  const vrstva = box.parentElement;
  tah = {
    s, p, vrstva,
    druh: e.target.closest(".uchyt")?.dataset.uchyt ?? "box",
    z: aktZoom(),
    x0: e.clientX,
    y0: e.clientY,
    zaciatok: { x: cislo0(p.x), y: cislo0(p.y), w: cislo0(p.w), h: cislo0(p.h) },
    krok: S.nast.prichytit !== false ? platnyKrok(S.nast.krok) : 0.1,
    pohyb: false,
    pointerId: e.pointerId,
  };
  try {
    vrstva.setPointerCapture(e.pointerId);
  } catch {
    // a pointer the engine no longer knows: the window's blur or the release still ends the drag
  }
  obnovNahlad();
}

function tahaj(e) {
  if (!tah || e.pointerId !== tah.pointerId) return;
  const dx = (e.clientX - tah.x0) / tah.z;
  const dy = (e.clientY - tah.y0) / tah.z;
  if (!tah.pohyb) {
    if (!skutocnyPohyb(dx, dy)) return;
    snimka();
    tah.pohyb = true;
  }
  Object.assign(tah.p, posunTahu(tah.zaciatok, dx, dy, tah.druh, tah.p, tah.krok));
  obnovNahlad();
}

/** Ends a drag: a real move schedules the template's save; the panel shows the new values. */
function ukonciTah() {
  if (!tah) return;
  const { s, pohyb, vrstva, pointerId } = tah;
  tah = null;
  try {
    if (vrstva.hasPointerCapture?.(pointerId)) vrstva.releasePointerCapture(pointerId);
  } catch {
    // released already
  }
  if (pohyb) ulozSablonu(S.sablony.find((x) => x.id === s.id));
  if (!jeZobrazeny("navrh")) return;
  obnovNahlad();
  kresliPanel();
}

// ---- New elements and image files -------------------------------------------------------------

/** Adds a new element of a type on top and selects it; an image opens the file chooser. */
export function pridajPrvok(typ) {
  const s = sab();
  if (!s) return;
  const p = novyPrvok(typ, s, { novyText: t("prvok.novyText"), spotrebujteDo: t("prvok.spotrebujteDo") });
  if (!p) return;
  zmena(() => {
    if (!Array.isArray(s.prvky)) s.prvky = [];
    s.prvky.push(p);
    S.vybrany = p.id;
  }, { panel: true });
  if (typ === "obrazok") document.getElementById("subor-obrazok")?.click();
}

const citajSubor = (subor) =>
  new Promise((hotovo) => {
    const citac = new FileReader();
    citac.onload = () => hotovo(typeof citac.result === "string" ? citac.result : null);
    citac.onerror = () => hotovo(null);
    citac.readAsDataURL(subor);
  });

// The chosen original is decoded here, not in the renderer's cache: a photo that is scaled down
// or refused must not stay in memory for the rest of the run.
async function dekodujOriginal(url) {
  const img = new Image();
  img.src = url;
  try {
    await img.decode();
    return img;
  } catch {
    return null;
  }
}

function zmensi(img, rozmer) {
  const c = document.createElement("canvas");
  c.width = rozmer.w;
  c.height = rozmer.h;
  const ctx = c.getContext("2d");
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, rozmer.w, rozmer.h);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(img, 0, 0, rozmer.w, rozmer.h);
  const url = c.toDataURL("image/png");
  c.width = 0;
  return url;
}

const chybaObrazka = (kluc) => toast(t(kluc), { druh: "chyba" });

/** Takes the file chosen in the hidden chooser into the selected image element. */
export async function nacitajSuborObrazka(e) {
  const vstup = e.target;
  const subor = vstup.files?.[0];
  vstup.value = "";
  const p = prvok();
  if (!subor || !p || p.typ !== "obrazok") return;
  if (subor.size > MAX_SUBOR_OBRAZKA) {
    chybaObrazka("obrazok.velky");
    return;
  }
  const url = await citajSubor(subor);
  let original = url && url.startsWith("data:") ? await dekodujOriginal(url) : null;
  const rozmer = original ? rozmerObrazka(original) : null;
  if (!original || rozmer?.prilisVelky) {
    chybaObrazka("obrazok.zly");
    return;
  }
  const svg = /svg/i.test(subor.type);
  const mensi = !svg && rozmer ? zmensenyRozmer(rozmer.w, rozmer.h) : null;
  const src = mensi ? zmensi(original, mensi) : url;
  original = null;
  const img = await nacitajObrazok(src);
  if (!img) {
    chybaObrazka("obrazok.zly");
    return;
  }
  S.obrazky.set(src, img);
  // The chooser may have stayed open while the user moved on: the element must still be there.
  const ciel = sab()?.prvky?.find?.((x) => x?.id === p.id);
  if (!ciel || ciel.typ !== "obrazok") return;
  zmena(() => {
    ciel.src = src;
    ciel.h = vyskaPodlaObrazka(ciel, mensi ?? rozmer);
  }, { panel: true });
}

// ---- Keyboard ---------------------------------------------------------------------------------

const vPoli = (el) => el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;

function klaves(e) {
  if (S.pohlad !== "navrh" || !jeZobrazeny("navrh") || document.querySelector(".zavoj")) return;
  const pole = vPoli(document.activeElement);
  const ctrl = e.ctrlKey || e.metaKey;
  const znak = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (ctrl && znak === "z" && !pole) {
    e.preventDefault();
    if (e.shiftKey) vpred();
    else spat();
    return;
  }
  if (ctrl && znak === "y" && !pole) {
    e.preventDefault();
    vpred();
    return;
  }
  const p = prvok();
  if (pole || !p) return;
  if (e.key === "Delete" || e.key === "Backspace") {
    e.preventDefault();
    zmazPrvok();
    return;
  }
  const d = e.shiftKey ? 5 : platnyKrok(S.nast.krok);
  const nove = posunSipkou(p, e.key, d);
  if (!nove) return;
  e.preventDefault();
  zmena(() => Object.assign(p, nove), { panel: true });
}

if (typeof document !== "undefined") {
  document.addEventListener("keydown", klaves);
  // A drag never outlives the window's focus: its move is saved like any release.
  globalThis.addEventListener("blur", () => ukonciTah());
}
