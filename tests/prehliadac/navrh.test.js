// The design view and its panels in headless Chromium, driven like a user: the whole page in
// demonstration mode (or with a fake host where the host's answers matter), seeded with
// templates and settings before it loads.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { prehliadacSuboru, odpovedzAno } from './aplikacia.js';
import { docasnyPriecinok } from './prehliadac.js';

const b = prehliadacSuboru();

const PNG_1x1 = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
const PROFIL = { id: 'tl-1', nazov: 'Skúšobná', dpi: 203, maxSirka: 104 };

const sablona = (polia = {}) => ({
  id: 's-a', nazov: 'Alfa', sirka: 100, vyska: 50, stlpce: 1, medzeraX: 2, medzeraY: 3, prvky: [], ukazka: {}, ...polia,
});
const text = (polia = {}) => ({
  id: 'p-t', x: 3, y: 3, pismo: 'Arial', velkost: 10, tucne: false, kurziva: false, zarovnanie: 'vlavo', riadkovanie: 1.15,
  zmestit: true, w: 40, typ: 'text', text: 'Ahoj', ...polia,
});
const kod = (polia = {}) => ({ id: 'p-k', x: 3, y: 3, typ: 'kod', kod: 'ean13', hodnota: '858000000001', w: 37, h: 20, textPod: true, velkostTextu: 8, ...polia });

// The fake host's part here: a refused `zmaz`, with the file left in place or gone all the same.
const hostitel = ({ zmazChyba, zostane }) => ({
  cesta: '/tmp/data',
  udaje: { zmazChyba, zostane },
  obsluha: (prikaz, a, h) => {
    if (prikaz !== 'zmaz' || !h.udaje.zmazChyba) return undefined;
    if (!h.udaje.zostane) h.subory.delete(`${a.druh}/${a.meno}`);
    return Promise.reject(h.udaje.zmazChyba);
  },
});

/**
 * A new page of the application, seeded before it loads. `host` replaces the demonstration store
 * with a fake host: { zmazChyba (the rejection text of `zmaz`), zostane (the file stays then) }.
 */
async function stranka({ sablony = [sablona()], nast = {}, host = null, sirka = 1380, vyska = 880 } = {}) {
  const data = {
    '/nastavenia.json': JSON.stringify({ jazyk: 'sk', profily: [PROFIL], aktivnyProfil: 'tl-1', poslednaSablona: sablony[0]?.id ?? null, ...nast }),
  };
  for (const s of sablony) data[`sablony/${s.id}.json`] = JSON.stringify(s);
  // The file's kept page, its storage and init scripts left behind by the previous test cleared.
  const { page, chyby } = await b.znova({
    ...(host ? { host: { subory: data, ...hostitel(host) } } : { ukazka: data }),
    kontext: { viewport: { width: sirka, height: vyska } },
  });
  page.setDefaultTimeout(15_000);
  await page.evaluate(async () => {
    window.N = await import('/js/pohlad_navrh.js');
    window.P = await import('/js/panel.js');
    window.R = await import('/js/render.js');
    window.O = await import('/js/obrazky.js');
    window.U = await import('/js/ukladanie.js');
    window.snimok = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  });
  await snimok(page);
  return { page, chyby };
}

const snimok = (page) => page.evaluate(() => window.snimok());
const sab = (page) => page.evaluate(() => structuredClone(__S.sablony.find((s) => s.id === __S.aktivna)));
// Waits (bounded) until the stored template's first element has moved to x: saves are debounced.
const ulozeneX = (page, x, id = 's-a') =>
  page.waitForFunction(
    ([x, id]) => JSON.parse(localStorage.getItem(`tabrino-skuska:sablony/${id}.json`) ?? 'null')?.prvky?.[0]?.x === x,
    [x, id],
    { timeout: 10_000 },
  );
const ulozene = (page, id = 's-a') => page.evaluate((id) => JSON.parse(localStorage.getItem(`tabrino-skuska:sablony/${id}.json`)), id);

async function zoom(page, z) {
  await page.evaluate((z) => {
    __S.zoom = z;
    N.obnovNahlad();
  }, z);
  await snimok(page);
}

