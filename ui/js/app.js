// The page's main module: the state, the views wired into the shell, and the start-up sequence.

import { volaj, vHostiteli } from "./most.js";
import { nastavJazyk, t } from "./i18n.js";
import { novyProfil, sablonaTlacenka, sablonaStitok } from "./predvolene.js";
import { S } from "./stav.js";
import { toast, chybaToast, textChyby } from "./spravy.js";
import { ulozNast, ulozSablonu, ulozCakajuce, otazkaZatvorenia, zablokujNastavenia, nedaSaUkladat } from "./ukladanie.js";
import { kresliKostru } from "./kostra.js";
import { nastavAplikaciu, pohlad } from "./pohlady.js";
import { kresliNastavenia, nacitajTlaciarne } from "./pohlad_nastavenia.js";
import { kresliTlac, otazkaZatvoreniaTlace } from "./pohlad_tlac.js";
import { skontrolujAktualizaciu, instalujAktualizaciu } from "./aktualizacia.js";
import { kresliNavrh, obnovNahlad } from "./pohlad_navrh.js";
import { kresliPanel } from "./panel.js";

// The program's version, shown to the user; the host's configuration carries
// the same one, against which updates are compared.
export const VERZIA = "0.2.1";

export { S };

nastavAplikaciu({
  verzia: VERZIA,
  pohlady: {
    navrh: { kresli: kresliNavrh, obnovNahlad, kresliPanel },
    tlac: { kresli: kresliTlac },
    nastavenia: { kresli: kresliNastavenia },
  },
  instalujAktualizaciu,
});

// The window asks this before it closes: every pending save is written first; when something
// could still not be written, or a batch is being sent to the printer, it asks the second
// whether to close all the same (a batch first: keep printing, or stop it and close).
globalThis.__ulozCakajuce = async () => (await ulozCakajuce()) && !S.tlaciSa;
globalThis.__otazkaZatvorenia = async () => (await otazkaZatvoreniaTlace()) && (await otazkaZatvorenia());

const jeZaznam = (x) => x !== null && typeof x === "object" && !Array.isArray(x);

// ---- Reading what is stored -------------------------------------------------------------------

/**
 * The settings file: { text } when it was read (null when there is none), { zamietnute } with the
 * host's error when the read itself was refused.
 */
async function citajNastavenia() {
  try {
    const text = await volaj("nacitaj", { druh: "", meno: "nastavenia.json" });
    return { text: typeof text === "string" && text !== "" ? text : null };
  } catch (chyba) {
    return { zamietnute: chyba };
  }
}

/**
 * Copies the stored keys over the defaults as own properties, so a key "__proto__" stays data.
 * Lists the settings rely on stay lists. Answers whether that repair dropped anything stored.
 */
function zlucNastavenia(ulozene) {
  for (const [k, v] of Object.entries(ulozene)) {
    Object.defineProperty(S.nast, k, { value: v, writable: true, enumerable: true, configurable: true });
  }
  let opravene = false;
  for (const k of ["profily", "davka"]) {
    if (!Array.isArray(S.nast[k])) {
      opravene ||= Object.hasOwn(ulozene, k);
      S.nast[k] = [];
    }
    const zaznamy = S.nast[k].filter(jeZaznam);
    opravene ||= zaznamy.length !== S.nast[k].length;
    S.nast[k] = zaznamy;
  }
  return opravene;
}

/**
 * Before the first settings write: the host copies the stored file whole beside it under a free
 * name. Answers whether settings may be written in this run; when the copy cannot be made they
 * may not, and a notice that stays says why.
 */
async function odlozNastavenia(dovod) {
  try {
    const meno = await volaj("odloz_nastavenia");
    if (typeof meno === "string") chybaToast({ ...dovod, meno });
    return true;
  } catch (chyba) {
    zablokujNastavenia();
    toast(t("chyba.nastaveniaNeodlozene", { text: textChyby(chyba) }), { druh: "chyba", trvanie: Infinity });
    return false;
  }
}

