// Saving by itself in headless Chromium: the delayed saves of templates and settings, saves tried
// again after a failure (and what the page says when no data folder can be written), undo and redo
// with their notices (the rest of the shell is kostra.test.js).
// The page runs with a fake host and fake timers, started in the file's kept page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, zapisy, oznamy, zaznamOznamov, DVE_SABLONY } from './aplikacia.js';

const b = prehliadacSuboru();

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
    assert.deepEqual(await zaznamOznamov(page), [{ druh: 'chyba', text: 'Disk je plný' }]);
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
    await page.evaluate(() => (window.__host.zamietni['uloz:sablony/s-a.json'] = 'No space left on device (os error 28)'));
    const pred = (await zaznamOznamov(page)).length;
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
    assert.deepEqual(await zaznamOznamov(page, pred), [{ druh: 'chyba', text: 'No space left on device (os error 28)' }], 'the retries fail without a notice');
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

  test('no folder can be written: each failed save names its file once, and the state says it cannot save, not "Saving…"', async () => {
    const NIKDE = '/home/skuska/.local/share/Tabrino';
    const NASTAVENIA = `${NIKDE}/nastavenia.json: Read-only file system (os error 30)`;
    const ALFA = `${NIKDE}/sablony/s-a.json: Read-only file system (os error 30)`;
    const { page } = await b.znova({
      host: {
        ...DVE_SABLONY(),
        odpovede: { data_priecinok_vyber: { preskocene: [], pouzity: NIKDE, dovodPouziteho: 'Read-only file system (os error 30)' } },
        zamietni: { 'uloz:/nastavenia.json': NASTAVENIA, 'uloz:sablony/s-a.json': ALFA },
      },
      hodiny: true,
    });
    const stav = async () => [await page.locator('#stav-ulozenia').getAttribute('data-ok'), await page.locator('#stav-ulozenia').textContent()];
    assert.deepEqual(await stav(), ['nie', 'Nedá sa uložiť'], 'before any save is tried');
    await page.clock.runFor(1000);
    // The folder's notice, and the failure of the start's own settings save.
    const priStarte = (await zaznamOznamov(page)).map((o) => o.text);
    assert.match(priStarte[0], /^Do žiadneho priečinka dát sa nedá zapisovať/);
    assert.deepEqual(priStarte.slice(1), [NASTAVENIA]);
    assert.deepEqual(await stav(), ['nie', 'Nedá sa uložiť']);
    const nove = async () => (await zaznamOznamov(page, priStarte.length)).map((o) => o.text);
    await uprav(page, 1);
    // Three edits, each written and refused, then the retries of both records for two minutes.
    for (let i = 1; i <= 3; i++) {
      await page.evaluate((i) => window.__upravy(i), i);
      await page.clock.runFor(500);
      assert.deepEqual(await stav(), ['nie', 'Nedá sa uložiť'], `edit ${i}`);
    }
    await page.clock.runFor(120_000);
    for (const tab of ['nastavenia', 'navrh']) {
      await page.click(`[data-tab="${tab}"]`);
      assert.deepEqual(await stav(), ['nie', 'Nedá sa uložiť'], tab);
    }
    assert.deepEqual(await nove(), [ALFA], 'each failure once');
    assert.ok((await zapisy(page, 'sablony/s-a.json')).length > 4, 'the retries go on');
    // Another reason is news: said once more.
    await page.evaluate((t) => (window.__host.zamietni['uloz:sablony/s-a.json'] = t), `${NIKDE}/sablony/s-a.json: No space left on device (os error 28)`);
    await page.evaluate(() => window.__upravy(4));
    await page.clock.runFor(500);
    assert.deepEqual(await nove(), [ALFA, `${NIKDE}/sablony/s-a.json: No space left on device (os error 28)`]);
    // The folder can be written again: the retries and the next edit write everything.
    await page.evaluate(() => (window.__host.zamietni = {}));
    await page.evaluate(() => window.__upravy(5));
    await page.clock.runFor(60_000);
    assert.deepEqual(await stav(), ['1', 'Uložené']);
    assert.ok(!(await oznamy(page)).some((o) => o.text.startsWith('Do žiadneho priečinka')), 'the folder notice went with it');
    assert.equal(JSON.parse(await page.evaluate(() => window.__host.subory.get('sablony/s-a.json'))).nazov, 'Alfa 5');
    assert.ok(await page.evaluate(() => window.__host.subory.has('/nastavenia.json')));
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
