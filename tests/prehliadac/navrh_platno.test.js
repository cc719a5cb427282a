// The design view's canvas in headless Chromium, driven like a user: zoom, the render on the screen,
// the grid, the width warning, dragging and resizing, and where the keys go between the canvas and
// the panel's fields. The whole page in demonstration mode, seeded with templates and settings
// before it loads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prehliadacSuboru } from './aplikacia.js';
import { PNG_1x1, PROFIL, sablona, text, kod, stranka as strankaNavrhu, snimok, ulozeneX, ulozene, zoom, box } from './navrh_stranka.js';

const b = prehliadacSuboru();
const stranka = (volby) => strankaNavrhu(b, volby);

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
      const { pixely } = await import('/__testy/pixely.js');
      const { data: d, sirka } = await pixely(`data:image/png;base64,${b64}`);
      const sede = (x, y) => d[4 * (y * sirka + x)];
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
      return { najtmavsi, sirka, ostry: document.querySelector('.platno').dataset.ostry };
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
  await page.waitForFunction(() => JSON.parse(localStorage.getItem('tabrino-skuska:/nastavenia.json') ?? '{}').mriezka === false, null, { timeout: 30_000 });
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
    // The clock stands: the save's delay is counted from the release, however slow the machine.
    const { page } = await stranka({ sablony: [sablona({ prvky: [text()] })], nast: { prichytit }, hodiny: true });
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
    await page.clock.runFor(499);
    assert.equal((await ulozene(page)).prvky[0].x, 3, 'not yet saved 499 ms after the release');
    await page.clock.runFor(1);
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
