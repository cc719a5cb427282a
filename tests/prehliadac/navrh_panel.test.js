// The design view's elements, panel and templates in headless Chromium, driven like a user: adding
// elements and image files, the panel's fields and bar-code information, element actions and the
// removal notice, the label panel and the templates' list. The whole page in demonstration mode (or
// with a fake host where the host's answers matter), seeded with templates and settings before it loads.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { prehliadacSuboru, odpovedzAno, oznamy, zaznamOznamov } from './aplikacia.js';
import { docasnyPriecinok } from './prehliadac.js';
import { PROFIL, sablona, text, kod, stranka as strankaNavrhu, snimok, ulozene, zoom, box } from './navrh_stranka.js';

const b = prehliadacSuboru();
const stranka = (volby) => strankaNavrhu(b, volby);

test('adding elements of every type: on top, selected, one snapshot each', async () => {
  const { page } = await stranka();
  for (const [i, typ] of ['text', 'datum', 'kod', 'tvar'].entries()) {
    await page.click(`[data-pridaj="${typ}"]`);
    const stav = await page.evaluate(() => ({ n: __S.sablony[0].prvky.length, posledny: __S.sablony[0].prvky.at(-1), vybrany: __S.vybrany, spat: __S.spat.length }));
    assert.equal(stav.n, i + 1);
    assert.equal(stav.posledny.typ, typ);
    assert.equal(stav.vybrany, stav.posledny.id);
    assert.equal(stav.spat, i + 1);
  }
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].text), 'Nový text');
});

// An image file made in the page: a canvas of w × h as the type, padded to `bajtov` when given.
// Image files of the image tests, in a folder of their own; the browser reads them from disk.
let priecinokObrazkov;
let obrazkov = 0;
after(async () => {
  await priecinokObrazkov?.zmaz();
});

/** An image file drawn in the page (or an SVG text), padded with zeros to `bajtov`; its path. */
async function subor(page, { w, h, typ = 'image/png', bajtov = 0, svg = null }) {
  const b64 = svg
    ? Buffer.from(svg).toString('base64')
    : await page.evaluate(async ({ w, h, typ }) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      g.fillStyle = '#08f';
      g.fillRect(0, 0, w, h);
      const bajty = new Uint8Array(await (await new Promise((ok) => c.toBlob(ok, typ, 0.9))).arrayBuffer());
      let s = '';
      for (let i = 0; i < bajty.length; i += 0x8000) s += String.fromCharCode(...bajty.subarray(i, i + 0x8000));
      return btoa(s);
    }, { w, h, typ });
  let bajty = Buffer.from(b64, 'base64');
  if (bajtov) bajty = Buffer.concat([bajty, Buffer.alloc(bajtov - bajty.length)]);
  priecinokObrazkov ??= await docasnyPriecinok();
  // The browser takes the file's type from its extension.
  const pripona = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/svg+xml': 'svg' }[typ];
  const cesta = path.join(priecinokObrazkov.cesta, `obrazok-${++obrazkov}.${pripona}`);
  await fs.writeFile(cesta, bajty);
  return cesta;
}

