// The CSV import through the print view's file chooser, in demonstration mode: the encodings a
// spreadsheet saves, the replace-or-append dialog with its counts and warnings, the rows added.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { otvor } from './prehliadac.js';
import { zapisujOznamy, zaznamOznamov, cakajNaOznamy } from './aplikacia.js';

let o;
before(async () => {
  o = await otvor();
});
after(async () => {
  await o?.zatvor();
});

/** A new page on the first run's samples (Tlačenka, Štítok 50×30), in the print view. */
async function tlacovyPohlad() {
  const page = await o.page.context().newPage();
  const chyby = [];
  page.on('pageerror', (e) => chyby.push(String(e)));
  await page.addInitScript(() => localStorage.clear());
  await page.addInitScript(zapisujOznamy);
  await page.goto(new URL('/index.html', o.page.url()).href);
  await page.waitForSelector('body[data-pripravene="1"]');
  await page.click('[data-tab="tlac"]');
  await page.waitForSelector('#obsah.tlac tbody tr[data-i]');
  return { page, chyby };
}

async function vyber(page, meno, bajty) {
  await page.setInputFiles('#obsah [data-subor]', { name: meno, mimeType: 'text/csv', buffer: Buffer.from(bajty) });
}

const utf16le = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
const win1250 = (text) => Buffer.from([...text].map((z) => ({ 'č': 0xe8, 'ž': 0x9e, 'Š': 0x8a, 'í': 0xed, 'ý': 0xfd })[z] ?? z.charCodeAt(0)));

const TEXT = 'sablona;pocet;hmotnost\nTlačenka;5;0,250 kg\nNeznáma;2;1 kg\n';

test('each encoding of the same file gives the same rows', async () => {
  const tabulka = [
    ['UTF-8', Buffer.from(TEXT, 'utf8')],
    ['UTF-8 with a BOM', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(TEXT, 'utf8')])],
    ['UTF-16LE with a BOM and tabs', utf16le(TEXT.replaceAll(';', '\t').replaceAll('\n', '\r\n'))],
    ['windows-1250', win1250(TEXT.replace('Neznáma', 'Neznamá'.replace('á', 'y')))],
  ];
  const { page, chyby } = await tlacovyPohlad();
  for (const [meno, bajty] of tabulka) {
    await vyber(page, `${meno}.csv`, bajty);
    await page.waitForSelector('.zavoj .dialog');
    const dialog = await page.$eval('.zavoj .dialog', (d) => ({
      nadpis: d.querySelector('h2').textContent,
      texty: [...d.querySelectorAll('.dlg-obsah p')].map((p) => p.textContent),
      tlacidla: [...d.querySelectorAll('footer button')].map((b) => b.textContent),
      sirka: d.style.maxWidth,
    }));
    assert.deepEqual(dialog, {
      nadpis: 'Import CSV',
      texty: [
        'Riadkov: 2 · spolu kusov: 7 · stĺpce: sablona, pocet, hmotnost',
        'Šablóna z 1 riadkov sa nenašla – použije sa vybraná šablóna.',
        'Stĺpec „sablona“ vyberá šablónu podľa názvu, „pocet“ počet kusov; ostatné stĺpce vyplnia premenné {stĺpec}.',
      ],
      tlacidla: ['Zrušiť', 'Nahradiť dávku', 'Pridať do dávky'],
      sirka: '560px',
    }, meno);
    await page.click('.zavoj footer button:nth-child(2)');
    await page.waitForSelector('.zavoj', { state: 'detached' });
    const davka = await page.evaluate(() => {
      const meno = (id) => window.__S.sablony.find((s) => s.id === id)?.nazov;
      return window.__S.nast.davka.map((r) => [meno(r.sablonaId), r.pocet, r.premenne.hmotnost, 'neznamaSablona' in r]);
    });
    assert.deepEqual(davka, [['Tlačenka', 5, '0,250 kg', false], ['Tlačenka', 2, '1 kg', false]], meno);
    assert.equal(await page.$$eval('#obsah tbody tr[data-i]', (r) => r.length), 2);
  }
  assert.deepEqual(chyby, []);
  await page.close();
});

test('a UTF-8 file holding "\uFFFD" stays UTF-8; adding keeps the batch; markup in names stays text', async () => {
  const { page, chyby } = await tlacovyPohlad();
  const pred = await page.evaluate(() => window.__S.nast.davka.length);
  await vyber(page, 'a.csv', Buffer.from('sablona;<img src=x onerror=window.__zle=1>;__proto__\nTlačenka;\uFFFD č;P\n', 'utf8'));
  await page.waitForSelector('.zavoj .dialog');
  assert.equal(await page.$$eval('.zavoj img', (i) => i.length), 0);
  assert.equal(await page.$eval('.zavoj .dlg-obsah p', (p) => p.textContent),
    'Riadkov: 1 · spolu kusov: 1 · stĺpce: sablona, <img src=x onerror=window.__zle=1>, __proto__');
  // From "Zrušiť", where the focus starts, past "Nahradiť dávku" to "Pridať do dávky".
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForSelector('.zavoj', { state: 'detached' });
  const posledny = await page.evaluate(() => JSON.stringify(window.__S.nast.davka.at(-1).premenne));
  assert.equal(posledny, '{"<img src=x onerror=window.__zle=1>":"\uFFFD č","__proto__":"P"}');
  assert.equal(await page.evaluate(() => window.__S.nast.davka.length), pred + 1);
  await cakajNaOznamy(page, 1);
  const pridane = { druh: 'ok', text: 'Pridaných riadkov: 1.' };
  assert.deepEqual(await zaznamOznamov(page), [pridane]);
  assert.equal(await page.evaluate(() => window.__zle), undefined);

  // A header alone: csv.prazdny, nothing changes. Cancelling changes nothing either.
  await vyber(page, 'b.csv', Buffer.from('sablona;pocet\n'));
  await cakajNaOznamy(page, 2);
  assert.deepEqual(await zaznamOznamov(page), [pridane, { druh: 'chyba', text: 'CSV neobsahuje žiadne riadky.' }]);
  await vyber(page, 'c.csv', Buffer.from('pocet\n3\n'));
  await page.waitForSelector('.zavoj .dialog');
  await page.click('.zavoj footer button:nth-child(1)');
  assert.equal(await page.evaluate(() => window.__S.nast.davka.length), pred + 1);
  assert.deepEqual(chyby, []);
  await page.close();
});

test('Enter presses the focused button of the dialog; with none focused it adds', async () => {
  // [keys after the dialog opened ('blur' takes the focus off its buttons), rows' counts after]
  const tabulka = [
    [['Enter'], [10]],
    [['Tab', 'Enter'], [4]],
    [['Tab', 'Tab', 'Enter'], [10, 4]],
    [['blur', 'Enter'], [10, 4]],
  ];
  for (const [klavesy, pocty] of tabulka) {
    const { page, chyby } = await tlacovyPohlad();
    assert.deepEqual(await page.evaluate(() => window.__S.nast.davka.map((r) => r.pocet)), [10]);
    await vyber(page, 'a.csv', 'sablona;pocet\nTlačenka;4\n');
    await page.waitForSelector('.zavoj .dialog');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Zrušiť');
    for (const k of klavesy) {
      if (k === 'blur') await page.evaluate(() => document.activeElement.blur());
      else await page.keyboard.press(k);
    }
    await page.waitForSelector('.zavoj', { state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__S.nast.davka.map((r) => r.pocet)), pocty, klavesy.join(' '));
    assert.deepEqual(chyby, []);
    await page.close();
  }
});
