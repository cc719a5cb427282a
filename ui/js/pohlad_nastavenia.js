// Settings view: the printer profiles (list and the form of the profile in use) and the
// application column (grid step, data folder, about line).
//
// Handlers close over the profile record they were drawn for, never over a position or an id
// looked up later: an answer of the host that arrives after the user picked another profile
// still lands in the profile it was asked for.

import { volaj, vHostiteli } from "./most.js";
import { t } from "./i18n.js";
import { VYROBCOVIA, novyProfil } from "./predvolene.js";
import { JAZYKY } from "./jazyky/index.js";
import { S, profil } from "./stav.js";
import { esc, cislo, zaokruhli, citajCislo, pole, num, krokSpinnera } from "./pomocne.js";
import { toast, chybaToast, dialog, otazka } from "./spravy.js";
import { ulozNast } from "./ukladanie.js";
import { jeZobrazeny, riadokOAplikacii } from "./kostra.js";

const ROZLISENIA = [152, 203, 300, 600];
const BODY_NA_MM = { 203: 8, 300: 12, 600: 24 };
const KROKY = [0.1, 0.25, 0.5, 1, 2, 5];

// Limits of the form's number fields; they steer the arrow keys only, typed values are kept.
const CISELNE = {
  maxSirka: { min: 10, max: 300, krok: 0.5 },
  tmavost: { min: 0, max: 30, krok: 1 },
  posunX: { min: -50, max: 50, krok: 0.1 },
  posunY: { min: -50, max: 50, krok: 0.1 },
};

/** The host's printer list into the state; a rejection leaves an empty list, silently. */
export async function nacitajTlaciarne() {
  try {
    const z = await volaj("tlaciarne");
    S.tlaciarne = {
      zoznam: Array.isArray(z?.zoznam) ? z.zoznam.filter((m) => typeof m === "string") : [],
      predvolena: typeof z?.predvolena === "string" ? z.predvolena : null,
    };
  } catch {
    S.tlaciarne = { zoznam: [], predvolena: null };
  }
}

/** The offered resolution nearest to a reported one; a tie keeps the lower. */
export function najblizsieDpi(dpi) {
  return ROZLISENIA.reduce((najlepsie, r) => (Math.abs(r - dpi) < Math.abs(najlepsie - dpi) ? r : najlepsie));
}

const profily = () => (Array.isArray(S.nast.profily) ? S.nast.profily : []);
const textTlaciarne = (p) => (typeof p.tlaciaren === "string" ? p.tlaciaren : "");

// Answers of the host come late: only the settings view, when it is still the one shown, is drawn.
function prekresli() {
  if (jeZobrazeny("nastavenia")) kresliNastavenia();
}

// ---- Markup ----------------------------------------------------------------------------------

function polozkaProfilu(p, i, aktivny) {
  const detail = `${textTlaciarne(p) || t("tlac.nevybrana")} · ${p.dpi} dpi`;
  return `<div class="polozka${p === aktivny ? " akt" : ""}"><button type="button" class="vyber" data-profil="${i}"${
    p === aktivny ? ' aria-current="true"' : ""
  }><b class="meno">${esc(p.nazov)}</b><small>${esc(detail)}</small></button></div>`;
}

function stlpecProfilov(aktivny) {
  return `<section class="stlpec sklo-panel profily-stlpec">
<div class="hlava"><h2>${esc(t("nast.profily"))}</h2><button type="button" class="tl maly hlavne" data-novy-profil>+ ${esc(t("nast.novyProfil"))}</button></div>
<div class="zoznam">${profily().map((p, i) => polozkaProfilu(p, i, aktivny)).join("")}</div>
<p class="tip">${esc(t("nast.profilyPopis"))}</p>
</section>`;
}