test('image files: the 8 MiB limit, scaling to 1200 px over white, SVG unchanged, no intrinsic size', async () => {
  const { page } = await stranka({ sablony: [sablona({ prvky: [{ id: 'p-o', typ: 'obrazok', x: 2, y: 2, w: 20, h: 20, src: '', rezim: 'rozptyl', prah: 128, inverz: false, zachovatPomer: true }] })] });
  await page.evaluate(() => {
    __S.vybrany = 'p-o';
    P.kresliPanel();
  });
  // Waits for what the file did (a new source or a notice), however long the machine takes to
  // read and scale it; answers the element then, with the notices the file brought.
  const vloz = async (s) => {
    const pred = await page.evaluate(() => [__S.sablony[0].prvky[0].src, window.__oznamy.length]);
    await page.setInputFiles('#subor-obrazok', s);
    await page.waitForFunction(
      ([src, n]) => __S.sablony[0].prvky[0].src !== src || window.__oznamy.length > n,
      pred,
      { timeout: 30_000 },
    );
    return page.evaluate(async (n) => {
      const p = __S.sablony[0].prvky[0];
      const img = p.src ? await O.nacitajObrazok(p.src) : null;
      return { typ: p.src.slice(0, p.src.indexOf(';')), h: p.h, rozmer: img ? [img.naturalWidth, img.naturalHeight] : null, oznamy: window.__oznamy.slice(n) };
    }, pred[1]);
  };
  const velky = await vloz(await subor(page, { w: 10, h: 10, bajtov: 8 * 1024 * 1024 + 1 }));
  assert.deepEqual([velky.typ, velky.oznamy], ['', [{ druh: 'chyba', text: 'Obrázok je väčší ako 8 MB.' }]]);
  const presne = await vloz(await subor(page, { w: 40, h: 10, bajtov: 8 * 1024 * 1024 }));
  assert.deepEqual([presne.typ, presne.h, presne.rozmer, presne.oznamy], ['data:image/png', 5, [40, 10], []]);
  for (const [s, typ, rozmer, h] of [
    [{ w: 2400, h: 1600, typ: 'image/jpeg' }, 'data:image/png', [1200, 800], 13.33],
    [{ w: 1200, h: 1200, typ: 'image/jpeg' }, 'data:image/jpeg', [1200, 1200], 20],
    [{ svg: '<svg xmlns="http://www.w3.org/2000/svg" width="5000" height="2500"><rect width="5000" height="2500"/></svg>', typ: 'image/svg+xml' }, 'data:image/svg+xml', [5000, 2500], 10],
  ]) {
    const v = await vloz(await subor(page, s));
    assert.deepEqual([v.typ, v.rozmer, v.h, v.oznamy], [typ, rozmer, h, []], JSON.stringify(s).slice(0, 60));
  }
  // An SVG with only a view box has no intrinsic size: the height stays a number.
  await page.evaluate(() => (__S.sablony[0].prvky[0].h = 7));
  const bezRozmeru = await vloz(await subor(page, { svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20"><rect width="10" height="20"/></svg>', typ: 'image/svg+xml' }));
  assert.equal(typeof bezRozmeru.h, 'number');
  assert.ok(Number.isFinite(bezRozmeru.h));
  assert.deepEqual(bezRozmeru.oznamy, []);
  const zly = await vloz({ name: 'x.png', mimeType: 'image/png', buffer: Buffer.from('not an image') });
  assert.deepEqual(zly.oznamy, [{ druh: 'chyba', text: 'Obrázok sa nedá načítať.' }]);
});

test('bar-code information, the module line and the check-digit correction', async () => {
  const pripady = [
    [kod({ hodnota: '858123456789' }), 203, 'Kontrolná číslica 4 je dopočítaná → 8581234567894', 'Modul 0,25 mm (2 b.) · šírka kódu 25,5 mm', true],
    [kod({ hodnota: '8581234567894' }), 300, 'Kontrolná číslica sedí (8581234567894).', 'Modul 0,339 mm (4 b.) · šírka kódu 34,5 mm', false],
    [kod({ hodnota: '{ean}' }), 203, 'Kontrolná číslica 4 je dopočítaná → 8581234567894', null, true],
    [kod({ kod: 'code128', hodnota: '<b>x</b>' }), 203, 'Code 128: písmená bez diakritiky, číslice a znaky.', null, false],
  ];
  for (const [p, dpi, info, modul, maly] of pripady) {
    const { page } = await stranka({ sablony: [sablona({ prvky: [p], ukazka: { ean: '858123456789' } })], nast: { profily: [{ ...PROFIL, dpi }] } });
    await page.evaluate(() => {
      __S.vybrany = 'p-k';
      P.kresliPanel();
    });
    assert.equal(await page.textContent('.panel .info-kodu'), info);
    if (modul) assert.equal(await page.textContent('.panel .modul'), modul);
    assert.equal(await page.locator('.panel .znak.varovanie').count(), maly ? 1 : 0);
    assert.equal(await page.locator('.panel b').count(), 0);
  }
  // a wrong check digit: the error, and the correction writes the suggested literal value
  const { page } = await stranka({ sablony: [sablona({ prvky: [kod({ hodnota: '8581234567895' })] })] });
  await page.evaluate(() => {
    __S.vybrany = 'p-k';
    P.kresliPanel();
  });
  assert.equal(await page.textContent('.panel .znak.chyba'), 'Zlá kontrolná číslica – má byť 4.');
  assert.equal(await page.textContent('.info-riadok .znak.chyba'), 'Zlá kontrolná číslica – má byť 4.');
  assert.equal(await page.locator('.boxy .box.chyba').count(), 1);
  await page.click('[data-oprav]');
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].hodnota), '8581234567894');
  assert.equal(await page.textContent('.panel .info-kodu'), 'Kontrolná číslica sedí (8581234567894).');
  // the value is committed when the field is left: the information follows
  await page.fill('.panel [data-k="hodnota"]', '12345678901');
  await page.click('.panel h2');
  assert.equal(await page.textContent('.panel .znak.chyba'), 'EAN-13 má 12 číslic (+ kontrolná).');
});

