// Brand record: the one place where the page spells the product's name and subtitle.
// The internal name "tabrino" (data folders, store keys, update path) is deliberately not here,
// so renaming the product never moves anyone's data.

export const ZNACKA = Object.freeze({
  nazov: "Drumvesta",
  podnadpis: Object.freeze({
    sk: "Návrh a tlač etikiet",
    en: "Label design and printing",
  }),
});

// Subtitle for a language code; Slovak when the record has none for it.
export function podnadpis(jazyk) {
  const p = ZNACKA.podnadpis;
  return typeof jazyk === "string" && Object.hasOwn(p, jazyk) ? p[jazyk] : p.sk;
}
