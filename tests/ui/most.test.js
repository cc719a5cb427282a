// The command bridge: forwarding to the host in the window, and the demonstration mode that
// answers from local storage in an ordinary browser.

import { test, describe, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";

const MODUL = new URL("../../ui/js/most.js", import.meta.url).href;
let poradie = 0;

// A fresh module instance, evaluated with `host` as the page's global command object
// (undefined: no such object, as in an ordinary browser).
async function nacitajMost(host) {
  if (host === undefined) delete globalThis.__DRUMVESTA__;
  else globalThis.__DRUMVESTA__ = host;
  try {
    return await import(`${MODUL}?instancia=${++poradie}`);
  } finally {
    delete globalThis.__DRUMVESTA__;
  }
}

// Local storage with the browser's interface and order of keys (insertion order).
class FalosneUloziste {
  #polozky = new Map();
  get length() { return this.#polozky.size; }
  key(i) { return [...this.#polozky.keys()][i] ?? null; }
  getItem(k) { return this.#polozky.has(k) ? this.#polozky.get(k) : null; }
  setItem(k, v) { this.#polozky.set(String(k), String(v)); }
  removeItem(k) { this.#polozky.delete(k); }
  kluce() { return [...this.#polozky.keys()]; }
}

function nastavUloziste(popis) {
  Object.defineProperty(globalThis, "localStorage", { configurable: true, ...popis });
}

function odstranGlobaly() {
  delete globalThis.__DRUMVESTA__;
  delete globalThis.localStorage;
  delete globalThis.__posledny_export;
  delete globalThis.__posledna_tlac;
}

describe("demonstration mode", () => {
  let most, ls;
  beforeEach(async () => {
    ls = new FalosneUloziste();
    nastavUloziste({ value: ls, writable: true });
    most = await nacitajMost(undefined);
  });
  afterEach(odstranGlobaly);

  test("is chosen when the page has no host command object", () => {
    assert.equal(most.vHostiteli, false);
  });

  test("fixed answers of the example data", async () => {
    const pripady = [
      { prikaz: "data_cesta", args: undefined, ocakavane: "C:\\Tabrino\\Tabrino-data" },
      { prikaz: "data_priecinok_vyber", args: undefined, ocakavane: null },
      { prikaz: "otvor_priecinok", args: { druh: "" }, ocakavane: null },
      {
        prikaz: "tlaciarne", args: {},
        ocakavane: {
          zoznam: ["Datamax-O'Neil E-4204B Mark III", "Microsoft Print to PDF", "ZDesigner GK420d"],
          predvolena: "Datamax-O'Neil E-4204B Mark III",
        },
      },
      {
        prikaz: "tlaciaren_info", args: { meno: "akákoľvek" },
        ocakavane: { dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 },
      },
      {
        prikaz: "tlaciaren_info", args: { meno: "ZDesigner GK420d" },
        ocakavane: { dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 },
      },
    ];
    for (const { prikaz, args, ocakavane } of pripady) {
      const odpoved = await most.volaj(prikaz, args);
      // Key order matters as well: the page may stringify what it gets.
      assert.equal(JSON.stringify(odpoved), JSON.stringify(ocakavane), prikaz);
    }
    assert.deepEqual(ls.kluce(), [], "example answers store nothing");
  });

  test("a caller changing an answer does not change the next one", async () => {
    const prva = await most.volaj("tlaciarne");
    prva.zoznam.push("Moja");
    (await most.volaj("tlaciaren_info", { meno: "x" })).dpiX = 1;
    assert.equal((await most.volaj("tlaciarne")).zoznam.length, 3);
    assert.equal((await most.volaj("tlaciaren_info", { meno: "x" })).dpiX, 203);
  });

  test("export and print answers, and the globals an observer reads", async () => {
    const exp = { meno: "Tlačenka 2024-03-05.png", dataB64: "iVBORw0KGgo=" };
    assert.equal(await most.volaj("uloz_export", exp),
      "C:\\Tabrino\\Tabrino-data\\export\\Tlačenka 2024-03-05.png");
    assert.equal(globalThis.__posledny_export, exp);
    assert.equal(await most.volaj("uloz_export", { meno: "../zly/meno.zpl", dataB64: "" }),
      "C:\\Tabrino\\Tabrino-data\\export\\../zly/meno.zpl", "no name check in the demonstration");

    // A large export in parts: the byte counts follow the parts, the path names the export.
    const subor = await most.volaj("export_zacni", { meno: "tabrino-2024-03-05.zpl" });
    assert.match(subor, /^\.tabrino-2024-03-05\.zpl\.[0-9a-f]{16}\.tmp$/);
    assert.equal(await most.volaj("export_pridaj", { subor, od: 0, dataB64: "QUJD" }), 3);
    assert.equal(await most.volaj("export_pridaj", { subor, od: 3, dataB64: "QUI=" }), 5);
    assert.equal(await most.volaj("export_pridaj", { subor, od: 5, dataB64: "QQ==" }), 6);
    const koniec = { subor, dlzka: 6 };
    assert.equal(await most.volaj("export_dokonci", koniec), "C:\\Tabrino\\Tabrino-data\\export\\tabrino-2024-03-05.zpl");
    assert.equal(globalThis.__posledny_export, koniec);
    assert.equal(await most.volaj("export_zrus", { subor }), null);

    const obrazy = {
      poziadavka: {
        tlaciaren: "ZDesigner GK420d", nazovUlohy: "Drumvesta", sirkaMm: 50, vyskaMm: 30,
        strany: [
          { sirkaPx: 8, vyskaPx: 1, dataB64: "AA==", pocet: 3 },
          { sirkaPx: 8, vyskaPx: 1, dataB64: "AA==", pocet: 2 },
        ],
      },
    };
    assert.equal(await most.volaj("tlac_obrazy", obrazy), 5);
    assert.equal(globalThis.__posledna_tlac, obrazy);
    assert.equal(await most.volaj("tlac_obrazy", { poziadavka: { strany: [] } }), 0);

    const surovo = { tlaciaren: "ZDesigner GK420d", nazovUlohy: "Drumvesta", dataB64: "XlhBXlha" };
    assert.equal(await most.volaj("tlac_surovo", surovo), 8, "characters, not the 6 bytes");
    assert.equal(globalThis.__posledna_tlac, surovo, "a later print replaces the last one");
    assert.deepEqual(ls.kluce(), []);
  });

  test("commands outside the table are refused with an error object", async () => {
    const mena = ["aktualizacia_instalovana", "aktualizacia_skontroluj", "aktualizacia_instaluj",
      "Uloz", "uloz ", "", "constructor", "toString", "__proto__", "hasOwnProperty"];
    for (const prikaz of mena) {
      await assert.rejects(most.volaj(prikaz, {}), (e) => {
        assert.ok(e instanceof Error, prikaz);
        assert.equal(e.message, "Neznámy príkaz " + prikaz);
        return true;
      });
    }
  });

  test("a bad argument object rejects instead of throwing", async () => {
    const volanie = most.volaj("tlac_obrazy", {});
    assert.ok(volanie instanceof Promise);
    await assert.rejects(volanie, TypeError);
  });

  test("store keys: prefix, kind, '/', name", async () => {
    assert.equal(await most.volaj("uloz", { druh: "", meno: "nastavenia.json", obsah: "{\"jazyk\":\"en\"}" }), null);
    assert.equal(await most.volaj("uloz", { druh: "sablony", meno: "s1.json", obsah: "{}" }), null);
    assert.deepEqual(ls.kluce(), ["tabrino-skuska:/nastavenia.json", "tabrino-skuska:sablony/s1.json"]);
    assert.equal(ls.getItem("tabrino-skuska:/nastavenia.json"), "{\"jazyk\":\"en\"}");

    assert.equal(await most.volaj("uloz", { druh: "sablony", meno: "s1.json", obsah: "[1]" }), null);
    assert.equal(await most.volaj("nacitaj", { druh: "sablony", meno: "s1.json" }), "[1]", "replaced");
    assert.equal(await most.volaj("nacitaj", { druh: "sablony", meno: "nikdy.json" }), null);
    assert.equal(await most.volaj("nacitaj", { druh: "", meno: "s1.json" }), null, "kinds are apart");
  });

  test("a saved template is listed, read back, and survives a reload", async () => {
    await most.volaj("uloz", { druh: "sablony", meno: "abc.json", obsah: "{\"id\":\"abc\"}" });
    const poReloade = await nacitajMost(undefined);
    assert.deepEqual(await poReloade.volaj("zoznam", { druh: "sablony" }), ["abc.json"]);
    assert.equal(await poReloade.volaj("nacitaj", { druh: "sablony", meno: "abc.json" }), "{\"id\":\"abc\"}");
  });

  test("zoznam lists one kind, unfiltered, in UTF-16 code-unit order", async () => {
    ls.setItem("iny-program:sablony/cudzi.json", "x");
    ls.setItem("TABRINO-SKUSKA:sablony/velke.json", "x");
    ls.setItem("tabrino-skusko:sablony/podobne.json", "x");
    ls.setItem("sablony/bez-predpony.json", "x");
    const mena = [
      ["sablony", "z.json"], ["sablony", "é.json"], ["sablony", "B.json"], ["sablony", "a.json"],
      ["sablony", ".skryty.json"], ["sablony", "poznamka.txt"],
      ["sablony", "\uFF21.json"], ["sablony", "\u{1F600}.json"],
      ["sablonyStare", "x.json"], ["sablony2", "y.json"], ["", "nastavenia.json"], ["kos", "k.json"],
    ];
    for (const [druh, meno] of mena) await most.volaj("uloz", { druh, meno, obsah: "{}" });

    const pripady = [
      {
        druh: "sablony",
        // 😀 is a surrogate pair (D83D …) and sorts before Ａ (FF21) by code units.
        ocakavane: [".skryty.json", "B.json", "a.json", "poznamka.txt", "z.json", "é.json",
          "\u{1F600}.json", "\uFF21.json"],
      },
      { druh: "", ocakavane: ["nastavenia.json"] },
      { druh: "kos", ocakavane: ["k.json"] },
      { druh: "sablonyStare", ocakavane: ["x.json"] },
      { druh: "export", ocakavane: [] },
    ];
    for (const { druh, ocakavane } of pripady) {
      assert.deepEqual(await most.volaj("zoznam", { druh }), ocakavane, `kind "${druh}"`);
    }
  });

  test("zmaz removes the entry of any kind and leaves the rest", async () => {
    ls.setItem("iny:/nastavenia.json", "cudzi");
    await most.volaj("uloz", { druh: "", meno: "nastavenia.json", obsah: "{}" });
    await most.volaj("uloz", { druh: "sablony", meno: "nastavenia.json", obsah: "{}" });
    assert.equal(await most.volaj("zmaz", { druh: "", meno: "nastavenia.json" }), null);
    assert.equal(await most.volaj("nacitaj", { druh: "", meno: "nastavenia.json" }), null);
    assert.equal(await most.volaj("zmaz", { druh: "sablony", meno: "nikdy.json" }), null);
    assert.deepEqual(ls.kluce(), ["iny:/nastavenia.json", "tabrino-skuska:sablony/nastavenia.json"]);
  });

  test("answers come back in call order", async () => {
    const poradieOdpovedi = [];
    const volania = ["data_cesta", "tlaciarne", "zoznam", "neexistuje", "otvor_priecinok"].map((p, i) =>
      most.volaj(p, { druh: "" }).then(() => poradieOdpovedi.push(i), () => poradieOdpovedi.push(i)));
    await Promise.all(volania);
    assert.deepEqual(poradieOdpovedi, [0, 1, 2, 3, 4]);
  });
});

describe("demonstration mode with unusable local storage", () => {
  afterEach(odstranGlobaly);

  const vsetkoHadze = () => { throw new DOMException("The operation is insecure.", "SecurityError"); };
  const plne = new FalosneUloziste();
  plne.setItem("tabrino-skuska:sablony/stara.json", "{}");
  plne.setItem = () => { throw new DOMException("quota", "QuotaExceededError"); };
  plne.key = vsetkoHadze;
  plne.getItem = vsetkoHadze;

  const pripady = [
    { nazov: "no local storage at all", popis: { value: undefined, writable: true } },
    { nazov: "reaching local storage throws", popis: { get: vsetkoHadze } },
    {
      nazov: "every operation throws",
      popis: {
        value: {
          get length() { return vsetkoHadze(); },
          key: vsetkoHadze, getItem: vsetkoHadze, setItem: vsetkoHadze, removeItem: vsetkoHadze,
        },
      },
    },
    { nazov: "storage full, reads refused", popis: { value: plne } },
  ];

  for (const { nazov, popis } of pripady) {
    test(nazov, async () => {
      nastavUloziste(popis);
      const most = await nacitajMost(undefined);
      assert.equal(await most.volaj("uloz", { druh: "sablony", meno: "a.json", obsah: "{}" }), null);
      assert.equal(await most.volaj("nacitaj", { druh: "sablony", meno: "a.json" }), null);
      assert.deepEqual(await most.volaj("zoznam", { druh: "sablony" }), []);
      assert.equal(await most.volaj("zmaz", { druh: "sablony", meno: "a.json" }), null);
      // Commands that never touch the store still answer.
      assert.equal(await most.volaj("data_cesta"), "C:\\Tabrino\\Tabrino-data");
    });
  }
});

describe("in the application window", () => {
  afterEach(odstranGlobaly);

  // The host's command object: records each call and answers from `odpovedz`.
  function falosnyHost(odpovedz) {
    const volania = [];
    return {
      volania,
      invoke(prikaz, args) {
        volania.push({ prikaz, args });
        return odpovedz(prikaz, args);
      },
    };
  }

  test("vHostiteli needs the object and its command function", async () => {
    const pripady = [
      { host: undefined, ocakavane: false },
      { host: null, ocakavane: false },
      { host: {}, ocakavane: false },
      { host: { invoke: "nie funkcia" }, ocakavane: false },
      { host: { call: () => Promise.resolve(null) }, ocakavane: false },
      { host: { invoke: () => Promise.resolve(null) }, ocakavane: true },
    ];
    for (const { host, ocakavane } of pripady) {
      assert.equal((await nacitajMost(host)).vHostiteli, ocakavane, JSON.stringify(host));
    }
  });

  test("vHostiteli is fixed when the module is evaluated", async () => {
    const most = await nacitajMost(undefined);
    globalThis.__DRUMVESTA__ = falosnyHost(() => Promise.resolve("z hostitela"));
    assert.equal(most.vHostiteli, false);
    assert.equal(await most.volaj("data_cesta"), "C:\\Tabrino\\Tabrino-data");
  });

  test("calls go to the host unchanged, every name included, and its promise comes back", async () => {
    const slub = Promise.resolve(null);
    const host = falosnyHost(() => slub);
    const most = await nacitajMost(host);
    globalThis.__DRUMVESTA__ = host;
    // Storage that throws on any touch proves the demonstration store is left alone.
    nastavUloziste({ get() { throw new Error("local storage touched in the window"); } });

    const args = { druh: "sablony", meno: "a.json", obsah: "{}" };
    assert.equal(most.volaj("uloz", args), slub, "the host's own promise");

    await most.volaj("data_cesta");
    await most.volaj("aktualizacia_instalovana", {});
    await most.volaj("tlac_surovo", { dataB64: "QQ==" });
    assert.equal(host.volania[0].args, args, "same argument object");
    assert.deepEqual(host.volania.slice(1), [
      { prikaz: "data_cesta", args: {} },
      { prikaz: "aktualizacia_instalovana", args: {} },
      { prikaz: "tlac_surovo", args: { dataB64: "QQ==" } },
    ]);
    assert.equal(globalThis.__posledna_tlac, undefined, "demonstration globals stay unset");
  });

  test("replies and rejections pass through unchanged", async () => {
    const pripady = [
      { prikaz: "uloz", odpoved: null },
      { prikaz: "data_cesta", odpoved: "/home/ja/.local/share/tabrino" },
      { prikaz: "tlac_obrazy", odpoved: 5 },
      { prikaz: "aktualizacia_instalovana", odpoved: false },
      { prikaz: "zoznam", odpoved: ["a.json", "b.json"] },
      { prikaz: "tlaciaren_info", odpoved: { dpiX: 300, dpiY: 300, sirkaMm: 108, vyskaMm: 0 } },
    ];
    const chyby = [
      { prikaz: "nacitaj", text: "Súbor nie je UTF-8: stream did not contain valid UTF-8" },
      { prikaz: "neznamy", text: "Command neznamy not found" },
      { prikaz: "zmaz", text: "" },
    ];
    const host = falosnyHost((prikaz) => {
      const ok = pripady.find((p) => p.prikaz === prikaz);
      return ok ? Promise.resolve(ok.odpoved) : Promise.reject(chyby.find((c) => c.prikaz === prikaz).text);
    });
    const most = await nacitajMost(host);
    globalThis.__DRUMVESTA__ = host;

    for (const { prikaz, odpoved } of pripady) {
      assert.deepEqual(await most.volaj(prikaz, {}), odpoved, prikaz);
    }
    for (const { prikaz, text } of chyby) {
      await assert.rejects(most.volaj(prikaz, {}), (e) => {
        assert.equal(typeof e, "string", "a plain text, not an error object");
        assert.equal(e, text);
        return true;
      });
    }
  });

  test("a host function that throws or answers directly still gives a promise", async () => {
    const host = falosnyHost((prikaz) => {
      if (prikaz === "hod") throw "okamžitá chyba";
      return 42;
    });
    const most = await nacitajMost(host);
    globalThis.__DRUMVESTA__ = host;
    const zlyhanie = most.volaj("hod");
    assert.ok(zlyhanie instanceof Promise);
    await assert.rejects(zlyhanie, (e) => e === "okamžitá chyba");
    const priama = most.volaj("cislo");
    assert.ok(priama instanceof Promise);
    assert.equal(await priama, 42);
  });
});
