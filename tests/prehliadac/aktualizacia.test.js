// The update indicator against a fake host: checks only for an installed copy in the window,
// silent failures, the pill and button, and an install that waits for pending saves and never
// runs while printing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacAplikacie, volania, odpovedzAno } from './aplikacia.js';

let b;
before(async () => {
  b = await prehliadacAplikacie();
});
after(async () => {
  await b?.zatvor();
});

const SEKUNDA = 1000;
const SEST_HODIN = 21_600_000;

/**
 * Opens the application with the fake host's fixed answers (an installed copy is absent unless
 * they say otherwise) and a fake clock following the wall clock; answers the page.
 */
async function spusti(t, odpovede, { hostitel = true } = {}) {
  const host = hostitel
    ? {
        odpovede: { aktualizacia_instalovana: false, ...odpovede },
        tlaciarne: { zoznam: ['Zebra ZD421', 'Kancelaria'], predvolena: 'Kancelaria' },
      }
    : null;
  const { page, chyby, kontext } = await b.start({
    host,
    hodiny: 'bezia',
    kontext: { viewport: { width: 1280, height: 720 } },
    skripty: [() => { window.__zaciatok = Date.now(); }],
  });
  t.after(() => kontext.close().catch(() => {}));
  return { page, chyby };
}

const pilulka = (page) => page.evaluate(() => document.querySelector('.znacka .verzia').textContent);
const tlacidlo = (page) => page.evaluate(() => document.querySelector('[data-akt]')?.textContent ?? null);
const notices = (page) => page.evaluate(() => [...document.querySelectorAll('.toast')].map((e) => e.textContent));

test('the checks and what the top bar shows for each answer', async (t) => {
  const pripady = [
    { nazov: 'not installed: no check is sent', odpovede: {}, skontroluj: 0, pill: 'v0.2.1', tl: null },
    {
      nazov: 'nothing newer: the version is the latest',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: null },
      skontroluj: 1, pill: 'v0.2.1 · najnovšia', tl: null,
    },
    {
      nazov: 'offline: the state stays unknown and nothing is said',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: { chyba: 'Could not connect to server' } },
      skontroluj: 1, pill: 'v0.2.1', tl: null,
    },
    {
      nazov: 'a copy that checks nothing says why: the pill claims nothing',
      odpovede: {
        aktualizacia_instalovana: true,
        aktualizacia_skontroluj: { chyba: 'Aktualizácie sa nehľadajú: do priečinka programu sa nedá zapisovať' },
      },
      skontroluj: 1, pill: 'v0.2.1', tl: null,
    },
    {
      nazov: 'an answer that is neither null nor a version claims nothing',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: '' },
      skontroluj: 1, pill: 'v0.2.1', tl: null,
    },
    {
      nazov: 'a prepared release: the button',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: '0.3.0' },
      skontroluj: 1, pill: 'v0.2.1', tl: 'Aktualizácia 0.3.0 – reštartovať',
    },
    {
      nazov: 'the installed test itself rejected counts as not installed',
      odpovede: { aktualizacia_instalovana: { chyba: 'x' } },
      skontroluj: 0, pill: 'v0.2.1', tl: null,
    },
  ];
  for (const p of pripady) {
    await t.test(p.nazov, async (t) => {
      const { page, chyby } = await spusti(t, p.odpovede);
      // The clock follows the wall clock while the page starts, and a loaded machine spends
      // seconds of it: the first check is due 20 s after some instant between the document's
      // start and now, so the clock goes to just before the earliest and past the latest.
      const [zaciatok, teraz] = await page.evaluate(() => [window.__zaciatok, Date.now()]);
      assert.ok(teraz - zaciatok < 19 * SEKUNDA, 'the page started within 19 s');
      await page.clock.runFor(Math.max(0, zaciatok + 19.5 * SEKUNDA - teraz));
      assert.equal((await volania(page, 'aktualizacia_skontroluj')).length, 0, 'nothing before 20 s');
      await page.clock.runFor(Math.max(0, teraz + 20.5 * SEKUNDA - (await page.evaluate(() => Date.now()))));
      await page.waitForTimeout(50);
      assert.equal((await volania(page, 'aktualizacia_skontroluj')).length, p.skontroluj);
      assert.equal(await pilulka(page), p.pill);
      assert.equal(await tlacidlo(page), p.tl);
      assert.deepEqual(await notices(page), []);
      // A redraw of the whole shell shows the same.
      await page.click('[data-tab="nastavenia"]');
      assert.equal(await pilulka(page), p.pill);
      assert.equal(await tlacidlo(page), p.tl);
      assert.deepEqual(chyby, []);
    });
  }
});

