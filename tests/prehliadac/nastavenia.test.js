// The settings view in headless Chromium with a fake host: the profile list and the
// new-profile dialog, the form and what each field stores, resolution detection and refresh
// (also when they answer late), delete, the application column, escaping and the narrow layout.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, zapisy, zaznamOznamov, cakajNaOznamy, odpovedzAno, VERZIA } from './aplikacia.js';

const b = prehliadacSuboru();

const profil = (id, nazov, polia = {}) => ({
  id, nazov, vyrobca: 'zebra', tlaciaren: 'ZDesigner GK420d', dpi: 203, maxSirka: 104,
  posunX: 0, posunY: 0, tmavost: 15, otocit: false, jazyk: 'ovladac', nastavitPapier: true, ...polia,
});

const TLACIARNE = { zoznam: ['Microsoft Print to PDF', 'ZDesigner GK420d', 'Sklad "A" <b>'], predvolena: null };

/** The settings view with the given profiles (the first in use unless named). */
async function nastavenia({ profily = [profil('tl-1', 'Zebra')], aktivny = null, host = {}, ...volby } = {}) {
  const nast = { jazyk: 'sk', profily, aktivnyProfil: aktivny ?? profily[0]?.id ?? null, ...(host.nast ?? {}) };
  const o = await b.znova({
    host: { tlaciarne: TLACIARNE, ...host, subory: { '/nastavenia.json': JSON.stringify(nast), ...(host.subory ?? {}) } },
    ...volby,
  });
  await o.page.click('[data-tab="nastavenia"]');
  return o;
}

const profilVStave = (page, i = null) =>
  page.evaluate((i) => {
    const S = window.__S;
    return i == null ? S.nast.profily.find((p) => p.id === S.nast.aktivnyProfil) ?? S.nast.profily[0] : S.nast.profily[i];
  }, i);

/** The stored settings after the pending save, read from the fake host's files. */
async function ulozene(page) {
  await page.clock.runFor(400);
  return JSON.parse(await page.evaluate(() => window.__host.subory.get('/nastavenia.json')));
}

describe('profile list and new profiles', () => {
  test('entries show name, printer or none, resolution; the one in use is marked; a click picks', async () => {
    const { page } = await nastavenia({
      profily: [profil('tl-1', 'Zebra'), profil('tl-2', 'Prázdna', { tlaciaren: '', dpi: 300 })],
      hodiny: true,
    });
    const zoznam = () =>
      page.evaluate(() => [...document.querySelectorAll('.zoznam .polozka')].map((e) => [e.classList.contains('akt'), e.querySelector('b').textContent, e.querySelector('small').textContent]));
    assert.deepEqual(await zoznam(), [
      [true, 'Zebra', 'ZDesigner GK420d · 203 dpi'],
      [false, 'Prázdna', 'tlačiareň nevybraná · 300 dpi'],
    ]);
    await page.click('.zoznam .polozka:nth-child(2) .vyber');
    assert.deepEqual((await zoznam()).map((r) => r[0]), [false, true]);
    assert.equal(await page.locator('.nazov-profilu').textContent(), 'Prázdna');
    assert.equal((await ulozene(page)).aktivnyProfil, 'tl-2');
  });

  test('the dialog offers the presets in order; Enter adds the first; cancel adds nothing', async () => {
    const { page } = await nastavenia({ hodiny: true });
    await page.click('[data-novy-profil]');
    const volby = await page.evaluate(() =>
      [...document.querySelectorAll('.zavoj .volba')].map((v) => [v.querySelector('input').value, v.querySelector('input').checked, v.querySelector('b').textContent, v.querySelector('small').textContent]),
    );
    assert.deepEqual(volby, [
      ['datamax', true, "Datamax-O'Neil / Honeywell", '203 dpi'],
      ['zebra', false, 'Zebra', '203 dpi'],
      ['tsc', false, 'TSC', '203 dpi'],
      ['brother', false, 'Brother', '300 dpi'],
      ['godex', false, 'Godex', '203 dpi'],
      ['ina', false, 'Iná tlačiareň', '203 dpi'],
    ]);
    await page.keyboard.press('Enter');
    let p = await profilVStave(page);
    assert.deepEqual([p.nazov, p.vyrobca, p.tlaciaren, p.dpi], ["Datamax-O'Neil / Honeywell", 'datamax', '', 203]);
    assert.equal(await page.locator('.zoznam .polozka').count(), 2);

    // [preset, name, printer, dpi]
    const tabulka = [
      ['zebra', 'Zebra', 'ZDesigner GK420d', 203],
      ['brother', 'Brother', '', 300],
      ['ina', 'Tlačiareň', '', 203],
    ];
    for (const [kluc, nazov, tlaciaren, dpi] of tabulka) {
      await page.click('[data-novy-profil]');
      await page.check(`.zavoj input[value="${kluc}"]`);
      await page.click('.zavoj footer .tl.hlavne');
      p = await profilVStave(page);
      assert.deepEqual([p.nazov, p.vyrobca, p.tlaciaren, p.dpi], [nazov, kluc, tlaciaren, dpi], kluc);
      assert.equal(await page.locator('.zoznam .polozka.akt b').textContent(), nazov);
    }
    for (const ako of ['Escape', 'cancel']) {
      await page.click('[data-novy-profil]');
      if (ako === 'Escape') await page.keyboard.press('Escape');
      else await page.click('.zavoj footer .tl.nie');
      assert.equal(await page.evaluate(() => window.__S.nast.profily.length), 5, ako);
    }
    const s = await ulozene(page);
    assert.deepEqual(s.profily.map((x) => x.vyrobca), ['zebra', 'datamax', 'zebra', 'brother', 'ina']);
    assert.equal(s.aktivnyProfil, s.profily[4].id);
  });
});