test('the bar-code information follows the size and the resolution at once, the value once committed', async () => {
  const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [kod()] })] });
  await zoom(page, 10);
  await page.evaluate(() => {
    __S.vybrany = 'p-k';
    P.kresliPanel();
  });
  const info = () => page.evaluate(() => [
    document.querySelector('.panel .modul')?.textContent ?? document.querySelector('.panel .znak.chyba')?.textContent,
    document.querySelectorAll('.panel .znak.varovanie').length,
  ]);
  assert.deepEqual(await info(), ['Modul 0,25 mm (2 b.) · šírka kódu 25,5 mm', 1]);
  // [what is done, the information then]
  const kroky = [
    ['typing the width 45', async () => {
      await page.fill('.panel [data-k="w"]', '45');
      await snimok(page);
      assert.equal(await page.evaluate(() => document.activeElement.dataset.k), 'w', 'the field keeps the focus');
    }, ['Modul 0,375 mm (3 b.) · šírka kódu 38,3 mm', 0]],
    ['dragging the corner back to 37 mm, before the release', async () => {
      await page.evaluate(() => document.activeElement.blur());
      const u = await page.locator('.uchyt').boundingBox();
      await page.mouse.move(u.x + 7, u.y + 7);
      await page.mouse.down();
      await page.mouse.move(u.x + 7 - 80, u.y + 7, { steps: 4 });
      await snimok(page);
    }, ['Modul 0,25 mm (2 b.) · šírka kódu 25,5 mm', 1]],
    ['the profile at 300 dpi', async () => {
      await page.mouse.up();
      await page.evaluate(() => {
        __S.nast.profily[0].dpi = 300;
        N.obnovNahlad();
      });
      await snimok(page);
    }, ['Modul 0,339 mm (4 b.) · šírka kódu 34,5 mm', 0]],
    ['typing a value', async () => {
      await page.fill('.panel [data-k="hodnota"]', '123');
      await snimok(page);
    }, ['Modul 0,339 mm (4 b.) · šírka kódu 34,5 mm', 0]],
    ['leaving the value field', async () => {
      await page.click('.panel h2');
      await snimok(page);
    }, ['EAN-13 má 12 číslic (+ kontrolná).', 0]],
  ];
  for (const [cin, urob, ocakavane] of kroky) {
    await urob();
    assert.deepEqual(await info(), ocakavane, cin);
  }
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].w), 37);
  assert.deepEqual(chyby, []);
});

test('number fields: a decimal comma, values past the limits, clearing, a click right after typing', async () => {
  const datum = { id: 'p-d', x: 3, y: 3, pismo: 'Arial', velkost: 10, tucne: true, zarovnanie: 'vlavo', riadkovanie: 1.15, zmestit: true, w: 54, typ: 'datum', predpona: 'Do: ', dni: 7, format: 'DD.MM.YYYY', pripona: '' };
  const { page } = await stranka({ sablony: [sablona({ prvky: [datum] })] });
  await page.evaluate(() => {
    __S.vybrany = 'p-d';
    P.kresliPanel();
  });
  const velkost = () => page.evaluate(() => __S.sablony[0].prvky[0].velkost);
  for (const [typed, ocakavana] of [['12,5', 12.5], ['500', 500], ['', 500], ['abc', 500], ['7.25', 7.25]]) {
    await page.fill('.panel [data-k="velkost"]', typed);
    assert.equal(await velkost(), ocakavana, JSON.stringify(typed));
  }
  await page.focus('.panel [data-k="velkost"]');
  await page.keyboard.press('ArrowUp');
  assert.equal(await velkost(), 7.75);
  assert.equal(await page.getAttribute('[data-dni="7"]', 'aria-pressed'), 'true');
  await page.fill('.panel [data-k="dni"]', '10');
  await page.click('[data-dni="14"]');
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].dni), 14);
  assert.equal(await page.getAttribute('[data-dni="14"]', 'aria-pressed'), 'true');
  await page.fill('.panel [data-k="dni"]', '10');
  await page.click('.panel h2');
  await page.waitForFunction(() => __S.sablony[0].prvky[0].dni === 10 && !document.querySelector('[data-dni][aria-pressed="true"]'));
});