/**
 * The host's choice of the data folder: the preferred folders it could not write at start, each
 * with the system's reason, the folder in use and, when that one could not be written either,
 * its reason (`dovodPouziteho`); null when it took the first it prefers.
 */
async function vyberPriecinka() {
  try {
    const vyber = await volaj("data_priecinok_vyber");
    return jeZaznam(vyber) && Array.isArray(vyber.preskocene) ? vyber : null;
  } catch {
    return null;
  }
}

/**
 * One notice per folder passed over, staying until the user closes it; when no folder could be
 * written, one such notice naming them all instead, which also goes once a save goes through.
 * They follow the page's language while they stand.
 */
function ohlasPreskocene(vyber) {
  const pouzity = typeof vyber?.pouzity === "string" ? vyber.pouzity : S.cesta;
  const preskocene = (vyber?.preskocene ?? []).filter(jeZaznam);
  const ohlas = (kluc, p) =>
    toast(() => t(kluc, p), { druh: "chyba", trvanie: Infinity, akcia: () => {}, akciaText: () => t("spolocne.zavriet") });
  if (typeof vyber?.dovodPouziteho === "string") {
    const text = [...preskocene, { priecinok: pouzity, dovod: vyber.dovodPouziteho }]
      .map((p) => `${String(p.priecinok ?? "")} (${String(p.dovod ?? "")})`)
      .join("; ");
    nedaSaUkladat(ohlas("chyba.ziadnyPriecinok", { text, pouzity }));
    return;
  }
  for (const p of preskocene) {
    ohlas("chyba.priecinokNezapisovatelny", { cesta: String(p.priecinok ?? ""), text: String(p.dovod ?? ""), pouzity });
  }
}

const systemovyJazyk = () => {
  const j = globalThis.navigator?.language;
  if (!j) return "sk";
  return /^(sk|cs)/i.test(j) ? "sk" : "en";
};

/**
 * Every template of the folder, read one after another. Answers the taken templates, the listed
 * file names and those that could not be taken, or `zoznamZlyhal` when the folder could not be
 * listed. Elements that are not records are left out, one notice per template saying so.
 */
async function citajSablony() {
  let mena;
  try {
    mena = await volaj("zoznam", { druh: "sablony" });
    if (!Array.isArray(mena)) throw new Error("zoznam");
  } catch {
    return { sablony: [], mena: [], necitatelne: [], zoznamZlyhal: true };
  }
  const podlaId = new Map();
  const necitatelne = [];
  for (const meno of mena) {
    let sablona;
    try {
      sablona = JSON.parse(await volaj("nacitaj", { druh: "sablony", meno }));
    } catch {
      sablona = undefined;
    }
    if (!jeZaznam(sablona) || typeof sablona.id !== "string" || sablona.id === "" || !Array.isArray(sablona.prvky)) {
      necitatelne.push(meno);
      continue;
    }
    if (typeof sablona.nazov !== "string") sablona.nazov = String(sablona.nazov ?? "");
    const prvky = sablona.prvky.filter(jeZaznam);
    if (prvky.length !== sablona.prvky.length) {
      chybaToast({ kluc: "chyba.prvkyPreskocene", nazov: sablona.nazov, n: sablona.prvky.length - prvky.length });
      sablona.prvky = prvky;
    }
    // Two files with one id: the one named by the id is the template's own file, and every later
    // save of that id goes there, so the other file is left alone rather than overwritten.
    const predosla = podlaId.get(sablona.id);
    if (!predosla || (predosla.meno !== `${sablona.id}.json` && meno === `${sablona.id}.json`)) {
      podlaId.set(sablona.id, { sablona, meno });
    }
  }
  return { sablony: [...podlaId.values()].map((z) => z.sablona), mena, necitatelne, zoznamZlyhal: false };
}

const SLOVENSKY = new Intl.Collator("sk");

// ---- Failures in the background -------------------------------------------------------------

// Work the host goes on with after its command answered (a file manager's opener that fails
// late) reports its failure through one call that stays open until there is one: each is shown
// as an error notice as it comes, for the life of the page.
async function sledujChybyVPozadi() {
  if (!vHostiteli) return;
  for (;;) {
    let text;
    try {
      text = await volaj("chyba_v_pozadi");
    } catch {
      return; // a host without them, or a newer call took this one's place
    }
    chybaToast(text);
  }
}