async function box(page, i = 0) {
  return page.locator('.boxy .box').nth(i).boundingBox();
}

test('fit zoom follows the canvas area and shows its percentage; steps stop at 30', async () => {
  const { page, chyby } = await stranka({ sablony: [sablona(), sablona({ id: 's-b', nazov: 'Beta', sirka: 30, vyska: 20 })] });
  const rozmer = async (id) => {
    await page.evaluate((id) => {
      __S.aktivna = id;
      __S.zoom = null;
      N.kresliNavrh();
      const obal = document.querySelector('.platno-obal');
      Object.assign(obal.style, { boxSizing: 'border-box', width: '800px', height: '600px', padding: '40px', overflow: 'auto' });
      N.obnovNahlad();
    }, id);
    await snimok(page);
    return page.evaluate(() => ({ zoom: document.querySelector('.zoom').textContent, w: document.querySelector('.etiketa').style.width, z: N.aktZoom() }));
  };
  for (const [id, ocakavane] of [['s-a', { zoom: '190 %', w: '720px', z: 7.2 }], ['s-b', { zoom: '370 %', w: '420px', z: 14 }]]) {
    assert.deepEqual(await rozmer(id), ocakavane, id);
  }
  await zoom(page, 26);
  await page.click('[data-akcia="priblizit"]');
  assert.equal(await page.evaluate(() => __S.zoom), 30);
  await page.click('[data-akcia="1:1"]');
  await snimok(page);
  assert.equal(await page.textContent('.zoom'), '100 %');
  await page.click('[data-akcia="prisposobit"]');
  assert.equal(await page.evaluate(() => __S.zoom), null);
  assert.deepEqual(chyby, []);
});

test('the canvas holds the render dot for dot from one CSS pixel per dot, below that their mean at its device size', async () => {
  const { page } = await stranka({ sablony: [sablona({ prvky: [text(), kod({ x: 50 })] })] });
  // z 8 is sharp at 203 dpi (one dot = 1.0 px); z 7.9 shows 790 × 395 pixels of the 799 × 400 dots
  for (const [z, ostry, velkost] of [[8, 'pixelated', [799, 400]], [7.9, 'auto', [790, 395]]]) {
    await zoom(page, z);
    const platno = await page.evaluate(async () => {
      const { priemerBodov } = await import('/js/zmensenie.js');
      const s = __S.sablony[0];
      const r = R.vykresli(s, { dpi: 203, premenne: s.ukazka, datum: new Date(), obrazky: __S.obrazky });
      const c = document.querySelector('.platno');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      // the dots themselves, or the mean of the dots each pixel covers
      const sede = priemerBodov(r.bity, r.sirkaPx, r.vyskaPx, c.width, c.height);
      let rozdiel = 0;
      for (let i = 0; i < sede.length; i++) {
        if (d[4 * i] !== sede[i] || d[4 * i + 1] !== sede[i] || d[4 * i + 2] !== sede[i] || d[4 * i + 3] !== 255) rozdiel++;
      }
      const rozmer = c.getBoundingClientRect();
      return {
        obraz: c.style.imageRendering, velkost: [c.width, c.height], css: [rozmer.width, rozmer.height], rozdiel,
        cierne: sede.filter((g) => g === 0).length, sede: sede.filter((g) => g > 0 && g < 255).length,
      };
    });
    assert.deepEqual([platno.obraz, platno.velkost, platno.rozdiel], [ostry, velkost, 0], String(z));
    // one canvas pixel per screen pixel below the sharp threshold; stretched over the label above it
    assert.deepEqual(platno.css, z === 8 ? [800, 400] : velkost, String(z));
    assert.ok(platno.cierne > 500, `${z}: the label has ink`);
    assert.equal(platno.sede > 0, z !== 8, `${z}: grey pixels only where dots are averaged`);
  }
});