test('bold and italic are named by their texts, as tooltip and accessible name, in both languages', async () => {
  // [language, bold, italic]
  for (const [jazyk, tucne, kurziva] of [['sk', 'Tučné', 'Kurzíva'], ['en', 'Bold', 'Italic']]) {
    const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [text({ tucne: true })] })], nast: { jazyk } });
    await page.evaluate(() => {
      __S.vybrany = 'p-t';
      P.kresliPanel();
    });
    for (const [meno, pole, stlacene] of [[tucne, 'tucne', 'true'], [kurziva, 'kurziva', 'false']]) {
      const tl = page.getByRole('button', { name: meno, exact: true });
      assert.equal(await tl.count(), 1, `${jazyk} ${meno}`);
      assert.deepEqual([await tl.getAttribute('title'), await tl.getAttribute('data-prepni'), await tl.getAttribute('aria-pressed')], [meno, pole, stlacene]);
    }
    await page.getByRole('button', { name: kurziva, exact: true }).click();
    assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].kurziva), true);
    assert.deepEqual(chyby, []);
  }
});

test('dates: the format list, the days help, years below 100, escaped formats', async () => {
  const datum = { id: 'p-d', x: 3, y: 3, w: 54, typ: 'datum', predpona: '', dni: 0 };
  const { page } = await stranka({ sablony: [sablona({ prvky: [datum, { ...datum, id: 'p-e', format: '<i>DD</i>' }] })] });
  await page.evaluate(() => {
    __S.datumVyroby = '0026-12-05';
    __S.vybrany = 'p-d';
    P.kresliPanel();
  });
  assert.equal(await page.textContent('.panel [data-k="format"] option'), 'DD.MM.YYYY — 05.12.2026');
  assert.equal(await page.textContent('.panel .riadok + .tip'), 'Pri dnešnom dátume výroby: 05.12.26');
  await page.evaluate(() => {
    __S.vybrany = 'p-e';
    P.kresliPanel();
  });
  assert.equal(await page.locator('.panel i').count(), 1, 'only the italic button');
  assert.equal(await page.textContent('.panel .riadok + .tip'), 'Pri dnešnom dátume výroby: <i>05</i>');
});

test('sample values named like template fields or prototype members write the sample values only', async () => {
  const s = sablona({ prvky: [text({ text: '{constructor} {__proto__} {nazov} {sirka}' })], ukazka: undefined });
  const { page, chyby } = await stranka({ sablony: [s] });
  const mena = await page.evaluate(() => [...document.querySelectorAll('.polia-ukazky [data-k]')].map((e) => e.dataset.k));
  assert.deepEqual(mena, ['constructor', '__proto__', 'nazov', 'sirka']);
  for (const [k, v] of [['constructor', 'K'], ['__proto__', 'P'], ['nazov', 'N'], ['sirka', '77']]) {
    await page.fill(`.polia-ukazky [data-k="${k}"]`, v);
    await page.click('.panel h2');
  }
  const stav = await page.evaluate(() => {
    const s = __S.sablony[0];
    return { nazov: s.nazov, sirka: s.sirka, ukazka: Object.entries(s.ukazka), proto: Object.getPrototypeOf(s.ukazka) === Object.prototype, text: document.querySelector('.info-riadok').textContent };
  });
  assert.deepEqual(stav.ukazka, [['constructor', 'K'], ['__proto__', 'P'], ['nazov', 'N'], ['sirka', '77']]);
  assert.deepEqual([stav.nazov, stav.sirka, stav.proto], ['Alfa', 100, true]);
  assert.ok(!stav.text.includes('Nevyplnená'), stav.text);
  // A focus and typing, then one undo, restores the previous sample value.
  await page.fill('.polia-ukazky [data-k="nazov"]', 'Iné');
  await page.evaluate(() => U.spat());
  assert.equal(await page.evaluate(() => __S.sablony[0].ukazka.nazov), 'N');
  assert.deepEqual(chyby, []);
});

