// The page's shell in headless Chromium: notices, dialogs, the appearance switch, tabs, saving
// with undo, and the start-up sequence, each as a table over its edge cases. The page runs
// with a fake host where the stored files matter and with fake timers where timing matters.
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
    const { page } = await b.start({ host: {}, hodiny: true });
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
    const { page } = await b.start({ host: {} });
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
    const { page } = await b.start({ host: {} });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: {}, hodiny: true, kontext: { reducedMotion: 'reduce' } });
    await page.click('[data-vzhlad="sklo"]');
    assert.equal(await page.evaluate(() => document.body.dataset.rezim), 'sklo');
    assert.equal(await page.evaluate(() => document.querySelector('.voda').classList.contains('vlna')), false);
  });

  test('a tab click redraws, also the current tab; the language switch redraws in the new language', async () => {
    const { page } = await b.start({ host: DVE_SABLONY() });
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
      const { page, kontext } = await b.start({ host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk }) } }, kontext: { viewport: { width: 1100, height: 700 } } });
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
      await kontext.close();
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: { ...DVE_SABLONY(), rucne: ['uloz'] }, hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY(), hodiny: true });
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
    const { page } = await b.start({ host: DVE_SABLONY() });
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
    const { page } = await b.start({ host: DVE_SABLONY() });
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
    const { page } = await b.start({ host: DVE_SABLONY() });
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
