// The design view's arithmetic: zoom, snapping, the grid step from files, the width check,
// new elements, image sizes and the geometry of drags and arrow keys.

import { test } from "node:test";
import assert from "node:assert/strict";

import {
  ZOOM_1_1, platnyKrok, prichyt, drzZoom, zoomPrisposobit, percentoZoomu, ostryObraz, krokMriezky, sirkaRadu,
  sirkaTlace, sirsiNezTlac, novyPrvok, rozmerObrazka, zmensenyRozmer, vyskaPodlaObrazka, posunTahu, skutocnyPohyb,
  posunSipkou,
} from "../../ui/js/navrh_logika.js";

test("fit zoom and its percentage", () => {
  for (const [w, h, sirka, vyska, z, percento] of [
    [800, 600, 100, 50, 7.2, "190 %"],
    [800, 600, 30, 20, 14, "370 %"], // 24 held to 14
    [300, 200, 300, 1000, 1.5, "40 %"], // held to 1.5
    [800, 600, 0, 0, 14, "370 %"], // a label of nothing: the largest fit
    [800, 600, Number.NaN, 50, 1.5, "40 %"],
  ]) {
    const fit = zoomPrisposobit(w, h, sirka, vyska);
    assert.equal(fit, z, `${w}×${h} / ${sirka}×${vyska}`);
    assert.equal(percentoZoomu(fit), percento);
  }
  assert.equal(percentoZoomu(ZOOM_1_1), "100 %");
});

test("a set zoom stays within 1 and 30", () => {
  for (const [z, ocakavany] of [[26 * 1.25, 30], [0.5, 1], [30, 30], [1, 1], [7.5, 7.5], [Number.NaN, 1], [Infinity, 30]]) {
    assert.equal(drzZoom(z), ocakavany, String(z));
  }
});

test("sharp dots from one CSS pixel per dot, smoothed below", () => {
  for (const [z, dpi, ostry] of [
    [8, 203, true], [7.9, 203, false], [11.82, 300, true], [11.8, 300, false], [23.63, 600, true], [23.6, 600, false],
    [5.99, 152, true], [5.97, 152, false], [8, 0, true], [8, undefined, true],
  ]) {
    assert.equal(ostryObraz(z, dpi), ostry, `${z} px/mm at ${dpi} dpi`);
  }
});

test("grid minor lines every 1 mm from 5 px/mm, else every 5 mm", () => {
  for (const [z, krok] of [[5, 1], [4.99, 5], [1, 5], [30, 1]]) assert.equal(krokMriezky(z), krok);
});

test("grid step from files: only a finite number above 0", () => {
  for (const [krok, platny] of [
    [0.25, 0.25], [5, 5], [0.5, 0.5], ["1", 0.5], [1e999, 0.5], [-1, 0.5], [1e308, 0.5], [0, 0.5], [null, 0.5],
    [undefined, 0.5], [Number.NaN, 0.5], [{}, 0.5],
  ]) {
    assert.equal(platnyKrok(krok), platny, String(krok));
  }
});

test("snapping: nearest multiple, halves upwards, no binary tails", () => {
  for (const [v, krok, ocakavany] of [
    [4.3, 0.5, 4.5], [4.2, 0.5, 4], [4.25, 0.5, 4.5], [2.3, 0.1, 2.3], [0.35, 0.1, 0.4], [-0.25, 0.5, 0], [-0.3, 0.5, -0.5],
    [1.15 + 1.15, 0.05, 2.3], [7, 0.25, 7], [0.7, 0.1, 0.7], [3.14 + 2, 0.01, 5.14],
  ]) {
    assert.equal(prichyt(v, krok), ocakavany, `${v} / ${krok}`);
  }
});

test("width warning: the row as it prints, no tolerance beyond rounding", () => {
  const profil = { maxSirka: 104 };
  for (const [s, pr, rad, siroka] of [
    [{ sirka: 104, stlpce: 1 }, profil, 104, false],
    [{ sirka: 52, stlpce: 2, medzeraX: 0 }, profil, 104, false],
    [{ sirka: 52, stlpce: 2, medzeraX: 2 }, profil, 106, true],
    [{ sirka: 104.01 }, profil, 104.01, true],
    [{ sirka: 34.7, stlpce: 3, medzeraX: 0 }, { maxSirka: 104.1 }, 34.7 * 3, false],
    [{ sirka: 50, stlpce: 2, medzeraX: -10 }, profil, 100, false], // a negative gap counts 0
    [{ sirka: 50, stlpce: "2", medzeraX: 2 }, profil, 102, false],
    [{ sirka: 30, stlpce: 40, medzeraX: 0 }, profil, 300, true], // columns held at 10 as printed
    [{ sirka: 50, stlpce: 0 }, profil, 50, false],
    [{ sirka: 500 }, null, 500, false], // no profile: 999 mm
    [{ sirka: 1000 }, { maxSirka: 0 }, 1000, true],
  ]) {
    assert.ok(Math.abs(sirkaRadu(s) - rad) < 1e-9, JSON.stringify(s));
    assert.equal(sirsiNezTlac(s, pr), siroka, JSON.stringify(s));
  }
  assert.equal(sirkaTlace(undefined), 999);
});

