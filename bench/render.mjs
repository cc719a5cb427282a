// Renderer and batch benchmarks in the same headless Chromium as the browser
// tests. Not a test: it prints figures and the floors they are measured against.
//
//   node bench/render.mjs            (about a minute)
//
// 1. A 104 × 150 mm label (text, date, EAN-13, dithered image) at 203, 300 and
//    600 dpi, against the canvas's own floor at the same size: one full-surface
//    getImageData + putImageData.
// 2. A batch of 100, 1,000 and 3,000 rows (100 × 60 mm, two texts and an EAN-13
//    from each row's own variables) prepared at 203 dpi into page bitmaps:
//    rows per second, growth, and the renderer process's peak memory.
import fs from 'node:fs';
import { otvor, CHROMIUM_CELY } from '../tests/prehliadac/prehliadac.js';
import { fotka } from './fotka.mjs';

import { procesyVykreslovania, vynulujSpicku, spickaMiB } from './pamat.mjs';

// The design view's fit zoom for the 104 × 150 mm label in a window 880 px high, px/mm: the
// dots shrink at every resolution.
const ZOOM_ZMENSENY = 3.67;

// ---- in the page ----

async function pripravStranku(page) {
  await page.evaluate(async (foto) => {
    window.FOTO = foto;
    window.R = await import('/js/render.js');
    window.O = await import('/js/obrazky.js');
    window.J = await import('/js/jednotky.js');
    window.Z = await import('/js/zobrazenie.js');
    window.T = await import('/js/tlac.js');
    window.median = (a) => {
      const s = [...a].sort((x, y) => x - y);
      return s[s.length >> 1];
    };
  }, await fotka(page));
}

async function benchEtiketa(page) {
  return page.evaluate(async (ZOOM) => {
    const { R, O, J, Z } = window;
    const sablona = {
      id: 'b', nazov: 'Bench', sirka: 104, vyska: 150, stlpce: 1,
      prvky: [
        { id: 'o', typ: 'obrazok', x: 4, y: 4, w: 60, h: 60, src: window.FOTO, rezim: 'rozptyl', prah: 128 },
        { id: 't', typ: 'text', text: 'Bravčová tlačenka\nMäsový výrobok varený, chladený', x: 4, y: 70, w: 96, velkost: 14, tucne: true, zmestit: true },
        { id: 'd', typ: 'datum', predpona: 'Spotrebujte do: ', dni: 7, x: 4, y: 90, w: 96, velkost: 12 },
        { id: 'k', typ: 'kod', kod: 'ean13', hodnota: '858123456789', x: 10, y: 105, w: 80, h: 35 },
      ],
    };
    const obrazky = await O.pripravObrazky([sablona]);
    const datum = new Date(2026, 11, 5);
    const von = [];
    for (const dpi of [203, 300, 600]) {
      const k = J.bodyNaMm(dpi);
      const W = J.naBody(104, k);
      const H = J.naBody(150, k);
      const n = dpi === 600 ? 15 : 30;

      const podlaha = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        const c = document.createElement('canvas');
        c.width = W;
        c.height = H;
        const ctx = c.getContext('2d', { willReadFrequently: true });
        const d = ctx.getImageData(0, 0, W, H);
        ctx.putImageData(d, 0, 0);
        podlaha.push(performance.now() - t0);
      }
      // the first render converts the image; later ones find it in the cache, as while dragging
      const t0 = performance.now();
      R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky });
      const prvy = performance.now() - t0;
      const casy = [];
      const sPlochou = [];
      const nahlad = [];
      // the design preview: one surface kept for the view, its pixel buffer reused frame after frame
      const platno = document.createElement('canvas');
      Z.kresliBity(platno, R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky }).bity, W, H);
      // below one screen pixel per dot: the mean of the dots at the label's size on the screen
      const zmensene = [];
      const platnoZ = document.createElement('canvas');
      const zobraz = (v) => Z.zobrazBity(platnoZ, v.bity, v.sirkaPx, v.vyskaPx, 104 * ZOOM, 150 * ZOOM);
      zobraz(R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky }));
      for (let i = 0; i < n; i++) {
        const t4 = performance.now();
        const v = R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky });
        Z.kresliBity(platno, v.bity, v.sirkaPx, v.vyskaPx);
        nahlad.push(performance.now() - t4);
        const t5 = performance.now();
        zobraz(R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky }));
        zmensene.push(performance.now() - t5);
        const t1 = performance.now();
        const r = R.vykresli(sablona, { dpi, premenne: {}, datum, obrazky });
        const t2 = performance.now();
        r.canvas.getContext('2d'); // the surface the design view copies to the screen
        const t3 = performance.now();
        casy.push(t2 - t1);
        sPlochou.push(t3 - t1);
      }
      von.push({ dpi, W, H, podlaha: window.median(podlaha), render: window.median(casy), plocha: window.median(sPlochou), nahlad: window.median(nahlad), zmensene: window.median(zmensene), prvy });
    }
    return von;
  }, ZOOM_ZMENSENY);
}