test('demonstration mode never reaches the bridge for updates', async (t) => {
  const { page } = await spusti(t, {}, { hostitel: false });
  await page.clock.runFor(SEST_HODIN + 21 * SEKUNDA);
  assert.equal(await page.evaluate(() => window.__S.aktualizacia), undefined);
  assert.equal(await pilulka(page), 'v0.2.1');
});

test('later checks every 6 hours; a rejected one keeps the button', async (t) => {
  const { page } = await spusti(t, {
    aktualizacia_instalovana: true,
    aktualizacia_skontroluj: { ciselne: [null, '0.3.0', { chyba: 'offline' }, '0.3.0'] },
  });
  await page.clock.runFor(20 * SEKUNDA);
  assert.equal(await pilulka(page), 'v0.2.1 · najnovšia');
  await page.clock.runFor(SEST_HODIN - 20 * SEKUNDA);
  await page.waitForTimeout(50);
  assert.equal((await volania(page, 'aktualizacia_skontroluj')).length, 2);
  assert.equal(await pilulka(page), 'v0.2.1');
  assert.equal(await tlacidlo(page), 'Aktualizácia 0.3.0 – reštartovať');
  await page.clock.runFor(SEST_HODIN);
  await page.waitForTimeout(50);
  assert.equal(await tlacidlo(page), 'Aktualizácia 0.3.0 – reštartovať');
  assert.deepEqual(await notices(page), []);
});

/** A page with a prepared update shown; answers the page. */
async function sTlacidlom(t, odpovede = {}) {
  const s = await spusti(t, { aktualizacia_instalovana: true, aktualizacia_skontroluj: '0.3.0', ...odpovede });
  await s.page.clock.runFor(20 * SEKUNDA);
  await s.page.waitForSelector('[data-akt]');
  return s;
}

test('install: no sends nothing; yes writes pending saves first, then installs', async (t) => {
  await t.test('answering no', async (t) => {
    const { page } = await sTlacidlom(t);
    await page.click('[data-akt]');
    await page.click('.dialog footer button.nie');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
  });
  await t.test('Escape', async (t) => {
    const { page } = await sTlacidlom(t);
    await page.click('[data-akt]');
    await page.keyboard.press('Escape');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
  });
  await t.test('yes with a settings change still pending', async (t) => {
    const { page } = await sTlacidlom(t, { aktualizacia_instaluj: { chyba: 'The signature verification failed' } });
    await page.click('[data-jazyk="en"]'); // schedules a settings save 300 ms later
    await page.click('[data-akt]');
    await odpovedzAno(page);
    await page.waitForFunction(() => window.__host.volania.some((v) => v.prikaz === 'aktualizacia_instaluj'));
    const poradie = (await page.evaluate(() => window.__host.volania.map((v) => (v.prikaz === 'uloz' ? `uloz ${v.args.meno}` : v.prikaz))))
      .filter((p) => p === 'aktualizacia_instaluj' || p === 'uloz nastavenia.json');
    assert.deepEqual(poradie.slice(-2), ['uloz nastavenia.json', 'aktualizacia_instaluj']);
    await page.waitForSelector('.toast.chyba');
    assert.ok((await notices(page)).includes('The signature verification failed'));
    assert.equal(await tlacidlo(page), 'Update 0.3.0 – restart', 'the button stays');
  });
});

test('install refused by the page: while printing, and after a failed save', async (t) => {
  await t.test('while a print is being sent', async (t) => {
    const { page } = await sTlacidlom(t);
    await page.evaluate(() => { window.__S.tlaciSa = true; });
    await page.click('[data-akt]');
    await odpovedzAno(page);
    await page.waitForSelector('.toast.chyba');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
    assert.deepEqual(await notices(page), ['Počas tlače sa aktualizácia neinštaluje. Skúste to po dokončení tlače.']);
  });
  await t.test('a save that fails', async (t) => {
    const { page } = await sTlacidlom(t, { uloz: { chyba: 'No space left on device (os error 28)' } });
    await page.click('[data-jazyk="en"]');
    await page.click('[data-akt]');
    await odpovedzAno(page);
    await page.waitForFunction(() => document.querySelectorAll('.toast.chyba').length >= 2);
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
    const n = await notices(page);
    assert.ok(n.includes('No space left on device (os error 28)'));
    assert.ok(n.includes('The update was not installed: some changes could not be saved.'));
  });
});