describe('the form', () => {
  test('each field stores what it should; text that is no number changes nothing', async () => {
    const { page } = await nastavenia({ hodiny: true });
    // [field, typed text, stored value]
    const tabulka = [
      ['posunX', '1,5', 1.5],
      ['posunY', '-0,25', -0.25],
      ['tmavost', '45', 45],
      ['maxSirka', ' 72,5 ', 72.5],
      ['maxSirka', '', 72.5],
      ['maxSirka', 'abc', 72.5],
      ['posunX', '1,2,3', 1.5],
      ['tmavost', '-', 45],
    ];
    for (const [k, text, hodnota] of tabulka) {
      await page.fill(`.formular [data-k="${k}"]`, text);
      assert.equal((await profilVStave(page))[k], hodnota, `${k} "${text}"`);
    }
    const s = (await ulozene(page)).profily[0];
    assert.deepEqual([s.posunX, s.posunY, s.tmavost, s.maxSirka], [1.5, -0.25, 45, 72.5]);

    // Arrow keys step within the field's limits.
    await page.fill('.formular [data-k="posunX"]', '49,95');
    await page.press('.formular [data-k="posunX"]', 'ArrowUp');
    assert.equal(await page.inputValue('.formular [data-k="posunX"]'), '50');
    assert.equal((await profilVStave(page)).posunX, 50);

    await page.selectOption('.formular [data-k="dpi"]', '600');
    await page.check('.formular [data-k="otocit"]');
    await page.uncheck('.formular [data-k="nastavitPapier"]');
    await page.fill('.formular [data-k="nazov"]', 'Sklad <i>');
    assert.equal(await page.locator('.zoznam .polozka.akt b').textContent(), 'Sklad <i>');
    const p = (await ulozene(page)).profily[0];
    assert.deepEqual([p.dpi, p.otocit, p.nastavitPapier, p.nazov, p.posunX], [600, true, false, 'Sklad <i>', 50]);
  });

  test('the printer choice: none first, the list, then a printer not installed, chosen', async () => {
    const { page } = await nastavenia({ profily: [profil('tl-1', 'Stará', { tlaciaren: 'Odpojená <x>' })], hodiny: true });
    const moznosti = () => page.evaluate(() => [...document.querySelectorAll('[data-k="tlaciaren"] option')].map((o) => [o.value, o.textContent, o.selected]));
    assert.deepEqual(await moznosti(), [
      ['', 'tlačiareň nevybraná', false],
      ['Microsoft Print to PDF', 'Microsoft Print to PDF', false],
      ['ZDesigner GK420d', 'ZDesigner GK420d', false],
      ['Sklad "A" <b>', 'Sklad "A" <b>', false],
      ['Odpojená <x>', 'Odpojená <x>', true],
    ]);
    await page.selectOption('[data-k="tlaciaren"]', '');
    assert.equal(await page.locator('[data-zistit]').isDisabled(), true);
    assert.equal(await page.locator('.zoznam .polozka.akt small').textContent(), 'tlačiareň nevybraná · 203 dpi');
    await page.selectOption('[data-k="tlaciaren"]', 'Sklad "A" <b>');
    assert.equal(await page.locator('[data-zistit]').isDisabled(), false);
    assert.equal((await ulozene(page)).profily[0].tlaciaren, 'Sklad "A" <b>');
    // Outside the window a hint says the list is an example; inside it there is none.
    assert.equal(await page.locator('.formular .tip', { hasText: 'Ukážkový režim' }).count(), 0);
    const { page: ukazka } = await b.start();
    await ukazka.click('[data-tab="nastavenia"]');
    assert.equal(await ukazka.locator('.formular .tip', { hasText: 'Ukážkový režim' }).count(), 1);
  });

  test('print path: the driver and ZPL can be picked, modules not ready are dimmed and cannot', async () => {
    const { page } = await nastavenia({ hodiny: true });
    const volby = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.volby .volba')].map((v) => [v.querySelector('input').value, v.className, v.querySelector('input').checked, v.querySelector('input').disabled, v.querySelector('b').textContent]),
      );
    assert.deepEqual(await volby(), [
      ['ovladac', 'volba akt', true, false, 'Cez ovládač tlačiarne (CUPS)'],
      ['zpl', 'volba', false, false, 'RAW ZPL II'],
      ['dpl', 'volba neaktivna', false, true, 'RAW DPL'],
      ['tspl', 'volba neaktivna', false, true, 'RAW TSPL'],
    ]);
    assert.match(await page.locator('.volba.neaktivna small').first().textContent(), / · pripravuje sa \(v2\)$/);
    await page.click('.volba:has(input[value="zpl"])');
    assert.equal((await profilVStave(page)).jazyk, 'zpl');
    await page.click('.volba:has(input[value="dpl"])', { force: true });
    await page.click('.volba:has(input[value="tspl"])', { force: true });
    assert.equal((await profilVStave(page)).jazyk, 'zpl');
    assert.deepEqual((await volby()).map((v) => v[2]), [false, true, false, false]);
    assert.equal((await ulozene(page)).profily[0].jazyk, 'zpl');
  });

  test('delete: disabled with one profile; with two, "no" keeps both and "yes" picks the other', async () => {
    const { page: jeden } = await nastavenia();
    assert.equal(await jeden.locator('[data-zmazat]').isDisabled(), true);

    const { page } = await nastavenia({ profily: [profil('tl-1', 'Prvý'), profil('tl-2', 'Druhý <b>')], aktivny: 'tl-2', hodiny: true });
    await page.click('[data-zmazat]');
    assert.equal(await page.locator('.dlg-obsah p').textContent(), 'Zmazať profil „Druhý <b>“? Šablóny ostanú.');
    assert.equal(await page.locator('.zavoj footer .tl.nebezpecne').textContent(), 'Áno, zmazať');
    await page.click('.zavoj footer .tl.nie');
    assert.equal(await page.evaluate(() => window.__S.nast.profily.length), 2);
    // Enter presses "No", where the focus starts; Tab to yes and Enter deletes.
    await page.click('[data-zmazat]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.zavoj', { state: 'detached' });
    assert.equal(await page.evaluate(() => window.__S.nast.profily.length), 2);
    await page.click('[data-zmazat]');
    await odpovedzAno(page);
    const s = await ulozene(page);
    assert.deepEqual([s.profily.map((p) => p.id), s.aktivnyProfil], [['tl-1'], 'tl-1']);
    assert.equal(await page.locator('.nazov-profilu').textContent(), 'Prvý');
    assert.equal(await page.locator('[data-zmazat]').isDisabled(), true);
  });
});

