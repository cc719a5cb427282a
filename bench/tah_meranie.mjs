// The drag benchmark's measurement, the same in every engine: bench/tah.mjs runs it in headless
// Chromium, bench/tah_webkit.cpp in WebKitGTK. `priprav` and `meraj` run in the page (served
// under /__bench/ beside the page files); `zhrn` turns the figures into the printed report.
//
// One run at one resolution:
// 1. /__bench/tah.html?dpi=N stores a 104 × 150 mm label and a printer of N dpi in the
//    demonstration store and opens the program's own page, which starts as a user's would;
// 2. `meraj` waits for the design view, then counts frames against two floors of the same
//    engine in the same page: the frame clock with nothing to do, and one full-surface
//    getImageData + putImageData of the preview's own canvas a frame (the least a redraw of
//    the shown bitmap can cost); then drags a text one pointer move a frame, each move asking
//    for a render and a redraw, and checks after every frame that the drawn box shows the
//    latest move.
import { kresliFotku } from './fotka.mjs';

/** The view's size: a common laptop screen; the label is shown at the view's fit zoom. */
export const OKNO = Object.freeze({ sirka: 1440, vyska: 900 });
export const DPI = Object.freeze([203, 300, 600]);
export const SNIMKOV = 240;
/** The bench page that prepares one run; `?dpi=N` chooses the printer's resolution. */
export const STRANKA_PRIPRAVY = '/__bench/tah.html';
export const CIEL_FPS = 30;
const CIEL_DPI = 300;

const PREDPONA = 'tabrino-skuska:';
const SABLONA = 's-bench';
const TAHANY = 't';

const sablona = (foto) => ({
  id: SABLONA, nazov: 'Bench', sirka: 104, vyska: 150, stlpce: 1, medzeraX: 0, medzeraY: 3, ukazka: {},
  prvky: [
    { id: 'o', typ: 'obrazok', x: 4, y: 4, w: 60, h: 60, src: foto, rezim: 'rozptyl', prah: 128 },
    { id: TAHANY, typ: 'text', text: 'Bravčová tlačenka\nMäsový výrobok varený, chladený', x: 4, y: 70, w: 96, velkost: 14, tucne: true, zmestit: true },
    { id: 'd', typ: 'datum', predpona: 'Spotrebujte do: ', dni: 7, x: 4, y: 90, w: 96, velkost: 12 },
    { id: 'k', typ: 'kod', kod: 'ean13', hodnota: '858123456789', x: 10, y: 105, w: 80, h: 35 },
  ],
});

/** In the bench page: the label and a printer of `dpi` into the store, then the program's page. */
export function priprav(dpi) {
  localStorage.clear();
  localStorage.setItem(`${PREDPONA}sablony/${SABLONA}.json`, JSON.stringify(sablona(kresliFotku())));
  localStorage.setItem(`${PREDPONA}/nastavenia.json`, JSON.stringify({
    jazyk: 'en', profily: [{ id: 'tl', nazov: 'Bench', dpi, maxSirka: 104 }], aktivnyProfil: 'tl', poslednaSablona: SABLONA,
  }));
  location.replace('/index.html');
}

const snimok = () => new Promise((ok) => requestAnimationFrame(ok));
const cas = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function pockaj(popis, podmienka, ms = 30_000) {
  const koniec = Date.now() + ms;
  while (!podmienka()) {
    if (Date.now() > koniec) throw new Error(`bench: ${popis} did not happen within ${ms} ms`);
    await cas(20);
  }
}

/** Times between `n` + 1 display frames, with `praca(i)` done in each frame. */
async function snimky(n, praca) {
  const casy = [];
  let t0 = await snimok();
  for (let i = 1; i <= n; i++) {
    praca(i);
    const t = await snimok();
    casy.push(t - t0);
    t0 = t;
  }
  return casy;
}

