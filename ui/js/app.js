// The page's main module: the state, the views wired into the shell, and the start-up sequence.

import { volaj } from "./most.js";
import { nastavJazyk } from "./i18n.js";
import { novyProfil, sablonaTlacenka, sablonaStitok } from "./predvolene.js";
import { S } from "./stav.js";
import { chybaToast, textChyby } from "./spravy.js";
import { ulozNast, ulozSablonu, ulozCakajuce } from "./ukladanie.js";
import { kresliKostru } from "./kostra.js";
import { nastavAplikaciu, pohlad } from "./pohlady.js";
import { kresliNastavenia, nacitajTlaciarne } from "./pohlad_nastavenia.js";
import { kresliTlac } from "./pohlad_tlac.js";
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

// The window asks this before it closes: every pending save is written first.
globalThis.__ulozCakajuce = ulozCakajuce;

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
 * Lists the settings rely on stay lists.
 */
function zlucNastavenia(ulozene) {
  for (const [k, v] of Object.entries(ulozene)) {
    Object.defineProperty(S.nast, k, { value: v, writable: true, enumerable: true, configurable: true });
  }
  for (const k of ["profily", "davka"]) if (!Array.isArray(S.nast[k])) S.nast[k] = [];
  S.nast.profily = S.nast.profily.filter(jeZaznam);
  S.nast.davka = S.nast.davka.filter(jeZaznam);
}

const systemovyJazyk = () => {
  const j = globalThis.navigator?.language;
  if (!j) return "sk";
  return /^(sk|cs)/i.test(j) ? "sk" : "en";
};

/**
 * Every template of the folder, read one after another. Answers the taken templates and the
 * listed file names, or `zoznamZlyhal` when the folder could not be listed.
 */
async function citajSablony() {
  let mena;
  try {
    mena = await volaj("zoznam", { druh: "sablony" });
    if (!Array.isArray(mena)) throw new Error("zoznam");
  } catch {
    return { sablony: [], mena: [], zoznamZlyhal: true };
  }
  const podlaId = new Map();
  for (const meno of mena) {
    let sablona;
    try {
      sablona = JSON.parse(await volaj("nacitaj", { druh: "sablony", meno }));
    } catch {
      continue;
    }
    if (!jeZaznam(sablona) || typeof sablona.id !== "string" || sablona.id === "" || !Array.isArray(sablona.prvky)) continue;
    if (typeof sablona.nazov !== "string") sablona.nazov = String(sablona.nazov ?? "");
    // Two files with one id: the one named by the id is the template's own file, and every later
    // save of that id goes there, so the other file is left alone rather than overwritten.
    const predosla = podlaId.get(sablona.id);
    if (!predosla || (predosla.meno !== `${sablona.id}.json` && meno === `${sablona.id}.json`)) {
      podlaId.set(sablona.id, { sablona, meno });
    }
  }
  return { sablony: [...podlaId.values()].map((z) => z.sablona), mena, zoznamZlyhal: false };
}

const SLOVENSKY = new Intl.Collator("sk");

// ---- Start -----------------------------------------------------------------------------------

async function start() {
  let zapisNastaveni = true;
  try {
    try {
      const cesta = await volaj("data_cesta");
      S.cesta = typeof cesta === "string" ? cesta : "";
    } catch {
      S.cesta = "";
    }

    const nastavenia = await citajNastavenia();
    let poskodene = null;
    let hlasenie = null;
    if (nastavenia.text != null) {
      let ulozene;
      try {
        ulozene = JSON.parse(nastavenia.text);
      } catch {
        ulozene = undefined;
      }
      if (jeZaznam(ulozene)) zlucNastavenia(ulozene);
      else poskodene = nastavenia.text;
    } else if (nastavenia.zamietnute) {
      // The file may exist and hold the user's profiles and batch: never overwrite it from here.
      zapisNastaveni = false;
      S.nast.jazyk = systemovyJazyk();
      hlasenie = { kluc: "chyba.nastaveniaNecitatelne", text: textChyby(nastavenia.zamietnute) };
    } else {
      S.nast.jazyk = systemovyJazyk();
    }
    nastavJazyk(S.nast.jazyk);
    if (hlasenie) chybaToast(hlasenie);

    if (poskodene != null) {
      // Kept before any settings write; without that copy nothing overwrites the file.
      try {
        await volaj("uloz", { druh: "", meno: "nastavenia.poskodene.json", obsah: poskodene });
        chybaToast({ kluc: "chyba.nastaveniaPoskodene" });
      } catch (chyba) {
        zapisNastaveni = false;
        chybaToast({ kluc: "chyba.nastaveniaNecitatelne", text: textChyby(chyba) });
      }
    }

    await nacitajTlaciarne();

    if (!S.nast.profily.length) {
      const p = novyProfil("datamax", S.tlaciarne.zoznam);
      if (!p.tlaciaren && S.tlaciarne.predvolena) p.tlaciaren = S.tlaciarne.predvolena;
      S.nast.profily.push(p);
      S.nast.aktivnyProfil = p.id;
    }

    const { sablony, mena, zoznamZlyhal } = await citajSablony();
    S.sablony = sablony;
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

  kresliKostru();
  globalThis.addEventListener("resize", () => {
    if (S.pohlad === "navrh" && S.zoom == null) pohlad("navrh")?.obnovNahlad?.();
  });
  document.body.dataset.pripravene = "1";

  // Both timers start now: checks fall 20 s, 6 h, 12 h … after start-up.
  setTimeout(skontrolujAktualizaciu, 20_000);
  setInterval(skontrolujAktualizaciu, 21_600_000);
}

export { start };

start();
