// Settings view: printer profiles and the application column.

import { volaj } from "./most.js";
import { S } from "./stav.js";

/** The host's printer list into the state; a rejection leaves an empty list, silently. */
export async function nacitajTlaciarne() {
  try {
    const z = await volaj("tlaciarne");
    S.tlaciarne = {
      zoznam: Array.isArray(z?.zoznam) ? z.zoznam.filter((m) => typeof m === "string") : [],
      predvolena: typeof z?.predvolena === "string" ? z.predvolena : null,
    };
  } catch {
    S.tlaciarne = { zoznam: [], predvolena: null };
  }
}

export function kresliNastavenia() {
  const obsah = document.getElementById("obsah");
  obsah.className = "nastavenia";
}
