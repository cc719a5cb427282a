// The page's start-up in headless Chromium with stored settings it cannot take as they are: what it
// sets aside before its first settings write, what it refuses to write when that cannot be done, and
// stored keys that are prototype words. Each case runs the page's whole start-up again in a page kept
// for the file, its storage and fake host made anew (znova in aplikacia.js).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, zapisy, oznamy, zaznamOznamov } from './aplikacia.js';

const b = prehliadacSuboru();

describe('start-up: stored settings set aside', () => {
  test('whatever the page cannot take as stored is set aside whole before the first settings write', async () => {
    const profil = { id: 'tl-1', nazov: 'Sklad' };
    // [case, stored settings, refused read, backups there before, notice pattern, language, what the page keeps]
    const tabulka = [
      ['no JSON', '{"jazyk": "en",', null, {}, /nastavenia\.poskodene\.json/, 'sk', null],
      ['null', 'null', null, {}, /nastavenia\.poskodene\.json/, 'sk', null],
      ['a list', '[1, 2]', null, {}, /nastavenia\.poskodene\.json/, 'sk', null],
      ['a number', '5', null, {}, /nastavenia\.poskodene\.json/, 'sk', null],
      ['profiles as an object', JSON.stringify({ jazyk: 'en', profily: { 0: profil } }), null, {}, /tvar.*nastavenia\.poskodene\.json|shape.*nastavenia\.poskodene\.json/, 'en', 'en'],
      ['a batch row that is no record', JSON.stringify({ jazyk: 'en', profily: [profil], davka: [null, { sablonaId: 'x', pocet: 1 }] }), null, {}, /nastavenia\.poskodene\.json/, 'en', 'tl-1'],
      ['a refused read', JSON.stringify({ jazyk: 'en', profily: [profil] }), 'stream did not contain valid UTF-8', {}, /stream did not contain valid UTF-8.*nastavenia\.poskodene\.json/, 'sk', null],
      ['an earlier backup stays', 'null', null, { '/nastavenia.poskodene.json': 'prvá', '/nastavenia.poskodene (2).json': 'druhá' }, /nastavenia\.poskodene \(3\)\.json/, 'sk', null],
    ];
    for (const [pripad, text, zamietnute, predtym, oznam, jazyk, drzi] of tabulka) {
      const { page } = await b.znova({
        host: {
          subory: { '/nastavenia.json': text, ...predtym },
          zamietni: zamietnute ? { 'nacitaj:/nastavenia.json': zamietnute } : {},
        },
        hodiny: 'stoji',
      });
      await page.clock.runFor(1000);
      const poradie = (await volania(page))
        .filter((v) => v.prikaz === 'odloz_nastavenia' || (v.prikaz === 'uloz' && v.args.meno === 'nastavenia.json'))
        .map((v) => v.prikaz);
      assert.deepEqual(poradie, ['odloz_nastavenia', 'uloz'], pripad);
      const v = await page.evaluate(() => ({
        subory: Object.fromEntries([...window.__host.subory].filter(([k]) => k.startsWith('/nastavenia.poskodene'))),
        jazyk: window.__S.nast.jazyk,
        profily: window.__S.nast.profily.map((p) => p.id),
      }));
      const zalohy = Object.keys(predtym).length;
      const nova = zalohy ? `/nastavenia.poskodene (${zalohy + 1}).json` : '/nastavenia.poskodene.json';
      assert.deepEqual(v.subory, { ...predtym, [nova]: text }, pripad);
      assert.equal(v.jazyk, jazyk, pripad);
      if (drzi === 'tl-1') assert.deepEqual(v.profily, ['tl-1'], pripad);
      const o = await oznamy(page);
      assert.equal(o.length, 1, pripad);
      assert.equal(o[0].druh, 'chyba');
      assert.match(o[0].text, oznam, pripad);
    }
    // Settings the page takes as they are are never copied.
    const { page } = await b.znova({ host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk: 'en', profily: [profil] }) } }, hodiny: true });
    await page.clock.runFor(1000);
    assert.equal((await volania(page, 'odloz_nastavenia')).length, 0);
    assert.deepEqual(await zaznamOznamov(page), []);
  });

  test('settings that cannot be set aside are never written in that run, and a notice says so for good', async () => {
    const { page } = await b.znova({
      host: {
        subory: { '/nastavenia.json': '{"profily": [' },
        zamietni: { odloz_nastavenia: 'Is a directory (os error 21)' },
      },
      hodiny: true,
      kontext: { locale: 'en-GB' },
    });
    await page.clock.runFor(1000);
    await page.click('[data-vzhlad="sklo"]');
    await page.click('[data-tab="tlac"]');
    await page.click('[data-akcia="pridaj"]');
    await page.clock.runFor(120_000);
    assert.deepEqual(await zapisy(page, '/nastavenia.json'), []);
    const o = await oznamy(page);
    assert.equal(o.length, 1);
    assert.match(o[0].text, /Is a directory \(os error 21\)/);
    assert.deepEqual(await zaznamOznamov(page), o, 'the one notice of the run');
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Ukladám…', 'the settings change is unsaved');
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), false);
    assert.deepEqual(await zapisy(page, '/nastavenia.json'), [], 'a flush writes nothing either');
    assert.equal(await page.evaluate(() => window.__host.subory.get('/nastavenia.json')), '{"profily": [');
  });

  test('a stored "__proto__" key stays data and is written back', async () => {
    const text = '{"__proto__": {"jazyk": "en", "zlo": 1}, "krok": 2}';
    const { page } = await b.znova({ host: { subory: { '/nastavenia.json': text } }, hodiny: true });
    await page.clock.runFor(1000);
    const v = await page.evaluate(() => {
      const n = window.__S.nast;
      return {
        vlastny: Object.hasOwn(n, '__proto__'),
        prototyp: Object.getPrototypeOf(n) === Object.prototype,
        zlo: 'zlo' in n,
        jazyk: n.jazyk,
        krok: n.krok,
        zapisane: window.__host.subory.get('/nastavenia.json'),
      };
    });
    assert.equal(v.vlastny, true);
    assert.equal(v.prototyp, true);
    assert.equal(v.zlo, false);
    assert.equal(v.jazyk, 'sk');
    assert.equal(v.krok, 2);
    assert.deepEqual(Object.getOwnPropertyDescriptor(JSON.parse(v.zapisane), '__proto__')?.value, { jazyk: 'en', zlo: 1 });
  });
});