/** In the program's page, opened by the bench page: the floors and the drag, raw figures. */
export async function meraj(snimkov = SNIMKOV) {
  await pockaj('the page start', () => document.body?.dataset.pripravene === '1');
  const etiketa = document.querySelector('.platno-obal .etiketa');
  const vrstva = etiketa?.querySelector('.boxy');
  const box = () => [...(vrstva?.children ?? [])].find((b) => b.dataset.id === TAHANY);
  await pockaj('the design view with the label', () => box() && !etiketa.querySelector('.platno').hidden);
  await cas(800); // the image decoded and converted once, as before a real drag
  await snimok();
  const S = globalThis.__S;
  const dpi = S.nast.profily[0].dpi;
  const platno = etiketa.querySelector('.platno');
  const { width: W, height: H } = platno;
  const z = parseFloat(etiketa.style.width) / 104;

  const naprazdno = await snimky(snimkov, () => {});
  const ctx = platno.getContext('2d', { willReadFrequently: true });
  const kopia = await snimky(snimkov, () => ctx.putImageData(ctx.getImageData(0, 0, W, H), 0, 0));

  const b = box();
  const r0 = b.getBoundingClientRect();
  const x0 = r0.left + 5;
  const y0 = r0.top + 5;
  const udalost = (typ, x, y) => new PointerEvent(typ, { bubbles: true, pointerId: 1, button: 0, buttons: 1, clientX: x, clientY: y, isPrimary: true });
  b.dispatchEvent(udalost('pointerdown', x0, y0));
  await snimok(); // the press drawn (the text selected)

  // Where the model has the text, and where the drawn box shows it, in millimetres.
  const prvok = () => S.sablony.find((s) => s.id === SABLONA).prvky.find((p) => p.id === TAHANY);
  const nakreslene = () => ({ x: parseFloat(b.style.left) / z, y: parseFloat(b.style.top) / z });
  const odsadenie = { x: nakreslene().x - prvok().x, y: nakreslene().y - prvok().y };
  const ukazujePohyb = () => Math.abs(nakreslene().x - prvok().x - odsadenie.x) < 0.01
    && Math.abs(nakreslene().y - prvok().y - odsadenie.y) < 0.01;
  const x0Mm = prvok().x;

  // Every render rewrites the information line once.
  let vykreslenia = 0;
  const pozor = new MutationObserver((zaznamy) => { vykreslenia += zaznamy.length; });
  pozor.observe(document.querySelector('.info-riadok'), { childList: true });

  let pozadu = 0;
  let posunov = 0;
  let predosle = prvok().x;
  const casy = [];
  let t0 = await snimok();
  for (let i = 1; i <= snimkov; i++) {
    // a pointer moving 3 px a frame, back and forth across the label
    const dx = 3 * (i % 100 < 50 ? i % 100 : 100 - (i % 100));
    vrstva.dispatchEvent(udalost('pointermove', x0 + dx, y0 + (i % 7)));
    const t = await snimok(); // the page's render of this move runs first in this frame
    casy.push(t - t0);
    t0 = t;
    if (!ukazujePohyb()) pozadu++;
    if (prvok().x !== predosle) posunov++;
    predosle = prvok().x;
  }
  // The last move, far from the others: drawn at the next frame where the pointer is.
  const koniec = 150;
  vrstva.dispatchEvent(udalost('pointermove', x0 + koniec, y0));
  await snimok();
  await cas(0);
  const ocakavane = Math.round((x0Mm + koniec / z) * 2) / 2; // snapped to 0.5 mm
  const dobehol = Math.abs(nakreslene().x - odsadenie.x - ocakavane) < 0.01;
  vrstva.dispatchEvent(udalost('pointerup', x0 + koniec, y0));
  pozor.disconnect();
  if (posunov === 0) throw new Error('bench: the drag did not move the text');
  return { dpi, z, sirkaPx: W, vyskaPx: H, naprazdno, kopia, tah: casy, vykreslenia, pohybov: snimkov + 1, pozadu, posunov, dobehol };
}

// ---- The report (in Node) ----

export const percentil = (a, p) => {
  const s = [...a].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};
export const fps = (casy) => (casy.length / casy.reduce((a, b) => a + b, 0)) * 1000;

/** The drag never falls behind: at most one render per move and every frame shows the latest move. */
export const bezNahromadenia = (r) => r.dobehol && r.pozadu === 0 && r.vykreslenia <= r.pohybov;

/** The printed report of one engine's runs: a table, the notes, and each goal with its verdict. */
export function zhrn(vysledky, stroj) {
  const f1 = (x, n) => x.toFixed(1).padStart(n);
  const riadky = [
    `Dragging a text on a 104 × 150 mm label (text, date, EAN-13, dithered image), ${stroj}, view ${OKNO.sirka} × ${OKNO.vyska} at fit zoom, ${vysledky[0]?.tah.length ?? 0} frames each`,
    '  dpi  dots       px/mm  idle fps  copy fps  drag fps  drag frame ms: p50   p90   p99   max  renders/moves  frames behind  last move drawn',
  ];
  for (const r of vysledky) {
    const rozdelenie = [50, 90, 99, 100].map((p) => f1(percentil(r.tah, p), 5)).join(' ');
    riadky.push(`  ${String(r.dpi).padEnd(4)} ${`${r.sirkaPx}×${r.vyskaPx}`.padEnd(10)} ${r.z.toFixed(2).padStart(5)}  ${f1(fps(r.naprazdno), 8)}  ${f1(fps(r.kopia), 8)}  ${f1(fps(r.tah), 8)}  ${' '.repeat(14)}${rozdelenie}  ${`${r.vykreslenia}/${r.pohybov}`.padStart(13)}  ${String(r.pozadu).padStart(13)}  ${r.dobehol ? 'yes' : 'NO'}`);
  }
  riadky.push('  (idle: the engine\'s frame clock with nothing to do; copy: one getImageData + putImageData of the shown');
  riadky.push('   preview a frame, the floor of any redraw; drag: one pointer move a frame, each rendered and redrawn)');
  const ciel = vysledky.find((r) => r.dpi === CIEL_DPI);
  const drzi = (ok) => (ok ? 'HOLDS' : 'MISSED');
  riadky.push(`  goal: ${CIEL_FPS} fps or more at ${CIEL_DPI} dpi — ${ciel ? `${drzi(fps(ciel.tah) >= CIEL_FPS)} (${fps(ciel.tah).toFixed(1)} fps, p90 frame ${percentil(ciel.tah, 90).toFixed(1)} ms)` : 'MISSED (not measured)'}`);
  const vsetky = vysledky.length === DPI.length && vysledky.every(bezNahromadenia);
  riadky.push(`  goal: the drag never falls behind the pointer (at most one render per move, every frame shows the latest move) — ${drzi(vsetky)}`);
  return riadky;
}
