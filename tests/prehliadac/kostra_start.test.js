// The page's start-up sequence in headless Chromium, each case a fresh start in a new browser
// context: the first run, stored settings and templates the page cannot take, what it keeps
// and what it sets aside. The page runs with a fake host and fake timers where they matter.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacAplikacie, volania, zapisy, oznamy, sablona, odpovedzAno } from './aplikacia.js';

let b;
before(async () => {
  b = await prehliadacAplikacie();
});
after(async () => {
  await b?.zatvor();
});

describe('start-up', () => {
  test('a first run takes the system language: sk and cs Slovak, en and de English', async () => {
    // [locale, language, tab caption]
    const tabulka = [
      ['sk-SK', 'sk', 'Tlač'],
      ['cs-CZ', 'sk', 'Tlač'],
      ['en-US', 'en', 'Print'],
      ['de-DE', 'en', 'Print'],
    ];
    for (const [locale, jazyk, tab] of tabulka) {
      const { page } = await b.start({ kontext: { locale } });
      assert.equal(await page.evaluate(() => window.__S.nast.jazyk), jazyk, locale);
      assert.equal(await page.locator('[data-tab="tlac"]').textContent(), tab, locale);
    }
  });

  test('settings without a language stay Slovak whatever the system says', async () => {
    const { page } = await b.start({
      kontext: { locale: 'en-US' },
      host: { subory: { '/nastavenia.json': JSON.stringify({ vzhlad: 'sklo' }) } },
    });
    assert.equal(await page.evaluate(() => window.__S.nast.jazyk), 'sk');
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'sklo');
  });

  test('a first run: two samples, a profile of the datamax preset, one batch row, Tlačenka open', async () => {
    const { page } = await b.start({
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
    const { page } = await b.start({ host: { tlaciarne: { zoznam: ['Kancelária'], predvolena: 'Kancelária' } } });
    assert.equal(await page.evaluate(() => window.__S.nast.profily[0].tlaciaren), 'Kancelária');
  });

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
      const { page } = await b.start({
        host: {
          subory: { '/nastavenia.json': text, ...predtym },
          zamietni: zamietnute ? { 'nacitaj:/nastavenia.json': zamietnute } : {},
        },
        hodiny: true,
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
    const { page } = await b.start({ host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk: 'en', profily: [profil] }) } }, hodiny: true });
    await page.clock.runFor(1000);
    assert.equal((await volania(page, 'odloz_nastavenia')).length, 0);
    assert.deepEqual(await oznamy(page), []);
  });

  test('settings that cannot be set aside are never written in that run, and a notice says so for good', async () => {
    const { page } = await b.start({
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
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Ukladám…', 'the settings change is unsaved');
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), false);
    assert.deepEqual(await zapisy(page, '/nastavenia.json'), [], 'a flush writes nothing either');
    assert.equal(await page.evaluate(() => window.__host.subory.get('/nastavenia.json')), '{"profily": [');
  });

  test('a stored "__proto__" key stays data and is written back', async () => {
    const text = '{"__proto__": {"jazyk": "en", "zlo": 1}, "krok": 2}';
    const { page } = await b.start({ host: { subory: { '/nastavenia.json': text } }, hodiny: true });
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

  test('template files of the wrong shape are skipped; listed files mean no samples', async () => {
    const zle = { 'a.json': 'null', 'b.json': '[]', 'c.json': '5', 'd.json': '{"id": "', 'e.json': '{"id": "", "prvky": []}', 'f.json': '{"id": "f"}' };
    const subory = Object.fromEntries(Object.entries(zle).map(([m, t]) => [`sablony/${m}`, t]));
    const { page, chyby } = await b.start({ host: { subory }, hodiny: true });
    await page.clock.runFor(1000);
    assert.deepEqual(await page.evaluate(() => window.__S.sablony), []);
    assert.equal((await volania(page, 'uloz')).filter((v) => v.args.druh === 'sablony').length, 0);
    assert.deepEqual(chyby, []);
    // With one good file beside them, that one is the page's only template.
    const { page: p2 } = await b.start({
      host: { subory: { ...subory, 'sablony/g.json': JSON.stringify(sablona('g', 7)) } },
    });
    assert.deepEqual(await p2.evaluate(() => window.__S.sablony.map((s) => [s.id, s.nazov])), [['g', '7']]);
  });

  test('two files with one id: the {id}.json one is taken and an edit never writes the other', async () => {
    // [file names in listing order around the own file]
    for (const ina of ['a-kopia.json', 'z-kopia.json']) {
      const { page } = await b.start({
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
      const { page } = await b.start({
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

  test('elements that are no records are left out with one notice per template; no stored content stops the start', async () => {
    const zle = [null, 5, 'text', [1], true];
    const prvky = [zle[0], { id: 'p-1', typ: 'text', x: 1, y: 1, w: 20, text: 'A' }, ...zle.slice(1)];
    // Odd but parseable templates beside it: none of them may keep the shell from becoming ready.
    const divne = {
      'sablony/s-c.json': JSON.stringify({ id: 's-c', nazov: { x: 1 }, sirka: 'široká', vyska: null, stlpce: -3, prvky: [{ typ: 'kod', hodnota: null }, { typ: 'obrazok', src: 5 }, { id: 7, typ: 'datum', dni: 'x' }], ukazka: 9 }),
      'sablony/s-d.json': JSON.stringify({ id: 's-d', nazov: 'Delta', prvky: [{ id: 'p', typ: 'tvar', w: 'a', h: {}, hrubka: null }, { id: 'q', typ: 'neznamy' }] }),
    };
    for (const posledna of ['s-a', 's-c', 's-d']) {
      const { page, chyby } = await b.start({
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
      const o = (await oznamy(page)).filter((x) => x.text.includes('poškodené prvky'));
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
    const { page } = await b.start({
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
    assert.deepEqual((await oznamy(page)).map((o) => o.text), ['Tieto súbory šablón sa nedali načítať: s-zla.json, s-zla2.json. Súbory zostali nezmenené.']);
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
    const { page } = await b.start({ host: { subory } });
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
    const { page } = await b.start({ host: {}, skripty: [pozoruj] });
    assert.deepEqual(await page.evaluate(() => window.__priPripravenom), { lista: true, obsah: 'navrh' });
  });
});
