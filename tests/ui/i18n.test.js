// Translations and the brand record: look-up and placeholder rules, and the completeness of both
// dictionaries against the list of keys the interface uses.

import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

import { KLUCE, t, nastavJazyk, jazykUI } from "../../ui/js/i18n.js";
import { ZNACKA, podnadpis } from "../../ui/js/znacka.js";

// Every key the interface uses, by prefix in dictionary order, with the count of each prefix.
const ZOZNAM_KLUCOV = [
  ["app", 2, `app.nazov app.verziaPopis`],
  ["nav", 3, `nav.navrh nav.tlac nav.nastavenia`],
  ["vzhlad", 2, `vzhlad.klasika vzhlad.sklo`],
  ["stav", 8, `stav.ulozene stav.uklada stav.nedaSaUlozit stav.nastavenia stav.zatvorenieNadpis stav.zatvorenieOtazka stav.nechatOtvorene stav.zavrietBezUlozenia`],
  ["spolocne", 5, `spolocne.ano spolocne.nie spolocne.ulozit spolocne.zrusit spolocne.zavriet`],
  ["navrh", 26, `navrh.sablony navrh.nova navrh.novaNadpis navrh.novaPredvolene navrh.duplikovat
    navrh.zmazat navrh.kopia navrh.vRade navrh.zmazatNadpis navrh.zmazatOtazka navrh.zmazatOtazkaRiadky
    navrh.zmazatAno navrh.zmazane navrh.tipUlozenie navrh.spat navrh.vpred
    navrh.oddialit navrh.priblizit navrh.skutocnaPopis navrh.prisposobit navrh.mriezka
    navrh.prichytit navrh.vlastnosti navrh.ziadnaSablona navrh.bodov
    navrh.sirsiaAkoTlac`],
  ["prvok", 7, `prvok.text prvok.datum prvok.kod prvok.obrazok prvok.tvar prvok.novyText
    prvok.spotrebujteDo`],
  ["panel", 41, `panel.etiketa panel.nazov panel.velkostTabrino panel.vlastna panel.sirka
    panel.vyska panel.stlpce panel.medzeraX panel.medzeraY panel.medzeraYPopis
    panel.ukazkoveHodnoty panel.ukazkovePopis panel.prvky panel.ziadnePrvky panel.text
    panel.premennePopis panel.predpona panel.pripona panel.dni panel.dniPopis
    panel.dniKratko panel.format panel.pismo panel.velkost panel.tucne panel.kurziva
    panel.zarovnanie panel.zar.vlavo panel.zar.stred panel.zar.vpravo panel.riadkovanie
    panel.zmestit panel.typKodu panel.hodnota panel.textPod panel.velkostTextu
    panel.dopredu panel.dozadu panel.duplikovat panel.odstranit panel.odstranene`],
  ["kod", 12, `kod.dopocitana kod.overena kod.info128 kod.opravit kod.modul kod.malyModul
    kod.chyba.lenCislice kod.chyba.kontrolna kod.chyba.dlzka13 kod.chyba.dlzka8
    kod.chyba.prazdny kod.chyba.znak128`],
  ["chyba", 15, `chyba.premenna chyba.bezTlaciarne chyba.jazykNehotovy chyba.prilisVelaKopii
    chyba.nastaveniaPoskodene chyba.nastaveniaNecitatelne chyba.nastaveniaOpravene chyba.nastaveniaNeodlozene chyba.sablonyNecitatelne chyba.priecinokNezapisovatelny chyba.ziadnyPriecinok chyba.prvkyPreskocene chyba.aktTlac chyba.aktNeulozene
    chyba.velkaEtiketa`],
  ["obrazok", 12, `obrazok.ziadny obrazok.vybrat obrazok.zmenit obrazok.prevod obrazok.rozptyl
    obrazok.prah obrazok.prevodPopis obrazok.jas obrazok.inverz obrazok.pomer
    obrazok.velky obrazok.zly`],
  ["tvar", 5, `tvar.druh tvar.ciara tvar.ramcek tvar.hrubka tvar.vypln`],
  ["tlac", 58, `tlac.davka tlac.davkaPopis tlac.datumVyroby tlac.importCsv tlac.pridajRiadok
    tlac.sablona tlac.pocet tlac.premenne tlac.bezPremennych tlac.chybaSablona tlac.chybaSablonaRiadok tlac.chybaSablonaOtazka tlac.odstranRiadok
    tlac.prazdnaDavka tlac.tlaciaren tlac.profil tlac.nevybrana tlac.etikiet tlac.stran
    tlac.uloh tlac.tlacit tlac.exportPng tlac.exportRaw tlac.nahlad tlac.nahladPopis
    tlac.bezProfilu tlac.riadokChyba tlac.pripravujem tlac.posielam tlac.nicNaTlac
    tlac.opravKody tlac.sirokeNadpis tlac.sirokeOtazka tlac.premenneNadpis
    tlac.premenneOtazka tlac.odoslane tlac.ulozene tlac.odoslaneNeiste tlac.vytlacene tlac.vytlacene1
    tlac.cakajuce tlac.cakajuce1 tlac.zrusene tlac.zrusene1 tlac.nezname tlac.nezname1
    tlac.neposlane tlac.neposlane1 tlac.zastavenaPriRiadku tlac.zastavena tlac.zatvorenieNadpis tlac.zatvorenieOtazka tlac.tlacitDalej tlac.zastavitAZavriet
    tlac.zastavenaNadpis tlac.velaNadpis tlac.velaOtazka tlac.velaAno`],
  ["csv", 8, `csv.nadpis csv.suhrn csv.nezname csv.popis csv.pridat csv.nahradit csv.prazdny
    csv.hotovo`],
  ["nast", 35, `nast.profily nast.novyProfil nast.ina nast.pridat nast.profilyPopis
    nast.zmazatProfil nast.zmazatOtazka nast.nazovProfilu nast.tlaciarenWin
    nast.obnovit nast.zistitDpi nast.ukazkovyRezim nast.najdene nast.zistene nast.bezRozlisenia
    nast.maxSirka nast.tmavost nast.tmavostPopis nast.posunX nast.posunY nast.otocit
    nast.sposobTlace nast.sposob.ovladac nast.pripravujeSa nast.sposob.ovladacPopis
    nast.nastavitPapier nast.rawPopis nast.appka nast.krokMriezky nast.data
    nast.dataPopis nast.otvoritPriecinok nast.oAppke nast.vzhlad nast.jazyk`],
  ["akt", 4, `akt.pripravena akt.popis akt.instalujem akt.najnovsia`],
];

