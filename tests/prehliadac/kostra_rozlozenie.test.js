// The top bar's layout in headless Chromium: nothing overlaps from the smallest window width up, in
// both languages, with a long version text (the rest of the shell is kostra.test.js). Started in
// the file's kept page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru } from './aplikacia.js';

const b = prehliadacSuboru();

describe('top bar layout', () => {
  // The bar's parts as boxes, and whether the update button shows its whole caption.
  const rozlozenie = (page) => page.evaluate(() => {
    const box = (sel) => {
      const r = document.querySelector(sel).getBoundingClientRect();
      return { l: r.left, r: r.right, t: r.top, b: r.bottom };
    };
    const akt = document.querySelector('.znak-akt');
    const lista = document.querySelector('.lista');
    const cs = getComputedStyle(lista);
    return {
      lista: box('.lista'), vnutro: [parseFloat(cs.paddingLeft), parseFloat(cs.paddingRight)],
      znacka: box('.znacka'), verzia: box('.verzia'), akt: box('.znak-akt'), taby: box('.taby'), vpravo: box('.vpravo'),
      cely: akt.scrollWidth <= akt.clientWidth,
    };
  });

  test('nothing overlaps from 1,100 px up, in both languages, a long version included', async () => {
    // [interface language, prepared version, widths at which the caption must show whole]
    const pripady = [
      ['sk', '0.3.0', 1100],
      ['en', '0.3.0', 1100],
      ['sk', '10.20.300', 1300],
      ['en', '10.20.300', 1200],
      ['sk', '100.200.3000-beta.12', Infinity],
    ];
    for (const [jazyk, verzia, celyOd] of pripady) {
      const { page } = await b.znova({ host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk }) } }, kontext: { viewport: { width: 1100, height: 700 } } });
      await page.evaluate(async (v) => {
        window.__S.aktualizacia = v;
        (await import('/js/kostra.js')).kresliKostru();
      }, verzia);
      for (let sirka = 1100; sirka <= 1400; sirka += 20) {
        await page.setViewportSize({ width: sirka, height: 700 });
        const r = await rozlozenie(page);
        const kde = `${jazyk} ${verzia} at ${sirka} px: ${JSON.stringify(r)}`;
        // In order, apart, each within the one before it: nothing runs under anything.
        assert.ok(r.lista.l + r.vnutro[0] <= r.znacka.l + 0.5, kde);
        assert.ok(r.verzia.r <= r.akt.l && r.akt.r <= r.znacka.r + 0.5, kde);
        assert.ok(r.znacka.r + 8 <= r.taby.l && r.taby.r + 8 <= r.vpravo.l, kde);
        assert.ok(r.vpravo.r <= r.lista.r - r.vnutro[1] + 0.5, kde);
        assert.ok(r.akt.t >= r.lista.t && r.akt.b <= r.lista.b, kde);
        if (sirka >= celyOd) assert.ok(r.cely, `${kde}: the caption is cut`);
      }
    }
  });
});
