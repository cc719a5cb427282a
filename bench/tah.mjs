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
import { otvor, CHROMIUM_CELY } from '../tests/prehliadac/prehliadac.js';
import { OKNO, DPI, SNIMKOV, STRANKA_PRIPRAVY, zhrn, fps, bezNahromadenia, CIEL_FPS } from './tah_meranie.mjs';

const BENCH = path.dirname(fileURLToPath(import.meta.url));
const argumenty = process.argv.slice(2);
const iWebkit = argumenty.indexOf('--webkit');
const WEBKIT = iWebkit >= 0 ? argumenty.splice(iWebkit, 2)[1] : null;
const snimkov = Number(argumenty[0]) || SNIMKOV;
const LIMIT_WEBKIT_MS = 15 * 60_000;

const TYPY = { '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8' };

async function chromium() {
  const o = await otvor({ kontext: { viewport: { width: OKNO.sirka, height: OKNO.vyska } }, program: CHROMIUM_CELY });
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

// WebKitGTK's rasterizer: the runner chooses it as the window does (Skia's CPU rasterizer when
// the display's only OpenGL is a software one, as under Xvfb; the engine's defaults on a GPU).
// The second run, for comparison only, sets the switch to 0 as a user could, which keeps the
// engine's GPU path, through Mesa's software OpenGL here.
const SKIA_CPU = 'WEBKIT_SKIA_ENABLE_CPU_RENDERING';
const KOMPOZICIA = 'WEBKIT_DISABLE_COMPOSITING_MODE';
const BEHY_WEBKIT = [
  { popis: 'as the program runs it', prostredie: { [SKIA_CPU]: null, [KOMPOZICIA]: null } },
  { popis: "with the engine's GPU path, for comparison only", prostredie: { [SKIA_CPU]: '0', [KOMPOZICIA]: null } },
];

/** The WebKitGTK runner's figures: its lines "STROJ …" and "VYSLEDOK {json}". */
function webkit(program, { popis, prostredie }) {
  const env = { ...process.env, ...prostredie };
  for (const [k, v] of Object.entries(env)) if (v == null) delete env[k];
  return new Promise((ok, zle) => {
    const p = spawn(program, [BENCH, String(snimkov), String(OKNO.sirka), String(OKNO.vyska), ...DPI.map(String)], {
      stdio: ['ignore', 'pipe', 'pipe'], timeout: LIMIT_WEBKIT_MS, env,
    });
    let von = '';
    let chyby = '';
    p.stdout.on('data', (d) => { von += d; });
    p.stderr.on('data', (d) => { chyby += d; });
    p.on('error', zle);
    p.on('close', (kod) => {
      const riadky = von.split('\n');
      const stroj = `${riadky.find((r) => r.startsWith('STROJ '))?.slice(6) ?? 'WebKitGTK'}, ${popis}`;
      const vysledky = riadky.filter((r) => r.startsWith('VYSLEDOK ')).map((r) => JSON.parse(r.slice(9)));
      if (kod !== 0) return zle(new Error(`${program} ended with ${kod}: ${chyby.split('\n').filter((r) => r.startsWith('tah_webkit')).join(' ')}`));
      ok({ stroj, vysledky });
    });
  });
}

const chrom = await chromium();
for (const riadok of zhrn(chrom.vysledky, chrom.stroj)) console.log(riadok);
if (WEBKIT) {
  const webkity = [];
  for (const beh of BEHY_WEBKIT) {
    console.log('');
    try {
      const w = await webkit(WEBKIT, beh);
      for (const riadok of zhrn(w.vysledky, w.stroj)) console.log(riadok);
      webkity.push(w);
    } catch (e) {
      console.log(`WebKitGTK ${beh.popis}: not measured — ${e.message}`);
      webkity.push(null);
    }
  }
  // The goals hold for the product when they hold in Chromium and in the program's own engine setup.
  const behy = [chrom, webkity[0]];
  const vsetky = behy.every((b) => b && b.vysledky.length === DPI.length);
  const pri300 = (b) => b.vysledky.find((r) => r.dpi === 300);
  console.log('');
  console.log(`goal in both engines: ${CIEL_FPS} fps or more at 300 dpi — ${vsetky && behy.every((b) => fps(pri300(b).tah) >= CIEL_FPS) ? 'HOLDS' : 'MISSED'}`);
  console.log(`goal in both engines: the drag never falls behind the pointer — ${vsetky && behy.every((b) => b.vysledky.every(bezNahromadenia)) ? 'HOLDS' : 'MISSED'}`);
} else {
  console.log('  (WebKitGTK, the product\'s engine, is measured by tools/bench-tah)');
}