test('a redraw that gives the focus back to its field takes no snapshot and keeps the redo stack', async () => {
  const s = sablona({ prvky: [text({ text: '{nazov}' })], ukazka: { nazov: 'A' } });
  const { page, chyby } = await stranka({ sablony: [s] });
  await page.click('.polia-ukazky [data-k="nazov"]');
  await page.keyboard.type('BC');
  const pred = await page.evaluate(() => [__S.spat.length, __S.vpred.length]);
  // A redraw while the field holds the focus (as a committed change of another field does).
  const po = await page.evaluate(() => {
    P.kresliPanel();
    return [__S.spat.length, __S.vpred.length, document.activeElement?.dataset.k];
  });
  assert.deepEqual(po, [...pred, 'nazov']);
  await page.evaluate(() => U.spat());
  assert.equal(await page.evaluate(() => __S.sablony[0].ukazka.nazov), 'A', 'one undo goes back to before the typing');
  assert.deepEqual(chyby, []);
});

test('element ids with quotes or named constructor: boxes, layers and look-ups hold', async () => {
  const ids = ['p"\'<x>', 'constructor', '__proto__'];
  const { page, chyby } = await stranka({ sablony: [sablona({ prvky: ids.map((id, i) => text({ id, x: 3 + 30 * i })) })] });
  await zoom(page, 6);
  assert.equal(await page.locator('.boxy .box').count(), 3);
  for (const [i, id] of ids.entries()) {
    const b = await box(page, i);
    await page.mouse.click(b.x + 3, b.y + 3);
    await snimok(page);
    assert.equal(await page.evaluate(() => __S.vybrany), id);
    assert.equal(await page.locator('.boxy .box.vybrany').count(), 1);
  }
  await page.click('[data-spat-na-etiketu]');
  await page.locator('.vrstvy > button').nth(2).click();
  assert.equal(await page.evaluate(() => __S.vybrany), ids[0]);
  assert.deepEqual(chyby, []);
});

// The notice a removed element leaves, with its undo button.
const ODSTRANENY = { druh: 'info', text: 'Prvok odstránený.' };

test('element actions: order, duplicate without float tails, remove with its undo notice', async () => {
  // The clock stands: the notice stays until its button is pressed.
  const { page } = await stranka({ sablony: [sablona({ prvky: [text({ id: 'p-1', x: 98.5, y: 3.14 }), text({ id: 'p-2' })] })], hodiny: true });
  await page.evaluate(() => {
    __S.vybrany = 'p-2';
    P.kresliPanel();
  });
  await page.click('[data-poradie="1"]'); // already on top: nothing moves, a snapshot all the same
  assert.deepEqual(await page.evaluate(() => [__S.sablony[0].prvky.map((p) => p.id), __S.spat.length]), [['p-1', 'p-2'], 1]);
  await page.click('[data-poradie="-1"]');
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id)), ['p-2', 'p-1']);
  await page.evaluate(() => {
    __S.vybrany = 'p-1';
    P.kresliPanel();
  });
  await page.click('[data-duplikuj-prvok]');
  const kopia = await page.evaluate(() => __S.sablony[0].prvky.at(-1));
  assert.deepEqual([kopia.x, kopia.y, kopia.id !== 'p-1', await page.evaluate(() => __S.vybrany === __S.sablony[0].prvky.at(-1).id)], [100.5, 5.14, true, true]);
  await page.evaluate(() => {
    __S.vybrany = 'p-2';
    P.kresliPanel();
  });
  await page.click('[data-odstran]');
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id).slice(0, 2)), ['p-1', kopia.id]);
  assert.deepEqual(await zaznamOznamov(page), [ODSTRANENY]);
  await page.click('.toast button');
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id)), ['p-2', 'p-1', kopia.id]);
  assert.deepEqual(await oznamy(page), [], 'the button took its notice away');
});

