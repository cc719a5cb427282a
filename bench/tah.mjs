// Dragging an element on a 104 × 150 mm label in the design view, in headless Chromium: the whole
// page in demonstration mode, one pointer move per display frame (each move asks for a render
// and a redraw of the preview), at 203, 300 and 600 dpi. Not a test: it prints the frame times
// and whether each goal holds.
//
//   node bench/tah.mjs [frames]        (default 240 frames per resolution)
import { otvor } from '../tests/prehliadac/prehliadac.js';
import { fotka } from './fotka.mjs';

const SNIMKOV = Number(process.argv[2]) || 240;

const sablona = (foto) => ({
  id: 's-bench', nazov: 'Bench', sirka: 104, vyska: 150, stlpce: 1, medzeraX: 0, medzeraY: 3, ukazka: {},
  prvky: [
    { id: 'o', typ: 'obrazok', x: 4, y: 4, w: 60, h: 60, src: foto, rezim: 'rozptyl', prah: 128 },
    { id: 't', typ: 'text', text: 'Bravčová tlačenka\nMäsový výrobok varený, chladený', x: 4, y: 70, w: 96, velkost: 14, tucne: true, zmestit: true },
    { id: 'd', typ: 'datum', predpona: 'Spotrebujte do: ', dni: 7, x: 4, y: 90, w: 96, velkost: 12 },
    { id: 'k', typ: 'kod', kod: 'ean13', hodnota: '858123456789', x: 10, y: 105, w: 80, h: 35 },
  ],
});

async function behPriDpi(o, dpi, foto) {
  const page = await o.page.context().browser().newPage();
  await page.setViewportSize({ width: 1380, height: 880 });
  const s = sablona(foto);
  await page.addInitScript(({ s, dpi }) => {
    localStorage.clear();
    localStorage.setItem('tabrino-skuska:sablony/s-bench.json', JSON.stringify(s));
    localStorage.setItem('tabrino-skuska:/nastavenia.json', JSON.stringify({
      jazyk: 'en', profily: [{ id: 'tl', nazov: 'Bench', dpi, maxSirka: 104 }], aktivnyProfil: 'tl', poslednaSablona: 's-bench',
    }));
  }, { s, dpi });
  await page.goto(new URL('/index.html', o.page.url()).href);
  await page.waitForSelector('body[data-pripravene="1"]');
  await page.waitForTimeout(800); // the image decoded and converted once, as before a real drag
  const r = await page.evaluate(async (snimkov) => {
    const snimok = () => new Promise((ok) => requestAnimationFrame(ok));
    await snimok();
    const vrstva = document.querySelector('.boxy');
    const box = [...vrstva.children].find((b) => b.dataset.id === 't');
    const z = parseFloat(document.querySelector('.etiketa').style.width) / 104;
    const r0 = box.getBoundingClientRect();
    const x0 = r0.left + 5;
    const y0 = r0.top + 5;
    const udalost = (typ, x, y) => new PointerEvent(typ, { bubbles: true, pointerId: 1, button: 0, buttons: 1, clientX: x, clientY: y, isPrimary: true });
    box.dispatchEvent(udalost('pointerdown', x0, y0));
    // The preview's redraws, seen as changes of the dragged box's place.
    let prekreslenia = 0;
    const pozor = new MutationObserver(() => prekreslenia++);
    pozor.observe(box, { attributes: true, attributeFilter: ['style'] });
    const casy = [];
    let posledny = performance.now();
    for (let i = 1; i <= snimkov; i++) {
      const t = await snimok();
      casy.push(t - posledny);
      posledny = t;
      // a pointer moving 3 px a frame, back and forth across the label
      const dx = 3 * (i % 100 < 50 ? i % 100 : 100 - (i % 100));
      vrstva.dispatchEvent(udalost('pointermove', x0 + dx, y0 + (i % 7)));
    }
    // The last move: where the box must be once the next frame has drawn.
    const koniecX = x0 + 150;
    vrstva.dispatchEvent(udalost('pointermove', koniecX, y0));
    await snimok();
    await snimok();
    const ocakavane = (Math.round((4 + 150 / z) * 2) / 2) * z; // snapped to 0.5 mm
    const dobehol = Math.abs(parseFloat(box.style.left) - ocakavane) < 0.5;
    vrstva.dispatchEvent(udalost('pointerup', koniecX, y0));
    pozor.disconnect();
    return { casy: casy.slice(1), prekreslenia, dobehol, z };
  }, SNIMKOV);
  await page.close();
  return r;
}

const percentil = (a, p) => {
  const s = [...a].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

const o = await otvor();
try {
  const foto = await fotka(o.page);
  console.log(`Dragging a text on a 104 × 150 mm label (text, date, EAN-13, dithered image), headless Chromium, ${SNIMKOV} frames each`);
  console.log('  dpi  zoom px/mm  fps    frame ms: p50   p90   p99   max   renders/moves  caught up');
  const vysledky = [];
  for (const dpi of [203, 300, 600]) {
    const r = await behPriDpi(o, dpi, foto);
    const spolu = r.casy.reduce((a, b) => a + b, 0);
    const fps = (r.casy.length / spolu) * 1000;
    vysledky.push({ dpi, fps, ...r });
    console.log(`  ${String(dpi).padEnd(4)} ${r.z.toFixed(2).padStart(10)}  ${fps.toFixed(1).padStart(5)}  ${[50, 90, 99, 100].map((p) => percentil(r.casy, p).toFixed(1).padStart(5)).join(' ')}   ${`${r.prekreslenia}/${SNIMKOV + 1}`.padStart(13)}  ${r.dobehol ? 'yes' : 'NO'}`);
  }
  const pri300 = vysledky.find((v) => v.dpi === 300);
  console.log(`  goal: 30 fps or more at 300 dpi — ${pri300.fps >= 30 ? 'HOLDS' : 'MISSED'} (${pri300.fps.toFixed(1)} fps)`);
  const bezNahromadenia = vysledky.every((v) => v.dobehol && v.prekreslenia <= SNIMKOV + 1);
  console.log(`  goal: no backlog (at most one render per frame, the last move drawn at the next frame) — ${bezNahromadenia ? 'HOLDS' : 'MISSED'}`);
  console.log('  the real WebKitGTK window is not measured here (see bench/README.md)');
} finally {
  await o.zatvor();
}
