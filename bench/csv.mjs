// Parsing a CSV batch file (citajCsv) of 10,000 and 100,000 records, each timed against a plain
// split of the same text into lines and fields in the same run.
// Run: node --expose-gc bench/csv.mjs [rounds]
// Goal: 100,000 records within 5 s (a parser that went over the text again per record would take
// minutes). The plain split is the floor: how long merely cutting the text takes on this machine.
import { citajCsv } from '../ui/js/tlac.js';

const KOLA = Number(process.argv[2]) || 5;

const subor = (n) => {
  const riadky = ['sablona;pocet;kod'];
  for (let i = 0; i < n; i++) riadky.push(`Tlačenka;${i % 7};"K${i}"`);
  return riadky.join('\r\n');
};
const podlaha = (text) => text.split('\r\n').map((r) => r.split(';'));

/** Median time of one call in ms, after a warm-up round. */
function zmeraj(f, text) {
  f(text);
  const casy = [];
  for (let i = 0; i < KOLA; i++) {
    globalThis.gc?.();
    const t0 = process.hrtime.bigint();
    f(text);
    casy.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  casy.sort((a, b) => a - b);
  return casy[casy.length >> 1];
}

const vysledky = {};
for (const n of [10_000, 100_000]) {
  const text = subor(n);
  if (citajCsv(text).riadky.length !== n) throw new Error(`citajCsv read the wrong number of ${n} records`);
  vysledky[n] = { csv: zmeraj(citajCsv, text), podlaha: zmeraj(podlaha, text) };
  const v = vysledky[n];
  console.log(`${String(n).padStart(7)} records: citajCsv ${v.csv.toFixed(1).padStart(8)} ms, plain split ${v.podlaha.toFixed(1).padStart(7)} ms (×${(v.csv / v.podlaha).toFixed(1)}), median of ${KOLA}`);
}
const velky = vysledky[100_000].csv;
console.log(`goal: 100,000 records within 5 s — ${velky < 5000 ? 'HOLDS' : 'MISSED'} (${velky.toFixed(0)} ms)`);
