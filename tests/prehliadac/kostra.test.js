// The page's shell in headless Chromium: notices, dialogs, the appearance switch, tabs, saving
// with undo, each as a table over its edge cases (the start-up sequence is kostra_start.test.js).
// The page runs with a fake host where the stored files matter and with fake timers where
// timing matters, started in the file's kept page.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacAplikacie, volania, zapisy, oznamy, sablona } from './aplikacia.js';

let b;
before(async () => {
  b = await prehliadacAplikacie();
});
after(async () => {
  await b?.zatvor();
});

// A started page with two small templates and the settings naming the first as last used.
const DVE_SABLONY = () => ({
  subory: {
    '/nastavenia.json': JSON.stringify({ jazyk: 'sk', poslednaSablona: 's-a' }),
    'sablony/s-a.json': JSON.stringify(sablona('s-a', 'Alfa')),
    'sablony/s-b.json': JSON.stringify(sablona('s-b', 'Beta')),
  },
});

describe('notices', () => {
  test('stay for their time, fade 400 ms, an action removes them at once', async () => {
    const { page } = await b.znova({ host: {}, hodiny: true });
    await page.evaluate(async () => {
      const s = await import('/js/spravy.js');
      window.__akcia = 0;
      s.toast('<b>predvolená</b>');
      s.chybaToast('Tlačiareň <x> nie je');
      s.chybaToast({ message: 'chyba.bezTlaciarne' });
      s.toast('s tlačidlom', { druh: 'ok', trvanie: 1000, akcia: () => window.__akcia++, akciaText: 'Späť <i>' });
    });
    const stav = () =>
      page.evaluate(() => [...document.querySelectorAll('.toast')].map((e) => `${e.className}|${e.getAttribute('role')}`));
    assert.deepEqual(await stav(), ['toast info|status', 'toast chyba|alert', 'toast chyba|alert', 'toast ok|status']);
    const texty = await oznamy(page);
    assert.equal(texty[0].text, '<b>predvolená</b>');
    assert.equal(texty[1].text, 'Tlačiareň <x> nie je');
    const preklad = await page.evaluate(async () => (await import('/js/i18n.js')).t('chyba.bezTlaciarne'));
    assert.equal(texty[2].text, preklad, 'a key is translated');
    assert.doesNotMatch(preklad, /^chyba\./);
    assert.equal(await page.locator('.toast.ok button').textContent(), 'Späť <i>');

    // [time from start, expected classes]
    const casy = [
      [999, ['toast info', 'toast chyba', 'toast chyba', 'toast ok']],
      [1000, ['toast info', 'toast chyba', 'toast chyba', 'toast ok odchod']],
      [1399, ['toast info', 'toast chyba', 'toast chyba', 'toast ok odchod']],
      [1400, ['toast info', 'toast chyba', 'toast chyba']],
      [3799, ['toast info', 'toast chyba', 'toast chyba']],
      [3800, ['toast info odchod', 'toast chyba', 'toast chyba']],
      [4200, ['toast chyba', 'toast chyba']],
      [6999, ['toast chyba', 'toast chyba']],
      [7000, ['toast chyba odchod', 'toast chyba odchod']],
      [7400, []],
    ];
    let teraz = 0;
    for (const [cas, triedy] of casy) {
      await page.clock.runFor(cas - teraz);
      teraz = cas;
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.toast')].map((e) => e.className)), triedy, `${cas} ms`);
    }

    await page.evaluate(async () => (await import('/js/spravy.js')).toast('x', { akcia: () => window.__akcia++, akciaText: 'a' }));
    await page.click('.toast button');
    assert.equal(await page.locator('.toast').count(), 0);
    assert.equal(await page.evaluate(() => window.__akcia), 1);
  });
});