// ---- Start -----------------------------------------------------------------------------------

async function start() {
  try {
    try {
      const cesta = await volaj("data_cesta");
      S.cesta = typeof cesta === "string" ? cesta : "";
    } catch {
      S.cesta = "";
    }
    // Asked at once, as the folder was just chosen; said once the language is known.
    const vyber = await vyberPriecinka();

    // Whenever the page works from anything but the stored file's content, that file is set aside
    // before the first settings write.
    const nastavenia = await citajNastavenia();
    let dovod = null;
    if (nastavenia.text != null) {
      let ulozene;
      try {
        ulozene = JSON.parse(nastavenia.text);
      } catch {
        ulozene = undefined;
      }
      if (!jeZaznam(ulozene)) dovod = { kluc: "chyba.nastaveniaPoskodene" };
      else if (zlucNastavenia(ulozene)) dovod = { kluc: "chyba.nastaveniaOpravene" };
    } else {
      if (nastavenia.zamietnute) dovod = { kluc: "chyba.nastaveniaNecitatelne", text: textChyby(nastavenia.zamietnute) };
      S.nast.jazyk = systemovyJazyk();
    }
    nastavJazyk(S.nast.jazyk);
    ohlasPreskocene(vyber);
    const zapisNastaveni = dovod ? await odlozNastavenia(dovod) : true;

    await nacitajTlaciarne();

    if (!S.nast.profily.length) {
      const p = novyProfil("datamax", S.tlaciarne.zoznam);
      if (!p.tlaciaren && S.tlaciarne.predvolena) p.tlaciaren = S.tlaciarne.predvolena;
      S.nast.profily.push(p);
      S.nast.aktivnyProfil = p.id;
    }

    const { sablony, mena, necitatelne, zoznamZlyhal } = await citajSablony();
    S.sablony = sablony;
    if (necitatelne.length) chybaToast({ kluc: "chyba.sablonyNecitatelne", subory: necitatelne.join(", ") });
    if (!zoznamZlyhal && !mena.length) {
      for (const vzor of [sablonaTlacenka(), sablonaStitok()]) {
        S.sablony.push(vzor);
        ulozSablonu(vzor, true);
      }
      const prva = S.sablony[0];
      S.nast.davka = [{ sablonaId: prva.id, pocet: 10, premenne: { ...(prva.ukazka ?? {}) } }];
      S.nast.poslednaSablona = prva.id;
    }

    S.sablony.sort((a, b) => SLOVENSKY.compare(a.nazov, b.nazov));
    S.aktivna = S.sablony.some((s) => s.id === S.nast.poslednaSablona) ? S.nast.poslednaSablona : S.sablony[0]?.id ?? null;

    // A row stays while its template's file is listed, even when that file could not be read
    // this time; when the folder could not be listed at all, every row stays.
    if (!zoznamZlyhal) {
      const ids = new Set(S.sablony.map((s) => s.id));
      const subory = new Set(mena);
      S.nast.davka = S.nast.davka.filter((r) => ids.has(r.sablonaId) || subory.has(`${r.sablonaId}.json`));
    }

    if (zapisNastaveni) ulozNast();
  } catch (chyba) {
    chybaToast(chyba);
  }

  // Whatever a stored file holds, the shell becomes ready and the timers start.
  try {
    kresliKostru();
  } catch (chyba) {
    chybaToast(chyba);
  }
  globalThis.addEventListener("resize", () => {
    if (S.pohlad === "navrh" && S.zoom == null) pohlad("navrh")?.obnovNahlad?.();
  });
  document.body.dataset.pripravene = "1";

  // Both timers start now: checks fall 20 s, 6 h, 12 h … after start-up.
  setTimeout(skontrolujAktualizaciu, 20_000);
  setInterval(skontrolujAktualizaciu, 21_600_000);
  sledujChybyVPozadi();
}

export { start };

start();
