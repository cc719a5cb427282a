// A flush (what closing the window waits for) when a save keeps failing, in headless Chromium with
// a fake host that holds every write until the test answers it, and fake timers: the write the
// flush waits for shows its failure whether it found the record idle or a quiet retry in flight.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, zapisy, zaznamOznamov, cakajNaOznamy, DVE_SABLONY } from './aplikacia.js';

const b = prehliadacSuboru();

const PLNY_DISK = 'No space left on device (os error 28)';

describe('a flush of a failing save', () => {
  for (const { nazov, retryVLete } of [
    { nazov: 'the record idle between retries', retryVLete: false },
    { nazov: 'a quiet retry in flight', retryVLete: true },
  ]) {
    test(`${nazov}: the flush's own write shows its failure, once`, async () => {
      const { page } = await b.znova({ host: { ...DVE_SABLONY(), rucne: ['uloz'] }, hodiny: true });
      await page.clock.runFor(1000);
      const zapisyNastaveni = async () => (await zapisy(page, '/nastavenia.json')).length;
      const drzane = () =>
        page.evaluate(() => (window.__host.cakajuce.uloz ?? []).filter((c) => c.args.meno === 'nastavenia.json').length);
      const cakajNaDrzany = () =>
        page.waitForFunction(() => (window.__host.cakajuce.uloz ?? []).some((c) => c.args.meno === 'nastavenia.json'));
      const zlyhaj = () =>
        page.evaluate((chyba) => {
          const cakajuce = window.__host.cakajuce.uloz;
          const c = cakajuce.find((x) => x.args.meno === 'nastavenia.json');
          cakajuce.splice(cakajuce.indexOf(c), 1);
          c.zle(chyba);
        }, PLNY_DISK);
      const oznamy = async () => (await zaznamOznamov(page)).map((o) => `${o.druh}: ${o.text}`);
      const ZLYHANIE = `chyba: ${PLNY_DISK}`;

      // The start's settings write fails: its notice; the retry follows 2 s later, quietly.
      assert.equal(await drzane(), 1, "the start's settings write is held");
      await zlyhaj();
      await cakajNaOznamy(page, 1);
      assert.deepEqual(await oznamy(), [ZLYHANIE]);
      if (retryVLete) {
        await page.clock.runFor(2000);
        assert.equal(await drzane(), 1, 'the retry is held in flight');
        assert.equal(await zapisyNastaveni(), 2);
      }

      const flush = page.evaluate(() => window.__ulozCakajuce());
      if (retryVLete) {
        // The flush waits for the write in flight, then writes once more; the retry fails quietly.
        await page.clock.runFor(10);
        assert.equal(await zapisyNastaveni(), 2, 'nothing more while one write is unanswered');
        await zlyhaj();
        await cakajNaDrzany();
        assert.deepEqual(await oznamy(), [ZLYHANIE], "the retry's failure shows nothing");
      } else {
        await cakajNaDrzany();
      }
      assert.equal(await zapisyNastaveni(), retryVLete ? 3 : 2);
      await zlyhaj();
      assert.equal(await flush, false);
      assert.deepEqual(await oznamy(), [ZLYHANIE, ZLYHANIE], "the flush's write shows its failure anew");
      assert.equal(await page.locator('#stav-ulozenia').getAttribute('data-ok'), '0');
    });
  }
});