describe('detection and refresh', () => {
  // [reported info, dpi, maxSirka, notice kind, notice]
  const tabulka = [
    [{ dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 }, 203, 104, 'ok', 'Ovládač hlási 203 dpi, šírka 104 mm.'],
    [{ dpiX: 600, dpiY: 600, sirkaMm: 8, vyskaMm: 0 }, 600, 80, 'ok', 'Ovládač hlási 600 dpi, šírka 8 mm.'],
    [{ dpiX: 450, dpiY: 450, sirkaMm: 104.04, vyskaMm: 0 }, 300, 104, 'ok', 'Ovládač hlási 450 dpi, šírka 104 mm.'],
    [{ dpiX: 300, dpiY: 300, sirkaMm: 101.65, vyskaMm: 0 }, 300, 101.7, 'ok', 'Ovládač hlási 300 dpi, šírka 101,7 mm.'],
    [{ dpiX: 0, dpiY: 0, sirkaMm: 0, vyskaMm: 0 }, 600, 80, 'info', 'Tlačiareň nehlási rozlíšenie (napríklad RAW fronta v CUPS), DPI a šírka profilu ostávajú.'],
    [{ dpiX: 0, dpiY: 0, sirkaMm: 210, vyskaMm: 297 }, 600, 80, 'info', 'Tlačiareň nehlási rozlíšenie (napríklad RAW fronta v CUPS), DPI a šírka profilu ostávajú.'],
  ];
  test('the reported resolution picks the nearest offered one; a queue without one changes nothing', async () => {
    for (const [info, dpi, maxSirka, druh, text] of tabulka) {
      const { page } = await nastavenia({ profily: [profil('tl-1', 'Z', { dpi: 600, maxSirka: 80 })], host: { info }, hodiny: true });
      await page.click('[data-zistit]');
      await cakajNaOznamy(page, 1);
      assert.deepEqual(await zaznamOznamov(page), [{ druh, text }], JSON.stringify(info));
      const p = await profilVStave(page);
      assert.deepEqual([p.dpi, p.maxSirka], [dpi, maxSirka], JSON.stringify(info));
      assert.equal(await page.inputValue('[data-k="maxSirka"]'), String(maxSirka));
      assert.deepEqual((await volania(page, 'tlaciaren_info')).map((v) => v.args), [{ meno: 'ZDesigner GK420d' }]);
      const zapisane = await ulozene(page);
      assert.deepEqual([zapisane.profily[0].dpi, zapisane.profily[0].maxSirka], [dpi, maxSirka]);
    }
  });

  test('a refused detection shows the host text as text and changes nothing', async () => {
    // The clock stands: the notice is still on screen when its markup is read.
    const { page } = await nastavenia({ host: { zamietni: { tlaciaren_info: 'Tlačiareň <img src=x> sa nedá otvoriť' } }, hodiny: true });
    await page.click('[data-zistit]');
    await cakajNaOznamy(page, 1);
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'chyba', text: 'Tlačiareň <img src=x> sa nedá otvoriť' }]);
    assert.equal(await page.locator('#toasty .toast span').textContent(), 'Tlačiareň <img src=x> sa nedá otvoriť');
    assert.equal(await page.locator('#toasty img').count(), 0);
    const p = await profilVStave(page);
    assert.deepEqual([p.dpi, p.maxSirka], [203, 104]);
  });

  test('a late answer lands in the profile it was asked for and redraws only the settings view still shown', async () => {
    const o = await b.znova({
      host: {
        tlaciarne: TLACIARNE,
        rucne: ['tlaciaren_info'],
        subory: { '/nastavenia.json': JSON.stringify({ jazyk: 'sk', profily: [profil('tl-1', 'Prvý'), profil('tl-2', 'Druhý')], aktivnyProfil: 'tl-1' }) },
      },
    });
    const s = o.page;
    await s.click('[data-tab="nastavenia"]');
    await s.click('[data-zistit]');
    // Another profile is picked while the host is asked.
    await s.click('.zoznam .polozka:nth-child(2) .vyber');
    await s.evaluate(() => window.__host.cakajuce.tlaciaren_info.shift().ok({ dpiX: 300, dpiY: 300, sirkaMm: 106, vyskaMm: 0 }));
    await cakajNaOznamy(s, 1);
    assert.deepEqual(await zaznamOznamov(s), [{ druh: 'ok', text: 'Ovládač hlási 300 dpi, šírka 106 mm.' }]);
    const v = await s.evaluate(() => window.__S.nast.profily.map((p) => [p.id, p.dpi, p.maxSirka]));
    assert.deepEqual(v, [['tl-1', 300, 106], ['tl-2', 203, 104]]);
    assert.equal(await s.locator('.nazov-profilu').textContent(), 'Druhý', 'the view still shows the profile picked');
    assert.equal(await s.locator('.zoznam .polozka:nth-child(1) small').textContent(), 'ZDesigner GK420d · 300 dpi');

    // Answered after the user went to another tab: that tab stays as it is.
    await s.click('[data-zistit]');
    await s.click('[data-tab="tlac"]');
    await s.evaluate(() => (document.getElementById('obsah').__stary = true));
    await s.evaluate(() => window.__host.cakajuce.tlaciaren_info.shift().ok({ dpiX: 600, dpiY: 600, sirkaMm: 0, vyskaMm: 0 }));
    await s.waitForFunction(() => window.__S.nast.profily[1].dpi === 600);
    assert.deepEqual(
      await s.evaluate(() => [document.getElementById('obsah').className, document.getElementById('obsah').__stary, document.querySelector('.formular') == null]),
      ['tlac', true, true],
    );
  });

  test('refresh: the new list is drawn and counted; a refusal leaves an empty list; a late answer draws no other tab', async () => {
    const { page } = await nastavenia({ host: { rucne: [] } });
    await page.evaluate(() => (window.__host.rucne = ['tlaciarne']));
    await page.click('[data-obnovit]');
    await page.evaluate(() => window.__host.cakajuce.tlaciarne.shift().ok({ zoznam: ['Nová <b>', 'ZDesigner GK420d', 5], predvolena: null }));
    await cakajNaOznamy(page, 1);
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'info', text: 'Nájdených tlačiarní: 2' }]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[data-k="tlaciaren"] option')].map((o) => o.value)), ['', 'Nová <b>', 'ZDesigner GK420d']);

    await page.click('[data-obnovit]');
    await page.click('[data-tab="navrh"]');
    await page.evaluate(() => (document.getElementById('obsah').__stary = true));
    await page.evaluate(() => window.__host.cakajuce.tlaciarne.shift().zle('CUPS nebeží'));
    await cakajNaOznamy(page, 2);
    assert.deepEqual(await zaznamOznamov(page, 1), [{ druh: 'info', text: 'Nájdených tlačiarní: 0' }]);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('obsah').className, document.getElementById('obsah').__stary]), ['navrh', true]);
    await page.click('[data-tab="nastavenia"]');
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[data-k="tlaciaren"] option')].map((o) => o.value)), ['', 'ZDesigner GK420d']);
  });
});