// Every key with its Slovak and English text, exactly as the interface must show them.
const TEXTY = JSON.parse(readFileSync(new URL("./texty.json", import.meta.url), "utf8"));

function zoznamKlucov() {
  return ZOZNAM_KLUCOV.flatMap(([, , kluce]) => kluce.split(/\s+/));
}

const ZASTUPNE = /\{([A-Za-z0-9_]+)\}/g;
const MENA_PARAMETROV = new Set(["body", "c", "cesta", "datum", "dovod", "dpi", "fronta", "h", "hodnota", "max", "mm",
  "meno", "n", "nazov", "ocakavana", "pouzity", "r", "riadky", "sablona", "sirka", "stlpce", "subory", "text", "tlaciaren", "v", "w", "zmeny", "znak"]);
// Braces shown to the user as an example of a variable, not filled by any caller.
const PRIKLADY = { "panel.premennePopis": { sk: ["hmotnost"], en: ["weight"] }, "csv.popis": { sk: [], en: ["column"] } };

function parametre(text) {
  return [...new Set([...text.matchAll(ZASTUPNE)].map((m) => m[1]))].sort();
}

describe("dictionaries", () => {
  const { SK, EN } = KLUCE;

  test("the key list itself: 243 keys, each under its prefix, no repeats", () => {
    const vsetky = zoznamKlucov();
    assert.equal(vsetky.length, 243);
    assert.equal(new Set(vsetky).size, 243);
    for (const [predpona, pocet, kluce] of ZOZNAM_KLUCOV) {
      const tieto = kluce.split(/\s+/);
      assert.equal(tieto.length, pocet, predpona);
      for (const k of tieto) assert.ok(k.startsWith(predpona + "."), k);
    }
  });

  test("each dictionary holds exactly the listed keys, in list order", () => {
    const vsetky = zoznamKlucov();
    for (const [meno, slovnik] of [["SK", SK], ["EN", EN]]) {
      const chybaju = vsetky.filter((k) => !Object.hasOwn(slovnik, k));
      const navyse = Object.keys(slovnik).filter((k) => !vsetky.includes(k));
      assert.deepEqual({ chybaju, navyse }, { chybaju: [], navyse: [] }, meno);
      assert.deepEqual(Object.keys(slovnik), vsetky, `${meno} order`);
    }
  });

  test("both dictionaries hold the same keys in the same order", () => {
    assert.deepEqual(Object.keys(EN), Object.keys(SK));
  });

  test("every text is a non-empty string with no stray white space", () => {
    for (const [meno, slovnik] of [["SK", SK], ["EN", EN]]) {
      for (const [k, text] of Object.entries(slovnik)) {
        assert.equal(typeof text, "string", `${meno} ${k}`);
        assert.notEqual(text, "", `${meno} ${k}`);
        assert.equal(text, text.trim(), `${meno} ${k}`);
        assert.equal(text, text.normalize("NFC"), `${meno} ${k}`);
      }
    }
  });

  test("both languages fill the same parameters, all of known names", () => {
    for (const k of Object.keys(SK)) {
      let sk = parametre(SK[k]);
      let en = parametre(EN[k]);
      if (Object.hasOwn(PRIKLADY, k)) {
        assert.deepEqual({ sk, en }, PRIKLADY[k], k);
        continue;
      }
      assert.deepEqual(en, sk, k);
      for (const p of sk) assert.ok(MENA_PARAMETROV.has(p), `${k}: {${p}}`);
    }
  });

  test("the product name stands for app.nazov in both languages", () => {
    assert.equal(SK["app.nazov"], "Drumvesta");
    assert.equal(EN["app.nazov"], "Drumvesta");
  });

  test("every text of both languages, byte for byte", () => {
    assert.deepEqual(TEXTY.map(([k]) => k), Object.keys(SK));
    for (const [k, sk, en] of TEXTY) {
      assert.equal(SK[k], sk, `SK ${k}`);
      assert.equal(EN[k], en, `EN ${k}`);
    }
  });

  test("typography of selected texts, exactly", () => {
    const pripady = [
      { k: "stav.uklada", sk: "Ukladám…", en: "Saving…" },
      { k: "navrh.zmazatOtazka",
        sk: "Šablóna „{nazov}“ sa presunie do koša v priečinku dát. Pokračovať?",
        en: "Template “{nazov}” will be moved to the bin in the data folder. Continue?" },
      { k: "navrh.sirsiaAkoTlac",
        sk: "Etiketa je širšia ako šírka tlače tlačiarne ({mm} mm).",
        en: "The label is wider than the printer’s print width ({mm} mm)." },
      { k: "kod.dopocitana", sk: "Kontrolná číslica {c} je dopočítaná → {hodnota}",
        en: "Check digit {c} calculated → {hodnota}" },
      { k: "kod.modul", sk: "Modul {mm} mm ({body} b.) · šírka kódu {sirka} mm",
        en: "Module {mm} mm ({body} dots) · barcode width {sirka} mm" },
      { k: "kod.chyba.znak128", sk: "Znak „{znak}“ sa do Code 128 nedá zakódovať (bez diakritiky).",
        en: "Character “{znak}” cannot be encoded in Code 128 (no accents)." },
      { k: "tlac.nahladPopis",
        sk: "Riadok {r}: presne takto pôjde na hlavu tlačiarne ({w} × {h} bodov, {dpi} dpi).",
        en: "Row {r}: exactly what goes to the print head ({w} × {h} dots, {dpi} dpi)." },
      { k: "nast.otocit", sk: "Otočiť o 180°", en: "Rotate 180°" },
      { k: "nast.dataPopis",
        sk: "Šablóny a nastavenia sú súbory JSON v tomto priečinku – na zálohu alebo prenos stačí skopírovať celý priečinok.",
        en: "Templates and settings are JSON files in this folder – copy the whole folder to back up or move them." },
      { k: "csv.popis",
        sk: "Stĺpec „sablona“ vyberá šablónu podľa názvu, „pocet“ počet kusov; ostatné stĺpce vyplnia premenné {stĺpec}.",
        en: "Column “template” picks the template by name, “qty” the quantity; other columns fill variables {column}." },
      { k: "akt.pripravena", sk: "Aktualizácia {v} – reštartovať", en: "Update {v} – restart" },
      { k: "prvok.spotrebujteDo", sk: "Spotrebujte do:", en: "Use by:" },
    ];
    for (const { k, sk, en } of pripady) {
      assert.equal(SK[k], sk, `SK ${k}`);
      assert.equal(EN[k], en, `EN ${k}`);
    }
  });

  test("no ASCII stand-ins for the typographic characters", () => {
    for (const [meno, slovnik] of [["SK", SK], ["EN", EN]]) {
      for (const [k, text] of Object.entries(slovnik)) {
        assert.doesNotMatch(text, /\.\.\.|'|"| - |->/, `${meno} ${k}`);
      }
    }
  });

  test("the dictionaries cannot be changed at run time", () => {
    assert.ok(Object.isFrozen(SK) && Object.isFrozen(EN) && Object.isFrozen(KLUCE));
  });
});

describe("t and the current language", () => {
  test("a fresh page starts in Slovak", async () => {
    const cerstvy = await import(new URL("../../ui/js/i18n.js?cerstvy", import.meta.url).href);
    assert.equal(cerstvy.jazykUI(), "sk");
    assert.equal(cerstvy.t("nav.tlac"), "Tlač");
  });

  test("nastavJazyk takes exact codes only", () => {
    const pripady = [
      { j: "en", ocakavane: "en" }, { j: "sk", ocakavane: "sk" },
      { j: "EN", ocakavane: "sk" }, { j: "de", ocakavane: "sk" }, { j: "cs", ocakavane: "sk" },
      { j: " en", ocakavane: "sk" }, { j: "", ocakavane: "sk" }, { j: undefined, ocakavane: "sk" },
      { j: null, ocakavane: "sk" }, { j: ["en"], ocakavane: "sk" }, { j: { toString: () => "en" }, ocakavane: "sk" },
      { j: "constructor", ocakavane: "sk" }, { j: "__proto__", ocakavane: "sk" }, { j: "toString", ocakavane: "sk" },
    ];
    for (const { j, ocakavane } of pripady) {
      nastavJazyk("en"); // an invalid code must also leave English
      nastavJazyk(j);
      assert.equal(jazykUI(), ocakavane, String(j));
      assert.equal(t("nav.nastavenia"), ocakavane === "en" ? "Settings" : "Nastavenia");
    }
    nastavJazyk("sk");
  });

  test("look-up and placeholders", () => {
    const zdedene = Object.create({ v: "9.9.9" });
    const pripady = [
      { jazyk: "sk", kluc: "nav.tlac", ocakavane: "Tlač" },
      { jazyk: "en", kluc: "nav.tlac", ocakavane: "Print" },
      { jazyk: "en", kluc: "app.nazov", ocakavane: "Drumvesta" },
      // Unknown keys, also names Object.prototype carries, show as themselves.
      { jazyk: "sk", kluc: "nic.take.nie.je", ocakavane: "nic.take.nie.je" },
      { jazyk: "en", kluc: "constructor", ocakavane: "constructor" },
      { jazyk: "en", kluc: "__proto__", ocakavane: "__proto__" },
      { jazyk: "sk", kluc: "toString", ocakavane: "toString" },
      { jazyk: "sk", kluc: "hasOwnProperty", ocakavane: "hasOwnProperty" },
      { jazyk: "sk", kluc: undefined, ocakavane: "undefined" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: "0.3.0" }, ocakavane: "Aktualizácia 0.3.0 – reštartovať" },
      { jazyk: "en", kluc: "akt.pripravena", p: { v: "0.3.0" }, ocakavane: "Update 0.3.0 – restart" },
      { jazyk: "sk", kluc: "akt.pripravena", ocakavane: "Aktualizácia {v} – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: undefined }, ocakavane: "Aktualizácia {v} – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: zdedene, ocakavane: "Aktualizácia {v} – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: null, ocakavane: "Aktualizácia {v} – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: null }, ocakavane: "Aktualizácia null – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: 0 }, ocakavane: "Aktualizácia 0 – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: 1.5 }, ocakavane: "Aktualizácia 1.5 – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: false }, ocakavane: "Aktualizácia false – reštartovať" },
      { jazyk: "sk", kluc: "akt.pripravena", p: { v: "" }, ocakavane: "Aktualizácia  – reštartovať" },
      { jazyk: "en", kluc: "tlac.odoslane", p: { n: 12, tlaciaren: "ZDesigner GK420d" },
        ocakavane: "Sent to printer: 12 labels (ZDesigner GK420d)." },
      // Inserted values are never scanned again.
      { jazyk: "en", kluc: "tlac.odoslane", p: { n: "{tlaciaren}", tlaciaren: "{n}" },
        ocakavane: "Sent to printer: {tlaciaren} labels ({n})." },
      { jazyk: "sk", kluc: "tlac.ulozene", p: { cesta: "C:\\a\\$&$1.png" }, ocakavane: "Uložené: C:\\a\\$&$1.png" },
      // The same placeholder twice, and the key standing as the text.
      { jazyk: "sk", kluc: "{a}+{a}={b_2}", p: { a: 1, b_2: 2 }, ocakavane: "1+1=2" },
      { jazyk: "sk", kluc: "{constructor} {toString}", p: {}, ocakavane: "{constructor} {toString}" },
      { jazyk: "sk", kluc: "{} {a b} {á} {a-b} {{a}}", p: { a: "X", "a b": 1, "á": 2, "a-b": 3 },
        ocakavane: "{} {a b} {á} {a-b} {X}" },
      // An example in braces that is no placeholder.
      { jazyk: "sk", kluc: "csv.popis", p: { "stĺpec": "X", stlpec: "Y" },
        ocakavane: "Stĺpec „sablona“ vyberá šablónu podľa názvu, „pocet“ počet kusov; ostatné stĺpce vyplnia premenné {stĺpec}." },
      // An error record passed whole as the parameters.
      { jazyk: "en", kluc: "kod.chyba.kontrolna",
        p: { kluc: "kod.chyba.kontrolna", chyba: "kod.chyba.kontrolna", ocakavana: 7, navrh: "4006381333937" },
        ocakavane: "Wrong check digit – should be 7." },
    ];
    for (const { jazyk, kluc, p, ocakavane } of pripady) {
      nastavJazyk(jazyk);
      assert.equal(p === undefined ? t(kluc) : t(kluc, p), ocakavane, `${jazyk} ${kluc}`);
    }
    nastavJazyk("sk");
  });
});

describe("brand record", () => {
  test("name and subtitles", () => {
    assert.equal(ZNACKA.nazov, "Drumvesta");
    assert.deepEqual({ ...ZNACKA.podnadpis }, { sk: "Návrh a tlač etikiet", en: "Label design and printing" });
    assert.ok(Object.isFrozen(ZNACKA) && Object.isFrozen(ZNACKA.podnadpis));
  });

  test("subtitle for display falls back to Slovak", () => {
    const pripady = [
      { j: "sk", ocakavane: "Návrh a tlač etikiet" },
      { j: "en", ocakavane: "Label design and printing" },
      { j: "de", ocakavane: "Návrh a tlač etikiet" },
      { j: undefined, ocakavane: "Návrh a tlač etikiet" },
      { j: "constructor", ocakavane: "Návrh a tlač etikiet" },
      { j: "__proto__", ocakavane: "Návrh a tlač etikiet" },
    ];
    for (const { j, ocakavane } of pripady) assert.equal(podnadpis(j), ocakavane, String(j));
  });
});
