// The data folder the host had to pass over at start, in headless Chromium with the fake host: the
// page says which folder could not be written, why and which folder is in use, in the settings'
// language, in a notice that stays until the user closes it; when not even the folder in use can be
// written, one such notice says so instead; without such a choice it says nothing.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru, volania, oznamy } from './aplikacia.js';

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
      assert.deepEqual(await oznamy(page), texty.map((text) => ({ druh: 'chyba', text })), jazyk);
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
      assert.deepEqual(await oznamy(page), [], pripad);
      assert.deepEqual(chyby, [], pripad);
      // The start went on as usual: the settings are written.
      await page.clock.runFor(1000);
      assert.ok((await volania(page, 'uloz')).some((v) => v.args.meno === 'nastavenia.json'), pripad);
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
        },
        hodiny: true,
      });
      assert.equal((await oznamy(page))[0]?.text, text, jazyk);
      assert.equal((await oznamy(page)).filter((o) => o.text === text).length, 1, jazyk);
      assert.ok(!(await oznamy(page)).some((o) => /for now|teraz čítajú/.test(o.text)), `${jazyk}: no notice of a folder in use`);
      await page.clock.runFor(600_000);
      assert.deepEqual((await oznamy(page)).filter((o) => o.druh === 'chyba').map((o) => o.text), [text], jazyk);
      assert.deepEqual(chyby, [], jazyk);
    }
  });

  test('demonstration mode passes no folder over', async () => {
    const { page, chyby } = await b.znova();
    assert.deepEqual(await oznamy(page), []);
    assert.equal(await page.evaluate(async () => (await import('/js/most.js')).volaj('data_priecinok_vyber')), null);
    assert.deepEqual(chyby, []);
  });
});
