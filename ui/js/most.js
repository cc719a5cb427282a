// The page's only road to the native host. Inside the application window every call goes to
// the host's command object; in an ordinary browser the same calls are answered here, from the
// browser's local storage and fixed example data, so the whole interface can be shown anywhere.

// The store keeps the program's internal name, so data outlives a change of the product name.
const PREDPONA = "tabrino-skuska:";

const DATA_CESTA = "C:\\Tabrino\\Tabrino-data";

const TLACIARNE = Object.freeze({
  zoznam: Object.freeze([
    "Datamax-O'Neil E-4204B Mark III",
    "Microsoft Print to PDF",
    "ZDesigner GK420d",
  ]),
  predvolena: "Datamax-O'Neil E-4204B Mark III",
});

const INFO_TLACIARNE = Object.freeze({ dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 });

// The shell places this object into the page before any page script runs.
function hostitel() {
  const objekt = globalThis.__DRUMVESTA__;
  return objekt != null && typeof objekt.invoke === "function" ? objekt : null;
}

// Decided once per page load.
export const vHostiteli = hostitel() !== null;

// ---- Demonstration store -------------------------------------------------------------------
// Storage that is missing, disabled, full or refusing access is treated as empty and read-only,
// silently: the page then simply starts as on a first visit. Even reaching `localStorage` can
// throw (a browser with storage blocked), so the look-up sits inside each guard.

function uloziste() {
  return globalThis.localStorage;
}

function citaj(n) {
  try {
    return uloziste().getItem(PREDPONA + n);
  } catch {
    return null;
  }
}

function pis(n, text) {
  try {
    uloziste().setItem(PREDPONA + n, text);
  } catch {
    // storage unusable: the save is lost, as on a first visit
  }
}

function zoz() {
  try {
    const ls = uloziste();
    const mena = [];
    for (let i = 0; i < ls.length; i++) {
      const kluc = ls.key(i);
      if (typeof kluc === "string" && kluc.startsWith(PREDPONA)) mena.push(kluc.slice(PREDPONA.length));
    }
    return mena;
  } catch {
    return [];
  }
}

function zmaz(n) {
  try {
    uloziste().removeItem(PREDPONA + n);
  } catch {
    // storage unusable: nothing to remove
  }
}

// ---- Demonstration answers -----------------------------------------------------------------
// The same shapes as the host's replies. A Map, so a name such as "constructor" or "toString"
// is an unknown command and not a property of Object.prototype.

let exportov = 0;
// The requests each batch handed over, by the batch's name, until its end is asked for.
const davkyUkazky = new Map();
const prevzataUkazka = (a) => {
  if (typeof a?.davka !== "string") return;
  if (!davkyUkazky.has(a.davka)) davkyUkazky.set(a.davka, []);
  davkyUkazky.get(a.davka).push(a.poradie);
};
const bajtovB64 = (text) => {
  const t = String(text);
  return (t.length / 4) * 3 - (t.endsWith("==") ? 2 : t.endsWith("=") ? 1 : 0);
};

const UKAZKA = new Map([
  ["data_cesta", () => DATA_CESTA],
  // The browser's store is always the folder in use: nothing was passed over.
  ["data_priecinok_vyber", () => null],
  ["nacitaj", (a) => citaj(`${a.druh}/${a.meno}`)],
  // As the host does: the settings text kept under the first free name, never over another.
  ["odloz_nastavenia", () => {
    const text = citaj("/nastavenia.json");
    if (text == null) return null;
    let n = 1;
    const meno = () => (n === 1 ? "nastavenia.poskodene.json" : `nastavenia.poskodene (${n}).json`);
    while (citaj(`/${meno()}`) != null) n++;
    pis(`/${meno()}`, text);
    return meno();
  }],
  ["uloz", (a) => {
    pis(`${a.druh}/${a.meno}`, `${a.obsah}`);
    return null;
  }],
  ["zoznam", (a) => {
    const zaciatok = `${a.druh}/`;
    return zoz()
      .filter((n) => n.startsWith(zaciatok))
      .map((n) => n.slice(zaciatok.length))
      .sort();
  }],
  ["zmaz", (a) => {
    zmaz(`${a.druh}/${a.meno}`);
    return null;
  }],
  ["uloz_export", (a) => {
    globalThis.__posledny_export = a;
    return `${DATA_CESTA}\\export\\${a.meno}`;
  }],
  // A large export in parts: the demonstration joins nothing, it counts the bytes.
  ["export_zacni", (a) => `.${a.meno}.${(++exportov).toString(16).padStart(16, "0")}.tmp`],
  ["export_pridaj", (a) => Number(a.od) + bajtovB64(a.dataB64)],
  ["export_dokonci", (a) => {
    globalThis.__posledny_export = a;
    return `${DATA_CESTA}\\export\\${String(a.subor).slice(1, -21)}`;
  }],
  ["export_zrus", () => null],
  ["otvor_priecinok", () => null],
  ["tlaciarne", () => ({ zoznam: [...TLACIARNE.zoznam], predvolena: TLACIARNE.predvolena })],
  ["tlaciaren_info", () => ({ ...INFO_TLACIARNE })],
  ["tlac_obrazy", (a) => {
    globalThis.__posledna_tlac = a;
    prevzataUkazka(a);
    return a.poziadavka.strany.reduce((sucet, strana) => sucet + Number(strana.pocet), 0);
  }],
  ["tlac_surovo", (a) => {
    globalThis.__posledna_tlac = a;
    prevzataUkazka(a);
    return a.dataB64.length;
  }],
  // Every request of the batch stands as a spooler would hold it right after: waiting.
  ["tlac_davka", (a) => {
    const ulohy = (davkyUkazky.get(a.davka) ?? []).map((poradie) => ({ poradie, stav: "caka" }));
    davkyUkazky.delete(a.davka);
    return { zastavena: null, ulohy };
  }],
]);

async function ukazkovaOdpoved(prikaz, args) {
  const odpoved = typeof prikaz === "string" ? UKAZKA.get(prikaz) : undefined;
  if (!odpoved) throw new Error("Neznámy príkaz " + prikaz);
  return odpoved(args);
}

// ---- Bridge --------------------------------------------------------------------------------

// Always a promise. In the window it is the host's own promise, untouched: it resolves with the
// command's JSON reply and rejects with the host's plain error text.
export function volaj(prikaz, args = {}) {
  if (!vHostiteli) return ukazkovaOdpoved(prikaz, args);
  try {
    const vysledok = hostitel().invoke(prikaz, args);
    return typeof vysledok?.then === "function" ? vysledok : Promise.resolve(vysledok);
  } catch (chyba) {
    return Promise.reject(chyba);
  }
}
