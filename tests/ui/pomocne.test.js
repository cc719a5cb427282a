// The shell's pure helpers: escaping, number formats and typed numbers, dates, the number
// fields' arrow-key steps, and the nearest offered printer resolution.

import { test } from "node:test";
import assert from "node:assert/strict";

import { esc, cislo, zaokruhli, citajCislo, datumZIso, dnesIso, num, krokniPole } from "../../ui/js/pomocne.js";
import { nastavJazyk } from "../../ui/js/i18n.js";
import { najblizsieDpi } from "../../ui/js/pohlad_nastavenia.js";

test("esc: the five special characters and nothing else", () => {
  const tabulka = [
    [null, ""],
    [undefined, ""],
    [0, "0"],
    [`a&b<c>d"e'f`, "a&amp;b&lt;c&gt;d&quot;e&#39;f"],
    ["&amp;", "&amp;amp;"],
    ["žltá čiara – ok", "žltá čiara – ok"],
  ];
  for (const [vstup, vystup] of tabulka) assert.equal(esc(vstup), vystup, String(vstup));
});

test("cislo: rounding halves up, both languages, -0 and values that are not finite", (t) => {
  const tabulka = [
    // value, decimals, Slovak, English
    [1.005, 2, "1,01", "1.01"],
    [0.25, 2, "0,25", "0.25"],
    [2, 1, "2", "2"],
    [12345.64, 1, "12\u00a0345,6", "12,345.6"],
    [-0, 1, "0", "0"],
    [-0.04, 1, "0", "0"],
    [-1.25, 1, "-1,2", "-1.2"],
    [104.04, 1, "104", "104"],
    // finite values whose text has an exponent: 1e21 and above, and tiny ones
    [1e21, 1, "1\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000", "1,000,000,000,000,000,000,000"],
    [-2.5e22, 2, "-25\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000", "-25,000,000,000,000,000,000,000"],
    [1e20, 1, "100\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000\u00a0000", "100,000,000,000,000,000,000"],
    [Number.MAX_VALUE, 1, "179\u00a0769\u00a0313\u00a0486\u00a0231\u00a0570" + "\u00a0000".repeat(97), "179,769,313,486,231,570" + ",000".repeat(97)],
    [5e-7, 1, "0", "0"],
    [NaN, 1, "", ""],
    [Infinity, 2, "", ""],
    ["x", 1, "", ""],
  ];
  t.after(() => nastavJazyk("sk"));
  for (const [jazyk, stlpec] of [["sk", 2], ["en", 3]]) {
    nastavJazyk(jazyk);
    for (const riadok of tabulka) {
      assert.equal(cislo(riadok[0], riadok[1]), riadok[stlpec], `${jazyk} ${riadok[0]}/${riadok[1]}`);
    }
  }
});

test("zaokruhli has no binary tails", () => {
  const tabulka = [
    [1.005, 2, 1.01], [0.1 + 0.2, 1, 0.3], [104.05, 1, 104.1], [2.675, 2, 2.68], [-2.5, 0, -2],
    // results whose text has an exponent: large whole values, and a large value at ten decimals
    [1e21, 1, 1e21], [1e20, 1, 1e20], [123456789012.5, 10, 123456789012.5], [Number.MAX_VALUE, 1, Number.MAX_VALUE],
    [1.5e-7, 7, 2e-7], [4e-8, 7, 0],
  ];
  for (const [v, n, o] of tabulka) {
    assert.equal(zaokruhli(v, n), o, `${v}`);
  }
});

test("citajCislo: first comma is the point; nothing finite gives null", () => {
  const tabulka = [
    ["1,5", 1.5],
    [" 2 ", 2],
    ["-0,1", -0.1],
    ["45", 45],
    ["1e2", 100],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["1,5,3", null],
    ["Infinity", null],
    [null, null],
    [7, 7],
    [NaN, null],
  ];
  for (const [vstup, vystup] of tabulka) assert.equal(citajCislo(vstup), vystup, JSON.stringify(vstup));
});

test("datumZIso: local midnight, years below 100 as written, empty text is today", (t) => {
  const tabulka = [
    ["2024-03-05", [2024, 2, 5]],
    ["0026-12-05", [26, 11, 5]],
    ["1999-12-31", [1999, 11, 31]],
  ];
  for (const [text, [r, m, d]] of tabulka) {
    const datum = datumZIso(text);
    assert.deepEqual(
      [datum.getFullYear(), datum.getMonth(), datum.getDate(), datum.getHours(), datum.getMinutes(), datum.getMilliseconds()],
      [r, m, d, 0, 0, 0],
      text,
    );
  }
  // "Today" on the clock the test sets: the last millisecond of a year, then the first of the next.
  t.mock.timers.enable({ apis: ["Date"], now: new Date(2024, 11, 31, 23, 59, 59, 999) });
  const dnes = () => ["", undefined, null].map((prazdne) => {
    const datum = datumZIso(prazdne);
    return [datum.getFullYear(), datum.getMonth(), datum.getDate(), datum.getHours(), datum.getMinutes(), datum.getSeconds(), datum.getMilliseconds()];
  });
  assert.deepEqual(dnes(), Array(3).fill([2024, 11, 31, 0, 0, 0, 0]));
  assert.equal(dnesIso(), "2024-12-31");
  t.mock.timers.tick(1);
  assert.deepEqual(dnes(), Array(3).fill([2025, 0, 1, 0, 0, 0, 0]));
  assert.equal(dnesIso(), "2025-01-01");
});

test("num: escapes its attributes and shows no text for a value that is not finite", () => {
  assert.match(num('a"b', NaN), /data-k="a&quot;b"[^>]* value=""/);
  assert.match(num("k", "<x>"), / value="&lt;x&gt;"/);
  assert.match(num("k", -0.5, { min: -50, max: 50, krok: 0.1 }), /value="-0.5" data-min="-50" data-max="50" data-krok="0.1"/);
});

test("krokniPole: one step within the limits, no float tails, only for the arrow keys", () => {
  const pole = (value, krok, min, max) => ({ value, dataset: { krok, min, max } });
  const tabulka = [
    [pole("1,5", "0.1", "-50", "50"), "ArrowUp", "1.6"],
    [pole("0.3", "0.1", "-50", "50"), "ArrowDown", "0.2"],
    [pole("49.95", "0.1", "-50", "50"), "ArrowUp", "50"],
    [pole("30", "1", "0", "30"), "ArrowUp", "30"],
    [pole("0", "1", "0", "30"), "ArrowDown", "0"],
    [pole("45", "1", "0", "30"), "ArrowDown", "30"],
    [pole("", "1", "0", "30"), "ArrowUp", null],
    [pole("5", "1", "0", "30"), "Enter", null],
  ];
  for (const [p, klaves, vystup] of tabulka) assert.equal(krokniPole(p, klaves), vystup, `${p.value} ${klaves}`);
});

test("najblizsieDpi: the nearest offered resolution, a tie keeps the lower", () => {
  const tabulka = [[203, 203], [200, 203], [450, 300], [451, 600], [177.5, 152], [178, 203], [1200, 600], [1, 152], [300, 300]];
  for (const [dpi, vysledok] of tabulka) assert.equal(najblizsieDpi(dpi), vysledok, String(dpi));
});