async function benchDavka(page, riadkov) {
  return page.evaluate(async (riadkov) => {
    const { T } = window;
    const sablona = {
      id: 'd', nazov: 'Dávka', sirka: 100, vyska: 60, stlpce: 1,
      prvky: [
        { id: 'n', typ: 'text', text: '{nazov}', x: 3, y: 3, w: 94, velkost: 16, tucne: true, zmestit: true },
        { id: 's', typ: 'text', text: 'Šarža: {sarza}  Hmotnosť: {hmotnost}', x: 3, y: 14, w: 94, velkost: 10 },
        { id: 'k', typ: 'kod', kod: 'ean13', hodnota: '{ean}', x: 20, y: 25, w: 60, h: 30 },
      ],
    };
    const davka = Array.from({ length: riadkov }, (_, i) => ({
      sablonaId: 'd',
      pocet: 1 + (i % 25),
      premenne: {
        nazov: `Výrobok č. ${i + 1}`,
        sarza: `L${String(100000 + i)}`,
        hmotnost: `${(0.1 + (i % 50) / 100).toFixed(3).replace('.', ',')} kg`,
        ean: String(858000000000 + i * 7919).slice(0, 12),
      },
    }));
    const profil = { tlaciaren: 'x', dpi: 203, jazyk: 'ovladac' };
    window.gc?.();
    const heap0 = performance.memory?.usedJSHeapSize ?? 0;
    const t0 = performance.now();
    const p = await T.pripravDavku(davka, [sablona], profil, new Date(2026, 11, 5));
    const cas = performance.now() - t0;
    window.gc?.(); // what the preparation keeps, not its garbage
    const heap1 = performance.memory?.usedJSHeapSize ?? 0;
    let bajtov = 0;
    for (const u of p.ulohy) for (const s of u.strany) bajtov += s.bity.length;
    window.posledna = p; // kept alive until the figures are read
    return { riadkov, cas, etikiet: p.etikiet, stran: p.stran, chyby: p.chyby.length, bajtov, heapMiB: (heap1 - heap0) / 2 ** 20 };
  }, riadkov);
}

// ---- run ----

