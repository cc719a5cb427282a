// Dragging an element on a 104 × 150 mm label in the design view: the whole page in
// demonstration mode, one pointer move per display frame (each move asks for a render and a
// redraw of the preview), at 203, 300 and 600 dpi, in headless Chromium and, given its runner,
// in WebKitGTK, the product's engine. Both run the same measurement (tah_meranie.mjs) against
// the same engine's floors. Not a test: it prints the frame times and whether each goal holds.
//
//   node bench/tah.mjs [frames] [--webkit build/bench/tah_webkit]     (default 240 frames)
// tools/bench-tah builds the WebKitGTK runner and runs both engines.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { otvor } from '../tests/prehliadac/prehliadac.js';
import { OKNO, DPI, SNIMKOV, STRANKA_PRIPRAVY, zhrn, fps, bezNahromadenia, CIEL_FPS } from './tah_meranie.mjs';

const BENCH = path.dirname(fileURLToPath(import.meta.url));
const argumenty = process.argv.slice(2);
const iWebkit = argumenty.indexOf('--webkit');
const WEBKIT = iWebkit >= 0 ? argumenty.splice(iWebkit, 2)[1] : null;
const snimkov = Number(argumenty[0]) || SNIMKOV;
const LIMIT_WEBKIT_MS = 15 * 60_000;

const TYPY = { '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8' };

async function chromium() {
  const o = await otvor({ kontext: { viewport: { width: OKNO.sirka, height: OKNO.vyska } } });
  try {
    const kontext = o.page.context();
    // The bench files beside the page files, as the WebKitGTK runner serves them.
    await kontext.route('**/__bench/**', async (cesta) => {
      const subor = path.join(BENCH, new URL(cesta.request().url()).pathname.slice('/__bench/'.length));
      if (path.dirname(subor) !== BENCH) return cesta.fulfill({ status: 404 });
      cesta.fulfill({ body: await fs.readFile(subor), contentType: TYPY[path.extname(subor)] ?? 'application/octet-stream' });
    });
    const vysledky = [];
    for (const dpi of DPI) {
      const page = await kontext.newPage();
      await page.goto(`${o.url}${STRANKA_PRIPRAVY}?dpi=${dpi}`);
      await page.waitForURL('**/index.html');
      vysledky.push(await page.evaluate(async (n) => (await import('/__bench/tah_meranie.mjs')).meraj(n), snimkov));
      await page.close();
    }
    return { stroj: `headless Chromium ${kontext.browser().version()}`, vysledky, chyby: o.chyby };
  } finally {
    await o.zatvor();
  }
}

/** The WebKitGTK runner's figures: its lines "STROJ …" and "VYSLEDOK {json}". */
function webkit(program) {
  return new Promise((ok, zle) => {
    const p = spawn(program, [BENCH, String(snimkov), String(OKNO.sirka), String(OKNO.vyska), ...DPI.map(String)], {
      stdio: ['ignore', 'pipe', 'pipe'], timeout: LIMIT_WEBKIT_MS,
    });
    let von = '';
    let chyby = '';
    p.stdout.on('data', (d) => { von += d; });
    p.stderr.on('data', (d) => { chyby += d; });
    p.on('error', zle);
    p.on('close', (kod) => {
      const riadky = von.split('\n');
      const stroj = riadky.find((r) => r.startsWith('STROJ '))?.slice(6) ?? 'WebKitGTK';
      const vysledky = riadky.filter((r) => r.startsWith('VYSLEDOK ')).map((r) => JSON.parse(r.slice(9)));
      if (kod !== 0) return zle(new Error(`${program} ended with ${kod}: ${chyby.split('\n').filter((r) => r.startsWith('tah_webkit')).join(' ')}`));
      ok({ stroj, vysledky });
    });
  });
}

const behy = [await chromium()];
for (const riadok of zhrn(behy[0].vysledky, behy[0].stroj)) console.log(riadok);
if (WEBKIT) {
  console.log('');
  try {
    behy.push(await webkit(WEBKIT));
    for (const riadok of zhrn(behy[1].vysledky, behy[1].stroj)) console.log(riadok);
  } catch (e) {
    console.log(`WebKitGTK: not measured — ${e.message}`);
    behy.push(null);
  }
  const vsetky = behy.every((b) => b && b.vysledky.length === DPI.length);
  const pri300 = (b) => b.vysledky.find((r) => r.dpi === 300);
  console.log('');
  console.log(`goal in both engines: ${CIEL_FPS} fps or more at 300 dpi — ${vsetky && behy.every((b) => fps(pri300(b).tah) >= CIEL_FPS) ? 'HOLDS' : 'MISSED'}`);
  console.log(`goal in both engines: the drag never falls behind the pointer — ${vsetky && behy.every((b) => b.vysledky.every(bezNahromadenia)) ? 'HOLDS' : 'MISSED'}`);
} else {
  console.log('  (WebKitGTK, the product\'s engine, is measured by tools/bench-tah)');
}
