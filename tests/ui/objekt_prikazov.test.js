// The host's command object that the window shell places into its page
// (src/lib/most_stranky.js): what it sends, how it resolves and that every
// failure reaches the page as a plain text.

import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import vm from "node:vm";

const ZNACKA = "00112233445566778899aabbccddeeff";
const ZDROJ = readFileSync(new URL("../../src/lib/most_stranky.js", import.meta.url), "utf8").replace(
  "@ZNACKA@",
  ZNACKA,
);

// A page context with a host that answers each message through `odpovedz`.
function stranka(odpovedz) {
  const spravy = [];
  const kontext = vm.createContext({
    webkit: {
      messageHandlers: {
        drumvesta: {
          postMessage(sprava) {
            spravy.push(sprava);
            return odpovedz(sprava);
          },
        },
      },
    },
  });
  vm.runInContext(ZDROJ, kontext);
  return { kontext, spravy, invoke: (...a) => kontext.__DRUMVESTA__.invoke(...a) };
}

async function zamietnutie(slub) {
  try {
    await slub;
  } catch (e) {
    return e;
  }
  assert.fail("the promise resolved");
}

test("sends the secret, the name and the arguments as JSON text and resolves with the reply", async () => {
  const s = stranka(async () => JSON.stringify({ hodnota: { dpiX: 203, dpiY: 203 } }));
  assert.deepEqual({ ...(await s.invoke("tlaciaren_info", { meno: "Zebra" })) }, { dpiX: 203, dpiY: 203 });
  assert.equal(s.spravy.length, 1);
  assert.equal(typeof s.spravy[0], "string");
  assert.deepEqual(JSON.parse(s.spravy[0]), {
    znacka: ZNACKA,
    prikaz: "tlaciaren_info",
    argumenty: { meno: "Zebra" },
  });
});

test("replies of every JSON kind arrive unchanged", async () => {
  for (const hodnota of [null, "C:\\Tabrino", 3, true, false, ["a.json", "b.json"], { zoznam: [], predvolena: null }]) {
    const s = stranka(async () => JSON.stringify({ hodnota }));
    assert.equal(JSON.stringify(await s.invoke("x", {})), JSON.stringify(hodnota));
  }
});

test("missing arguments travel as an empty object", async () => {
  const s = stranka(async () => '{"hodnota":null}');
  await s.invoke("data_cesta");
  await s.invoke("data_cesta", null);
  assert.deepEqual(s.spravy.map((m) => JSON.parse(m).argumenty), [{}, {}]);
});

test("a lone surrogate travels as its escape, which the host refuses as JSON", async () => {
  const s = stranka(async () => '{"hodnota":null}');
  await s.invoke("uloz", { obsah: "\ud800" });
  assert.ok(s.spravy[0].includes('"obsah":"\\ud800"'), s.spravy[0]);
});

test("every failure rejects with a plain text", async (t) => {
  const pripady = [
    ["host's rejection", async () => JSON.stringify({ chyba: "Command Uloz not found" }), "Command Uloz not found"],
    ["text that is not JSON", async () => "{", "Hostiteľ poslal neplatnú odpoveď"],
    ["WebKit's automatic undefined reply", async () => undefined, "Hostiteľ poslal neplatnú odpoveď"],
    ["envelope without a member", async () => "{}", "Hostiteľ poslal neplatnú odpoveď"],
    ["a bare JSON value", async () => "7", "Hostiteľ poslal neplatnú odpoveď"],
    ["postMessage rejects with an Error", async () => { throw new Error("web process gone"); }, "web process gone"],
    ["postMessage throws at once", () => { throw new Error("handler gone"); }, "handler gone"],
    ["postMessage gives no promise", () => undefined, "Hostiteľ poslal neplatnú odpoveď"],
  ];
  for (const [popis, odpovedz, text] of pripady) {
    await t.test(popis, async () => {
      const e = await zamietnutie(stranka(odpovedz).invoke("uloz", {}));
      assert.equal(typeof e, "string");
      assert.equal(e, text);
    });
  }
  await t.test("arguments that JSON cannot hold are refused before sending", async () => {
    const s = stranka(async () => '{"hodnota":null}');
    const kruh = {};
    kruh.ja = kruh;
    const e = await zamietnutie(s.invoke("uloz", kruh));
    assert.equal(typeof e, "string");
    assert.match(e, /circular/i);
    assert.equal(s.spravy.length, 0);
  });
});

test("the object cannot be replaced and page scripts changed later never see the secret", async () => {
  const s = stranka(async () => '{"hodnota":1}');
  const povodny = s.kontext.__DRUMVESTA__;
  vm.runInContext(
    `__DRUMVESTA__ = { invoke() { return 'cudzi'; } };
     __DRUMVESTA__.invoke = () => 'cudzi';
     globalThis.videne = [];
     JSON.stringify = (v) => { videne.push(v); return '{}'; };
     webkit.messageHandlers.drumvesta.postMessage = () => Promise.resolve('{"hodnota":"cudzi"}');`,
    s.kontext,
  );
  assert.equal(s.kontext.__DRUMVESTA__, povodny);
  assert.equal(await s.invoke("x", {}), 1);
  assert.deepEqual([...s.kontext.videne], []);
  assert.equal(JSON.parse(s.spravy[0]).znacka, ZNACKA);
});

test("without the shell's message handler there is no command object", () => {
  const kontext = vm.createContext({});
  vm.runInContext(ZDROJ, kontext);
  assert.equal(kontext.__DRUMVESTA__, undefined);
});

test("replaced built-ins of the page never see the secret", async () => {
  const s = stranka(async () => '{"hodnota":1}');
  vm.runInContext(
    `globalThis.videne = [];
     const zapis = function (k) { videne.push(JSON.stringify(this) + " " + k); return this; };
     Object.defineProperty(Object.prototype, "toJSON", { value: zapis, configurable: true, writable: true });
     Object.defineProperty(String.prototype, "toJSON", { value: zapis, configurable: true });
     Object.defineProperty(Object.prototype, "znacka", { set(v) { videne.push("setter " + v); }, configurable: true });`,
    s.kontext,
  );
  assert.equal(await s.invoke("x", { a: 1 }), 1);
  assert.ok(!vm.runInContext("videne", s.kontext).some((v) => String(v).includes(ZNACKA)));
  const sprava = JSON.parse(s.spravy[0]);
  assert.equal(sprava.znacka, ZNACKA);
  assert.equal(sprava.prikaz, "x");
});
