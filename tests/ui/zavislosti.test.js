// The page's imports run one way: the main module → the views → the shell → the state and the
// pure modules. A view never imports another view, and the shell never imports a view (it
// reaches them through the registry the main module fills).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const JS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../ui/js");

// Each view with the modules that belong to it alone.
const POHLADY = {
  navrh: ["pohlad_navrh", "panel", "navrh_logika"],
  tlac: ["pohlad_tlac", "import_csv"],
  nastavenia: ["pohlad_nastavenia"],
  aktualizacia: ["aktualizacia"],
};
const SHELL = ["stav", "pomocne", "spravy", "ukladanie", "kostra", "pohlady"];

/** Module name (path below ui/js without .js) → the names it imports. */
function importy() {
  const mapa = new Map();
  const prejdi = (priecinok) => {
    for (const z of readdirSync(priecinok, { withFileTypes: true })) {
      const cesta = path.join(priecinok, z.name);
      if (z.isDirectory()) prejdi(cesta);
      else if (z.name.endsWith(".js")) {
        const text = readFileSync(cesta, "utf8");
        const ciele = [...text.matchAll(/\bfrom\s+["'](\.{1,2}\/[^"']+)\.js["']/g)].map((m) =>
          path.relative(JS, path.resolve(path.dirname(cesta), m[1])),
        );
        mapa.set(path.relative(JS, cesta).replace(/\.js$/, ""), ciele);
      }
    }
  };
  prejdi(JS);
  return mapa;
}

const pohladModulu = (meno) => Object.keys(POHLADY).find((p) => POHLADY[p].includes(meno));

test("every module named in the rules exists", () => {
  const mapa = importy();
  for (const m of [...SHELL, ...Object.values(POHLADY).flat(), "app"]) assert.ok(mapa.has(m), m);
});

test("a view imports no other view, the shell and the pure modules import no view", () => {
  const zle = [];
  for (const [modul, ciele] of importy()) {
    if (modul === "app") continue;
    const svoj = pohladModulu(modul);
    for (const ciel of ciele) {
      const cudzi = pohladModulu(ciel);
      if (cudzi && cudzi !== svoj) zle.push(`${modul} → ${ciel}`);
      if (ciel === "app") zle.push(`${modul} → app`);
    }
  }
  assert.deepEqual(zle, []);
});

test("the imports have no cycle", () => {
  const mapa = importy();
  const stav = new Map();
  const cesta = [];
  const cykly = [];
  const navstiv = (m) => {
    if (stav.get(m) === "hotovo") return;
    if (stav.get(m) === "v") {
      cykly.push([...cesta.slice(cesta.indexOf(m)), m].join(" → "));
      return;
    }
    stav.set(m, "v");
    cesta.push(m);
    for (const c of mapa.get(m) ?? []) navstiv(c);
    cesta.pop();
    stav.set(m, "hotovo");
  };
  for (const m of mapa.keys()) navstiv(m);
  assert.deepEqual(cykly, []);
});
