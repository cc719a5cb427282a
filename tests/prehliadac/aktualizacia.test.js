// The update indicator against a fake host: checks only for an installed copy in the window,
// silent failures, the pill and button, and an install that waits for pending saves and never
// runs while printing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, odpovedzAno, zaznamOznamov, VERZIA } from './aplikacia.js';

const b = prehliadacSuboru();

const SEKUNDA = 1000;
const SEST_HODIN = 21_600_000;

/**
 * Opens the application with the fake host's fixed answers (an installed copy is absent unless
 * they say otherwise) and a fake clock paused before the page loads, so its checks fall due at
 * known instants from the start; answers the page.
 */
async function spusti(odpovede, { hostitel = true } = {}) {
  const host = hostitel
    ? {
        odpovede: { aktualizacia_instalovana: false, ...odpovede },
        tlaciarne: { zoznam: ['Zebra ZD421', 'Kancelaria'], predvolena: 'Kancelaria' },
      }
    : null;
  return b.znova({ host, hodiny: 'stoji', kontext: { viewport: { width: 1280, height: 720 } } });
}

// The fake host answers at once, so a check has ended when its last call has been made; waits
// until `n` calls of `prikaz` have been, and answers how many there are.
const pocetVolani = async (page, prikaz, n) => {
  await page.waitForFunction(([p, n]) => window.__host.volania.filter((v) => v.prikaz === p).length >= n, [prikaz, n]);
  return (await volania(page, prikaz)).length;
};

const pilulka = (page) => page.evaluate(() => document.querySelector('.znacka .verzia').textContent);
const tlacidlo = (page) => page.evaluate(() => document.querySelector('[data-akt]')?.textContent ?? null);
// Every notice since the page loaded, also one that has left the screen.
const notices = async (page) => (await zaznamOznamov(page)).map((o) => o.text);

test('the checks and what the top bar shows for each answer', async (t) => {
  const pripady = [
    { nazov: 'not installed: no check is sent', odpovede: {}, skontroluj: 0, pill: `v${VERZIA}`, tl: null },
    {
      nazov: 'nothing newer: the version is the latest',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: null },
      skontroluj: 1, pill: `v${VERZIA} · najnovšia`, tl: null,
    },
    {
      nazov: 'offline: the state stays unknown and nothing is said',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: { chyba: 'Could not connect to server' } },
      skontroluj: 1, pill: `v${VERZIA}`, tl: null,
    },
    {
      nazov: 'a copy that checks nothing says why: the pill claims nothing',
      odpovede: {
        aktualizacia_instalovana: true,
        aktualizacia_skontroluj: { chyba: 'Aktualizácie sa nehľadajú: do priečinka programu sa nedá zapisovať' },
      },
      skontroluj: 1, pill: `v${VERZIA}`, tl: null,
    },
    {
      nazov: 'an answer that is neither null nor a version claims nothing',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: '' },
      skontroluj: 1, pill: `v${VERZIA}`, tl: null,
    },
    {
      nazov: 'a prepared release: the button',
      odpovede: { aktualizacia_instalovana: true, aktualizacia_skontroluj: '0.3.0' },
      skontroluj: 1, pill: `v${VERZIA}`, tl: 'Aktualizácia 0.3.0 – reštartovať',
    },
    {
      nazov: 'the installed test itself rejected counts as not installed',
      odpovede: { aktualizacia_instalovana: { chyba: 'x' } },
      skontroluj: 0, pill: `v${VERZIA}`, tl: null,
    },
  ];
  for (const p of pripady) {
    await t.test(p.nazov, async () => {
      const { page, chyby } = await spusti(p.odpovede);
      await page.clock.runFor(20 * SEKUNDA - 1);
      assert.deepEqual((await volania(page)).filter((v) => v.prikaz.startsWith('aktualizacia_')), [], 'nothing before 20 s');
      await page.clock.runFor(1);
      // Every check first asks whether a copy is installed; the check asks no more after the
      // answer it ends with.
      await pocetVolani(page, p.skontroluj ? 'aktualizacia_skontroluj' : 'aktualizacia_instalovana', 1);
      assert.equal((await volania(page, 'aktualizacia_instalovana')).length, 1);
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

test('demonstration mode never reaches the bridge for updates', async () => {
  const { page } = await spusti({}, { hostitel: false });
  await page.clock.runFor(SEST_HODIN + 21 * SEKUNDA);
  assert.equal(await page.evaluate(() => window.__S.aktualizacia), undefined);
  assert.equal(await pilulka(page), `v${VERZIA}`);
});

test('later checks every 6 hours; a rejected one keeps the button', async () => {
  const { page } = await spusti({
    aktualizacia_instalovana: true,
    aktualizacia_skontroluj: { ciselne: [null, '0.3.0', { chyba: 'offline' }, '0.3.0'] },
  });
  await page.clock.runFor(20 * SEKUNDA);
  assert.equal(await pocetVolani(page, 'aktualizacia_skontroluj', 1), 1);
  assert.equal(await pilulka(page), `v${VERZIA} · najnovšia`);
  await page.clock.runFor(SEST_HODIN - 20 * SEKUNDA - 1);
  assert.equal((await volania(page, 'aktualizacia_skontroluj')).length, 1, 'the next one 6 hours after the start');
  await page.clock.runFor(1);
  assert.equal(await pocetVolani(page, 'aktualizacia_skontroluj', 2), 2);
  assert.equal(await pilulka(page), `v${VERZIA}`);
  assert.equal(await tlacidlo(page), 'Aktualizácia 0.3.0 – reštartovať');
  await page.clock.runFor(SEST_HODIN);
  assert.equal(await pocetVolani(page, 'aktualizacia_skontroluj', 3), 3);
  assert.equal(await tlacidlo(page), 'Aktualizácia 0.3.0 – reštartovať');
  assert.deepEqual(await notices(page), []);
});

/** A page with a prepared update shown; answers the page. */
async function sTlacidlom(odpovede = {}) {
  const s = await spusti({ aktualizacia_instalovana: true, aktualizacia_skontroluj: '0.3.0', ...odpovede });
  await s.page.clock.runFor(20 * SEKUNDA);
  await s.page.waitForSelector('[data-akt]');
  return s;
}

test('install: no sends nothing; yes writes pending saves first, then installs', async (t) => {
  await t.test('answering no', async () => {
    const { page } = await sTlacidlom();
    await page.click('[data-akt]');
    await page.click('.dialog footer button.nie');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
  });
  await t.test('Escape', async () => {
    const { page } = await sTlacidlom();
    await page.click('[data-akt]');
    await page.keyboard.press('Escape');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
  });
  await t.test('yes with a settings change still pending', async () => {
    const { page } = await sTlacidlom({ aktualizacia_instaluj: { chyba: 'The signature verification failed' } });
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
  await t.test('while a print is being sent', async () => {
    const { page } = await sTlacidlom();
    await page.evaluate(() => { window.__S.tlaciSa = true; });
    await page.click('[data-akt]');
    await odpovedzAno(page);
    await page.waitForSelector('.toast.chyba');
    assert.equal((await volania(page, 'aktualizacia_instaluj')).length, 0);
    assert.deepEqual(await notices(page), ['Počas tlače sa aktualizácia neinštaluje. Skúste to po dokončení tlače.']);
  });
  await t.test('a save that fails', async () => {
    const { page } = await sTlacidlom({ uloz: { chyba: 'No space left on device (os error 28)' } });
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
