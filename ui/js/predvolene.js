// Presets and first-run records: identifiers, label sizes, the sample logo,
// the default settings, the two sample templates and the printer-maker
// presets. Stored records keep their members in the order fields were first
// set, so every record here is written in its stored member order.

// ---------------------------------------------------------------------------
// Identifiers

let pocitadloId = 0;

/**
 * A new identifier: prefix, "-", then the time in ms, a per-load counter and
 * up to three random characters, all in base 36. Only [a-z0-9-], so
 * "{id}.json" is always a safe file name. Prefixes: "p" element, "s"
 * template, "tl" printer profile.
 */
export function noveId(predpona = 'p') {
  return predpona + '-' + Date.now().toString(36) + (pocitadloId++).toString(36) +
    Math.random().toString(36).slice(2, 5);
}

// ---------------------------------------------------------------------------
// Label sizes

/** Preset label sizes in mm, [width, height]. */
export const VELKOSTI = Object.freeze([
  [100, 150], [100, 100], [100, 70], [100, 60], [100, 50], [104, 74], [80, 50], [70, 40],
  [60, 40], [58, 40], [57, 32], [50, 30], [50, 25], [40, 30], [38, 25], [30, 20],
].map((v) => Object.freeze(v)));

// ---------------------------------------------------------------------------
// Sample logo

// A house in a circle on a grey gradient: the first print shows what
// dithering makes of shades.
const LOGO_SVG = [
  '<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">',
  '<defs><radialGradient id="g" cx="40%" cy="35%" r="70%">',
  '<stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#555"/>',
  '</radialGradient></defs>',
  '<circle cx="200" cy="200" r="186" fill="url(#g)" stroke="#000" stroke-width="18"/>',
  '<circle cx="200" cy="200" r="150" fill="none" stroke="#000" stroke-width="6"/>',
  '<polygon points="110,232 200,120 290,232" fill="#000"/>',
  '<rect x="138" y="232" width="124" height="64" fill="#000"/>',
  '<rect x="186" y="252" width="28" height="44" fill="#fff"/>',
  '<text x="200" y="352" text-anchor="middle" font-family="Arial" font-weight="bold"',
  ' font-size="38" fill="#000">LOGO</text>',
  '</svg>',
].join('');

/** The sample logo as a data URL (the SVG text is plain ASCII). */
export const UKAZKOVE_LOGO = 'data:image/svg+xml;base64,' + btoa(LOGO_SVG);

// ---------------------------------------------------------------------------
// Default settings

/** A fresh default settings record; start-up merges the stored file over it. */
export function predvoleneNastavenia() {
  return {
    jazyk: 'sk',
    vzhlad: 'klasika',
    profily: [],
    aktivnyProfil: null,
    poslednaSablona: null,
    davka: [],
    mriezka: true,
    prichytit: true,
    krok: 0.5,
  };
}

// ---------------------------------------------------------------------------
// Sample templates

/** A text-like element: a new id and the text defaults, then the given fields. */
export function T(polia) {
  return {
    id: noveId('p'),
    pismo: 'Arial',
    velkost: 10,
    tucne: false,
    kurziva: false,
    zarovnanie: 'vlavo',
    riadkovanie: 1.15,
    zmestit: true,
    ...polia,
  };
}