function volbaTlaciarne(p) {
  const vlastna = textTlaciarne(p);
  const mena = [...new Set([...S.tlaciarne.zoznam, ...(vlastna ? [vlastna] : [])])];
  const moznosti = [`<option value=""${vlastna ? "" : " selected"}>${esc(t("tlac.nevybrana"))}</option>`]
    .concat(mena.map((m) => `<option value="${esc(m)}"${m === vlastna ? " selected" : ""}>${esc(m)}</option>`))
    .join("");
  // Not a <label>: it holds buttons besides the choice.
  return `<div class="pole"><span class="popis">${esc(t("nast.tlaciarenWin"))}</span>
<select data-k="tlaciaren" aria-label="${esc(t("nast.tlaciarenWin"))}">${moznosti}</select>
<div class="riadok"><button type="button" class="tl maly" data-obnovit>${esc(t("nast.obnovit"))}</button><button type="button" class="tl maly" data-zistit${
    vlastna ? "" : " disabled"
  }>${esc(t("nast.zistitDpi"))}</button></div>${vHostiteli ? "" : `<small class="tip">${esc(t("nast.ukazkovyRezim"))}</small>`}</div>`;
}

function volbaDpi(p) {
  return `<select data-k="dpi">${ROZLISENIA.map(
    (r) =>
      `<option value="${r}"${r === Number(p.dpi) ? " selected" : ""}>${r} dpi${BODY_NA_MM[r] ? ` (${BODY_NA_MM[r]} b/mm)` : ""}</option>`,
  ).join("")}</select>`;
}

const cisloPole = (p, k) => num(k, p[k], CISELNE[k]);

function volbySposobu(p) {
  const volba = (hodnota, nazov, popis, pripravena) => {
    const akt = p.jazyk === hodnota;
    return `<label class="volba${akt ? " akt" : ""}${pripravena ? "" : " neaktivna"}"><input type="radio" name="sposob-tlace" value="${esc(
      hodnota,
    )}"${akt ? " checked" : ""}${pripravena ? "" : " disabled"}><b>${esc(nazov)}</b><small>${esc(popis)}</small></label>`;
  };
  return [
    volba("ovladac", t("nast.sposob.ovladac"), t("nast.sposob.ovladacPopis"), true),
    ...JAZYKY.map((j) =>
      volba(j.id, `RAW ${j.nazov}`, j.hotovy ? j.pre : `${j.pre} · ${t("nast.pripravujeSa")}`, j.hotovy === true),
    ),
  ].join("");
}

function stlpecFormulara(p) {
  if (!p) return `<section class="stlpec sklo-panel siroky"></section>`;
  const zaskrt = (k, zaskrtnute, popis, trieda = "zaskrt") =>
    `<label class="${trieda}"><input type="checkbox" data-k="${k}"${zaskrtnute ? " checked" : ""}> ${esc(popis)}</label>`;
  return `<section class="stlpec sklo-panel siroky"><div class="formular">
<div class="hlava"><h2 class="nazov-profilu">${esc(p.nazov)}</h2><button type="button" class="tl maly nebezpecne" data-zmazat${
    profily().length < 2 ? " disabled" : ""
  }>${esc(t("nast.zmazatProfil"))}</button></div>
${pole(t("nast.nazovProfilu"), `<input type="text" data-k="nazov" autocomplete="off" value="${esc(p.nazov)}">`)}
${volbaTlaciarne(p)}
<div class="mriezka3">
${pole("DPI", volbaDpi(p))}
${pole(`${t("nast.maxSirka")} (mm)`, cisloPole(p, "maxSirka"))}
${pole(`${t("nast.tmavost")} (0–30)`, cisloPole(p, "tmavost"), esc(t("nast.tmavostPopis")))}
</div>
<div class="mriezka3">
${pole(`${t("nast.posunX")} (mm)`, cisloPole(p, "posunX"))}
${pole(`${t("nast.posunY")} (mm)`, cisloPole(p, "posunY"))}
${zaskrt("otocit", p.otocit === true, t("nast.otocit"), "zaskrt sam")}
</div>
<h3>${esc(t("nast.sposobTlace"))}</h3>
<div class="volby" role="radiogroup" aria-label="${esc(t("nast.sposobTlace"))}">${volbySposobu(p)}</div>
${zaskrt("nastavitPapier", p.nastavitPapier !== false, t("nast.nastavitPapier"))}
<p class="tip">${esc(t("nast.rawPopis"))}</p>
</div></section>`;
}

