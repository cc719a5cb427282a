// The page's start-up in headless Chromium with template files it cannot take whole: elements that
// are no records, files that cannot be loaded, a last-used template gone, and the ready mark set only
// once the shell is drawn. Each case runs the page's whole start-up again in a page kept for the
// file, its storage and fake host made anew (znova in aplikacia.js).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, zaznamOznamov, sablona, odpovedzAno } from './aplikacia.js';

const b = prehliadacSuboru();

describe('start-up: templates that cannot be taken', () => {
  test('elements that are no records are left out with one notice per template; no stored content stops the start', async () => {
    const zle = [null, 5, 'text', [1], true];
    const prvky = [zle[0], { id: 'p-1', typ: 'text', x: 1, y: 1, w: 20, text: 'A' }, ...zle.slice(1)];
    // Odd but parseable templates beside it: none of them may keep the shell from becoming ready.
    const divne = {
      'sablony/s-c.json': JSON.stringify({ id: 's-c', nazov: { x: 1 }, sirka: 'široká', vyska: null, stlpce: -3, prvky: [{ typ: 'kod', hodnota: null }, { typ: 'obrazok', src: 5 }, { id: 7, typ: 'datum', dni: 'x' }], ukazka: 9 }),
      'sablony/s-d.json': JSON.stringify({ id: 's-d', nazov: 'Delta', prvky: [{ id: 'p', typ: 'tvar', w: 'a', h: {}, hrubka: null }, { id: 'q', typ: 'neznamy' }] }),
    };
    for (const posledna of ['s-a', 's-c', 's-d']) {
      const { page, chyby } = await b.znova({
        host: {
          subory: {
            '/nastavenia.json': JSON.stringify({ poslednaSablona: posledna }),
            'sablony/s-a.json': JSON.stringify(sablona('s-a', 'Alfa', prvky)),
            ...divne,
          },
        },
        hodiny: 'bezia',
      });
      const v = await page.evaluate(() => ({
        pripravene: document.body.dataset.pripravene,
        prvky: window.__S.sablony.find((s) => s.id === 's-a').prvky.map((p) => p.id),
        aktivna: window.__S.aktivna,
        panel: document.querySelector('.panel') != null,
      }));
      assert.deepEqual(v, { pripravene: '1', prvky: ['p-1'], aktivna: posledna, panel: true }, posledna);
      const o = await zaznamOznamov(page);
      assert.deepEqual(o, [{ druh: 'chyba', text: 'Šablóna „Alfa“ obsahuje poškodené prvky (5); zobrazuje sa bez nich.' }], posledna);
      // The timers run: a check of updates is armed (the first fires 20 s after start).
      assert.equal(await page.evaluate(() => typeof window.__ulozCakajuce), 'function');
      assert.deepEqual(chyby, [], posledna);
      await page.click('[data-tab="tlac"]');
      await page.click('[data-tab="navrh"]');
      assert.deepEqual(chyby, [], `${posledna}: views drawn again`);
    }
  });

  test('template files that cannot be loaded are named in one notice; their batch rows say so in the print view', async () => {
    const { page } = await b.znova({
      host: {
        subory: {
          '/nastavenia.json': JSON.stringify({ davka: [{ sablonaId: 's-zla', pocet: 4 }, { sablonaId: 's-a', pocet: 2 }, { sablonaId: 's-zla2', pocet: 1 }] }),
          'sablony/s-a.json': JSON.stringify(sablona('s-a', 'Alfa')),
          'sablony/s-zla.json': '{"id": "s-zla", "prvky": [',
          'sablony/s-zla2.json': JSON.stringify(sablona('s-zla2', 'Zlá 2')),
        },
        zamietni: { 'nacitaj:sablony/s-zla2.json': 'stream did not contain valid UTF-8' },
      },
    });
    assert.deepEqual((await zaznamOznamov(page)).map((o) => o.text), ['Tieto súbory šablón sa nedali načítať: s-zla.json, s-zla2.json. Súbory zostali nezmenené.']);
    await page.click('[data-tab="tlac"]');
    await page.waitForSelector('[data-suhrn] .cisla');
    const v = await page.evaluate(() => ({
      volby: [...document.querySelectorAll('.tabulka-davky select[data-sablona]')].map((s) => s.selectedOptions[0].textContent),
      etikiet: document.querySelector('[data-suhrn] .cisla b').textContent,
      chyby: [...document.querySelectorAll('[data-suhrn] p.chyba')].map((p) => p.textContent),
    }));
    assert.deepEqual(v, {
      volby: ['Chýbajúca šablóna', 'Alfa', 'Chýbajúca šablóna'],
      etikiet: '2',
      chyby: [
        'Riadok 1 (s-zla.json): šablóna sa nedala načítať, riadok sa nevytlačí',
        'Riadok 3 (s-zla2.json): šablóna sa nedala načítať, riadok sa nevytlačí',
      ],
    });
    // Printing says which rows stay out; "no" sends nothing.
    await page.evaluate(() => (window.__S.nast.profily[0].tlaciaren = 'Zebra'));
    await page.click('[data-akcia="tlacit"]');
    await page.waitForSelector('.dialog');
    assert.equal(await page.textContent('.dialog .dlg-obsah'), 'Riadky bez šablóny sa nevytlačia (1, 3). Tlačiť ostatné?');
    await page.click('.dialog footer .nie');
    await page.waitForSelector('.zavoj', { state: 'detached' });
    assert.equal((await volania(page, 'tlac_obrazy')).length, 0);
    await page.click('[data-akcia="tlacit"]');
    await odpovedzAno(page);
    await page.waitForFunction(() => window.__host.volania.some((v) => v.prikaz === 'tlac_obrazy'));
    const tlac = await volania(page, 'tlac_obrazy');
    assert.deepEqual(tlac.map((x) => x.args.poziadavka.nazovUlohy), ['Drumvesta – Alfa']);
  });

  test('the last-used template gone: the first by Slovak collation opens', async () => {
    const mena = ['Zeta', 'Chlieb', 'Čaj', 'Hrach', 'cukor', 'Šalát', 'Sója'];
    const subory = { '/nastavenia.json': JSON.stringify({ poslednaSablona: 's-prec' }) };
    mena.forEach((m, i) => (subory[`sablony/s-${i}.json`] = JSON.stringify(sablona(`s-${i}`, m))));
    const { page } = await b.znova({ host: { subory } });
    const v = await page.evaluate(() => ({
      poradie: window.__S.sablony.map((s) => s.nazov),
      aktivna: window.__S.sablony.find((s) => s.id === window.__S.aktivna)?.nazov,
    }));
    assert.deepEqual(v, { poradie: ['cukor', 'Čaj', 'Hrach', 'Chlieb', 'Sója', 'Šalát', 'Zeta'], aktivna: 'cukor' });
  });

  test('data-pripravene is set only after the shell is drawn', async () => {
    const pozoruj = () =>
      new MutationObserver((_z, o) => {
        if (document.body?.dataset.pripravene !== '1') return;
        o.disconnect();
        window.__priPripravenom = { lista: document.querySelector('.lista') != null, obsah: document.getElementById('obsah')?.className };
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-pripravene'] });
    const { page } = await b.znova({ host: {}, skripty: [pozoruj] });
    assert.deepEqual(await page.evaluate(() => window.__priPripravenom), { lista: true, obsah: 'navrh' });
  });
});
