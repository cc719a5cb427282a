// Units, variables and dates: millimetres as whole dots at a resolution, labels
// side by side, placeholders "{name}", calendar dates and the final text of an
// element. Pure: touches no DOM and runs in Node as well.

const MM_NA_PALEC = 25.4;
const DPI_PREDVOLENE = 203;
const MAX_STLPCOV = 10;

/** Date formats the designer offers. */
export const FORMATY_DATUMU = Object.freeze([
  'DD.MM.YYYY', 'D.M.YYYY', 'DD.MM.YY', 'DD.MM.', 'YYYY-MM-DD', 'DD/MM/YYYY', 'MM/DD/YYYY',
]);

// ---------------------------------------------------------------------------
// Units

/**
 * The resolution to draw at: a positive finite dpi as given, anything else
 * (missing, 0, a broken value) 203. Every place that turns millimetres into
 * dots goes through this, so a profile without a resolution never gives
 * zero-wide pages or infinite millimetres.
 */
export function platneDpi(dpi) {
  const n = Number(dpi);
  return Number.isFinite(n) && n > 0 ? n : DPI_PREDVOLENE;
}

/** Dots per millimetre at a resolution. */
export function bodyNaMm(dpi) {
  return platneDpi(dpi) / MM_NA_PALEC;
}

/** A length in millimetres as whole dots at k dots per mm, halves up; anything not finite as 0. */
export function naBody(mm, k) {
  const x = Math.round(Number(mm) * k);
  return Number.isFinite(x) ? x : 0;
}

/** The bits of a row's last byte that hold dots, for a row of w dots (padding bits clear). */
export function maskaKonca(w) {
  return (0xff << ((8 - (w & 7)) & 7)) & 0xff;
}

/** Labels side by side: a whole number from 1 to 10 whatever the record holds. */
export function pocetStlpcov(sablona) {
  const n = Math.floor(Number(sablona?.stlpce));
  if (!Number.isFinite(n) || n < 1) return 1;
  return Math.min(n, MAX_STLPCOV);
}

// ---------------------------------------------------------------------------
// Variables, dates and element text

/**
 * A placeholder "{name}", the name captured. Global, so used only with
 * replace, match and matchAll, which never leave its lastIndex behind.
 */
export const ZASTUPCA = /\{([^{}]+)\}/g;

/** A text with every placeholder "{name}" replaced by its variable's value. */
export function nahradPremenne(text, premenne) {
  const t = text == null ? '' : String(text);
  if (premenne == null) return t;
  // Own keys only, in the record's order: a name such as "constructor" never
  // reaches Object.prototype.
  const kluce = Object.keys(premenne);
  const male = kluce.map((k) => k.toLowerCase());
  return t.replace(ZASTUPCA, (cele, meno) => {
    const i = male.indexOf(meno.trim().toLowerCase());
    return i < 0 ? cele : String(premenne[kluce[i]]);
  });
}

/** A calendar date: a Date as it is, a "YYYY-MM-DD" text at local midnight, else null. */
function datumZ(d) {
  if (d instanceof Date) return Number.isNaN(d.getTime()) ? null : d;
  if (typeof d === 'string') {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(d);
    if (m) return naDatum(+m[1], +m[2] - 1, +m[3]);
  }
  return null;
}

/** Local midnight of a calendar date; years below 100 stay what they say (not 19xx). */
function naDatum(rok, mesiac, den) {
  const d = new Date(2000, 0, 1);
  d.setFullYear(rok, mesiac, den);
  d.setHours(0, 0, 0, 0);
  return d;
}

/** The date a number of calendar days after another, at local midnight. */
export function pridajDni(zaklad, dni) {
  const d = datumZ(zaklad) ?? new Date();
  let n = Number(dni);
  if (!Number.isFinite(n)) n = 0;
  const vysledok = naDatum(d.getFullYear(), d.getMonth(), Math.trunc(d.getDate() + n));
  return Number.isNaN(vysledok.getTime())
    ? naDatum(d.getFullYear(), d.getMonth(), d.getDate())
    : vysledok;
}

const dve = (n) => String(n).padStart(2, '0');
const TOKENY_DATUMU = [
  ['YYYY', (d) => String(d.getFullYear())],
  ['YY', (d) => dve(((d.getFullYear() % 100) + 100) % 100)],
  ['MM', (d) => dve(d.getMonth() + 1)],
  ['M', (d) => String(d.getMonth() + 1)],
  ['DD', (d) => dve(d.getDate())],
  ['D', (d) => String(d.getDate())],
];

/** A date written in a format of the tokens YYYY, YY, MM, M, DD, D. */
export function formatujDatum(d, format) {
  const datum = datumZ(d) ?? new Date();
  const f = String(format ?? '');
  let out = '';
  for (let i = 0; i < f.length;) {
    const token = TOKENY_DATUMU.find(([t]) => f.startsWith(t, i));
    if (token) {
      out += token[1](datum);
      i += token[0].length;
    } else {
      out += f[i++];
    }
  }
  return out;
}

/** The final text of a text or date element. */
export function textPrvku(p, kontext = {}) {
  const premenne = kontext?.premenne;
  if (p?.typ === 'datum') {
    const den = pridajDni(kontext?.datum ?? new Date(), p.dni);
    return nahradPremenne(p.predpona, premenne)
      + formatujDatum(den, p.format || 'DD.MM.YYYY')
      + nahradPremenne(p.pripona, premenne);
  }
  return nahradPremenne(p?.text, premenne);
}