test('a one-dot stroke stays visible on the screen at zooms that shrink the dots', async () => {
  // A frame of one-dot strokes: 10 mm from the label's corner, 60 × 30 mm.
  const ramcek = { id: 'p-r', typ: 'tvar', tvar: 'ramcek', x: 10, y: 10, w: 60, h: 30, hrubka: 0.01, vypln: false };
  const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [ramcek] })], nast: { mriezka: false } });
  await page.mouse.move(1, 1);
  for (const z of [7.9, 5, 4, 2.5, 1.5]) {
    await zoom(page, z);
    const rozmer = await page.locator('.etiketa').boundingBox();
    const png = await page.screenshot({ clip: rozmer });
    // The shot's pixels, read back in the page; the strokes' places from the render's box.
    const stopy = await page.evaluate(async ({ b64, z }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext('2d');
      ctx.drawImage(img, 0, 0);
      const d = ctx.getImageData(0, 0, c.width, c.height).data;
      const sede = (x, y) => d[4 * (y * c.width + x)];
      // the darkest pixel near each stroke, along its whole length
      const najtmavsi = [];
      const okolie = (a) => [Math.floor(a) - 1, Math.ceil(a) + 1];
      for (const [smer, poloha, od, po] of [['|', 10, 11, 39], ['|', 70, 11, 39], ['-', 10, 11, 69], ['-', 40, 11, 69]]) {
        const [a0, a1] = okolie(poloha * z);
        let svetly = 0;
        for (let t = Math.ceil(od * z); t <= Math.floor(po * z); t++) {
          let m = 255;
          for (let a = a0; a <= a1; a++) m = Math.min(m, smer === '|' ? sede(a, t) : sede(t, a));
          svetly = Math.max(svetly, m);
        }
        najtmavsi.push(svetly);
      }
      return { najtmavsi, sirka: c.width, ostry: document.querySelector('.platno').dataset.ostry };
    }, { b64: png.toString('base64'), z });
    assert.equal(stopy.ostry, '0', String(z));
    // Every screen row (column) along each stroke holds a darker pixel: a dot lies in at most two
    // pixels, one of them holding at least half of it, so that pixel is at least half a dot's
    // share dark (at 1.5 px/mm a pixel covers 5.3 dots: 231 or darker).
    const podiel = (z * 25.4) / 203;
    for (const m of stopy.najtmavsi) assert.ok(m <= 255 * (1 - podiel / 2), `${z} px/mm: a stroke fades to ${m} (${stopy.najtmavsi})`);
  }
  assert.deepEqual(chyby, []);
});

test('grid lines: major every 10 mm, minor every 1 mm from 5 px/mm, else 5 mm; hidden when off', async () => {
  const { page } = await stranka();
  for (const [z, velikost] of [[5, '50px 50px, 50px 50px, 5px 5px, 5px 5px'], [4.9, '49px 49px, 49px 49px, 24.5px 24.5px, 24.5px 24.5px']]) {
    await zoom(page, z);
    assert.equal(await page.evaluate(() => document.querySelector('.mriezka-vrstva').style.backgroundSize), velikost);
  }
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.mriezka-vrstva')).pointerEvents), 'none');
  await page.click('[data-prepinac="mriezka"]');
  await snimok(page);
  assert.equal(await page.evaluate(() => [document.querySelector('.mriezka-vrstva').hidden, __S.nast.mriezka]).then(String), 'true,false');
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tabrino-skuska:/nastavenia.json') ?? '{}').mriezka === false, null, { timeout: 10_000 });
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('tabrino-skuska:/nastavenia.json')).mriezka), false);
});

test('width warning from the row as it prints, against the profile width', async () => {
  const { page } = await stranka();
  for (const [polia, profil, varovanie] of [
    [{ sirka: 104, stlpce: 1 }, PROFIL, null],
    [{ sirka: 52, stlpce: 2, medzeraX: 2 }, PROFIL, 'Etiketa je širšia ako šírka tlače tlačiarne (104 mm).'],
    [{ sirka: 52, stlpce: 2, medzeraX: 0 }, PROFIL, null],
    [{ sirka: 52, stlpce: 2, medzeraX: -4 }, PROFIL, null],
    [{ sirka: 34.7, stlpce: 3, medzeraX: 0 }, { ...PROFIL, maxSirka: 104.1 }, null],
    [{ sirka: 30, stlpce: 40, medzeraX: 0 }, PROFIL, 'Etiketa je širšia ako šírka tlače tlačiarne (104 mm).'],
    [{ sirka: 500, stlpce: 1 }, { ...PROFIL, maxSirka: 0 }, null],
  ]) {
    await page.evaluate(({ polia, profil }) => {
      Object.assign(__S.sablony[0], polia);
      __S.nast.profily = [profil];
      N.obnovNahlad();
    }, { polia, profil });
    await snimok(page);
    const znak = await page.evaluate(() => document.querySelector('.info-riadok .varovanie')?.textContent ?? null);
    assert.equal(znak, varovanie, JSON.stringify(polia));
  }
});

