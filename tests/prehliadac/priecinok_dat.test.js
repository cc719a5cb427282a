// The data folder the host had to pass over at start, in headless Chromium with the fake host: the
// page says which folder could not be written, why and which folder is in use, in the page's
// language (following its switch), in a notice that stays until the user closes it; when not even
// the folder in use can be written, one such notice says so instead, and it also goes once a save
// goes through; without such a choice it says nothing.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, zapisy, oznamy, zaznamOznamov, DVE_SABLONY } from './aplikacia.js';

const b = prehliadacSuboru();

const POUZITY = '/home/skuska/program/Tabrino-data';
const VYBER = {
  preskocene: [{ priecinok: '/home/skuska/.local/share/BELMIK/Tabrino', dovod: 'Read-only file system (os error 30)' }],
  pouzity: POUZITY,
};

describe('data folder passed over at start', () => {
  test('a notice per folder names it, the reason and the folder in use, in the settings language, until closed', async () => {
    const dve = {
      preskocene: [
        ...VYBER.preskocene,
        { priecinok: '/opt/drumvesta/Tabrino-data <b>', dovod: 'No space left on device (os error 28)' },
      ],
      pouzity: '/home/skuska/.local/share/Tabrino',
    };
    const tabulka = [
      {
        jazyk: 'sk', vyber: VYBER,
        texty: [
          'Do priečinka dát /home/skuska/.local/share/BELMIK/Tabrino sa nedá zapisovať (Read-only file system (os error 30)). ' +
            `Šablóny a nastavenia sa preto teraz čítajú a ukladajú v priečinku ${POUZITY}; keď sa do pôvodného priečinka ` +
            'bude dať znova zapisovať, program sa k nemu vráti a zmeny z tohto spustenia v ňom nebudú.',
        ],
      },
      {
        jazyk: 'en', vyber: dve,
        texty: [
          'The data folder /home/skuska/.local/share/BELMIK/Tabrino cannot be written (Read-only file system (os error 30)). ' +
            'Templates and settings are therefore read from and saved in /home/skuska/.local/share/Tabrino for now; once the ' +
            'original folder can be written again, the program goes back to it, without this session’s changes.',
          'The data folder /opt/drumvesta/Tabrino-data <b> cannot be written (No space left on device (os error 28)). ' +
            'Templates and settings are therefore read from and saved in /home/skuska/.local/share/Tabrino for now; once the ' +
            'original folder can be written again, the program goes back to it, without this session’s changes.',
        ],
      },
    ];
    for (const { jazyk, vyber, texty } of tabulka) {
      const { page, chyby } = await b.znova({
        host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk }) }, odpovede: { data_priecinok_vyber: vyber } },
        hodiny: true,
      });
      assert.deepEqual(await zaznamOznamov(page), texty.map((text) => ({ druh: 'chyba', text })), jazyk);
      // Long after any notice of its own time would have gone, these stay.
      await page.clock.runFor(600_000);
      assert.equal((await oznamy(page)).length, texty.length, jazyk);
      // Each closes with its own button, the other staying.
      const zavriet = jazyk === 'sk' ? 'Zavrieť' : 'Close';
      await page.locator('#toasty .toast').first().getByRole('button', { name: zavriet }).click();
      assert.deepEqual(await oznamy(page), texty.slice(1).map((text) => ({ druh: 'chyba', text })), jazyk);
      assert.deepEqual(chyby, [], jazyk);
      assert.equal((await volania(page, 'data_priecinok_vyber')).length, 1, jazyk);
    }
  });

  test('no notice when the preferred folder is in use, when the host does not know the command, or for a bad reply', async () => {
    const tabulka = [
      ['null', { odpovede: { data_priecinok_vyber: null } }],
      ['unknown command', {}],
      ['refused', { zamietni: { data_priecinok_vyber: 'chyba' } }],
      ['no list', { odpovede: { data_priecinok_vyber: { pouzity: POUZITY } } }],
      ['empty list', { odpovede: { data_priecinok_vyber: { preskocene: [], pouzity: POUZITY } } }],
      ['entries that are no records', { odpovede: { data_priecinok_vyber: { preskocene: [null, 'x', 3], pouzity: POUZITY } } }],
    ];
    for (const [pripad, host] of tabulka) {
      const { page, chyby } = await b.znova({
        host: { subory: { '/nastavenia.json': JSON.stringify({ jazyk: 'sk' }) }, ...host },
        hodiny: true,
      });
      assert.deepEqual(chyby, [], pripad);
      // The start went on as usual: the settings are written.
      await page.clock.runFor(1000);
      assert.ok((await volania(page, 'uloz')).some((v) => v.args.meno === 'nastavenia.json'), pripad);
      assert.deepEqual(await zaznamOznamov(page), [], pripad);
    }
  });

  test('no folder can be written: one notice names each folder with its reason and says nothing is saved until the folder in use can be', async () => {
    const NIKDE = '/home/skuska/.local/share/Tabrino';
    const tabulka = [
      {
        jazyk: 'sk',
        vyber: {
          preskocene: [{ priecinok: '/opt/drumvesta/Tabrino-data', dovod: 'Not a directory (os error 20)' }],
          pouzity: NIKDE,
          dovodPouziteho: 'Read-only file system (os error 30)',
        },
        text:
          'Do žiadneho priečinka dát sa nedá zapisovať: /opt/drumvesta/Tabrino-data (Not a directory (os error 20)); ' +
          `${NIKDE} (Read-only file system (os error 30)). Šablóny a nastavenia sa preto neukladajú, kým sa do ` +
          `priečinka ${NIKDE} nebude dať zapisovať.`,
      },
      {
        jazyk: 'en',
        vyber: { ...VYBER, pouzity: NIKDE, dovodPouziteho: 'Not a directory (os error 20)' },
        text:
          'No data folder can be written: /home/skuska/.local/share/BELMIK/Tabrino (Read-only file system (os error 30)); ' +
          `${NIKDE} (Not a directory (os error 20)). Templates and settings are therefore not saved until ${NIKDE} can be written.`,
      },
      {
        jazyk: 'en',
        vyber: { preskocene: [], pouzity: NIKDE, dovodPouziteho: 'Not a directory (os error 20)' },
        text:
          `No data folder can be written: ${NIKDE} (Not a directory (os error 20)). Templates and settings are therefore ` +
          `not saved until ${NIKDE} can be written.`,
      },
    ];
    for (const { jazyk, vyber, text } of tabulka) {
      const { page, chyby } = await b.znova({
        host: {
          subory: { '/nastavenia.json': JSON.stringify({ jazyk }) },
          odpovede: { data_priecinok_vyber: vyber },
          // Every save is refused, as in such a folder: one that goes through ends the notice.
          zamietni: { uloz: 'Read-only file system (os error 30)' },
        },
        hodiny: true,
      });
      // The folder's notice first, then the refusals of the start's saves (its two sample templates
      // and the settings), each once: no notice of a folder in use, and the retries say nothing.
      const odmietnute = { druh: 'chyba', text: 'Read-only file system (os error 30)' };
      const ocakavane = [{ druh: 'chyba', text }, odmietnute, odmietnute, odmietnute];
      assert.deepEqual(await zaznamOznamov(page), ocakavane, jazyk);
      await page.clock.runFor(600_000);
      assert.deepEqual(await zaznamOznamov(page), ocakavane, jazyk);
      assert.deepEqual((await oznamy(page)).filter((o) => o.druh === 'chyba').map((o) => o.text), [text], jazyk);
      assert.deepEqual(chyby, [], jazyk);
    }
  });

  test('no folder can be written: the notice goes with the first save that goes through, not with a failed one', async () => {
    const NIKDE = '/home/skuska/.local/share/Tabrino';
    const vyber = { preskocene: [], pouzity: NIKDE, dovodPouziteho: 'Read-only file system (os error 30)' };
    const TEXT =
      `Do žiadneho priečinka dát sa nedá zapisovať: ${NIKDE} (Read-only file system (os error 30)). Šablóny a nastavenia ` +
      `sa preto neukladajú, kým sa do priečinka ${NIKDE} nebude dať zapisovať.`;
    // Every save is refused until the test lets them through; then either kind going through first
    // (the settings' retry after its pause, or a template's save asked for at once) ends the notice.
    const tabulka = [
      ['a retry of the settings', () => {}],
      ['an edit of a template', () => import('/js/ukladanie.js').then((u) => u.ulozSablonu(undefined, true))],
    ];
    for (const [pripad, ulozenie] of tabulka) {
      const { page, chyby } = await b.znova({
        host: {
          ...DVE_SABLONY(),
          odpovede: { data_priecinok_vyber: vyber },
          zamietni: { uloz: `${NIKDE}/nastavenia.json: Read-only file system (os error 30)` },
        },
        hodiny: true,
      });
      const stav = () => page.locator('#stav-ulozenia').textContent();
      const oznamPriecinka = async () => (await oznamy(page)).filter((o) => o.text === TEXT).length;
      // The start's settings save and its retries over two minutes all fail: the notice stays.
      await page.clock.runFor(120_000);
      assert.ok((await zapisy(page, '/nastavenia.json')).length > 3, `${pripad}: the saves were tried`);
      assert.equal(await oznamPriecinka(), 1, pripad);
      assert.equal(await stav(), 'Nedá sa uložiť', pripad);
      // The first save that goes through takes it away.
      await page.evaluate(() => (window.__host.zamietni = {}));
      const uz = (await volania(page, 'uloz')).length;
      await page.evaluate(`(${ulozenie})()`);
      await page.clock.runFor(60_000);
      assert.ok((await volania(page, 'uloz')).length > uz, `${pripad}: a save went through`);
      assert.equal(await oznamPriecinka(), 0, pripad);
      assert.equal(await stav(), 'Uložené', pripad);
      // Later failures say their own thing, and the folder's notice does not come back.
      await page.evaluate(() => (window.__host.zamietni = { uloz: 'No space left on device (os error 28)' }));
      await page.evaluate(() => import('/js/ukladanie.js').then((u) => u.ulozSablonu(undefined, true)));
      await page.clock.runFor(120_000);
      assert.equal(await oznamPriecinka(), 0, pripad);
      assert.deepEqual(chyby, [], pripad);
    }
  });

  test('a save going through after the user closed the notice leaves the other notices alone', async () => {
    const NIKDE = '/home/skuska/.local/share/Tabrino';
    const { page, chyby } = await b.znova({
      host: {
        ...DVE_SABLONY(),
        odpovede: { data_priecinok_vyber: { preskocene: [], pouzity: NIKDE, dovodPouziteho: 'Not a directory (os error 20)' } },
        zamietni: { uloz: 'Not a directory (os error 20)' },
      },
      hodiny: true,
    });
    await page.clock.runFor(1000);
    await page.locator('#toasty .toast').first().getByRole('button', { name: 'Zavrieť' }).click();
    assert.ok(!(await oznamy(page)).some((o) => o.text.startsWith('Do žiadneho')));
    // A notice of another kind that stays is still there once the save went through.
    await page.evaluate(() => import('/js/spravy.js').then((s) => s.toast('iný oznam', { druh: 'chyba', trvanie: Infinity })));
    await page.evaluate(() => (window.__host.zamietni = {}));
    await page.clock.runFor(60_000);
    assert.equal(await page.locator('#stav-ulozenia').textContent(), 'Uložené');
    assert.ok((await oznamy(page)).some((o) => o.text === 'iný oznam'));
    assert.deepEqual(chyby, []);
  });

  test('the notices follow the language switch of the top bar both ways, with their close buttons', async () => {
    const NIKDE = '/home/skuska/.local/share/Tabrino';
    const ZIADNY = {
      sk:
        'Do žiadneho priečinka dát sa nedá zapisovať: /home/skuska/.local/share/BELMIK/Tabrino (Read-only file system ' +
        `(os error 30)); ${NIKDE} (Not a directory (os error 20)). Šablóny a nastavenia sa preto neukladajú, kým sa do ` +
        `priečinka ${NIKDE} nebude dať zapisovať.`,
      en:
        'No data folder can be written: /home/skuska/.local/share/BELMIK/Tabrino (Read-only file system (os error 30)); ' +
        `${NIKDE} (Not a directory (os error 20)). Templates and settings are therefore not saved until ${NIKDE} can be written.`,
    };
    const PRESKOCENY = {
      sk:
        'Do priečinka dát /home/skuska/.local/share/BELMIK/Tabrino sa nedá zapisovať (Read-only file system (os error 30)). ' +
        `Šablóny a nastavenia sa preto teraz čítajú a ukladajú v priečinku ${POUZITY}; keď sa do pôvodného priečinka ` +
        'bude dať znova zapisovať, program sa k nemu vráti a zmeny z tohto spustenia v ňom nebudú.',
      en:
        'The data folder /home/skuska/.local/share/BELMIK/Tabrino cannot be written (Read-only file system (os error 30)). ' +
        `Templates and settings are therefore read from and saved in ${POUZITY} for now; once the original folder can be ` +
        'written again, the program goes back to it, without this session’s changes.',
      enDruhy:
        'The data folder /opt/drumvesta/Tabrino-data cannot be written (No space left on device (os error 28)). ' +
        `Templates and settings are therefore read from and saved in ${POUZITY} for now; once the original folder can be ` +
        'written again, the program goes back to it, without this session’s changes.',
      skDruhy:
        'Do priečinka dát /opt/drumvesta/Tabrino-data sa nedá zapisovať (No space left on device (os error 28)). ' +
        `Šablóny a nastavenia sa preto teraz čítajú a ukladajú v priečinku ${POUZITY}; keď sa do pôvodného priečinka ` +
        'bude dať znova zapisovať, program sa k nemu vráti a zmeny z tohto spustenia v ňom nebudú.',
    };
    const ZAVRIET = { sk: 'Zavrieť', en: 'Close' };
    const STAV = { sk: 'Nedá sa uložiť', en: 'Cannot save' };
    const tabulka = [
      {
        pripad: 'no folder',
        vyber: { ...VYBER, pouzity: NIKDE, dovodPouziteho: 'Not a directory (os error 20)' },
        // The settings save of the switch itself is refused, so the notice stands through it.
        zamietni: { uloz: 'Not a directory (os error 20)' },
        texty: (j) => [ZIADNY[j]],
        stav: (j) => STAV[j],
      },
      {
        pripad: 'folders passed over',
        vyber: {
          preskocene: [...VYBER.preskocene, { priecinok: '/opt/drumvesta/Tabrino-data', dovod: 'No space left on device (os error 28)' }],
          pouzity: POUZITY,
        },
        zamietni: {},
        texty: (j) => [PRESKOCENY[j], PRESKOCENY[`${j}Druhy`]],
        stav: (j) => ({ sk: 'Uložené', en: 'Saved' })[j],
      },
    ];
    for (const { pripad, vyber, zamietni, texty, stav } of tabulka) {
      for (const [jazyk, iny] of [['sk', 'en'], ['en', 'sk']]) {
        const kde = `${pripad}, from ${jazyk}`;
        const { page, chyby } = await b.znova({
          host: {
            subory: { ...DVE_SABLONY().subory, '/nastavenia.json': JSON.stringify({ jazyk }) },
            odpovede: { data_priecinok_vyber: vyber },
            zamietni,
          },
          hodiny: true,
        });
        await page.clock.runFor(1000);
        // The folder notices in language `j`, in order, and none in the other one (the refused
        // saves' own notices aside).
        const vsetky = [...texty('sk'), ...texty('en')];
        const zobrazene = async (j, sStavom = true) => {
          assert.deepEqual(
            (await oznamy(page)).filter((o) => vsetky.includes(o.text)),
            texty(j).map((text) => ({ druh: 'chyba', text })),
            `${kde}: ${j}`,
          );
          assert.equal(await page.locator('#toasty .toast button').count(), texty(j).length, `${kde}: ${j}`);
          for (const tlacidlo of await page.locator('#toasty .toast button').all()) {
            assert.equal(await tlacidlo.textContent(), ZAVRIET[j], `${kde}: ${j}`);
          }
          if (sStavom) assert.equal(await page.locator('#stav-ulozenia').textContent(), stav(j), `${kde}: ${j}`);
        };
        await zobrazene(jazyk);
        for (const j of [iny, jazyk, iny]) {
          await page.click(`[data-jazyk="${j}"]`);
          // At once, before the switch's own settings save is written.
          await zobrazene(j, false);
          await page.clock.runFor(1000);
          await zobrazene(j);
        }
        // Still a working close button in the language last chosen.
        await page.locator('#toasty .toast').first().getByRole('button', { name: ZAVRIET[iny] }).click();
        assert.equal(await page.locator('#toasty .toast button').count(), texty(iny).length - 1, kde);
        assert.deepEqual(chyby, [], kde);
      }
    }
  });

  test('demonstration mode passes no folder over', async () => {
    const { page, chyby } = await b.znova();
    assert.deepEqual(await zaznamOznamov(page), []);
    assert.equal(await page.evaluate(async () => (await import('/js/most.js')).volaj('data_priecinok_vyber')), null);
    assert.deepEqual(chyby, []);
  });
});
