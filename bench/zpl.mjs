// ZPL stream and Base64 text of one 104 × 150 mm page at 600 dpi, each timed
// against a plain copy of the same bytes in the same run.
// Run: node --expose-gc bench/zpl.mjs [rounds]
import { ZPL } from '../ui/js/jazyky/zpl.js';
import { bajtyNaB64 } from '../ui/js/strana.js';
import { bodyNaMm, naBody, maskaKonca } from '../ui/js/jednotky.js';

const DPI = 600;
const W = naBody(104, bodyNaMm(DPI)); // 2457 dots
const H = naBody(150, bodyNaMm(DPI)); // 3543 dots
const STRIDE = (W + 7) >> 3;
const KOLA = Number(process.argv[2]) || 25;

const bity = new Uint8Array(STRIDE * H);
let r = 0x2545f491;
for (let i = 0; i < bity.length; i++) {
  r ^= r << 13;
  r ^= r >>> 17;
  r ^= r << 5;
  bity[i] = r & 0xff;
}
for (let y = 0; y < H; y++) bity[y * STRIDE + STRIDE - 1] &= maskaKonca(W);

const strany = [{ bity, sirkaPx: W, vyskaPx: H, pocet: 1 }];
const profil = { dpi: DPI, posunX: 0, posunY: 0, tmavost: 15 };

// The baseline: a plain copy of the same bytes, one by one, into a new array,
// as both encoders write their output byte by byte into new arrays.
// The engine's block copy (memcpy) is shown for reference.
function kopia() {
  const ciel = new Uint8Array(bity.length);
  for (let i = 0; i < bity.length; i++) ciel[i] = bity[i];
  return ciel;
}
const kopiaBloku = () => bity.slice();

/** Median time of one call in ms, after a warm-up. */
function zmeraj(f) {
  let nic = 0;
  for (let i = 0; i < 5; i++) nic += f().length;
  const casy = [];
  for (let i = 0; i < KOLA; i++) {
    globalThis.gc?.(); // with --expose-gc: no collection of the last round inside this one
    const t0 = process.hrtime.bigint();
    nic += f().length;
    casy.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  casy.sort((a, b) => a - b);
  return { ms: casy[casy.length >> 1], nic };
}

const vysledky = {
  'copy, byte by byte': zmeraj(kopia),
  'copy, one block (memcpy)': zmeraj(kopiaBloku),
  'ZPL (vytvor)': zmeraj(() => ZPL.vytvor({ strany, profil })),
  'ZPL, page moved 3 dots left': zmeraj(() => ZPL.vytvor({ strany, profil: { ...profil, posunX: -0.127 } })),
  'Base64 (bajtyNaB64)': zmeraj(() => bajtyNaB64(bity)),
};

const zaklad = vysledky['copy, byte by byte'].ms;
console.log(`page ${W} × ${H} dots, ${bity.length} bytes of bits, median of ${KOLA} rounds`);
for (const [meno, { ms }] of Object.entries(vysledky)) {
  console.log(`${meno.padEnd(30)} ${ms.toFixed(3).padStart(8)} ms  ×${(ms / zaklad).toFixed(2).padStart(6)} of the copy`);
}
for (const meno of ['ZPL (vytvor)', 'Base64 (bajtyNaB64)']) {
  const pomer = vysledky[meno].ms / zaklad;
  console.log(`${meno}: ×${pomer.toFixed(2)} of the copy, goal ×5 ${pomer <= 5 ? 'met' : 'NOT met'}`);
}
