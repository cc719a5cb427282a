// The README is a newcomer's map: it shows every screenshot under docs/ and names every module of
// the page, so adding a screenshot or a module without a line about it fails here.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const KOREN = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const README = readFileSync(path.join(KOREN, "README.md"), "utf8");

/** Every file below a folder, as paths relative to it. */
function subory(priecinok, koren = priecinok) {
  return readdirSync(priecinok, { withFileTypes: true }).flatMap((z) => {
    const cesta = path.join(priecinok, z.name);
    return z.isDirectory() ? subory(cesta, koren) : [path.relative(koren, cesta)];
  });
}

test("README embeds every screenshot of docs/ as an image", () => {
  const snimky = subory(path.join(KOREN, "docs")).filter((s) => s.endsWith(".png"));
  assert.ok(snimky.length > 0);
  const vlozene = new Set([...README.matchAll(/!\[[^\]]*\]\(docs\/([^)]+)\)/g)].map((m) => m[1]));
  assert.deepEqual(snimky.filter((s) => !vlozene.has(s)), []);
  // and no image that is not there
  assert.deepEqual([...vlozene].filter((s) => !snimky.includes(s)), []);
});

test("README names every module of the page", () => {
  const moduly = subory(path.join(KOREN, "ui", "js")).filter((s) => s.endsWith(".js"));
  assert.ok(moduly.length > 0);
  const chyba = moduly.filter((m) => !README.includes("`" + path.basename(m) + "`"));
  assert.deepEqual(chyba, []);
});