describe('dialogs', () => {
  // [what is done, expected answer]
  const tabulka = [
    ['Enter', false],
    ['Tab, Enter', true],
    ['Enter, no button focused', true],
    ['Enter on close', null],
    ['Escape', null],
    ['veil', null],
    ['close', null],
    ['no', false],
    ['yes', true],
  ];
  test('a question: Enter presses the focused button (no at first), else answers yes; Escape and the veil answer null', async () => {
    const { page } = await b.znova({ host: {} });
    for (const [cin, odpoved] of tabulka) {
      await page.evaluate(async () => {
        const s = await import('/js/spravy.js');
        window.__odpoved = 'caka';
        s.otazka('Nadpis <b>', 'Text <i>x</i>').then((v) => (window.__odpoved = v));
      });
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Nie', cin);
      assert.equal(await page.locator('.dlg-obsah p').textContent(), 'Text <i>x</i>');
      assert.equal(await page.locator('#dlg-n').textContent(), 'Nadpis <b>');
      if (cin === 'Enter' || cin === 'Escape') await page.keyboard.press(cin);
      else if (cin === 'Tab, Enter') {
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Áno', cin);
        await page.keyboard.press('Enter');
      } else if (cin === 'Enter, no button focused') {
        await page.evaluate(() => document.activeElement.blur());
        await page.keyboard.press('Enter');
      } else if (cin === 'Enter on close') {
        await page.focus('.krizik');
        await page.keyboard.press('Enter');
      }
      // A click on the veil itself, beside the box (where it lies is the style sheet's matter).
      else if (cin === 'veil') await page.evaluate(() => document.querySelector('.zavoj').click());
      else if (cin === 'close') await page.click('.krizik');
      else await page.click(cin === 'no' ? 'footer .tl.nie' : 'footer .tl.ano');
      await page.waitForFunction(() => window.__odpoved !== 'caka');
      assert.equal(await page.evaluate(() => window.__odpoved), odpoved, cin);
      assert.equal(await page.locator('.zavoj').count(), 0, cin);
    }
  });

  test('a text dialog: preset selected, Enter saves the trimmed text, only spaces give the empty text', async () => {
    const { page } = await b.znova({ host: {} });
    // [typed text or null to keep the preset, how it ends, answer]
    const riadky = [
      [null, 'Enter', 'Predvolený'],
      ['  Nový názov  ', 'Enter', 'Nový názov'],
      ['    ', 'Enter', ''],
      ['nič', 'Escape', null],
      ['nič', 'cancel', null],
    ];
    for (const [text, koniec, odpoved] of riadky) {
      await page.evaluate(async () => {
        window.__odpoved = 'caka';
        (await import('/js/spravy.js')).zadajText('N', 'Popis', 'Predvolený').then((v) => (window.__odpoved = v));
      });
      const vyber = await page.evaluate(() => {
        const v = document.getElementById('dlg-vstup');
        return [document.activeElement === v, v.selectionStart, v.selectionEnd, v.maxLength];
      });
      assert.deepEqual(vyber, [true, 0, 'Predvolený'.length, 80]);
      if (text != null) await page.fill('#dlg-vstup', text);
      if (koniec === 'cancel') await page.click('footer .tl.nie');
      else await page.keyboard.press(koniec);
      await page.waitForFunction(() => window.__odpoved !== 'caka');
      assert.equal(await page.evaluate(() => window.__odpoved), odpoved, `${text} ${koniec}`);
    }
  });
});