function stlpecAplikacie() {
  const kroky = KROKY.map(
    (k) => `<option value="${k}"${k === S.nast.krok ? " selected" : ""}>${esc(cislo(k, 2))} mm</option>`,
  ).join("");
  return `<section class="stlpec sklo-panel aplikacia">
<h2>${esc(t("nast.appka"))}</h2>
${pole(t("nast.krokMriezky"), `<select id="krok">${kroky}</select>`)}
<div class="data-priecinok"><div class="pole"><span class="popis">${esc(t("nast.data"))}</span><code class="cesta">${esc(
    S.cesta,
  )}</code><small class="tip">${esc(t("nast.dataPopis"))}</small></div>
<button type="button" id="otvor-data" class="tl">${esc(t("nast.otvoritPriecinok"))}</button></div>
<div class="o-aplikacii"><h3>${esc(t("nast.oAppke"))}</h3>
<p class="drobne">${esc(riadokOAplikacii())}</p></div>
</section>`;
}

// ---- Actions ---------------------------------------------------------------------------------

async function pridajProfil() {
  const kluce = Object.keys(VYROBCOVIA);
  const volby = kluce
    .map((k, i) => {
      const v = VYROBCOVIA[k];
      return `<label class="volba"><input type="radio" name="vyrobca" value="${esc(k)}"${i === 0 ? " checked" : ""}><b>${esc(
        v.nazov || t("nast.ina"),
      )}</b><small>${v.dpi} dpi</small></label>`;
    })
    .join("");
  const zavoj = await dialog({
    nadpis: t("nast.novyProfil"),
    obsah: `<div class="volby" role="radiogroup">${volby}</div>`,
    tlacidla: [
      { text: t("spolocne.zrusit"), druh: "nie", hodnota: null },
      { text: t("nast.pridat"), druh: "hlavne", hodnota: "formular", predvolene: true },
    ],
    sirka: 560,
  });
  if (!zavoj) return;
  const kluc = zavoj.querySelector('input[name="vyrobca"]:checked')?.value ?? kluce[0];
  const p = novyProfil(kluc, S.tlaciarne.zoznam);
  if (!Array.isArray(S.nast.profily)) S.nast.profily = [];
  S.nast.profily.push(p);
  S.nast.aktivnyProfil = p.id;
  ulozNast();
  prekresli();
}

async function zmazProfil(p) {
  const ano = await otazka(t("nast.zmazatProfil"), t("nast.zmazatOtazka", { nazov: p.nazov }), {
    anoText: t("navrh.zmazatAno"),
    nebezpecne: true,
  });
  const zoznam = profily();
  const i = zoznam.indexOf(p);
  // One profile always remains; the list may have changed while the question was open.
  if (ano !== true || i < 0 || zoznam.length < 2) return;
  zoznam.splice(i, 1);
  S.nast.aktivnyProfil = zoznam[0].id;
  ulozNast();
  prekresli();
}

async function obnovZoznam() {
  await nacitajTlaciarne();
  prekresli();
  toast(t("nast.najdene", { n: S.tlaciarne.zoznam.length }));
}

/**
 * Reads the resolution and printable width the system reports for the profile's printer. A
 * queue that reports no resolution (a raw CUPS queue answers 0) leaves the profile as it is and
 * says so: taking 152 dpi there would print every label at three quarters of its size.
 */