describe('application column', () => {
  test('grid step in both languages; a stored step not offered stays in use until another is chosen', async () => {
    // [language, option texts]
    const tabulka = [
      ['sk', ['0,1 mm', '0,25 mm', '0,5 mm', '1 mm', '2 mm', '5 mm']],
      ['en', ['0.1 mm', '0.25 mm', '0.5 mm', '1 mm', '2 mm', '5 mm']],
    ];
    for (const [jazyk, texty] of tabulka) {
      const { page } = await nastavenia({ host: { nast: { jazyk, krok: 0.3 } }, hodiny: true });
      const stav = () => page.evaluate(() => ({ texty: [...document.querySelectorAll('#krok option')].map((o) => o.textContent), hodnota: document.getElementById('krok').value, krok: window.__S.nast.krok }));
      assert.deepEqual(await stav(), { texty, hodnota: '0.1', krok: 0.3 }, jazyk);
      await page.selectOption('#krok', '2');
      assert.equal((await ulozene(page)).krok, 2);
      assert.equal((await stav()).hodnota, '2');
    }
  });

  test('data folder escaped, "open" asks the host and shows its refusal, the about line', async () => {
    const { page } = await nastavenia({ host: { cesta: '/home/a&b/<dáta>' } });
    assert.equal(await page.locator('code.cesta').textContent(), '/home/a&b/<dáta>');
    await page.click('#otvor-data');
    assert.deepEqual((await volania(page, 'otvor_priecinok')).map((v) => v.args), [{ druh: '' }]);
    await page.evaluate(() => (window.__host.zamietni.otvor_priecinok = 'Správca súborov chýba'));
    await page.click('#otvor-data');
    await cakajNaOznamy(page, 1);
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'chyba', text: 'Správca súborov chýba' }]);
    const riadok = await page.locator('.aplikacia .drobne').textContent();
    const ocakavany = await page.evaluate(async (verzia) => {
      const { ZNACKA, podnadpis } = await import('/js/znacka.js');
      return `${ZNACKA.nazov} ${verzia} – ${podnadpis('sk')}`;
    }, VERZIA);
    assert.equal(riadok, ocakavany);
    assert.match(riadok, /^Drumvesta \d+\.\d+\.\d+\S* – \S/);
  });

  test('an opener that fails after "open" was answered: the host\'s later report shows as an error notice, each as it comes', async () => {
    const { page } = await nastavenia({ host: { rucne: ['chyba_v_pozadi'] } });
    const volani = (n) => page.waitForFunction((n) => window.__host.cakajuce.chyba_v_pozadi?.length === n, n);
    await page.click('#otvor-data');
    await volani(1);
    assert.deepEqual(await zaznamOznamov(page), [], 'the answer itself was no failure');
    const text = "Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available for opening '/home/a'";
    await page.evaluate((t) => window.__host.cakajuce.chyba_v_pozadi[0].ok(t), text);
    // Shown, and the next report is asked for at once.
    await volani(2);
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'chyba', text }]);
    await page.evaluate(() => window.__host.cakajuce.chyba_v_pozadi[1].ok('<b>druhá</b>'));
    await volani(3);
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'chyba', text }, { druh: 'chyba', text: '<b>druhá</b>' }]);
  });
});