describe('top bar', () => {
  test('appearance: the current one does nothing, the other saves once and lands after 260 ms', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    const pred = (await zapisy(page, '/nastavenia.json')).length;
    await page.click('[data-vzhlad="klasika"]');
    await page.clock.runFor(1000);
    assert.equal((await zapisy(page, '/nastavenia.json')).length, pred, 'the current appearance saves nothing');
    assert.equal(await page.evaluate(() => document.querySelector('.voda').classList.contains('vlna')), false);

    await page.click('[data-vzhlad="sklo"]');
    assert.equal(await page.evaluate(() => document.querySelector('.voda').classList.contains('vlna')), true);
    await page.clock.runFor(259);
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'klasika');
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'sklo');
    assert.deepEqual(
      await page.evaluate(() => [...document.querySelectorAll('[data-vzhlad]')].map((b) => b.getAttribute('aria-pressed'))),
      ['false', 'true'],
    );
    await page.clock.runFor(1000);
    const po = await zapisy(page, '/nastavenia.json');
    assert.equal(po.length, pred + 1);
    assert.equal(JSON.parse(po.at(-1).args.obsah).vzhlad, 'sklo');
  });

  test('appearance under reduced motion: at once, no ripple', async () => {
    const { page } = await b.znova({ host: {}, hodiny: true, kontext: { reducedMotion: 'reduce' } });
    await page.click('[data-vzhlad="sklo"]');
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'sklo');
    assert.equal(await page.evaluate(() => document.querySelector('.voda').classList.contains('vlna')), false);
  });

  test('a tab click redraws, also the current tab; the language switch redraws in the new language', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY() });
    for (const tab of ['nastavenia', 'nastavenia', 'tlac', 'navrh', 'navrh']) {
      await page.evaluate(() => (document.getElementById('obsah').__stary = true));
      await page.click(`[data-tab="${tab}"]`);
      const stav = await page.evaluate(() => ({
        novy: !document.getElementById('obsah').__stary,
        trieda: document.getElementById('obsah').className,
        vybrane: [...document.querySelectorAll('[data-tab]')].filter((b) => b.getAttribute('aria-selected') === 'true').map((b) => b.dataset.tab),
      }));
      assert.deepEqual(stav, { novy: true, trieda: tab, vybrane: [tab] }, tab);
    }
    await page.click('[data-jazyk="en"]');
    assert.equal(await page.locator('[data-tab="tlac"]').textContent(), 'Print');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  });
});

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