test('the removal notice restores its own element in its own template, and never undoes another one', async () => {
  const a = sablona({ prvky: [text({ id: 'p-1' }), text({ id: 'p-2', x: 20 }), text({ id: 'p-3' })] });
  const bb = sablona({ id: 's-b', nazov: 'Beta', prvky: [text({ id: 'p-b', x: 5 })] });
  // [what happens between the removal and the click, what A and B hold afterwards]
  const pripady = [
    ['nothing', async () => {}, ['p-1', 'p-2', 'p-3'], [5]],
    ['B picked and an element moved there', async (page) => {
      await page.click('.zoznam-sablon > li[data-id="s-b"] .vyber');
      await page.evaluate(() => U.zmena(() => (__S.sablony.find((s) => s.id === 's-b').prvky[0].x = 9)));
    }, ['p-1', 'p-2', 'p-3'], [9]],
    ['another element of A removed by hand after it', async (page) => {
      await page.evaluate(() => U.zmena(() => __S.sablony[0].prvky.splice(0, 1)));
    }, ['p-2', 'p-3'], [5]],
  ];
  // The clock stands: the notice is there until the test moves it, however long the steps take.
  for (const [pripad, medzitym, ocakavaneA, ocakavaneB] of pripady) {
    const { page } = await stranka({ sablony: [a, bb], hodiny: true });
    await page.evaluate(() => {
      __S.vybrany = 'p-2';
      P.kresliPanel();
    });
    await page.click('[data-odstran]');
    await medzitym(page);
    await page.click('.toast button');
    const v = await page.evaluate(() => ({
      a: __S.sablony.find((s) => s.id === 's-a').prvky.map((p) => p.id),
      b: __S.sablony.find((s) => s.id === 's-b').prvky.map((p) => p.x),
      x: __S.sablony.find((s) => s.id === 's-a').prvky.find((p) => p.id === 'p-2')?.x,
    }));
    assert.deepEqual(v, { a: ocakavaneA, b: ocakavaneB, x: 20 }, pripad);
    // Written once the save's delay has passed.
    await page.clock.runFor(500);
    assert.deepEqual((await ulozene(page)).prvky.map((p) => p.id), ocakavaneA, pripad);
  }
  // Its template deleted: the notice, still shown, offers nothing any more.
  const { page } = await stranka({ sablony: [a, bb], hodiny: true });
  await page.evaluate(() => {
    __S.vybrany = 'p-2';
    P.kresliPanel();
  });
  await page.click('[data-odstran]');
  await page.locator('.zoznam-sablon > li[data-id="s-a"] [data-zmaz]').click();
  await page.click('.dialog footer .nebezpecne');
  await page.waitForFunction(() => __S.sablony.length === 1);
  assert.deepEqual(await oznamy(page), [ODSTRANENY, { druh: 'info', text: 'Šablóna „Alfa“ je v koši.' }]);
  assert.equal(await page.locator('.toast button').count(), 0);
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id)), ['p-b']);
});

test('the delete question counts the batch rows that go with the template', async () => {
  const bb = sablona({ id: 's-b', nazov: 'Beta' });
  const riadok = (sablonaId) => ({ sablonaId, pocet: 1, premenne: {} });
  // [batch, template deleted, question]
  const pripady = [
    [[riadok('s-a'), riadok('s-b'), riadok('s-a'), riadok('s-a')], 's-a',
      'Template “Alfa” will be moved to the bin in the data folder, and its batch rows will be removed (3). Continue?'],
    [[riadok('s-a')], 's-b', 'Template “Beta” will be moved to the bin in the data folder. Continue?'],
  ];
  for (const [davka, id, otazka] of pripady) {
    const { page } = await stranka({ sablony: [sablona(), bb], nast: { jazyk: 'en', davka } });
    await page.locator(`.zoznam-sablon > li[data-id="${id}"] [data-zmaz]`).click();
    assert.equal(await page.textContent('.dialog .dlg-obsah'), otazka);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => __S.nast.davka.length), davka.length);
  }
});

test('label panel: presets, custom size, columns shown as printed, the list entry follows', async () => {
  const { page } = await stranka({ sablony: [sablona({ sirka: 100, vyska: 60, stlpce: undefined, medzeraX: undefined, medzeraY: undefined })] });
  assert.equal(await page.evaluate(() => document.querySelector('.predvolba').selectedOptions[0].textContent), '100 × 60 mm');
  assert.deepEqual(await page.evaluate(() => ['stlpce', 'medzeraX', 'medzeraY'].map((k) => document.querySelector(`.panel [data-k="${k}"]`).value)), ['1', '0', '3']);
  await page.selectOption('.predvolba', { label: '50 × 30 mm' });
  assert.deepEqual(await page.evaluate(() => [__S.sablony[0].sirka, __S.sablony[0].vyska, __S.zoom]), [50, 30, null]);
  assert.equal(await page.textContent('.zoznam-sablon .detail'), '50 × 30 mm');
  await page.selectOption('.predvolba', { label: 'Vlastná veľkosť' });
  assert.equal(await page.evaluate(() => __S.sablony[0].sirka), 50);
  await page.fill('.panel [data-k="sirka"]', '50,5');
  await page.fill('.panel [data-k="stlpce"]', '3');
  await page.click('.panel h2');
  assert.equal(await page.textContent('.zoznam-sablon .detail'), '50,5 × 30 mm · 3× v rade');
  assert.equal(await page.evaluate(() => document.querySelector('.predvolba').value), '');
  await page.fill('.panel [data-k="nazov"]', 'Nové <meno>');
  assert.equal(await page.textContent('.zoznam-sablon .meno'), 'Nové <meno>');
});

