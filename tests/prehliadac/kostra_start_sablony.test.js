// The page's start-up sequence in headless Chromium: template files of the wrong shape, two files
// of one id, the batch rows kept (files it cannot take whole are kostra_start_necitatelne.test.js,
// the settings' part kostra_start.test.js). Each case runs the page's whole start-up again in a page
// kept for the file, its storage and fake host made anew (znova in aplikacia.js).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, sablona } from './aplikacia.js';

const b = prehliadacSuboru();

describe('start-up: templates', () => {
  test('template files of the wrong shape are skipped; listed files mean no samples', async () => {
    const zle = { 'a.json': 'null', 'b.json': '[]', 'c.json': '5', 'd.json': '{"id": "', 'e.json': '{"id": "", "prvky": []}', 'f.json': '{"id": "f"}' };
    const subory = Object.fromEntries(Object.entries(zle).map(([m, t]) => [`sablony/${m}`, t]));
    const { page, chyby } = await b.znova({ host: { subory }, hodiny: true });
    await page.clock.runFor(1000);
    assert.deepEqual(await page.evaluate(() => window.__S.sablony), []);
    assert.equal((await volania(page, 'uloz')).filter((v) => v.args.druh === 'sablony').length, 0);
    assert.deepEqual(chyby, []);
    // With one good file beside them, that one is the page's only template.
    const { page: p2 } = await b.znova({
      host: { subory: { ...subory, 'sablony/g.json': JSON.stringify(sablona('g', 7)) } },
    });
    assert.deepEqual(await p2.evaluate(() => window.__S.sablony.map((s) => [s.id, s.nazov])), [['g', '7']]);
  });

  test('two files with one id: the {id}.json one is taken and an edit never writes the other', async () => {
    // [file names in listing order around the own file]
    for (const ina of ['a-kopia.json', 'z-kopia.json']) {
      const { page } = await b.znova({
        host: {
          subory: {
            [`sablony/${ina}`]: JSON.stringify(sablona('s-m', 'z kópie')),
            'sablony/s-m.json': JSON.stringify(sablona('s-m', 'vlastná')),
          },
        },
        hodiny: true,
      });
      await page.clock.runFor(1000);
      assert.deepEqual(await page.evaluate(() => window.__S.sablony.map((s) => s.nazov)), ['vlastná'], ina);
      await page.evaluate(async () => {
        const u = await import('/js/ukladanie.js');
        u.zmena(() => (window.__S.sablony[0].nazov = 'upravená'));
      });
      await page.clock.runFor(600);
      assert.deepEqual((await volania(page, 'uloz')).filter((v) => v.args.druh === 'sablony').map((v) => v.args.meno), ['s-m.json'], ina);
      assert.equal(JSON.parse(await page.evaluate((n) => window.__host.subory.get(`sablony/${n}`), ina)).nazov, 'z kópie');
    }
  });

  test('batch rows: kept while their file is listed, even unreadable; all kept when listing fails', async () => {
    const nast = JSON.stringify({
      jazyk: 'sk',
      davka: [{ sablonaId: 's-a', pocet: 1 }, { sablonaId: 's-zla', pocet: 2 }, { sablonaId: 's-prec', pocet: 3 }, null, 7],
    });
    // [refusals, batch rows left, templates loaded]
    const tabulka = [
      [{ 'nacitaj:sablony/s-zla.json': 'V/V chyba' }, ['s-a', 's-zla'], ['s-a']],
      [{ zoznam: 'Priečinok sa nedá čítať' }, ['s-a', 's-zla', 's-prec'], []],
    ];
    for (const [zamietni, riadky, nacitane] of tabulka) {
      const { page } = await b.znova({
        host: {
          subory: {
            '/nastavenia.json': nast,
            'sablony/s-a.json': JSON.stringify(sablona('s-a', 'Alfa')),
            'sablony/s-zla.json': JSON.stringify(sablona('s-zla', 'Zlá')),
          },
          zamietni,
        },
        hodiny: true,
      });
      await page.clock.runFor(1000);
      const v = await page.evaluate(() => ({
        riadky: window.__S.nast.davka.map((r) => r.sablonaId),
        sablony: window.__S.sablony.map((s) => s.id),
        ulozene: JSON.parse(window.__host.subory.get('/nastavenia.json')).davka.map((r) => r.sablonaId),
      }));
      assert.deepEqual(v, { riadky, sablony: nacitane, ulozene: riadky }, JSON.stringify(zamietni));
      assert.equal((await volania(page, 'uloz')).filter((x) => x.args.druh === 'sablony').length, 0, 'no samples');
    }
  });

});