test('dragging: snapping on and off, one snapshot and one save, capture outside the label, no move below 0.3 mm', async () => {
  for (const [prichytit, ocakavane] of [[true, 4.5], [false, 4.3]]) {
    const { page } = await stranka({ sablony: [sablona({ prvky: [text()] })], nast: { prichytit } });
    await zoom(page, 10);
    const b = await box(page);
    // a press and release that moves less than 0.3 mm only selects
    await page.mouse.move(b.x + 5, b.y + 5);
    await page.mouse.down();
    await page.mouse.move(b.x + 6, b.y + 6);
    await page.mouse.up();
    assert.deepEqual(await page.evaluate(() => [__S.vybrany, __S.spat.length, __S.sablony[0].prvky[0].x]), ['p-t', 0, 3]);
    await page.mouse.move(b.x + 5, b.y + 5);
    await page.mouse.down();
    for (let i = 1; i <= 13; i++) await page.mouse.move(b.x + 5 + i, b.y + 5);
    assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].x), ocakavane);
    // far outside the label the drag still follows the pointer
    await page.mouse.move(b.x + 5 + 13, b.y + 5 + 2000);
    assert.ok(await page.evaluate(() => __S.sablony[0].prvky[0].y) > 100);
    await page.mouse.move(b.x + 5 + 13, b.y + 5);
    await page.mouse.up();
    assert.equal(await page.evaluate(() => __S.spat.length), 1);
    assert.equal((await ulozene(page)).prvky[0].x, 3, 'not yet saved');
    await ulozeneX(page, ocakavane);
    assert.deepEqual([(await ulozene(page)).prvky[0].x, (await ulozene(page)).prvky[0].y], [ocakavane, 3]);
    // the panel shows the new position
    assert.equal(await page.inputValue('.panel [data-k="x"]'), String(ocakavane));
  }
});

test('a drag ends with its save on blur, cancel and lost capture; later moves change nothing', async () => {
  for (const koniec of ['blur', 'pointercancel', 'lostpointercapture']) {
    const { page } = await stranka({ sablony: [sablona({ prvky: [text()] })] });
    await zoom(page, 10);
    const b = await box(page);
    await page.mouse.move(b.x + 5, b.y + 5);
    await page.mouse.down();
    await page.mouse.move(b.x + 25, b.y + 5, { steps: 4 });
    await page.evaluate((koniec) => {
      if (koniec === 'blur') window.dispatchEvent(new Event('blur'));
      else document.querySelector('.boxy').dispatchEvent(new PointerEvent(koniec, { pointerId: 1 }));
    }, koniec);
    await page.mouse.move(b.x + 80, b.y + 5, { steps: 4 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].x), 5, koniec);
    await ulozeneX(page, 5);
    assert.equal((await ulozene(page)).prvky[0].x, 5, koniec);
  }
});

