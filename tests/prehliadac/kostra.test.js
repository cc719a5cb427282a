// The page's shell in headless Chromium: notices, dialogs, the appearance switch and tabs, each as
// a table over its edge cases (the top bar's layout is kostra_rozlozenie.test.js, saving with undo
// kostra_ukladanie.test.js, the start-up sequence kostra_start.test.js).
// The page runs with a fake host where the stored files matter and with fake timers where
// timing matters, started in the file's kept page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, zapisy, oznamy, zaznamOznamov, DVE_SABLONY } from './aplikacia.js';

const b = prehliadacSuboru();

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
    assert.deepEqual(await zaznamOznamov(page), texty, 'no other notice came since the start, nor left');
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
