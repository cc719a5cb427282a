// The renderer at its limits in headless Chromium: sources other than data URLs, labels no
// surface can hold, ink wider than any work surface, element ids named like prototype members,
// and the faces that print the offered families on this system.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { otvor } from './prehliadac.js';

let o;
before(async () => {
  o = await otvor({ moduly: { R: '/js/render.js', O: '/js/obrazky.js' } });
});
after(async () => {
  await o?.zatvor();
});

test('only data URLs load: other sources are missing images and nothing is fetched', async () => {
  const ziadosti = [];
  o.page.on('request', (r) => ziadosti.push(r.url()));
  const vysledky = await o.page.evaluate(async () => {
    const zdroje = [
      `${location.origin}/ikona.svg`, 'ikona.svg', 'blob:x', 'javascript:1', ' data:image/png;base64,xx',
      'data:image/svg+xml;base64,' + btoa('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>'),
    ];
    const out = [];
    for (const src of zdroje) out.push((await window.O.nacitajObrazok(src)) != null);
    return out;
  });
  assert.deepEqual(vysledky, [false, false, false, false, false, true]);
  assert.deepEqual(ziadosti.filter((u) => u.includes('ikona.svg')), []);
});

test('a label too large is refused before anything is made, with its key and size', async () => {
  const r = await o.page.evaluate(() => {
    const out = [];
    for (const [sirka, vyska, dpi] of [[1e6, 50, 203], [300, 1000, 600], [100, 1e5, 600]]) {
      try {
        const v = window.R.vykresli({ sirka, vyska, prvky: [] }, { dpi });
        out.push({ ok: [v.sirkaPx, v.vyskaPx], nahlad: window.R.zmestiSaNahlad(v.sirkaPx, v.vyskaPx) });
      } catch (e) {
        out.push({ kluc: e.kluc, w: e.w });
      }
    }
    return out;
  });
  assert.deepEqual(r, [
    { kluc: 'chyba.velkaEtiketa', w: 7992126 },
    { ok: [7087, 23622], nahlad: false },
    { kluc: 'chyba.velkaEtiketa', w: 2362 },
  ]);
});

test('text wider than any work surface never prints as a black band', async () => {
  const r = await o.page.evaluate(() => {
    const sablona = {
      sirka: 100, vyska: 40,
      prvky: [{ id: 'k', typ: 'kod', kod: 'code128', hodnota: 'W'.repeat(3000), x: 0, y: 0, w: 100, h: 40, textPod: true, velkostTextu: 40 }],
    };
    const v = window.R.vykresli(sablona, { dpi: 203 });
    const s = (v.sirkaPx + 7) >> 3;
    // rows of the digits: below the bars
    const od = Math.round(40 * 7.99213 - 1.05 * (40 * 203) / 72) + 2;
    let cierne = 0;
    let vsetky = 0;
    for (let y = od; y < v.vyskaPx; y++) {
      for (let x = 0; x < v.sirkaPx; x++) {
        vsetky++;
        if (v.bity[y * s + (x >> 3)] & (0x80 >> (x & 7))) cierne++;
      }
    }
    return { podiel: cierne / vsetky, cierne };
  });
  assert.ok(r.cierne > 0, 'the text prints');
  assert.ok(r.podiel < 0.6, `ink share under the bars ${r.podiel}`);
});

test('element ids named like prototype members get their boxes and error records', async () => {
  const r = await o.page.evaluate(() => {
    const prvky = ['__proto__', 'constructor', 'p"\'<'].map((id, i) => ({ id, typ: 'kod', kod: 'ean13', hodnota: 'x', x: 30 * i, y: 0, w: 20, h: 10 }));
    const v = window.R.vykresli({ sirka: 100, vyska: 20, prvky }, { dpi: 203 });
    return { boxy: Object.keys(v.boxy), chyby: v.chyby.map((c) => c.id) };
  });
  assert.deepEqual(r.boxy, ['__proto__', 'constructor', 'p"\'<']);
  assert.deepEqual(r.chyby, ['__proto__', 'constructor', 'p"\'<']);
});

test('every offered family prints with an installed face of its kind', async () => {
  const r = await o.page.evaluate(async () => {
    await document.fonts.ready;
    const c = document.createElement('canvas').getContext('2d');
    const sirka = (font) => {
      c.font = font;
      return c.measureText('Mäsový výrobok 0123456789 WWW iii').width;
    };
    const out = {};
    for (const rodina of window.R.PISMA) {
      const nahradne = window.R.NAHRADNE_PISMA[rodina];
      // the face the page chooses for the family equals the face of its mapped family
      // installed when it wins over either of two generic faces that differ from each other
      out[rodina] = [sirka(`40px "${rodina}", "${nahradne[0]}", Arial, sans-serif`), sirka(`40px "${nahradne[0]}", serif`), sirka(`40px "${nahradne[0]}", monospace`)];
    }
    return out;
  });
  for (const [rodina, [zvolene, nahradne, inak]] of Object.entries(r)) {
    assert.ok(Math.abs(zvolene - nahradne) < 0.01, `${rodina}: ${zvolene} vs ${nahradne}`);
    assert.equal(nahradne, inak, `${rodina}: its mapped face is installed`);
  }
  // the metric-compatible ones keep the widths of their originals
  assert.ok(Math.abs(r.Arial[0] - r['Arial Narrow'][0]) > 20, 'Narrow is narrower');
});