/** First-run sample: a food-product label. */
export function sablonaTlacenka() {
  return {
    id: noveId('s'),
    nazov: 'Tlačenka',
    sirka: 100,
    vyska: 60,
    stlpce: 1,
    medzeraX: 2,
    medzeraY: 3,
    prvky: [
      {
        id: noveId('p'), typ: 'obrazok', x: 3, y: 3, w: 18, h: 18,
        src: UKAZKOVE_LOGO, rezim: 'rozptyl', prah: 128, inverz: false, zachovatPomer: true,
      },
      T({ typ: 'text', x: 24, y: 3, w: 73, text: 'TLAČENKA', velkost: 22, tucne: true }),
      T({ typ: 'text', x: 24, y: 13.5, w: 73, text: 'Mäsový výrobok varený, chladený', velkost: 9 }),
      T({
        typ: 'text', x: 3, y: 23, w: 94,
        text: 'Zloženie: bravčové mäso, bravčová koža, voda, soľ, cesnak, korenie.\n' +
          'Skladujte pri teplote 0 až +4 °C.',
        velkost: 8,
      }),
      { id: noveId('p'), typ: 'tvar', tvar: 'ciara', x: 3, y: 32, w: 94, h: 0.4, hrubka: 0.4, vypln: true },
      T({
        typ: 'datum', x: 3, y: 34, w: 54,
        predpona: 'Spotrebujte do: ', dni: 7, format: 'DD.MM.YYYY', pripona: '', velkost: 11, tucne: true,
      }),
      T({
        typ: 'datum', x: 3, y: 40.5, w: 54,
        predpona: 'Vákuovo balené: ', dni: 21, format: 'DD.MM.YYYY', pripona: '', velkost: 11, tucne: true,
      }),
      T({ typ: 'text', x: 3, y: 48, w: 54, text: 'Hmotnosť: {hmotnost}', velkost: 10 }),
      {
        // Twelve digits: the check digit (4) is computed when drawn.
        id: noveId('p'), typ: 'kod', kod: 'ean13', x: 58, y: 35, w: 39, h: 21,
        hodnota: '858123456789', textPod: true, velkostTextu: 8,
      },
    ],
    ukazka: { hmotnost: '0,250 kg' },
  };
}

/** First-run sample: a stock-item label filled from batch variables. */
export function sablonaStitok() {
  return {
    id: noveId('s'),
    nazov: 'Štítok 50×30',
    sirka: 50,
    vyska: 30,
    stlpce: 1,
    medzeraX: 2,
    medzeraY: 3,
    prvky: [
      T({ typ: 'text', x: 2, y: 2, w: 46, text: '{nazov}', velkost: 12, tucne: true, zarovnanie: 'stred' }),
      {
        id: noveId('p'), typ: 'kod', kod: 'code128', x: 4, y: 10, w: 42, h: 13,
        hodnota: '{kod}', textPod: true, velkostTextu: 7,
      },
      // No pripona member: readers take a missing one as empty.
      T({
        typ: 'datum', x: 2, y: 25, w: 46,
        predpona: '', dni: 0, format: 'DD.MM.YYYY', velkost: 7, zarovnanie: 'stred',
      }),
    ],
    ukazka: { nazov: 'Skladová položka', kod: 'SKL-000123' },
  };
}

// ---------------------------------------------------------------------------
// Printer-maker presets

const predvolba = (nazov, dpi, maxSirka, hladaj) =>
  Object.freeze({ nazov, dpi, maxSirka, jazyk: 'ovladac', hladaj });

/**
 * Printer-maker presets in the order of the new-profile dialog. `hladaj`
 * finds the maker's printers by name, in any letter case; `ina` has no name
 * (shown as nast.ina) and no pattern.
 */
export const VYROBCOVIA = Object.freeze({
  datamax: predvolba("Datamax-O'Neil / Honeywell", 203, 104, /datamax|honeywell|e-4204|e-4205|e-4304/i),
  zebra: predvolba('Zebra', 203, 104, /zebra|zdesigner|gk420|gx420|zd4|zt2/i),
  tsc: predvolba('TSC', 203, 108, /tsc|ttp-|te2/i),
  brother: predvolba('Brother', 300, 102, /brother|ql-|td-/i),
  godex: predvolba('Godex', 203, 108, /godex|g500|rt200/i),
  ina: predvolba('', 203, 104, null),
});

/**
 * A new printer profile from a preset key (an unknown key takes `ina` and
 * is still stored as `vyrobca`) and the installed printers' names: the
 * first name the preset's pattern finds becomes the profile's printer.
 */
export function novyProfil(kluc = 'datamax', tlaciarne = []) {
  const p = Object.hasOwn(VYROBCOVIA, kluc) ? VYROBCOVIA[kluc] : VYROBCOVIA.ina;
  const najdena = p.hladaj && (tlaciarne ?? []).find((meno) => typeof meno === 'string' && p.hladaj.test(meno));
  return {
    id: noveId('tl'),
    nazov: p.nazov || 'Tlačiareň',
    vyrobca: kluc,
    tlaciaren: najdena || '',
    dpi: p.dpi,
    maxSirka: p.maxSirka,
    posunX: 0,
    posunY: 0,
    tmavost: 15,
    otocit: false,
    jazyk: p.jazyk,
    nastavitPapier: true,
  };
}
