// The page's start-up sequence in headless Chromium: the first run, the language and the profile
// it makes (stored settings it cannot take are kostra_start_ulozene.test.js, the templates' part
// kostra_start_sablony.test.js). Each case runs the page's whole start-up again in a page kept for
// the file, its storage and fake host made anew (znova in aplikacia.js); fake timers where they matter.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru } from './aplikacia.js';

const b = prehliadacSuboru();

describe('start-up: settings', () => {
  test('a first run takes the system language: sk and cs Slovak, en and de English', async () => {
    // [locale, language, tab caption]
    const tabulka = [
      ['sk-SK', 'sk', 'Tlač'],
      ['cs-CZ', 'sk', 'Tlač'],
      ['en-US', 'en', 'Print'],
      ['de-DE', 'en', 'Print'],
    ];
    for (const [locale, jazyk, tab] of tabulka) {
      const { page } = await b.znova({ kontext: { locale } });
      assert.equal(await page.evaluate(() => window.__S.nast.jazyk), jazyk, locale);
      assert.equal(await page.locator('[data-tab="tlac"]').textContent(), tab, locale);
    }
  });

  test('settings without a language stay Slovak whatever the system says', async () => {
    const { page } = await b.znova({
      kontext: { locale: 'en-US' },
      host: { subory: { '/nastavenia.json': JSON.stringify({ vzhlad: 'sklo' }) } },
    });
    assert.equal(await page.evaluate(() => window.__S.nast.jazyk), 'sk');
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'sklo');
  });

  test('a first run: two samples, a profile of the datamax preset, one batch row, Tlačenka open', async () => {
    const { page } = await b.znova({
      host: { tlaciarne: { zoznam: ['Kancelária', 'Sklad E-4205'], predvolena: 'Kancelária' } },
      hodiny: true,
    });
    await page.clock.runFor(1000);
    const v = await page.evaluate(() => {
      const S = window.__S;
      const subory = window.__host.subory;
      return {
        nazvy: S.sablony.map((s) => s.nazov),
        aktivna: S.sablony.find((s) => s.id === S.aktivna).nazov,
        profil: [S.nast.profily.length, S.nast.profily[0].vyrobca, S.nast.profily[0].tlaciaren, S.nast.aktivnyProfil === S.nast.profily[0].id],
        davka: S.nast.davka.map((r) => [S.sablony.find((s) => s.id === r.sablonaId).nazov, r.pocet, r.premenne]),
        subory: [...subory.keys()].sort().map((k) => k.replace(/s-[a-z0-9]+\.json$/, 's-….json')),
        zhoda: S.sablony.every((s) => subory.get(`sablony/${s.id}.json`) === JSON.stringify(s, null, 1)),
        nastavenia: subory.get('/nastavenia.json') === JSON.stringify(S.nast, null, 1),
      };
    });
    assert.deepEqual(v, {
      nazvy: ['Štítok 50×30', 'Tlačenka'],
      aktivna: 'Tlačenka',
      profil: [1, 'datamax', 'Sklad E-4205', true],
      davka: [['Tlačenka', 10, { hmotnost: '0,250 kg' }]],
      subory: ['/nastavenia.json', 'sablony/s-….json', 'sablony/s-….json'],
      zhoda: true,
      nastavenia: true,
    });
  });

  test('the default printer fills a new profile when no printer matches the preset', async () => {
    const { page } = await b.znova({ host: { tlaciarne: { zoznam: ['Kancelária'], predvolena: 'Kancelária' } } });
    assert.equal(await page.evaluate(() => window.__S.nast.profily[0].tlaciaren), 'Kancelária');
  });

});