test('templates: new, duplicate and delete with their history, batch and notices', async () => {
  const a = sablona({ nazov: 'Tlačenka', prvky: [text()], neznamy: { ponechat: [1, 2] } });
  const b = sablona({ id: 's-b', nazov: 'Beta' });
  const { page } = await stranka({ sablony: [a, b], nast: { jazyk: 'en', davka: [{ sablonaId: 's-a', pocet: 1, premenne: {} }, { sablonaId: 's-b', pocet: 2, premenne: {} }] } });
  // new: a name of spaces makes nothing; a name makes an active, saved template with no history
  await page.evaluate(() => U.snimka());
  await page.click('[data-nova]');
  await page.fill('#dlg-vstup', '   ');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => __S.sablony.length), 2);
  await page.click('[data-nova]');
  assert.equal(await page.inputValue('#dlg-vstup'), 'New label');
  await page.fill('#dlg-vstup', '  Gama ');
  await page.keyboard.press('Enter');
  const nova = await page.evaluate(() => ({ s: __S.sablony.at(-1), aktivna: __S.aktivna, spat: __S.spat.length, posledna: __S.nast.poslednaSablona }));
  assert.deepEqual([nova.s.nazov, nova.s.sirka, nova.s.vyska, nova.aktivna === nova.s.id, nova.spat, nova.posledna === nova.s.id], ['Gama', 100, 50, true, 0, true]);
  await page.waitForFunction((id) => localStorage.getItem(`tabrino-skuska:sablony/${id}.json`) !== null, nova.s.id, { timeout: 30_000 });
  assert.equal((await ulozene(page, nova.s.id)).nazov, 'Gama');
  // duplicate: a deep copy with new ids and unknown fields, appended and active, zoom kept
  await page.evaluate(() => (__S.zoom = 9));
  await page.locator('.zoznam-sablon > li').nth(1).locator('[data-duplikuj]').click();
  const kopia = await page.evaluate(() => __S.sablony.at(-1));
  assert.equal(kopia.nazov, 'Tlačenka (copy)');
  assert.deepEqual(kopia.neznamy, { ponechat: [1, 2] });
  assert.notEqual(kopia.prvky[0].id, 'p-t');
  assert.deepEqual(await page.evaluate(() => [__S.aktivna === __S.sablony.at(-1).id, __S.zoom, __S.nast.poslednaSablona === __S.sablony.at(-2).id]), [true, 9, true]);
  // delete the active one: the first left becomes active, its batch rows go, the notice says so
  await page.locator('.zoznam-sablon > li').nth(3).locator('[data-zmaz]').click();
  await page.click('.dialog footer .nebezpecne');
  await page.waitForFunction(() => __S.sablony.length === 3);
  assert.equal(await page.evaluate(() => __S.aktivna), 's-b');
  assert.equal(await page.evaluate(() => __S.spat.length), 0);
  // Enter presses "No", where the question's focus starts; Tab to yes and Enter deletes.
  await page.locator('.zoznam-sablon > li').nth(1).locator('[data-zmaz]').click();
  await page.keyboard.press('Enter');
  await page.waitForSelector('.zavoj', { state: 'detached' });
  assert.equal(await page.evaluate(() => __S.sablony.length), 3);
  await page.locator('.zoznam-sablon > li').nth(1).locator('[data-zmaz]').click();
  await odpovedzAno(page);
  await page.waitForFunction(() => __S.sablony.length === 2);
  assert.deepEqual(await page.evaluate(() => [__S.aktivna, __S.nast.davka.map((r) => r.sablonaId)]), ['s-b', ['s-b']]);
  assert.deepEqual(await zaznamOznamov(page), [
    { druh: 'info', text: 'Template “Tlačenka (copy)” moved to the bin.' }, { druh: 'info', text: 'Template “Tlačenka” moved to the bin.' },
  ]);
  assert.equal(await ulozene(page, 's-a'), null);
  // deleting the last ones leaves the empty state and an empty panel
  for (let i = 0; i < 2; i++) {
    await page.locator('.zoznam-sablon > li').nth(0).locator('[data-zmaz]').click();
    await odpovedzAno(page);
    await page.waitForFunction((n) => __S.sablony.length === n, 1 - i);
  }
  assert.equal(await page.textContent('.platno-obal'), 'Create a new template with the button on the left.');
  assert.equal(await page.textContent('.panel'), '');
});