test('resizing: keep-aspect images, free images, width handle, a press on the empty label deselects', async () => {
  const obrazok = { id: 'p-o', typ: 'obrazok', x: 2, y: 2, w: 20, h: 10, src: PNG_1x1, rezim: 'prah', prah: 128, inverz: false };
  for (const [prvok, dx, dy, ocakavane] of [
    [{ ...obrazok, zachovatPomer: true }, 110, 0, { w: 31, h: 15.5 }],
    [{ ...obrazok, zachovatPomer: false }, 110, 30, { w: 31, h: 13 }],
    [{ ...obrazok, zachovatPomer: false }, 110, -300, { w: 31, h: 2 }],
    [{ id: 'p-v', typ: 'tvar', tvar: 'ramcek', x: 2, y: 2, w: 20, h: 10, hrubka: 0.2 }, 0, -300, { w: 20, h: 0.2 }],
    [text({ x: 2, y: 2, w: 20 }), 53, 40, { w: 25.5 }],
  ]) {
    const { page } = await stranka({ sablony: [sablona({ prvky: [prvok] })] });
    await zoom(page, 10);
    const b = await box(page);
    await page.mouse.click(b.x + 3, b.y + 3);
    await snimok(page);
    const u = await page.locator('.uchyt').boundingBox();
    await page.mouse.move(u.x + u.width / 2, u.y + u.height / 2);
    await page.mouse.down();
    await page.mouse.move(u.x + u.width / 2 + dx, u.y + u.height / 2 + dy, { steps: 5 });
    await page.mouse.up();
    const p = await page.evaluate(() => __S.sablony[0].prvky[0]);
    assert.deepEqual({ w: p.w, ...(ocakavane.h != null ? { h: p.h } : {}) }, ocakavane, prvok.id);
    if (prvok.typ === 'tvar') {
      const v = await box(page);
      assert.ok(v.height >= 4, 'a thin shape keeps a box of 4 px');
    }
    // The label at 10 px/mm is wider than its area: press on the part that shows, away from the element.
    const e = await page.locator('.etiketa').boundingBox();
    const a = await page.locator('.platno-obal').boundingBox();
    const bod = { x: Math.min(e.x + e.width, a.x + a.width) - 40, y: Math.min(e.y + e.height, a.y + a.height) - 40 };
    assert.ok(bod.x > e.x + 400 && bod.y > e.y + 200, 'a point of the label far from the element shows');
    assert.equal(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('.etiketa') != null, bod), true);
    await page.mouse.click(bod.x, bod.y);
    assert.equal(await page.evaluate(() => __S.vybrany), null);
  }
});

test('keys in and outside fields', async () => {
  const { page } = await stranka({ sablony: [sablona({ prvky: [text(), text({ id: 'p-2', x: 50 })] })], nast: { krok: 0.25, prichytit: false } });
  await page.evaluate(() => {
    __S.vybrany = 'p-t';
    P.kresliPanel();
  });
  const x = () => page.evaluate(() => __S.sablony[0].prvky.find((p) => p.id === 'p-t')?.x);
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('ArrowRight');
  assert.equal(await x(), 3.25);
  await page.keyboard.press('Shift+ArrowLeft');
  assert.equal(await x(), -1.75);
  await page.keyboard.press('Control+z');
  assert.equal(await x(), 3.25);
  await page.keyboard.press('Control+Shift+z');
  assert.equal(await x(), -1.75);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+y');
  assert.equal(await x(), -1.75);
  // In a field the keys belong to the field.
  await page.evaluate(() => {
    __S.vybrany = 'p-t';
    P.kresliPanel();
  });
  await page.focus('.panel textarea[data-k="text"]');
  await page.keyboard.press('End');
  await page.keyboard.press('Delete');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky.length), 2);
  assert.equal(await page.evaluate(() => __S.sablony[0].prvky[0].text), 'Aho');
  const spat = await page.evaluate(() => __S.spat.length);
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => __S.spat.length), spat, 'Ctrl+Z in a field is the field’s');
  await page.focus('[data-prepinac="prichytit"]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Control+z');
  assert.equal(await x(), -1.75);
  assert.equal(await page.evaluate(() => __S.spat.length), spat);
  // Delete outside fields removes the selected element.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Delete');
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id)), ['p-2']);
});