test("new elements: members in stored order, sizes from the label", () => {
  const texty = { novyText: "Nový text", spotrebujteDo: "Spotrebujte do:" };
  const s = { sirka: 100, vyska: 50 };
  const poradie = {
    text: "id x y pismo velkost tucne kurziva zarovnanie riadkovanie zmestit w typ text",
    datum: "id x y pismo velkost tucne kurziva zarovnanie riadkovanie zmestit w typ predpona dni format pripona",
    kod: "id x y typ kod hodnota w h textPod velkostTextu",
    obrazok: "id x y typ src w h rezim prah inverz zachovatPomer",
    tvar: "id x y typ tvar w h hrubka vypln",
  };
  for (const [typ, clenovia] of Object.entries(poradie)) {
    const p = novyPrvok(typ, s, texty);
    assert.deepEqual(Object.keys(p).join(" "), clenovia, typ);
    assert.match(p.id, /^p-[a-z0-9]+$/);
  }
  assert.equal(novyPrvok("text", s, texty).text, "Nový text");
  assert.equal(novyPrvok("datum", s, texty).predpona, "Spotrebujte do: ");
  assert.equal(novyPrvok("datum", s, texty).tucne, true);
  assert.deepEqual([novyPrvok("kod", s).w, novyPrvok("kod", s).h], [37, 20]);
  assert.deepEqual([novyPrvok("tvar", s).w, novyPrvok("tvar", s).h], [94, 44]);
  const maly = { sirka: 5, vyska: 5 };
  assert.deepEqual([novyPrvok("text", maly).w, novyPrvok("kod", maly).w, novyPrvok("kod", maly).h, novyPrvok("tvar", maly).h], [-1, -1, -1, -1]);
  assert.equal(novyPrvok("constructor", s), null);
});

test("image sizes: scaling to 1200 px, at least 1 px a side, no intrinsic size, extreme counts", () => {
  for (const [w, h, ocakavany] of [
    [2400, 1600, { w: 1200, h: 800 }], [1200, 1200, null], [1201, 10, { w: 1200, h: 10 }], [5000, 1, { w: 1200, h: 1 }],
    [1, 5000, { w: 1, h: 1200 }], [800, 600, null],
  ]) {
    assert.deepEqual(zmensenyRozmer(w, h), ocakavany, `${w}×${h}`);
  }
  assert.equal(rozmerObrazka({ naturalWidth: 0, naturalHeight: 0 }), null);
  assert.deepEqual(rozmerObrazka({ naturalWidth: 40, naturalHeight: 20 }), { w: 40, h: 20 });
  assert.equal(rozmerObrazka({ naturalWidth: 20000, naturalHeight: 20000 }).prilisVelky, true);
  assert.equal(rozmerObrazka({ naturalWidth: 40000, naturalHeight: 10 }).prilisVelky, true);
  // The element's height follows the picture; without an intrinsic size it stays.
  assert.equal(vyskaPodlaObrazka({ w: 20, h: 20 }, { w: 300, h: 100 }), 6.67);
  assert.equal(vyskaPodlaObrazka({ w: 20, h: 13 }, null), 13);
});

test("drag geometry: snapping on and off, keep-aspect images, minimums", () => {
  const obr = { typ: "obrazok", zachovatPomer: true };
  for (const [zaciatok, dx, dy, druh, p, krok, ocakavany] of [
    [{ x: 3, y: 3 }, 1.3, 0, "box", { typ: "text" }, 0.5, { x: 4.5, y: 3 }],
    [{ x: 3, y: 3 }, 1.3, 0, "box", { typ: "text" }, 0.1, { x: 4.3, y: 3 }],
    [{ x: 3, y: 3 }, -5, -5.04, "box", { typ: "text" }, 0.1, { x: -2, y: -2 }], // negatives stay
    [{ x: 2.2, y: 0 }, 0.1, 0, "box", { typ: "tvar" }, 0.1, { x: 2.3, y: 0 }],
    [{ w: 20, h: 10 }, 11, 99, "roh", obr, 0.5, { w: 31, h: 15.5 }],
    [{ w: 20, h: 10 }, 11, 3, "roh", { ...obr, zachovatPomer: false }, 0.5, { w: 31, h: 13 }],
    [{ w: 20, h: 10 }, 11, -30, "roh", { ...obr, zachovatPomer: false }, 0.5, { w: 31, h: 2 }],
    [{ w: 0, h: 10 }, 11, 2, "roh", obr, 0.5, { w: 11, h: 12 }], // no start width: the pointer decides
    [{ w: 20, h: 3 }, -100, -100, "roh", { typ: "tvar" }, 0.1, { w: 2, h: 0.2 }],
    [{ w: 20, h: 3 }, 5.3, 0, "sirka", { typ: "text" }, 0.5, { w: 25.5 }],
  ]) {
    assert.deepEqual(posunTahu(zaciatok, dx, dy, druh, p, krok), ocakavany, JSON.stringify([zaciatok, dx, dy, druh, krok]));
  }
  assert.equal(skutocnyPohyb(0.1, 0.19), false);
  assert.equal(skutocnyPohyb(0.1, -0.2), true);
});

test("arrow keys move by d mm, rounded to 2 decimals", () => {
  for (const [p, klaves, d, ocakavany] of [
    [{ x: 3, y: 3 }, "ArrowLeft", 0.5, { x: 2.5, y: 3 }],
    [{ x: 0.1, y: 0.2 }, "ArrowDown", 0.1, { x: 0.1, y: 0.3 }],
    [{ x: 3.14, y: 0 }, "ArrowRight", 2, { x: 5.14, y: 0 }],
    [{ x: 1, y: 1 }, "ArrowUp", 5, { x: 1, y: -4 }],
  ]) {
    assert.deepEqual(posunSipkou(p, klaves, d), ocakavany);
  }
  for (const klaves of ["Enter", "constructor", "__proto__"]) assert.equal(posunSipkou({ x: 1, y: 1 }, klaves, 1), null);
});