test('a refused delete keeps the template and its batch rows while its file is there', async () => {
  for (const [zostane, ocakavane] of [[true, 2], [false, 1]]) {
    const { page } = await stranka({
      sablony: [sablona(), sablona({ id: 's-b', nazov: 'Beta' })],
      nast: { davka: [{ sablonaId: 's-a', pocet: 1, premenne: {} }] },
      host: { zmazChyba: 'Súbor sa nedá presunúť do koša', zostane },
    });
    await page.locator('.zoznam-sablon > li').nth(0).locator('[data-zmaz]').click();
    await page.click('.dialog footer .nebezpecne');
    // The page's last question after the refusal: whether the file is still listed. Its answer
    // comes at once, so once it has been asked the page has settled.
    await page.waitForFunction(() => {
      const v = window.__host.volania.map((x) => x.prikaz);
      return v.includes('zmaz') && v.lastIndexOf('zoznam') > v.lastIndexOf('zmaz');
    });
    const stav = await page.evaluate(() => ({ n: __S.sablony.length, davka: __S.nast.davka.length }));
    assert.equal(stav.n, ocakavane);
    assert.equal(stav.davka, ocakavane === 2 ? 1 : 0);
    const odmietnutie = { druh: 'chyba', text: 'Súbor sa nedá presunúť do koša' };
    assert.deepEqual(await zaznamOznamov(page), zostane ? [odmietnutie] : [odmietnutie, { druh: 'info', text: 'Šablóna „Alfa“ je v koši.' }]);
  }
});

test('images only from data URLs: no request leaves the page, a missing image draws its frame', async () => {
  const ziadosti = [];
  const src = `${b.url}/ikona.svg`;
  const { page } = await stranka({ sablony: [sablona({ prvky: [{ id: 'p-o', typ: 'obrazok', x: 0, y: 0, w: 20, h: 20, src }] })] });
  page.on('request', (r) => ziadosti.push(r.url()));
  // The drawing's image step sets its entry again once it has done what loading it does.
  await page.evaluate((src) => {
    __S.obrazky.delete(src);
    N.kresliNavrh();
  }, src);
  await page.waitForFunction((src) => __S.obrazky.has(src), src);
  assert.deepEqual(ziadosti.filter((u) => u.includes('ikona.svg')), []);
  const vysledok = await page.evaluate(async (src) => {
    const img = await O.nacitajObrazok(src);
    const r = R.vykresli(__S.sablony[0], { dpi: 203, obrazky: new Map([[src, new Image()]]) });
    return { img, prvy: r.bity[0] };
  }, src);
  assert.deepEqual(vysledok, { img: null, prvy: 0xf0 }); // dashed frame: 4 dots of ink, 4 of gap
});

test('a label no surface can hold shows an error badge, and nothing throws', async () => {
  const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [text()] })] });
  for (const [sirka, vyska] of [[1e6, 50], [300, 1000]]) {
    await page.evaluate(({ sirka, vyska }) => {
      Object.assign(__S.sablony[0], { sirka, vyska });
      __S.nast.profily = [{ ...__S.nast.profily[0], dpi: 600 }];
      N.obnovNahlad();
    }, { sirka, vyska });
    await snimok(page);
    await snimok(page);
    assert.match(await page.textContent('.info-riadok .znak.chyba'), /príliš veľká/);
    assert.equal(await page.evaluate(() => document.querySelector('.platno').hidden), true);
  }
  await page.evaluate(() => {
    Object.assign(__S.sablony[0], { sirka: 100, vyska: 50 });
    N.obnovNahlad();
  });
  await snimok(page);
  assert.equal(await page.locator('.info-riadok .znak.chyba').count(), 0);
  assert.deepEqual(chyby, []);
});
