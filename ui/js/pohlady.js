// The views and the update installer, handed in once by the main module. The shell and the
// savers reach a view only through here, so no module imports a view and the imports stay
// one-way: app.js → views → shell → state.

const APLIKACIA = {
  verzia: "",
  // view name → { kresli, and for the design view obnovNahlad and kresliPanel }
  pohlady: {},
  instalujAktualizaciu: null,
};

/** Called once by the main module with the version, the views and the update installer. */
export function nastavAplikaciu({ verzia, pohlady, instalujAktualizaciu }) {
  APLIKACIA.verzia = verzia;
  APLIKACIA.pohlady = pohlady;
  APLIKACIA.instalujAktualizaciu = instalujAktualizaciu ?? null;
}

/** The registered view of that name (its drawing functions), or undefined. */
export function pohlad(meno) {
  return Object.hasOwn(APLIKACIA.pohlady, meno) ? APLIKACIA.pohlady[meno] : undefined;
}

/** The program's version as the main module gave it. */
export const verzia = () => APLIKACIA.verzia;

/** Asks the update installer, when one was given. */
export const instalujAktualizaciu = () => APLIKACIA.instalujAktualizaciu?.();