describe('saving', () => {
  // Runs in the page: edits of the active template through the edit operation.
  const uprav = (page, kolko, krokMs) =>
    page.evaluate(
      async ([kolko]) => {
        const u = await import('/js/ukladanie.js');
        const { sab } = await import('/js/stav.js');
        window.__upravy = (i) => u.zmena(() => (sab().nazov = `Alfa ${i}`));
        return kolko;
      },
      [kolko, krokMs],
    );

  test('twenty edits within 500 ms: one write 500 ms after the last, with the last state', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    await uprav(page, 20);
    for (let i = 1; i <= 20; i++) {
      await page.evaluate((i) => window.__upravy(i), i);
      await page.clock.runFor(20);
    }
    // the last edit was 20 ms ago
    await page.clock.runFor(479);
    assert.equal((await zapisy(page, 'sablony/s-a.json')).length, 0);
    assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '0');
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Ukladám…');
    await page.clock.runFor(1);
    const z = await zapisy(page, 'sablony/s-a.json');
    assert.equal(z.length, 1);
    assert.equal(JSON.parse(z[0].args.obsah).nazov, 'Alfa 20');
    assert.match(z[0].args.obsah, /^\{\n "id": "s-a",\n "nazov"/, 'one-space indentation');
    assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '1');
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Uložené');
  });

  test('two templates give one write each; settings one write 300 ms after the last call', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    const pred = (await zapisy(page, '/nastavenia.json')).length;
    await page.evaluate(async () => {
      const u = await import('/js/ukladanie.js');
      const { S } = await import('/js/stav.js');
      for (let i = 0; i < 5; i++) {
        for (const s of S.sablony) u.ulozSablonu(s);
        u.ulozNast();
      }
    });
    await page.clock.runFor(299);
    assert.equal((await zapisy(page, '/nastavenia.json')).length, pred);
    await page.clock.runFor(1);
    assert.equal((await zapisy(page, '/nastavenia.json')).length, pred + 1);
    await page.clock.runFor(200);
    assert.equal((await zapisy(page, 'sablony/s-a.json')).length, 1);
    assert.equal((await zapisy(page, 'sablony/s-b.json')).length, 1);
  });

  test('a failed save keeps "Saving…" through redraws until that template is written', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    await page.evaluate(() => (window.__host.zamietni['uloz:sablony/s-a.json'] = 'Disk je plný'));
    await uprav(page, 1);
    await page.evaluate(() => window.__upravy(1));
    await page.clock.runFor(500);
    assert.deepEqual((await oznamy(page)).map((o) => o.text), ['Disk je plný']);
    for (const tab of [null, 'nastavenia', 'navrh']) {
      if (tab) await page.click(`[data-tab="${tab}"]`);
      assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '0', String(tab));
      assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Ukladám…');
    }
    await page.evaluate(() => delete window.__host.zamietni['uloz:sablony/s-a.json']);
    await page.evaluate(() => window.__upravy(2));
    await page.clock.runFor(500);
    assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '1');
    assert.equal(JSON.parse(await page.evaluate(() => window.__host.subory.get('sablony/s-a.json'))).nazov, 'Alfa 2');
  });

  test('a failed save is tried again after 2 s, 4 s … at most 60 s, quietly, until it is written', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    await page.evaluate(() => {
      window.__host.zamietni['uloz:sablony/s-a.json'] = 'No space left on device (os error 28)';
      window.__oznamov = 0;
      new MutationObserver((z) => (window.__oznamov += z.reduce((n, x) => n + x.addedNodes.length, 0))).observe(
        document.getElementById('toasty'), { childList: true });
    });
    await uprav(page, 1);
    await page.evaluate(() => window.__upravy(1));
    await page.clock.runFor(500);
    const casy = async () => (await zapisy(page, 'sablony/s-a.json')).map((z) => z.cas);
    assert.equal((await casy()).length, 1);
    // [ms from the previous try, tries by then]
    for (const [odklad, pocet] of [[1999, 1], [1, 2], [4000, 3], [8000, 4], [16_000, 5], [32_000, 6], [59_999, 6], [1, 7], [60_000, 8]]) {
      await page.clock.runFor(odklad);
      assert.equal((await casy()).length, pocet, `${odklad} ms later`);
    }
    assert.equal(await page.evaluate(() => window.__oznamov), 1, 'the retries fail without a notice');
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Ukladám…');
    // The disk recovers: the next try writes the state of now, without another edit.
    await page.evaluate(() => {
      delete window.__host.zamietni['uloz:sablony/s-a.json'];
      window.__upravy(2);
    });
    await page.clock.runFor(500);
    assert.equal(JSON.parse(await page.evaluate(() => window.__host.subory.get('sablony/s-a.json'))).nazov, 'Alfa 2');
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Uložené');
    const po = (await casy()).length;
    await page.clock.runFor(120_000);
    assert.equal((await casy()).length, po, 'nothing more once written');
  });

  test('a flush writes every record whose save failed, with its state of now, and answers whether all went', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    await page.evaluate(() => (window.__host.zamietni.uloz = 'No space left on device (os error 28)'));
    await page.evaluate(async () => {
      const u = await import('/js/ukladanie.js');
      const { S } = await import('/js/stav.js');
      S.sablony[1].nazov = 'Beta 1';
      u.ulozSablonu(S.sablony[1], true);
      S.nast.krok = 2;
      u.ulozNast();
    });
    await page.clock.runFor(300);
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), false);
    await page.evaluate(async () => {
      const { S } = await import('/js/stav.js');
      S.sablony[1].nazov = 'Beta 2';
      S.nast.krok = 5;
      delete window.__host.zamietni.uloz;
    });
    const pred = (await volania(page, 'uloz')).length;
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), true);
    const nove = (await volania(page, 'uloz')).slice(pred).map((v) => `${v.args.druh}/${v.args.meno}`).sort();
    assert.deepEqual(nove, ['/nastavenia.json', 'sablony/s-b.json'], 'only the failed records, once each');
    const v = await page.evaluate(() => ({
      b: JSON.parse(window.__host.subory.get('sablony/s-b.json')).nazov,
      krok: JSON.parse(window.__host.subory.get('/nastavenia.json')).krok,
    }));
    assert.deepEqual(v, { b: 'Beta 2', krok: 5 });
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Uložené');
  });

  test('one settings write at a time: changes meanwhile follow it once, with the latest state', async () => {
    const { page } = await b.znova({ host: { ...DVE_SABLONY(), rucne: ['uloz'] }, hodiny: true });
    // The start's own settings write waits for the test's answer.
    await page.clock.runFor(1000);
    const cakajuce = () => page.evaluate(() => (window.__host.cakajuce.uloz ?? []).filter((c) => c.args.meno === 'nastavenia.json').length);
    const odpovedz = () =>
      page.evaluate(() => {
        const c = window.__host.cakajuce.uloz.find((x) => x.args.meno === 'nastavenia.json');
        window.__host.cakajuce.uloz.splice(window.__host.cakajuce.uloz.indexOf(c), 1);
        window.__host.subory.set('/nastavenia.json', c.args.obsah);
        c.ok(null);
      });
    assert.equal(await cakajuce(), 1);
    for (let i = 1; i <= 5; i++) {
      await page.evaluate((i) => {
        window.__S.nast.krok = i;
        return import('/js/ukladanie.js').then((u) => u.ulozNast());
      }, i);
      await page.clock.runFor(400);
    }
    const flush = page.evaluate(() => window.__ulozCakajuce());
    await page.clock.runFor(10);
    assert.equal(await cakajuce(), 1, 'nothing more while one write is unanswered');
    await odpovedz();
    await page.waitForFunction(() => (window.__host.cakajuce.uloz ?? []).some((c) => c.args.meno === 'nastavenia.json'));
    assert.equal(await cakajuce(), 1);
    assert.equal(await page.evaluate(() => JSON.parse(window.__host.cakajuce.uloz[0].args.obsah).krok), 5);
    await odpovedz();
    assert.equal(await flush, true, 'the flush waited for the write that followed');
    assert.equal(JSON.parse(await page.evaluate(() => window.__host.subory.get('/nastavenia.json'))).krok, 5);
    assert.equal((await volania(page, 'uloz')).filter((v) => v.args.meno === 'nastavenia.json').length, 2);
  });

  test('closing with a save that fails asks, naming what would be lost; without one it does not ask', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    assert.equal(await page.evaluate(() => window.__otazkaZatvorenia()), true, 'nothing unsaved: no question');
    assert.equal(await page.locator('.dialog').count(), 0);
    await page.evaluate(() => (window.__host.zamietni.uloz = 'No space left on device (os error 28)'));
    await uprav(page, 1);
    await page.evaluate(() => {
      window.__upravy(1);
      window.__S.nast.krok = 2;
    });
    await page.click('[data-vzhlad="sklo"]');
    assert.equal(await page.evaluate(() => window.__ulozCakajuce()), false);
    // [the answer, what it resolves with]
    for (const [odpoved, zavriet] of [['Enter', false], ['Escape', false], ['.dialog footer .nebezpecne', true]]) {
      const otazka = page.evaluate(() => window.__otazkaZatvorenia());
      await page.waitForSelector('.dialog');
      assert.equal(await page.locator('.dialog .dlg-obsah').textContent(),
        'Tieto zmeny sa nepodarilo uložiť: nastavenia, „Alfa 1“. Ak okno zavriete, stratia sa.');
      assert.equal(await page.locator('.dialog footer .hlavne').textContent(), 'Nechať okno otvorené');
      if (odpoved.startsWith('.')) await page.click(odpoved);
      else await page.keyboard.press(odpoved);
      assert.equal(await otazka, zavriet, odpoved);
      assert.equal(await page.locator('.dialog').count(), 0);
    }
  });

  test('a template deleted while its save is pending is never written', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY(), hodiny: true });
    await page.clock.runFor(1000);
    // [how it is deleted]
    for (const zrus of [false, true]) {
      await page.evaluate(async (zrus) => {
        const u = await import('/js/ukladanie.js');
        const { S } = await import('/js/stav.js');
        const s = S.sablony.find((x) => x.nazov.startsWith('Beta'));
        u.ulozSablonu(s);
        S.sablony.splice(S.sablony.indexOf(s), 1);
        if (zrus) u.zrusUlozenie(s.id);
        S.sablony.push(JSON.parse(JSON.stringify(s)));
        S.sablony.at(-1).nazov = 'Beta znova';
        S.sablony.splice(S.sablony.length - 1, 1);
      }, zrus);
      await page.clock.runFor(600);
      assert.equal((await zapisy(page, 'sablony/s-b.json')).length, 0, `cancelled: ${zrus}`);
      assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '1');
      await page.evaluate(async () => {
        const { S } = await import('/js/stav.js');
        S.sablony.push(JSON.parse(window.__host.subory.get('sablony/s-b.json')));
      });
    }
  });

  test('undo: 61 edits keep 60 snapshots; undo and redo give identical records; the selection follows', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY() });
    const v = await page.evaluate(async () => {
      const u = await import('/js/ukladanie.js');
      const { S, sab } = await import('/js/stav.js');
      const kopia = () => JSON.parse(JSON.stringify(sab()));
      const povodna = kopia();
      for (let i = 1; i <= 61; i++) u.zmena(() => (sab().nazov = `Alfa ${i}`));
      const dlzka = S.spat.length;
      let krokov = 0;
      while (S.spat.length) {
        u.spat();
        krokov++;
      }
      const poSpat = sab().nazov;
      u.spat();
      const poPrazdnom = sab().nazov;
      u.vpred();
      const poVpred = sab().nazov;
      u.zmena(() => (sab().nazov = 'nová vetva'));
      const vpredPoZmene = S.vpred.length;

      // Adding an element: undo removes it and clears its selection, redo brings it back
      // with its id; a selected element that stays keeps its selection.
      u.vyprazdniHistoriu();
      const pred = kopia();
      u.zmena(() => sab().prvky.push({ id: 'p-novy', typ: 'text', x: 2, y: 2, w: 9, text: 'B' }));
      const po = kopia();
      S.vybrany = 'p-novy';
      u.spat();
      const spat1 = { rovnaka: JSON.stringify(kopia()) === JSON.stringify(pred), vybrany: S.vybrany };
      S.vybrany = 's-a-p1';
      u.vpred();
      const vpred1 = { rovnaka: JSON.stringify(kopia()) === JSON.stringify(po), vybrany: S.vybrany };
      return { dlzka, krokov, poSpat, poPrazdnom, poVpred, vpredPoZmene, spat1, vpred1, povodna: povodna.nazov };
    });
    assert.deepEqual(v, {
      dlzka: 60,
      krokov: 60,
      poSpat: 'Alfa 1',
      poPrazdnom: 'Alfa 1',
      poVpred: 'Alfa 2',
      vpredPoZmene: 0,
      spat1: { rovnaka: true, vybrany: null },
      vpred1: { rovnaka: true, vybrany: 's-a-p1' },
      povodna: 'Alfa',
    });
  });

  test('undo from a notice on another tab restores the record without drawing the design view there', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY() });
    await page.click('[data-tab="nastavenia"]');
    const v = await page.evaluate(async () => {
      const u = await import('/js/ukladanie.js');
      const { sab } = await import('/js/stav.js');
      u.zmena(() => (sab().nazov = 'zmenená'));
      document.getElementById('obsah').__stary = true;
      u.spat();
      const obsah = document.getElementById('obsah');
      return { nazov: sab().nazov, trieda: obsah.className, rovnaky: obsah.__stary === true, profily: obsah.querySelector('.zoznam') != null };
    });
    assert.deepEqual(v, { nazov: 'Alfa', trieda: 'nastavenia', rovnaky: true, profily: true });
  });

  test('sixty snapshots of a template with an 8 MB image hold the image once', async () => {
    const { page } = await b.znova({ host: DVE_SABLONY() });
    const v = await page.evaluate(async () => {
      const u = await import('/js/ukladanie.js');
      const { S, sab } = await import('/js/stav.js');
      const src = `data:image/png;base64,${'A'.repeat(8 * 1024 * 1024)}`;
      sab().prvky.push({ id: 'p-obr', typ: 'obrazok', x: 0, y: 0, w: 10, h: 10, src, tricky: '\u0000x' });
      const povodna = JSON.stringify(sab());
      for (let i = 0; i < 60; i++) u.zmena(() => (sab().x = i));
      const najdlhsi = Math.max(...S.spat.map((s) => s.text.length));
      const zdroje = S.spat.every((s) => s.zdroje.length === 1 && s.zdroje[0] === src);
      while (S.spat.length) u.spat();
      return { pocet: 60, najdlhsi, zdroje, rovnaka: JSON.stringify(sab()) === povodna };
    });
    assert.ok(v.najdlhsi < 4096, `a snapshot's text is ${v.najdlhsi} characters`);
    assert.equal(v.zdroje, true);
    assert.equal(v.rovnaka, true);
  });
});