test('a press on a box after typing in a field takes the focus out of the panel: keys act on the element', async () => {
  // [box pressed after typing into A's text, key, element ids after, B's x after]
  const tabulka = [
    ['B', 'Delete', ['p-t'], undefined],
    ['B', 'ArrowRight', ['p-t', 'p-2'], 50.5],
    ['A', 'Delete', ['p-2'], 50],
    ['A', 'ArrowRight', ['p-t', 'p-2'], 50],
  ];
  for (const [ktory, klaves, ids, x] of tabulka) {
    const nazov = `${ktory} ${klaves}`;
    const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [text({ text: 'Alfa' }), text({ id: 'p-2', x: 50, text: 'Beta' })] })] });
    await zoom(page, 6);
    const a = await box(page, 0);
    await page.mouse.click(a.x + 3, a.y + 3);
    await page.click('.panel textarea[data-k="text"]');
    await page.keyboard.press('End');
    await page.keyboard.type('X');
    const b = await box(page, ktory === 'A' ? 0 : 1);
    await page.mouse.click(b.x + 3, b.y + 3);
    await snimok(page);
    assert.equal(await page.evaluate(() => __S.vybrany), ktory === 'A' ? 'p-t' : 'p-2', nazov);
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true, `${nazov}: the focus left the panel`);
    await page.keyboard.press(klaves);
    const stav = () => page.evaluate(() => __S.sablony[0].prvky.map((p) => [p.id, p.text, p.x]));
    const po = await stav();
    assert.deepEqual(po.map(([id]) => id), ids, nazov);
    assert.equal(po.find(([id]) => id === 'p-2')?.[2], x, nazov);
    assert.equal(po.find(([id]) => id === 'p-2')?.[1] ?? 'Beta', 'Beta', `${nazov}: B's text untouched`);
    if (ids.includes('p-t')) assert.equal(po.find(([id]) => id === 'p-t')[1], 'AlfaX', nazov);
    // One undo takes back the key's edit only; the typing stays.
    await page.keyboard.press('Control+z');
    assert.deepEqual(await stav(), [['p-t', 'AlfaX', 3], ['p-2', 'Beta', 50]], `${nazov}: undo`);
    assert.deepEqual(chyby, []);
  }
});

test('a panel redrawn for another record never hands it the focus of a field of the same name', async () => {
  // Whatever selects another element or the label while a field holds the focus (here the
  // selection alone changes, as a layer button that takes no focus would do).
  // [field focused: selector, selection then: element id or null, field that must not get it]
  const tabulka = [
    ['.panel textarea[data-k="text"]', 'p-2', 'text'],
    ['.panel [data-k="x"]', 'p-2', 'x'],
    ['.polia-ukazky [data-k="x"]', 'p-t', 'x'],
    ['.panel [data-k="x"]', null, 'x'],
  ];
  for (const [pole, vybrany, k] of tabulka) {
    const { page, chyby } = await stranka({ sablony: [sablona({ prvky: [text({ text: '{x}' }), text({ id: 'p-2', x: 50 })], ukazka: { x: '1' } })] });
    await page.evaluate((pole) => {
      __S.vybrany = pole.startsWith('.polia') ? null : 'p-t';
      P.kresliPanel();
    }, pole);
    await page.click(pole);
    await page.keyboard.type('7');
    const fokus = await page.evaluate((vybrany) => {
      __S.vybrany = vybrany;
      P.kresliPanel();
      return [document.activeElement === document.body, document.activeElement?.dataset?.k ?? null];
    }, vybrany);
    assert.deepEqual(fokus, [true, null], `${pole} → ${vybrany}: ${k}`);
    assert.deepEqual(chyby, []);
  }
});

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
  // Waits for what the file did (a new source or one more error notice), however long the
  // machine takes to read and scale it.
  const vloz = async (s) => {
    const pred = await page.evaluate(() => [__S.sablony[0].prvky[0].src, document.querySelectorAll('.toast.chyba').length]);
    await page.setInputFiles('#subor-obrazok', s);
    await page.waitForFunction(
      ([src, n]) => __S.sablony[0].prvky[0].src !== src || document.querySelectorAll('.toast.chyba').length > n,
      pred,
      { timeout: 30_000 },
    );
    return page.evaluate(async () => {
      const p = __S.sablony[0].prvky[0];
      const img = p.src ? await O.nacitajObrazok(p.src) : null;
      return { typ: p.src.slice(0, p.src.indexOf(';')), h: p.h, rozmer: img ? [img.naturalWidth, img.naturalHeight] : null, chyby: [...document.querySelectorAll('.toast.chyba')].map((t) => t.textContent) };
    });
  };
  const velky = await vloz(await subor(page, { w: 10, h: 10, bajtov: 8 * 1024 * 1024 + 1 }));
  assert.deepEqual([velky.typ, velky.chyby], ['', ['Obrázok je väčší ako 8 MB.']]);
  const presne = await vloz(await subor(page, { w: 40, h: 10, bajtov: 8 * 1024 * 1024 }));
  assert.deepEqual([presne.typ, presne.h, presne.rozmer], ['data:image/png', 5, [40, 10]]);
  for (const [s, typ, rozmer, h] of [
    [{ w: 2400, h: 1600, typ: 'image/jpeg' }, 'data:image/png', [1200, 800], 13.33],
    [{ w: 1200, h: 1200, typ: 'image/jpeg' }, 'data:image/jpeg', [1200, 1200], 20],
    [{ svg: '<svg xmlns="http://www.w3.org/2000/svg" width="5000" height="2500"><rect width="5000" height="2500"/></svg>', typ: 'image/svg+xml' }, 'data:image/svg+xml', [5000, 2500], 10],
  ]) {
    const v = await vloz(await subor(page, s));
    assert.deepEqual([v.typ, v.rozmer, v.h], [typ, rozmer, h], JSON.stringify(s).slice(0, 60));
  }
  // An SVG with only a view box has no intrinsic size: the height stays a number.
  await page.evaluate(() => (__S.sablony[0].prvky[0].h = 7));
  const bezRozmeru = await vloz(await subor(page, { svg: '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20"><rect width="10" height="20"/></svg>', typ: 'image/svg+xml' }));
  assert.equal(typeof bezRozmeru.h, 'number');
  assert.ok(Number.isFinite(bezRozmeru.h));
  const zly = await vloz({ name: 'x.png', mimeType: 'image/png', buffer: Buffer.from('not an image') });
  assert.ok(zly.chyby.includes('Obrázok sa nedá načítať.'));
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