// --expose-gc: every batch starts from a collected heap, so its peak is its own.
const o = await otvor({ volby: ['--js-flags=--expose-gc'], program: CHROMIUM_CELY });
try {
  await pripravStranku(o.page);
  // Chromium is a child of this process (playwright starts it), its renderers further down.
  const renderery = () => procesyVykreslovania(process.pid);

  console.log('Label 104 × 150 mm (text, date, EAN-13, dithered image), median of repeated renders');
  console.log('  dpi  dots          floor ms  bitmap ms  + new surface ms  preview ms  preview/floor  shrunk ms  shrunk/floor  first render ms (image converted)');
  const etikety = await benchEtiketa(o.page);
  for (const r of etikety) {
    console.log(`  ${String(r.dpi).padEnd(4)} ${`${r.W}×${r.H}`.padEnd(13)} ${r.podlaha.toFixed(2).padStart(8)}  ${r.render.toFixed(2).padStart(9)}  ${r.plocha.toFixed(2).padStart(16)}  ${r.nahlad.toFixed(2).padStart(10)}  ${(r.nahlad / r.podlaha).toFixed(2).padStart(13)}  ${r.zmensene.toFixed(2).padStart(9)}  ${(r.zmensene / r.podlaha).toFixed(2).padStart(12)}  ${r.prvy.toFixed(1).padStart(8)}`);
  }
  console.log('  (preview: the bitmap drawn into the design view\'s kept surface, against one getImageData + putImageData of the same size;');
  console.log(`   shrunk: the same below one screen pixel per dot, each pixel the mean of its dots, at ${ZOOM_ZMENSENY} px/mm;`);
  console.log('   new surface: the result\'s own canvas made afresh, as a caller without a kept surface pays)');
  for (const r of etikety) {
    for (const [co, ms] of [['preview', r.nahlad], ['shrunk preview', r.zmensene]]) {
      console.log(`  goal ${r.dpi} dpi: ${co} at most 2× the floor — ${ms <= 2 * r.podlaha ? 'HOLDS' : 'MISSED'} (${(ms / r.podlaha).toFixed(2)}×)`);
    }
  }
  const r203 = etikety.find((r) => r.dpi === 203);
  for (const [co, ms] of [['preview', r203.nahlad], ['shrunk preview', r203.zmensene]]) {
    console.log(`  goal: ${co} under 40 ms at 203 dpi — ${ms < 40 ? 'HOLDS' : 'MISSED'} (${ms.toFixed(1)} ms)`);
  }

  console.log('\nBatch, 100 × 60 mm at 203 dpi, two texts and an EAN-13 from each row\'s variables');
  console.log('  rows   time ms  rows/s   ms/row  labels  pages  bitmap MiB  JS heap kept +MiB  renderer peak MiB');
  await benchDavka(o.page, 50); // warm-up
  const vysledky = [];
  for (const riadkov of [100, 1000, 3000]) {
    await o.page.evaluate(() => window.gc?.());
    const pidy = renderery();
    vynulujSpicku(pidy);
    const r = await benchDavka(o.page, riadkov);
    r.spicka = spickaMiB(pidy);
    vysledky.push(r);
    console.log(`  ${String(riadkov).padEnd(5)} ${r.cas.toFixed(0).padStart(8)}  ${(riadkov / (r.cas / 1000)).toFixed(0).padStart(6)}  ${(r.cas / riadkov).toFixed(3).padStart(7)}  ${String(r.etikiet).padStart(6)}  ${String(r.stran).padStart(5)}  ${(r.bajtov / 2 ** 20).toFixed(1).padStart(10)}  ${r.heapMiB.toFixed(1).padStart(17)}  ${r.spicka.toFixed(0).padStart(17)}`);
  }
  const naRiadok = vysledky.map((r) => r.cas / r.riadkov);
  console.log(`  growth: ms per row ${naRiadok.map((x) => x.toFixed(3)).join(' → ')} (constant = linear)`);
  console.log('  goal: at least 1,000 rows/s, linear growth, memory bounded by the bitmaps the batch holds');
  const r1000 = vysledky.find((r) => r.riadkov === 1000);
  const rychlost = 1000 / (r1000.cas / 1000);
  console.log(`  goal: at least 1,000 rows/s at 1,000 rows — ${rychlost >= 1000 ? 'HOLDS' : 'MISSED'} (${rychlost.toFixed(0)} rows/s)`);
  const rast = naRiadok.at(-1) / naRiadok[0];
  console.log(`  goal: linear growth (ms per row at 3,000 within 1.5× of 100) — ${rast <= 1.5 ? 'HOLDS' : 'MISSED'} (${rast.toFixed(2)}×)`);
  console.log('  peer (CSV merge → PDF → 1-bit pages, same machine): 202 labels/s at 1,000; 63.5 s and 4.1 GB at 3,000');
} finally {
  await o.zatvor();
}