test('names from files and the host enter the page as text', async () => {
  const zle = '<img src=x onerror="window.__zle=1">"\'&';
  const { page, chyby } = await nastavenia({
    profily: [profil('tl-1', zle, { tlaciaren: zle, dpi: '<b>9</b>' })],
    host: { tlaciarne: { zoznam: [zle, '"><script>window.__zle=2</script>'], predvolena: null } },
  });
  assert.equal(await page.locator('#obsah img, #obsah script, #obsah b b').count(), 0);
  assert.equal(await page.locator('.zoznam .polozka b').textContent(), zle);
  assert.equal(await page.locator('.zoznam .polozka small').textContent(), `${zle} · <b>9</b> dpi`);
  assert.equal(await page.inputValue('[data-k="nazov"]'), zle);
  assert.equal(await page.inputValue('[data-k="tlaciaren"]'), zle);
  assert.equal(await page.evaluate(() => window.__zle), undefined);
  assert.deepEqual(chyby, []);
});

test('a narrow window (1100 px) keeps the application column reachable', async () => {
  for (const sirka of [1100, 1180]) {
    const { page } = await nastavenia({ kontext: { viewport: { width: sirka, height: 680 } } });
    const tlacidlo = page.locator('#otvor-data');
    await tlacidlo.scrollIntoViewIfNeeded();
    const zasah = await tlacidlo.evaluate((el) => {
      const r = el.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === el && r.bottom <= innerHeight && r.right <= innerWidth;
    });
    assert.equal(zasah, true, `${sirka} px`);
    await tlacidlo.click();
    assert.equal((await volania(page, 'otvor_priecinok')).length, 1);
  }
});