test('element actions: order, duplicate without float tails, remove with its undo notice', async () => {
  const { page } = await stranka({ sablony: [sablona({ prvky: [text({ id: 'p-1', x: 98.5, y: 3.14 }), text({ id: 'p-2' })] })] });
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
  await page.click('.toast button');
  assert.deepEqual(await page.evaluate(() => __S.sablony[0].prvky.map((p) => p.id)), ['p-2', 'p-1', kopia.id]);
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
  for (const [pripad, medzitym, ocakavaneA, ocakavaneB] of pripady) {
    const { page } = await stranka({ sablony: [a, bb] });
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
    await page.waitForFunction(
      (ids) => JSON.stringify(JSON.parse(localStorage.getItem('tabrino-skuska:sablony/s-a.json')).prvky.map((p) => p.id)) === ids,
      JSON.stringify(ocakavaneA),
      { timeout: 10_000 },
    );
  }
  // Its template deleted: the notice offers nothing any more.
  const { page } = await stranka({ sablony: [a, bb] });
  await page.evaluate(() => {
    __S.vybrany = 'p-2';
    P.kresliPanel();
  });
  await page.click('[data-odstran]');
  await page.locator('.zoznam-sablon > li[data-id="s-a"] [data-zmaz]').click();
  await page.click('.dialog footer .nebezpecne');
  await page.waitForFunction(() => __S.sablony.length === 1);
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
  await page.waitForFunction((id) => localStorage.getItem(`tabrino-skuska:sablony/${id}.json`) !== null, nova.s.id, { timeout: 10_000 });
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
  assert.ok((await page.textContent('#toasty')).includes('Template “Tlačenka” moved to the bin.'));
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
    const stav = await page.evaluate(() => ({ n: __S.sablony.length, davka: __S.nast.davka.length, toasty: [...document.querySelectorAll('.toast')].map((t) => t.textContent) }));
    assert.equal(stav.n, ocakavane);
    assert.equal(stav.davka, ocakavane === 2 ? 1 : 0);
    assert.ok(stav.toasty.includes('Súbor sa nedá presunúť do koša'));
    assert.equal(stav.toasty.some((t) => t.includes('je v koši')), !zostane, stav.toasty.join(' | '));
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