async function zistiRozlisenie(p) {
  let info;
  try {
    info = await volaj("tlaciaren_info", { meno: textTlaciarne(p) });
  } catch (chyba) {
    chybaToast(chyba);
    return;
  }
  const dpiX = Number(info?.dpiX);
  const sirka = Number(info?.sirkaMm);
  if (!(dpiX > 0)) {
    toast(t("nast.bezRozlisenia"));
    return;
  }
  p.dpi = najblizsieDpi(dpiX);
  if (sirka > 10) p.maxSirka = zaokruhli(sirka, 1);
  if (profily().includes(p)) ulozNast();
  prekresli();
  toast(t("nast.zistene", { dpi: dpiX, sirka: cislo(sirka, 1) }), { druh: "ok" });
}

// ---- Drawing and binding ---------------------------------------------------------------------

/** Draws the settings view from the state and binds its controls. */
export function kresliNastavenia() {
  const obsah = document.getElementById("obsah");
  if (!obsah) return;
  obsah.className = "nastavenia";
  const p = profil();
  obsah.innerHTML = `${stlpecProfilov(p)}${stlpecFormulara(p)}${stlpecAplikacie()}`;

  obsah.querySelector("[data-novy-profil]").addEventListener("click", pridajProfil);
  obsah.querySelectorAll("[data-profil]").forEach((b) => {
    const zaznam = profily()[Number(b.dataset.profil)];
    b.addEventListener("click", () => {
      S.nast.aktivnyProfil = zaznam.id;
      ulozNast();
      prekresli();
    });
  });
  if (p) viazFormular(obsah, p);

  obsah.querySelector("#krok").addEventListener("change", (e) => {
    const k = citajCislo(e.target.value);
    if (k == null) return;
    S.nast.krok = k;
    ulozNast();
  });
  obsah.querySelector("#otvor-data").addEventListener("click", () => {
    volaj("otvor_priecinok", { druh: "" }).catch(chybaToast);
  });
}

function viazFormular(obsah, p) {
  const formular = obsah.querySelector(".formular");
  const zmenene = () => ulozNast();

  formular.querySelector('[data-k="nazov"]').addEventListener("input", (e) => {
    p.nazov = e.target.value;
    zmenene();
    const meno = obsah.querySelector(".zoznam .akt .meno");
    if (meno) meno.textContent = p.nazov;
  });
  formular.querySelector('[data-k="tlaciaren"]').addEventListener("change", (e) => {
    p.tlaciaren = e.target.value;
    zmenene();
    prekresli();
  });
  formular.querySelector("[data-obnovit]").addEventListener("click", obnovZoznam);
  formular.querySelector("[data-zistit]").addEventListener("click", () => zistiRozlisenie(p));
  formular.querySelector("[data-zmazat]").addEventListener("click", () => zmazProfil(p));

  formular.querySelector('[data-k="dpi"]').addEventListener("change", (e) => {
    const v = citajCislo(e.target.value);
    if (v == null) return;
    p.dpi = v;
    zmenene();
  });

  // Number fields act on every keystroke; text that gives no number (an emptied field
  // included) leaves the stored value alone.
  formular.querySelectorAll(".cislo-pole").forEach((pole) => {
    const k = pole.dataset.k;
    const prevezmi = () => {
      const v = citajCislo(pole.value);
      if (v == null) return;
      p[k] = v;
      zmenene();
    };
    pole.addEventListener("input", prevezmi);
    pole.addEventListener("keydown", krokSpinnera);
  });

  formular.querySelectorAll('input[type="checkbox"][data-k]').forEach((z) =>
    z.addEventListener("change", () => {
      p[z.dataset.k] = z.checked;
      zmenene();
    }),
  );
  formular.querySelectorAll('input[name="sposob-tlace"]').forEach((r) =>
    r.addEventListener("change", () => {
      if (r.disabled || !r.checked) return;
      p.jazyk = r.value;
      zmenene();
      prekresli();
    }),
  );
}
